#pragma once
// Topcje_dz_dlg: the options "Opcje" of the register extract, kept in the signed-in user's option
// store on the account server; "OK" stores them.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace dira {

class Topcje_dz_dlg : public QDialog {
 public:
  explicit Topcje_dz_dlg(QWidget* parent = nullptr);
  /// Stores the shown values and brings the session's copies of them up to date.
  void zapisz();

  QCheckBox *cb_dod_ozn, *cb_nazwa_wlasna, *cb_szkic, *cb_no_last_point, *cb_stopka_tak, *cb_stopka_naz_plik,
      *cb_skala_auto, *cb_data_gml;
  QLineEdit *ed_tyt_dz, *ed_tyt_jed, *ed_stopka;
  QComboBox *cx_szkic2, *cx_view_pdf, *cx_skala;
};

}  // namespace dira
