#pragma once
// The report kind of the land-register examination ("Protokół badania KW", template codes
// "17" and "18") and its scope dialog "Raport badania KW".

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace dira {

class Trap_frame;

/// The scope: the parcels of the KW downloaded on the WWW tab or those selected on the parcel
/// list, optionally of one precinct; the choice is kept per user on the server.
class Trap_bad_kw_dlg : public QDialog {
 public:
  explicit Trap_bad_kw_dlg(QWidget* parent = nullptr);
  QRadioButton* rb_kw = nullptr;
  QRadioButton* rb_zaz = nullptr;
  QCheckBox* cb_obr = nullptr;
  QComboBox* cx_obr = nullptr;
  bool ok = false;
  void BitBtn1Click();
};

void dodaj_protokol_kw(Trap_frame& f);

}  // namespace dira
