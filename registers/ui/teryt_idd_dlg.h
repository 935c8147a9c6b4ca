#pragma once
// Tteryt_idd_dlg "Numer teryt": a parcel identifier built by choosing the voivodeship, county,
// commune, registration unit and precinct in turn from the TERYT base (teryt.dat) and typing
// the parcel number. A base that is missing leaves the lists empty and gives no identifier.
// Modal, UI thread only.

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/teryt_wybor.h"

class QComboBox;
class QLineEdit;

namespace dira {

class Tteryt_idd_dlg : public QDialog {
 public:
  explicit Tteryt_idd_dlg(const std::filesystem::path& teryt_dat, QWidget* parent = nullptr);

  bool ok = false;
  std::string idd;  ///< the parcel identifier; "" when no precinct was chosen

  // --- what the lists do, callable as a user's choice (-1: none) ---
  void wybierz_woj(int i);
  void wybierz_pow(int i);
  void wybierz_gmi(int i);
  void wybierz_jew(int i);
  void wybierz_obr(int i);
  void zatwierdz();  ///< "OK"

  QLineEdit* cb_nr_dz = nullptr;
  QComboBox *cb_woj = nullptr, *cb_pow = nullptr, *cb_gmi = nullptr, *cb_jew = nullptr, *cb_obr = nullptr;
  QLineEdit* ed_teryt = nullptr;  ///< the code built so far (hidden)

 private:
  void wypelnij(QComboBox* cb, std::vector<pozycja_teryt>& cel, std::vector<pozycja_teryt> lista);
  void pisz_teryt();
  static std::string kod(const QComboBox* cb, const std::vector<pozycja_teryt>& l);

  std::optional<baza_teryt> m_baza;
  std::vector<pozycja_teryt> m_woj, m_pow, m_gmi, m_jew, m_obr;
};

}  // namespace dira
