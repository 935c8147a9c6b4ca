#pragma once
// The "Poczta" tab's printing of the address list: "Koperty/zwrotki" (Tadr_poczta_frame), one
// envelope or return receipt per party, "Raporty" (Tadr_raport_frame), the list reports of
// the server's templates, and the addressing settings dialog (Topc_adr_dlg) they read.

#include <QDialog>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "correspondence/adresowanie.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolBar;

namespace kit::report {
class preview;
}

namespace dira {

struct kontekst_panelu;
class Tadr_osoby_frame;

/// Where the printing frames find their settings and templates.
struct zrodla_poczty {
  std::filesystem::path dir_docs, dir_dane;
  /// The option store the settings live in, and the signed-in user.
  std::function<magazyn_opcji&()> opcje;
  std::function<int()> akt_user_id;
  /// Opens the template editor on a file; true when it was saved.
  std::function<bool(QWidget*, const std::filesystem::path&)> edytuj_szablon;
};

class Topc_adr_dlg : public QDialog {
 public:
  Topc_adr_dlg(std::shared_ptr<kontekst_panelu> k, zrodla_poczty z, QWidget* parent = nullptr);

  void zaladuj_koperty();
  void zapisz_ust();
  void cx_ras_saveClick();
  void sb_ust_kopClick();
  void sb_kop_ustClick();
  /// The settings the controls show.
  ustawienia_adresowania ustawienia() const;

  QLineEdit *nad1, *nad2, *nad3, *kod, *nad4, *nad5, *ed_syg_akt;
  QCheckBox *cb_nad, *cb_data, *cb_sygn, *cb_pol, *cb_pol2, *cb_zna, *cb_pion;
  QPlainTextEdit* mem_znaczek;
  QDoubleSpinBox *sf_szer, *sf_wys;
  QComboBox* cb_adr[3];
  QCheckBox* cb_bold_adr[3];
  QComboBox *cb_kop, *cb_szablon;
  QDateEdit* ed_DataAkt;
  QCheckBox* cx_DataAkt;
  /// "Podaj nazwę szablonu": the name the user typed, nothing when cancelled (tests answer it).
  std::function<std::optional<QString>()> podaj_nazwe;

 private:
  void ustaw(const ustawienia_adresowania& u);
  std::shared_ptr<kontekst_panelu> m_k;
  zrodla_poczty m_z;
};

class Tadr_poczta_frame : public QWidget {
 public:
  Tadr_poczta_frame(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* adresy, zrodla_poczty z,
                    QWidget* parent = nullptr);
  ~Tadr_poczta_frame() override;

  void mnu_kopertyClick();
  void mnu_zwrotkiClick();
  void mnu_ustawieniaClick();
  /// The envelope report for the settings now stored: the user's template, else laid out.
  kit::report::report_template ustaw_szablon();

  QAction *mnu_koperty, *mnu_zwrotki, *mnu_poczta_zaz, *mnu_ustawienia;
  kit::report::prepared_document& dokument() { return m_doc; }
  kit::report::preview* podglad() const { return m_preview; }

 private:
  bool jest_lista();
  void pokaz(const kit::report::report_template& t, bool wroc);
  std::shared_ptr<kontekst_panelu> m_k;
  Tadr_osoby_frame* m_adresy;
  zrodla_poczty m_z;
  kit::report::preview* m_preview;
  kit::report::prepared_document m_doc;
  bool m_zwrotki_w_toku = false;
};

class Tadr_raport_frame : public QWidget {
 public:
  struct uslugi {
    /// The menu's templates of the kind "adr_raport" (a submenu per group).
    std::function<std::vector<std::pair<QString, std::vector<std::pair<QString, int64_t>>>>()> szablony;
    /// The template of that id as a file; nothing after a failed download.
    std::function<std::optional<std::filesystem::path>(int64_t)> pobierz;
    /// The template manager of the kind (may be empty).
    std::function<void(QWidget*)> edycja_szablonow;
  };
  Tadr_raport_frame(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* adresy, zrodla_poczty z, uslugi u,
                    QWidget* parent = nullptr);
  ~Tadr_raport_frame() override;

  /// Runs the template of a menu button: a server template by id, or a program's file.
  void raportClick(const QString& nazwa, int64_t id, const std::filesystem::path& plik = {});
  void pop_raportPopup();
  void zapisz_do_operatu();

  QMenu* mnu_raport;
  QAction* mnu_adr_rap_zaz;
  kit::report::prepared_document& dokument() { return m_doc; }
  kit::report::preview* podglad() const { return m_preview; }

 private:
  std::shared_ptr<kontekst_panelu> m_k;
  Tadr_osoby_frame* m_adresy;
  zrodla_poczty m_z;
  uslugi m_u;
  kit::report::preview* m_preview;
  kit::report::prepared_document m_doc;
  QString m_eksport_nazwa;
};

/// Adds the toolbar's "Zapisz" submenu of a printing frame: PDF, RTF and XLSX of the previewed
/// document, proposing `nazwa`.
QMenu* menu_eksportu(QToolBar* bar, kontekst_panelu& k, const kit::report::prepared_document& doc,
                     const std::function<QString()>& nazwa);

}  // namespace dira
