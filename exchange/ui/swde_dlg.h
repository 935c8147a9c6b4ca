#pragma once
// "Import SWD": one SWDE import into the open project, run on a worker with its own connection
// to the project file while the window shows the status line; "Przerwij" stops it (nothing is
// kept), "OK" closes the window once the run has ended, "Zamknij" is there at the end. The
// window holds no rule of the import: importuj_swd does the work, this window shows its outcome.

#include "kit/db/store.h"

#include <QDialog>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "exchange/swde_import.h"

class QLabel;
class QMenu;
class QPushButton;
class QThread;

namespace dira {

class mapa_importu;

struct kontekst_swd {
  QWidget* okno = nullptr;
  std::function<kit::db::store*()> projekt;  ///< the open project, nullptr without one
  /// While the returned guard lives a worker may open the project file itself.
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;
  /// The user's settings of an import (redaction, label scale, a local project).
  std::function<ustawienia_swd()> ustawienia;
  /// The map's redaction of the new objects, made on this thread before the run; none when unset.
  std::function<std::unique_ptr<mapa_importu>(const ustawienia_swd&)> mapa;
  /// After the window has closed, whatever the run did: options, map, frames.
  std::function<void(const wynik_swd&)> po_imporcie;
  QString tytul;
  /// Tells the user; a message box when not set.
  std::function<void(const QString& tekst)> komunikat;
  /// The file to import ("" when the user chose none); the open-file dialog when not set.
  std::function<std::filesystem::path()> wybierz_plik;
};

class Timp_swd_dlg : public QDialog {
 public:
  /// projekt: the project's file, which the worker opens again.
  Timp_swd_dlg(std::filesystem::path projekt, QWidget* parent = nullptr);
  ~Timp_swd_dlg() override;

  std::filesystem::path nazwa_pliku;
  ustawienia_swd ustawienia;

  QLabel *label2 = nullptr, *lb_1 = nullptr, *lb_wynik = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *btn_przerwij = nullptr;

  const wynik_swd& wynik() const { return m_wynik; }
  bool trwa() const { return m_watek != nullptr; }
  /// "OK" was pressed.
  bool ok() const { return m_ok; }

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  void start();
  void koniec();

  std::filesystem::path m_projekt;
  QThread* m_watek = nullptr;
  std::atomic<bool> m_stop{false};
  bool m_ok = false, m_zamknij_po = false, m_start = false, m_koniec = false;
  wynik_swd m_wynik;
};

/// What a finished import brought, for the window: objects added (parcels, boundary points and
/// buildings among them), new versions, unchanged and kept objects, the file's code page and
/// the coordinate system; "" for a failed run.
QString opis_wyniku_swd(const wynik_swd& w);

/// The item "Importuj SWD" (mnu_imp_swd) of the file menu, before its closing separator.
void dodaj_import_swd(QMenu* plik, kontekst_swd k);
/// What the item does: the project, the file, its availability, the window, what follows.
void importuj_swd_z_menu(const kontekst_swd& k);

}  // namespace dira
