#pragma once
// "Raport WZDE z danych archiwalnych": the options of the change lists from the object archive
// (the date from which changes count, the search sensitivity, the transitional lists, what the
// lists print, the dropping of unchanged lists and the PDFs of single lists). It opens with
// the stored options; "OK" stores them and closes with `ok` set; a choice that cannot be
// stored is said and the dialog stays.

#include <QDialog>
#include <functional>
#include <string>

#include "reports/wzde_archiwum.h"

class QCheckBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dira {

class Trap_wzde_arch_dlg : public QDialog {
 public:
  explicit Trap_wzde_arch_dlg(QWidget* parent = nullptr);
  void BitBtn1Click();
  void dir_pdfPropertiesButtonClick();

  /// The options the controls show.
  opcje_wzde_arch opcje() const;

  bool ok = false;
  QLabel *lb_1, *lb_2;
  QDateTimeEdit* cx_data_1;
  QDoubleSpinBox* cx_czulosc;
  QToolButton* btn_help;
  QCheckBox *cx_przejsc, *cx_przejsc1m, *cx_kw_dok_wl, *cx_idd2, *cx_takiesame, *cx_takiesame1m, *cx_exp_pdf1;
  QLineEdit* dir_pdf;
  QPushButton *btn_help2, *BitBtn1, *BitBtn2;

  std::function<void(const QString&)> ostrzezenie;
  /// Chooses a folder (caption, start folder); "" when cancelled.
  std::function<QString(const QString&, const QString&)> wybierz_katalog;
  /// The maker's site of the help pages (a setting of the program).
  static inline std::string strona_pomocy = "https://dira.pl";
};

}  // namespace dira
