#pragma once
// Tinformacje_dlg ("Informacje"): the descriptive data of the open project on the tab
// "Dane projektu" and the values of the user's own fields on the second tab. Nothing reaches
// the project before "OK" (a precinct found under the map's centre for a project without
// a TERYT code only fills the row); "TERYT" fills the location from the picker, "Wstaw z
// pracy" the empty rows from the chosen survey work, "Stan ważności danych" opens the list
// of the files read.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/informacje_projektu.h"
#include "kit/memtable/table.h"

class QTabWidget;

namespace kit::db {
class store;
class rest_client;
}  // namespace kit::db
namespace kit::ui {
class property_grid;
}

namespace dira {

struct kontekst_informacji {
  kit::db::store* db = nullptr;          ///< the open project
  kit::db::rest_client* srv = nullptr;   ///< the account server (nullptr: no user fields)
  int main_user_id = 0;
  std::filesystem::path teryt_dat, dir_user;
  /// The precinct under the map's centre, asked when the project has no TERYT code ("" none).
  std::function<std::string()> obreb_mapy;
  /// The survey work chosen in the works panel; nullopt when none is chosen or loaded.
  std::function<std::optional<praca_zrodlowa>()> biezaca_praca;
  /// After "OK" stored the values: the main window's user information table reloads.
  std::function<void()> po_zapisie_wartosci;
};

class Tinformacje_dlg : public QDialog {
 public:
  explicit Tinformacje_dlg(kontekst_informacji k, QWidget* parent = nullptr);

  bool ok = false;

  /// The project's data as the rows hold them.
  informacje_projektu dane() const;
  /// The rows take these data.
  void pokaz(const informacje_projektu& info);

  // --- the buttons' work ---
  void zatwierdz();  ///< "OK"
  /// The picker's answer put into the rows (btn_terytClick after the picker's "OK").
  void wstaw_teryt(const std::string& kod, const std::string& woj, const std::string& pow, const std::string& gmi,
                   const std::string& obr);
  void wstaw_z_pracy();
  /// The definitions changed (old name -> new of renamed fields): the values are stored under
  /// the new names, then loaded with the new definitions.
  void po_zmianie_definicji(const std::map<std::string, std::string>& nowe_nazwy);
  /// The user fields' values from the project into the second tab.
  void zaladuj_user_data();
  /// The second tab's values into the value table, then into "infouser".
  std::optional<kit::json::doc> zapisz_usr(const std::map<std::string, std::string>& nowe_nazwy = {});

  QTabWidget* pg = nullptr;
  kit::ui::property_grid* vdane = nullptr;
  kit::ui::property_grid* cxv = nullptr;
  kit::mem::table tusr;
  /// The row of each item of vdane.
  std::map<std::string, int> wiersze;

 private:
  void btn_terytClick();
  void btn_def_userClick();
  void slownik(const char* wiersz, const char* tytul, const char* nazwa);

  kontekst_informacji m_k;
  std::vector<pole_uzytkownika> m_pola;
  bool m_pola_wczytane = false;
};

}  // namespace dira
