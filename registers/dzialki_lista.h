#pragma once
// The data of the parcel list: one row per parcel object of the project with its identifier,
// the sort key of the identifier and, when asked, its precinct name; the precincts for the
// precinct filter; and the filter patterns of the precinct and number boxes.
//
// The precincts are told apart by unit and precinct id: two precincts that share a name in
// different cadastral units are two entries.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

inline constexpr std::string_view klasa_dzialki = "EGB_DzialkaEwidencyjna";
inline constexpr std::string_view klasa_obrebu = "EGB_ObrebEwidencyjny";

/// Lays out `tdz`: id (row id), idd (idDzialki), koniec (koniecWersjaObiekt), obr (precinct
/// name, 100), idd_sort (70, the sort key of idd).
void def_tab_dzialki(kit::mem::table& tdz);
/// Fills `tdz` (laid out anew) with the project's parcels ordered by identifier; `z_obrebem`
/// fills the precinct names too. One reset for the table's watchers. False when the query fails.
bool zaladuj_dzialki(kit::db::store& db, kit::mem::table& tdz, bool z_obrebem);

/// Lays out `tobr`: id, idobr (unit and precinct id, e.g. "143204_2.0033"), nazwa (nazwaWlasna).
void def_tab_obreby(kit::mem::table& tobr);
/// Fills `tobr` with one row per unit and precinct id, ordered by name and id. A precinct whose
/// idObrebu lacks its unit ("0033") gets the unit of its cadastral unit object (lokalizacjaObrebu).
bool zaladuj_obreby(kit::db::store& db, kit::mem::table& tobr);

/// The sort key of a parcel identifier as the list keeps it (70 characters at most).
std::string klucz_sort_listy(std::string_view idd);

/// The list filter of the precinct box: identifiers beginning with the precinct id.
std::string wzorzec_obrebu(std::string_view idobr);
/// The list filter of the number box: identifiers ending with a dot and the typed text, in
/// which the user may type the LIKE wildcards "%" and "_".
std::string wzorzec_numeru(std::string_view numer);

}  // namespace dira
