#pragma once
// Tteryt_dlg ("Numer teryt"): a TERYT code typed, built by choosing a voivodeship, county,
// commune, unit and precinct in turn from teryt.dat, or found by a precinct's name or code.
// The last choice is kept in opcje.ini [TERYT] (the names shown) and offered again.

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/teryt_wybor.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace dira {

class Tteryt_dlg : public QDialog {
 public:
  /// `teryt_dat` must exist (callers do nothing without it); `dir_user` holds opcje.ini.
  Tteryt_dlg(const std::filesystem::path& teryt_dat, std::filesystem::path dir_user, QWidget* parent = nullptr);

  bool ok = false;
  /// The code of ed_teryt and the names of the chosen levels ("" where nothing is chosen or
  /// the base knows only the level's code).
  std::string kod() const;
  std::string woj() const, pow() const, gmi() const, obr() const;

  // --- what the lists do, callable as a user's choice ---
  void wybierz_woj(int i);
  void wybierz_pow(int i);
  void wybierz_gmi(int i);
  void wybierz_jew(int i);
  void wybierz_obr(int i);
  /// Precincts whose name or identifier starts with the text, into the result list.
  void szukaj(const std::string& tekst);
  /// A found precinct: the lists go to it and the code becomes its identifier.
  void wybierz_znaleziony(int i);
  void zatwierdz();  ///< "OK": the names into opcje.ini [TERYT]

  QComboBox *cb_woj = nullptr, *cb_pow = nullptr, *cb_gmi = nullptr, *cb_jew = nullptr, *cb_obr = nullptr;
  QLineEdit* ed_teryt = nullptr;
  QLineEdit* ed_szukaj = nullptr;
  QListWidget* lb_znalezione = nullptr;

 private:
  void wypelnij(QComboBox* cb, std::vector<pozycja_teryt>& cel, std::vector<pozycja_teryt> lista);
  void pisz_teryt();
  void przywroc();
  std::string nazwa(const QComboBox* cb, const std::vector<pozycja_teryt>& l) const;

  std::optional<baza_teryt> m_baza;
  std::filesystem::path m_dir_user;
  std::vector<pozycja_teryt> m_woj, m_pow, m_gmi, m_jew, m_obr;
  std::vector<obreb_teryt> m_znalezione;
};

}  // namespace dira
