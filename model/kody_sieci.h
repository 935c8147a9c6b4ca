#pragma once
// Symbol codes of map objects from their GML class and attributes (and back), the colours
// of the utility networks, and the table from elevation objects to the utility objects that
// refer to them. No shared state: usable from worker tasks.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// The Windows colour value (blue in the high byte) of a network code "w", "t", "k", "e",
/// "g", "c" (exact, one character); 0 for any other text.
int32_t kolor_sieci(std::string_view kod);

/// Sets Kod (and for the two accompanying-device classes Kolor) of an Obj record in memory
/// from Typ and Attr; objects of other classes keep their Kod.
void kod_obj_ustal(kit::db::record& obj);

/// The GML class of a symbol code: its first four characters among the four-letter stems,
/// else its first three among the three-letter ones; "" when none matches.
std::string klasa_z_kodu(std::string_view kod);

/// Rebuilds `table` as the elevation table (id, typ, rzedna, attr; ordered by rzedna) and
/// fills it with one row per elevation gml_id named by the rzednaObiektu link of a utility
/// object read from `db`. No shared state, so a worker's own connection may be read; false
/// when the select failed (the table then stays empty; the user is told "Wystąpił błąd
/// połączenia z bazą danych!" where there is one to tell).
bool tab_rzednych_ges(kit::db::store& db, kit::mem::table& table);
/// The elevation table laid out and empty (no project).
void tab_rzednych_pusta(kit::mem::table& table);

}  // namespace dira
