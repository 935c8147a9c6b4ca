#pragma once
// The options of the land-use class analysis: the scope, the checks with the area threshold,
// the dictionary of allowed classes (its own dialog, kept per user on the account server) and
// the two contour layers; and that dictionary's editor.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "reports/analiza_klasouzytkow.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace dira {

/// "Słownik dopuszczalnych klasużytków": the classes in a grid sorted by OFU and OZU, rows
/// added and deleted, a find box; "OK" stores the dictionary on the server.
class Trap_slo_uz_dlg : public QDialog {
 public:
  Trap_slo_uz_dlg(std::vector<klasa_slownika>& tslo, QWidget* parent = nullptr);
  QTableWidget* grid = nullptr;
  QLineEdit* szukaj = nullptr;
  QLabel* licznik = nullptr;
  bool ok = false;
  /// Stores the dictionary ("OK"); false when it could not be stored.
  std::function<bool(const std::vector<klasa_slownika>&)> zapisz;

 private:
  void wczytaj();
  void przepisz();
  void odswiez_licznik();
  std::vector<klasa_slownika>& m_tslo;
};

class Trap_ana_kl_dlg : public QDialog {
 public:
  /// `warstwy`: the map's vector layers for the choosers ("layer|sub-layer" for a sub-layer).
  Trap_ana_kl_dlg(std::vector<klasa_slownika> tslo, QStringList warstwy, QWidget* parent = nullptr);
  QRadioButton* rb_1 = nullptr;
  QRadioButton* rb_2 = nullptr;
  QCheckBox* cx_l_kl = nullptr;
  QCheckBox* cx_pow_kl = nullptr;
  QDoubleSpinBox* cx_pow = nullptr;
  QCheckBox* cx_slow = nullptr;
  QLineEdit* ed_nowe_uz = nullptr;
  QLineEdit* ed_nowe_kl = nullptr;
  std::vector<klasa_slownika> tslo;
  bool ok = false;
  /// Stores the dictionary; set by the opener (the account server).
  std::function<bool(const std::vector<klasa_slownika>&)> zapisz_slownik;

  /// The options as the analysis takes them (layers, checks, threshold, no scope).
  opcje_analizy_klu opcje() const;

 private:
  void BitBtn1Click();
  void slownik();
  QString get_war();
  QStringList m_warstwy;
};

}  // namespace dira
