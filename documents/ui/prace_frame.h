#pragma once
// "Prace" (Tprace_frame, frame fprace in the tab tab_prace): the account's survey works from the
// server with their editor, deletion and printed summary, and below them the documents of the
// focused work (files on the surveyor's disk recorded on the server): added into the work's
// folder, described, removed, opened and copied elsewhere. UI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "documents/ui/robota_dlg.h"
#include "kit/memtable/table.h"
#include "kit/report/engine.h"

class QAction;
class QDialog;
class QSplitter;
class QTabWidget;
class QTimer;

namespace dira {

class panel_rejestru;

class Tprace_frame : public QWidget {
 public:
  struct uslugi {
    uslugi_prac prace;
    /// The files "Dodaj" records, in the dialog's order; empty when cancelled.
    std::function<QStringList()> wybierz_pliki;
    /// The file "Pobierz" writes, `nazwa` proposed; "" when cancelled.
    std::function<QString(const QString& nazwa)> plik_zapisu;
    /// Tak / Nie.
    std::function<bool(const QString& pytanie)> pytanie;
    /// The removal of a document: 0 cancel, 1 the record, 2 the record and the file.
    std::function<int(const QString& pytanie)> pytanie_usun;
    std::function<void(const QString& tekst)> ostrzezenie;
    /// A work's ".gml" as a new project, a ".kk5" as the project (put among the recent ones when
    /// it opened), anything else by the desktop's program (false when none took it).
    std::function<void(const std::filesystem::path&)> otworz_gml, otworz_projekt;
    std::function<bool(const std::filesystem::path&)> otworz_plik;
    std::function<void(const QString& adres)> otworz_strone;
    /// Shows the summary's preview (modal when unset).
    std::function<void(QDialog&)> pokaz_podglad;
    std::function<bool()> projekt_otwarty;
    /// The summary's template; "" the program's own (data/raporty/zestawienie_prac.rpt.xml).
    std::filesystem::path szablon_zestawienia;
    /// The account server's client as it is now (nullptr before the sign-in).
    std::function<kit::db::rest_client*()> klient;
  };

  Tprace_frame(uslugi u, std::filesystem::path dir_user, QWidget* parent = nullptr);
  ~Tprace_frame() override;

  /// After creation and after each project opening: the layouts and the pane's height.
  void init();
  /// Keeps the layouts and the pane's height.
  void close_frame();
  /// Loads the works (also "Odśwież"); the list stays as it was when the server refuses.
  void zaladuj();
  bool zaladowana() const { return m_zaladowana; }
  void refresh_row(const praca& p, int64_t id);
  void zestawienie(bool zaznaczone);
  void mnu_addClick();
  void mnu_edit_pracaClick();
  void mnu_usunClick();

  void zaladuj_dok();
  int64_t dodaj_dok(const std::filesystem::path& plik, const std::string& grupa, const std::string& opis,
                    kit::date_time data_dok);
  void mnu_dok_dodClick();
  void mnu_dok_editClick();
  void mnu_dok_delClick();
  void mnu_dok_viewClick();
  void mnu_dok_pobierzClick();
  void mnu_dok_opcClick();

  kit::mem::table& trob();
  kit::mem::table& tdok();
  kit::mem::table trap;
  int64_t last_dok = 0;
  QTimer* Timer1 = nullptr;
  panel_rejestru* rob = nullptr;
  panel_rejestru* dok = nullptr;
  QSplitter* splitter = nullptr;
  QTabWidget* pc_dok = nullptr;
  /// The summary last prepared.
  kit::report::prepared_document dokument_zestawienia;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  int64_t biezaca() const;
  /// The dialogs' services with the client and the project as they are now.
  uslugi_prac up() const;
  void ukryj_kolory();
  std::filesystem::path opcje_ini() const { return m_dir_user / "opcje.ini"; }
  uslugi m_u;
  std::filesystem::path m_dir_user;
  bool m_zaladowana = false;
  bool m_pokazana = false;
};

}  // namespace dira
