#pragma once
// The label dialog "Etykieta": the text of a label, its height, colour, angle, leader line and
// position code. The caller fills it from a label, shows it and reads it back after "OK".

#include <QDialog>

#include "common/etykieta_edycji.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace dira {

class Ttxt_dlg : public QDialog {
 public:
  explicit Ttxt_dlg(QWidget* parent = nullptr);

  /// Shows the label's values (a position code outside 1..9 checks no position).
  void ustaw(const etykieta_edycji& e);
  /// The label with the dialog's values; the position stays when none is checked. The height is
  /// read by wysokosc_etykiety (a decimal comma counts).
  etykieta_edycji odczytaj(etykieta_edycji e) const;

  bool ok = false;

  QPlainTextEdit* ed_txt = nullptr;
  QComboBox* cx_size = nullptr;
  QDoubleSpinBox* cx_angle = nullptr;
  QCheckBox* cx_odn = nullptr;

 private:
  void ustaw_kolor(int bgr);

  QToolButton* m_kolor = nullptr;
  int m_bgr = 0;
  QRadioButton* m_pozycje[9] = {};
};

}  // namespace dira
