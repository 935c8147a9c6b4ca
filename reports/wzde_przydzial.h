#pragma once
// The old and new states of a division drawn on the map: each new parcel goes to the old parcel
// holding more than half of it, the smallest of each old parcel is marked, and every divided old
// parcel gets its register area in square metres, its reduced area and the settlement choice
// they propose (division by subtraction when the other new parcels are a third of it at most).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"
#include "kit/memtable/table.h"
#include "reports/rozliczenie_uzytkow.h"

namespace dira {

/// What a new parcel of the layer gets (the layer's fields "idd_dot", "wzde", "wzde_min").
struct przydzial_nowej {
  std::string idd_dot;
  bool wzde = false, wzde_min = false;
  bool operator==(const przydzial_nowej&) const = default;
};

/// A divided old parcel: its shape's centroid (northing, easting) and plane area in m2.
struct podzielona_dzialka {
  double xx = 0, yy = 0, pow_mat = 0;
};

struct wynik_przydzialu {
  std::vector<przydzial_nowej> nowe;             ///< per new parcel, in layer order
  std::map<int64_t, podzielona_dzialka> stare;   ///< divided old parcels by object id
  /// New parcels no current old parcel holds by more than half: their identifier, or
  /// "obiekt <id>" without one, so the surveyor learns which the list leaves out.
  std::vector<std::string> bez_starej;
};

/// Assigns the new parcels to the old ones; `ta_sama` when the layer of new parcels is the
/// parcel layer itself (each current parcel is its own new state, none the smallest).
/// `idd_archiwum`: the old parcels are archived versions (their ids the archive's rows) with
/// these identifiers, instead of current objects read by id.
wynik_przydzialu przypisz_nowe_dzialki(const kontekst& k, const std::vector<ksztalt_warstwy>& stare,
                                       const std::vector<ksztalt_warstwy>& nowe, bool ta_sama,
                                       const std::map<int64_t, std::string>* idd_archiwum = nullptr);

/// The register area in whole square metres of a recorded area `pew` in `uom` ("ha", "a",
/// else m2): the list's unit is not the user's, so it is asked for here, not switched.
int64_t pow_ew_m2(std::string_view pew, std::string_view uom);

struct propozycja_rozliczenia {
  double pow_zred_m2 = 0;  ///< the plane area corrected for the projection, not rounded
  double dp = 0;           ///< register less reduced, each rounded to the m2
  int corobic = 1;
};

/// The proposed settlement choice of an old parcel of register area `ew_m2` whose new parcels
/// have the corrected areas `nowe_m2` (layer order): 1 when the areas agree (or the register
/// area is kept), else 2; 4 when the others than the first largest are above 0 and a third of
/// the register area at most.
propozycja_rozliczenia proponuj_rozliczenie(int64_t ew_m2, double pow_zred_m2, bool nie_zmieniaj_pow,
                                            const std::vector<double>& nowe_m2);

/// The reduced area of a divided old parcel: its plane area corrected at its centroid.
double pow_zred_m2(std::string_view epsg, const podzielona_dzialka& d);

/// "Rozliczenie użytków (i/n)" of the settlement's progress.
std::string msg_postep_rozliczenia(int i, int n);

/// Settles the land uses of every assigned new parcel, in layer order, into trap3 under its old
/// parcel (the run's numberless count starting from 0); `postep(i, n)` for the 1st, 11th, 21st
/// ... settled parcel, n being one less than the layer's parcels. Returns the message of the
/// first parcel that could not be settled ("" when all were).
std::string ustaw_trap3(const kontekst& k, const std::vector<ksztalt_warstwy>& nowe, const wynik_przydzialu& w,
                        const opcje_rozlicz_uz& o, std::string_view epsg, kit::mem::table& trap3,
                        const std::function<void(int i, int n)>& postep = {});

}  // namespace dira
