#pragma once
// The scope of the intersection report: the object selected on the map, the parcels selected
// in the parcel list, or the objects of a map layer (over every parcel or the selected ones),
// and whether crossings under 0.5 m and 0.5 m2 are left out. Nothing is kept between runs.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace dira {

class Trap_przec_dlg : public QDialog {
 public:
  /// `warstwy`: the map's vector layers in the legend; the working layers and those whose names
  /// begin with "red_" are left out, "Moje notatki" is always offered.
  explicit Trap_przec_dlg(const QStringList& warstwy, QWidget* parent = nullptr);
  QRadioButton* rb1 = nullptr;
  QRadioButton* cx_zaz = nullptr;
  QRadioButton* rb_war = nullptr;
  QRadioButton* rb_war2 = nullptr;
  QComboBox* cx_war = nullptr;
  QCheckBox* cx_nie = nullptr;
  bool ok = false;
};

}  // namespace dira
