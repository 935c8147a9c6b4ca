#pragma once
// The change groups of the lists of changes taken from the object archive. The run copies the
// parcels of the earlier state and of the present state into the project under object types
// of their own; here each old parcel is paired with every new parcel it overlaps by more than
// the search sensitivity, the connected groups of that pairing are the changes (one old and one
// new parcel: attributes; one old, more new: division; more old, one new: merger; more of both:
// reconfiguration of boundaries), transitional lists are made for old parcels whose register
// data differ from what their geometry and the contour layers give, one list per group is
// recorded in the report tables (wzde_dane.h), and the lists are put in their printed order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/memtable/table.h"
#include "reports/wzde_archiwum.h"  // typ_stan_dot, typ_stan_nowy, typ_stan_przejsc
#include "reports/wzde_dane.h"

namespace dira {

enum class rodzaj_zmiany { atrybuty, podzial, scalenie, konfiguracja, nierozpoznany };
/// The kind of a group of `dot` old and `nowe` new parcels.
rodzaj_zmiany rodzaj_grupy(size_t dot, size_t nowe);
/// The kind as the lists print it ("Podział działki" ...; "Nierozpoznany" gets no list).
std::string typ_zmiany_txt(rodzaj_zmiany r);

/// One parcel of a state.
struct dzialka_stanu {
  int64_t id = 0;    ///< object row id
  std::string idd;   ///< idDzialki
  std::shared_ptr<const kit::gis::shape> ksztalt;  ///< its polygon; nullptr joins no group
};

/// One change: a connected group of old and new parcels.
struct grupa_zmian {
  int nr = 0;  ///< index of the group among the groups of the pairing (kept by its lists)
  rodzaj_zmiany rodzaj = rodzaj_zmiany::nierozpoznany;
  std::vector<int64_t> dot, nowe;  ///< row ids, each side in parcel-number order
};

/// Pairs old and new parcels whose common part is larger than `czulosc` square metres (an
/// overlap of exactly `czulosc` does not pair) and returns the groups in the pairing's order,
/// numbered from 0. A parcel that pairs with nothing is in no group.
std::vector<grupa_zmian> grupuj_zmiany(const std::vector<dzialka_stanu>& dot, const std::vector<dzialka_stanu>& nowe,
                                       double czulosc);

/// The ids of `ids` ordered as `stan` is in parcel-number order (klucz_sort_idd of idd, ties
/// in the order of `stan`); ids `stan` does not hold are dropped.
std::vector<int64_t> sortuj_liste_id(const std::vector<dzialka_stanu>& stan, const std::vector<int64_t>& ids);

/// The visible parcels of an object type on the main map (not on an atlas sheet) that have a
/// shape, in row order.
std::vector<dzialka_stanu> dzialki_stanu(kit::db::store& db, std::string_view typ);

/// Options of the pairing (the run's dialog).
struct opcje_powiazan {
  double czulosc = 1.4;    ///< search sensitivity in square metres
  bool przejsc = true;     ///< make transitional lists
  bool przejsc1m = false;  ///< ... only for area differences of more than 1 m2
  opcje_wykazu wykaz;      ///< what the lines of the lists show
  std::string epsg;        ///< the project's grid (project option "EPSG"), for the recomputed areas
  /// Recomputes a parcel row held in memory for its transitional list: land-use classes and
  /// area. Empty: the classes from the main map's contour layers scaled to the parcel's area,
  /// then the area from the geometry to the square metre.
  std::function<void(const kontekst&, kit::db::record&)> przelicz;
};

/// What a run of the pairing recorded.
struct wynik_powiazan {
  int grupy = 0;        ///< groups that got a list
  int przejsciowe = 0;  ///< transitional lists
};

/// The whole step: the two states read from the project (typ_stan_dot, typ_stan_nowy), the
/// groups, the transitional lists (new rows of typ_stan_przejsc in the project), one list per
/// group and per transitional list recorded in `trap` and `trap2` (both rebuilt first), and the
/// lists ordered (sortowanie_wzde). No pairing: both tables empty.
wynik_powiazan szukaj_powiazan(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                               const opcje_powiazan& o);

/// The number in decimal, with leading zeros up to `szerokosc` digits (a longer one as it is).
std::string zera_wiodace(int64_t liczba, int szerokosc);
/// The printed order of the lists in `trap`: groups renumbered from 1 in the order of their
/// first old parcels, a group's transitional lists ("#A") before its own list ("#B"), lists of
/// one letter by their first old parcel. idd_sort is rewritten to "#A"/"#B", the group number
/// in 5 digits and idd; "sort" and "sort3" are added and filled, "sort3" is the table's order
/// and the cursor is on the first row.
void sortowanie_wzde(kit::mem::table& trap);
/// Adds and fills "sort3" (klucz_sort_idd of idd_sort) with its index and makes it the order.
void ustaw_sort3(kit::mem::table& trap);

}  // namespace dira
