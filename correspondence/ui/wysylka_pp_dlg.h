#pragma once
// The address list's submenu "Przygotowanie danych dla systemów PP (envelo, neoznaczek itp.)":
// the Envelo label file, the e-Nadawca sheet, and the dialogs of the Neolist hybrid-mail batch
// and of the Pocztex courier sheet, each showing the sheet built from the operator's template.

#include <QDialog>
#include <filesystem>
#include <memory>

#include "correspondence/wysylka_pp.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;
class QTabWidget;

namespace dira {

struct kontekst_panelu;
class Tadr_osoby_frame;

/// Where the templates lie: dir_common/pp/ (the shared ones) and the per-user folder.
struct foldery_pp {
  std::filesystem::path dir_common, dir_user;
};

/// Adds the submenu to the list's "Menu".
void dodaj_wysylke_pp(Tadr_osoby_frame& fa, std::shared_ptr<kontekst_panelu> k, foldery_pp f);

/// A sheet and its template side by side in two tabs, the template tab editable.
class Tarkusz_pp_dlg : public QDialog {
 public:
  Tarkusz_pp_dlg(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* fa, foldery_pp f, QString tytul,
                 std::string plik_szablonu, QWidget* parent = nullptr);
  /// Builds the data sheet anew.
  virtual void make_xls() = 0;
  /// The template tab's sheet written as the user's own template (the shared one stays).
  void btn_saveClick();
  void zapisz_xls();

  QTabWidget* tabs;
  QTableWidget *dane, *wzor;
  kit::io::sheet arkusz{"Arkusz1"}, szablon{"Arkusz1"};
  bool jest_szablon = false;

 protected:
  void pokaz(QTableWidget* t, const kit::io::sheet& s);
  kit::io::sheet z_tabeli(QTableWidget* t) const;
  std::filesystem::path plik_wlasny() const;
  std::shared_ptr<kontekst_panelu> m_k;
  Tadr_osoby_frame* m_fa;
  foldery_pp m_f;
  std::string m_szablon;  ///< the template's file name
};

class Tneolist_dlg : public Tarkusz_pp_dlg {
 public:
  Tneolist_dlg(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* fa, foldery_pp f, QWidget* parent = nullptr);
  ~Tneolist_dlg() override;
  void make_xls() override;
  void btn_zipClick();
  opcje_neolist opcje() const;

  QCheckBox *cx_1, *cx_zaz, *cx_polacz;
  QLineEdit* ed_pdf_ozn;
  std::vector<pozycja_neolist> partia;
};

class Tpocztex_dlg : public Tarkusz_pp_dlg {
 public:
  Tpocztex_dlg(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* fa, foldery_pp f, QWidget* parent = nullptr);
  void make_xls() override;
};

}  // namespace dira
