#pragma once
// Areas of a division's list that add up: the land uses of each new parcel equalised to the
// parcel's area, the largest new parcel given the rest of the old parcel's area when the others
// make up at most a third of it (with its land uses by subtraction), and the new parcels scaled
// to the old parcel's area. Every computation is in whole square metres, whatever unit the
// list's texts are in, with ties rounded to even, so a step is always one square metre.
//
// Each function works on the rows of one old parcel in the division's trap2
// (definiuj_trap2_wzde) as the caller leaves it filtered, in table order: a row with a `pew2`
// starts a new parcel, the rows after it without one are further land uses of that parcel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memtable/table.h"

namespace dira {

/// The unit of a list's area texts: hectares with four decimals or whole square metres.
enum class jedn_wykazu { ha, m2 };

/// An area text of the list in whole square metres ("" 0; a number as far as it reads).
int64_t m2_wykazu(std::string_view tekst, jedn_wykazu j);
/// Whole square metres as a text of the list; `ary` rounds to the are (two decimals in hectares).
std::string tekst_wykazu(int64_t m2, jedn_wykazu j, bool ary = false);

/// One line of the list's equalisation note (trap4: idd, opis).
struct opis_wyrownania {
  std::string idd, opis;
  bool operator==(const opis_wyrownania&) const = default;
};

/// Spreads the difference between each new parcel's area and the sum of its land uses over
/// them in proportion to their areas, the rounding remainder to its first largest land use,
/// and writes the sum onto the last row's suma_kl_pew2. `ary` (division by subtraction of an
/// old parcel determined to ares) writes the largest new parcel's land uses to the are. A note
/// per corrected land use. Returns the sum of the equalised areas; 0 when no row has a pew2.
int64_t wyrownaj_uzytki(kit::mem::table& trap2, jedn_wykazu j, bool ary, std::vector<opis_wyrownania>& opisy);

enum class wynik_odjecia {
  ponad_tercje,  ///< the other new parcels exceed a third of the old one: nothing changed
  odjeto,        ///< the largest holds the rest (or would, in a check)
};

struct opcje_odjecia {
  jedn_wykazu j = jedn_wykazu::ha;
  bool ary = false;      ///< the old parcel's area is determined to ares (drp "2")
  bool uzytki = false;   ///< the largest parcel's land uses by subtraction too ("wykonaj odjęcie")
  bool zastosuj = true;  ///< false only tests the rule
};

/// Division by subtraction: when the new parcels other than the first largest make up at most
/// a third of the old parcel's area (the last row's suma_pew), the largest gets the rest; its
/// earlier notes go, since its area is no longer measured. Sets suma_pew2 (and, with
/// `uzytki`, suma_kl_pew2) on the last row and `suma_nowych` to the new parcels' total.
wynik_odjecia pow_dz_przez_odjecie(kit::mem::table& trap2, const opcje_odjecia& o, std::vector<opis_wyrownania>& opisy,
                                   int64_t& suma_nowych);

/// "Działka … ma ustawione rozliczenie 33%, …" for an old parcel the rule does not fit.
std::string msg_ponad_tercje(std::string_view idd);

/// Scales every new parcel to the old parcel's area (suma_pew of the last row), the rounding
/// remainder a square metre each to the largest parcels (table order among equals), with a
/// note per corrected parcel and the total on the last row's suma_pew2. Nothing for fewer than
/// two rows or no new area. Returns the new total.
int64_t wyrownaj_pow_dzialek(kit::mem::table& trap2, jedn_wykazu j, std::vector<opis_wyrownania>& opisy);

/// How the lists of a run are equalised.
struct opcje_wyrownania_wykazow {
  jedn_wykazu j = jedn_wykazu::ha;
  bool dzialki = true;  ///< new parcels scaled to their old parcel (not on transitional lists)
  bool uzytki = true;   ///< land uses equalised to their parcel
  /// Old parcels chosen 4 are divided by subtraction (the settlement against the layer of new
  /// parcels); elsewhere the choice is not offered and means nothing.
  bool odjecie = false;
  bool odjecie_uzytki = false;  ///< the largest parcel's land uses by subtraction too
};

/// Equalises the list of every old parcel of `trap` (in its order; trap2 rows of its id, in
/// trap2's order): division by subtraction where chosen and it fits (else `ostrzezenia` gets
/// msg_ponad_tercje and the list is scaled), otherwise the new parcels scaled to the old one
/// when they differ, then the land uses; last, the empty zero rows of a list (a land use
/// equalised to nothing on neither side) go, their sums moving to the row before. trap2 is
/// left unfiltered.
void wyrownaj_wykazy(kit::mem::table& trap, kit::mem::table& trap2, const opcje_wyrownania_wykazow& o,
                     std::vector<opis_wyrownania>& opisy, std::vector<std::string>& ostrzezenia);

/// The empty zero rows of every list but a transitional one's (of more than one row): a new
/// land use equalised to nothing (a kl_pew2 of 0) with no old parcel, new parcel or old land
/// use beside it. The list's sums move to its last row that stays.
void usun_puste_wiersze(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j);

/// Where a new area differs from the old one beside it by one square metre (a measurement's
/// rounding, not a change), the old one is kept: a new parcel against the old parcel on its
/// row, a new land use against the old land use on its row; the new sums follow. Transitional
/// lists too. A parcel determined to ares keeps its area to the are.
void nie_zmieniaj_1m2(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j);

/// The new areas of each old parcel determined to ares (drp "2"), but a transitional one's,
/// rounded to the are, the sums too; where the rounded parts miss their sum, the first largest
/// part takes the difference. Then the empty zero rows go.
void zaokraglij_do_arow(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j);

/// The land uses of each new parcel that has an OFU_PROJ (ofu_proj) become that one land use
/// of the parcel's whole land-use area: its first land-use row keeps the sum, its other rows
/// go (a row that also carries the old side keeps it, the new side of the rows below moving
/// up into it). Transitional lists are left as they are. The list's sums stay on its last row.
void zmien_na_tp(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j);

}  // namespace dira
