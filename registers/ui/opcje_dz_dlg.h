#pragma once
// Topcje_dz_dlg: the options "Opcje" of the register extract, kept in the signed-in user's option
// store on the account server. "OK" stores them in one save; when the store cannot be read or
// written the dialog says so and stays open, and the session keeps its former values.

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace dira {

class Topcje_dz_dlg : public QDialog {
 public:
  explicit Topcje_dz_dlg(QWidget* parent = nullptr);
  /// Stores the shown values in one save and, once stored, brings the session's copies of them
  /// up to date. False (the values not stored) with the message the user is shown.
  bool zapisz(std::string* blad = nullptr);
  /// "OK": stores, then closes with ok; a failed save is said and the dialog stays.
  void btn_okClick();

  bool ok = false;
  QCheckBox *cb_dod_ozn, *cb_nazwa_wlasna, *cb_szkic, *cb_no_last_point, *cb_stopka_tak, *cb_stopka_naz_plik,
      *cb_skala_auto, *cb_data_gml;
  QLineEdit *ed_tyt_dz, *ed_tyt_jed, *ed_stopka;
  QComboBox *cx_szkic2, *cx_skala;
  QRadioButton *rb_pdf, *rb_fr;
  /// Shows a warning; a message box by default.
  std::function<void(const QString&)> ostrzezenie;
};

}  // namespace dira
