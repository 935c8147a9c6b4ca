#pragma once
// The scope of the parcel area analysis: every parcel or the parcels selected in the parcel
// list; the choice is kept in the project.

#include <QDialog>

class QRadioButton;

namespace dira {

class Trap_simple_dlg : public QDialog {
 public:
  explicit Trap_simple_dlg(QWidget* parent = nullptr);
  QRadioButton* rb_all = nullptr;
  QRadioButton* rb_zaz = nullptr;
  bool ok = false;

 private:
  void BitBtn1Click();
};

}  // namespace dira
