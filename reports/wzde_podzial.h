#pragma once
// The lists of changes of cadastral data for divided parcels: the old parcels in scope (the
// parcel list's current parcel, its marked parcels, or those the new-state file names) into
// `trap` with their land-register numbers, units and areas as printed, the new state read
// from the surveyor's file into `trap3`, and the lines of the lists into `trap2`.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "kit/memtable/table.h"
#include "reports/dane_raportu.h"
#include "reports/wzde_uzytki.h"

namespace dira {

struct opcje_wzde_podzial {
  /// 1 the current parcel, 2 the marked ones, 3 those of the new-state file, 4 the settlement
  /// against a layer of new parcels, 5 the parcels the archive holds as removed, settled against
  /// the present parcels, 6 those another project file holds in a newer version
  int zakres = 1;
  int arch = 1;  ///< scope 5: every removed parcel (0) or only those divided (1)
  int sort = 1;            ///< 1 parcel number, 2 land-register number, 3 registration unit
  bool idd2 = false;       ///< new parcels printed by their full identifier
  bool kw_dok_wl = true;   ///< the ownership document of a parcel without a land-register number
  std::string plik;        ///< the new-state file; "" for none
  std::string plik_proj;   ///< scope 6: the other project file
  bool exp_pdf = false;    ///< one PDF per list in dir_pdf
  std::string dir_pdf;
  /// No list for a parcel whose every line has the same old and new land use and areas.
  bool takiesame = false;

  /// Scope 4, the settlement against a layer of new parcels: that layer ("" none chosen), the
  /// precinct whose parcels are old parcels (its name as chosen, and its identifier; "" every
  /// precinct) and, with `tylko_zaznaczone`, the parcel list's marked parcels instead when
  /// there are any.
  std::string war_nowe;
  std::string obr, obr_id;
  bool tylko_zaznaczone = false;
  /// The new land uses and classes from contour layers (scopes 1, 2 and 4): each layer when
  /// checked, else the default one; scopes 1 and 2 settle against layers only when one is.
  bool nowe_uz_chk = false, nowe_kl_chk = false;
  std::string nowe_uz = "EGB_KonturUzytkuGruntowego", nowe_kl = "EGB_KonturKlasyfikacyjny";
  double klu_ignore = 1.0;            ///< pieces of at most this many m2 are slivers
  bool nie_zmieniaj_pow_dz = false;   ///< keep the register area of the old parcel
  bool nie_zmieniaj_1m = false;       ///< keep old areas the new differ from by one square metre
  bool nie_zmieniaj_dok = false;      ///< keep an old parcel's determination to ares
  bool zmien_na_tp = false;           ///< new parcels' land uses from their OFU_PROJ
  int zak_wyk = 1;                    ///< 1 every list, 2 the transitional ones, 3 the division lists
  bool pyt = false;                   ///< ask to write the settled areas into the new parcels
  bool wyr = true;                    ///< print the equalisation notes
  int kl_odjecie = 0;                 ///< 1: the largest parcel's land uses by subtraction too
  std::string epsg;                   ///< the project's coordinate system ("" none)
  std::string war_dzialki = "EGB_DzialkaEwidencyjna";
};

/// The lists of `zak_wyk` (2 only the transitional ones, 3, or any other value but 1, only the
/// division lists) stay in trap and trap2, the others go with their rows; the lists left are
/// numbered 1, 2, ... (lp of each list's first row) in trap's order. 1 changes nothing.
void zakres_wykazow(stan_raportu& s, int zak_wyk);

/// The old parcels of trap in the register state they came in with: where the archive holds a
/// parcel's version as imported (zGML 0, the first of its GML id), its identifier, area, precision
/// and unit go into idd_arch, pew_arch, drp_arch, uom_arch (its row id into id_arch), and its
/// area, precision and unit become the parcel's printed ones (pew, drp, uom, pow_ew), so that a
/// list shows the recorded area from before the project's own edits. `suma` follows.
void stan_dot_z_archiwum(const kontekst& k, kit::mem::table& trap, double& suma);

/// Whether scopes 1 and 2 take their new state from contour layers.
bool z_warstw_konturow(const opcje_wzde_podzial& o);

/// The stored options (the sort, the ownership document and the subtraction's land uses the
/// user's, the last under the account `user`; the rest the project's).
opcje_wzde_podzial czytaj_opcje_wzde_podzial(const magazyn_opcji& m, int user = 0);
/// Stores them; "" when stored, else the message the user is shown.
std::string zapisz_opcje_wzde_podzial(magazyn_opcji& m, const opcje_wzde_podzial& o, int user = 0);
/// The folder of the run's PDFs: the dialog's folder when asked for and it exists, else none.
std::filesystem::path katalog_pdf_podzialu(const opcje_wzde_podzial& o);

/// The parcels of the parcel list the run is given.
struct dzialki_listy {
  int64_t biezaca = 0;               ///< the current row's object id; 0 without one
  std::vector<int64_t> zaznaczone;   ///< the marked rows' object ids
};

/// What a run tells of its progress and how its land-use step waits; all on the caller's thread
/// but `uzytki.krok`, which the land-use task calls on its own.
struct przebieg_wzde {
  /// A step begins: its label and the bar's maximum, the bar at 0.
  std::function<void(const std::string& etykieta, int maksimum)> etap;
  /// The bar by one (every 10 parcels of a step).
  std::function<void()> krok;
  /// The bar at a position (the land-use step's end).
  std::function<void(int pozycja)> pozycja;
  zadanie_uzytkow uzytki;
  /// The label of the step under way (its progress told in its text).
  std::function<void(const std::string& etykieta)> opis;
  /// Scope 4: the surveyor's settlement choice of every divided old parcel (trap's corobic);
  /// false ends the run without lists. Empty keeps the proposals.
  std::function<bool(kit::mem::table& trap)> wybor;
  /// A warning that does not stop the run (an old parcel the chosen rule does not fit).
  std::function<void(const std::string&)> ostrzezenie;
  /// Scope 6: the new parcels of the other project no old parcel was found for (the run
  /// lists them under their own identifiers).
  std::function<void(const std::string&)> nie_znalezione;
};

/// The list of new parcels of another project that no old parcel was found for.
std::string msg_nie_znalezione(const std::vector<std::string>& idd);
/// The message of a run of scope 6 whose other project holds no newer parcel.
inline constexpr const char* msg_brak_nowszych =
    "Wskazany projekt nie zawiera działek w wersji nowszej niż w bieżącym projekcie.";

/// The message of a run of scope 5 whose archive holds no removed parcel.
inline constexpr const char* msg_brak_usunietych =
    "Brak działek usuniętych w archiwum obiektów - nie ma działek zmodyfikowanych do wykazu.";

/// The message of a layer of land-use contours that is missing or empty.
std::string msg_brak_konturow_uzytkow();
/// "Wykazy przejściowe (i/n)" of the transitional states' progress.
std::string msg_postep_przejsciowych(int i, int n);

/// Builds trap, trap2, trap3 and an empty trap4 for `wersja` (0 one list per parcel, 1 combined,
/// 2 combined by land-register number, whatever the sort): the old parcels in scope, the land
/// uses beside their new state as a task of its own, the unchanged lists dropped when asked.
/// Scope 4 matches the new parcels of the map's layer with their old parcels, lets the surveyor
/// choose each one's settlement, settles the new parcels and the transitional states against
/// the contour layers and equalises the lists; scopes 1 and 2 with contour layers settle each
/// parcel's own shape against them and equalise its land uses. The message the surveyor is
/// shown when the run cannot go on ("" when the surveyor cancelled).
std::expected<void, std::string> wzde_podzial(const kontekst& k, stan_raportu& s, const opcje_wzde_podzial& o,
                                              const dzialki_listy& d, int wersja, const przebieg_wzde& p = {});

}  // namespace dira
