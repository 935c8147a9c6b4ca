#pragma once
// The scope of the parcel index: the precinct, only the parcels selected in the parcel list,
// and whether persons' addresses are printed (remembered in the user's options).

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace dira {

class Trap_wyk_dlg : public QDialog {
 public:
  explicit Trap_wyk_dlg(QWidget* parent = nullptr);
  QComboBox* cx_obr = nullptr;
  QCheckBox* cx_zaz = nullptr;
  QCheckBox* cx_adr = nullptr;
  bool ok = false;

 private:
  void BitBtn1Click();
};

}  // namespace dira
