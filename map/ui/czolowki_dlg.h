#pragma once
// "Wstaw czołówki": the settings of the lengths written along the sides of the chosen objects -
// their layer, colour, height, decimals and reductions - filled from the project's options and
// kept there by "OK".

#include <QDialog>

#include "map/czolowki.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace dira {

class magazyn_opcji;

class Tetykieta_font_dlg : public QDialog {
 public:
  explicit Tetykieta_font_dlg(magazyn_opcji& opcje, QWidget* parent = nullptr);

  /// The settings as the dialog shows them.
  ustawienia_czolowek ustawienia() const;

  bool ok = false;
  QLineEdit* ed_w = nullptr;
  QComboBox* cx_size = nullptr;
  QSpinBox* cx_dok = nullptr;
  QDoubleSpinBox* cx_red_h = nullptr;
  QCheckBox* cx_red_odzw = nullptr;
  QCheckBox* cx_red_npm = nullptr;
  QToolButton* cx_kolor = nullptr;

 private:
  void ustaw_kolor(int bgr);
  void okClick();

  magazyn_opcji& m_opcje;
  int m_bgr = 0;
};

}  // namespace dira
