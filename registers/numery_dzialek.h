#pragma once
// The final numbers of the new parcels of a division: the parcels of one layer that carry both
// their (temporary) identifier and the identifier of the parcel they were divided from, listed
// in a work table where the user types each new number (or imports them from a file); the
// identifier is rebuilt from the number, a description names the new parcels of each divided
// one, and the save writes the identifiers into the objects in one transaction with one undo
// group kept row for row (model/cofnij_wiersze.h). Only the attribute idDzialki changes.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// The class of a layer entry: a chooser's "layer|sub-layer" names the objects of its layer.
std::string klasa_warstwy(std::string_view warstwa);

/// Lays out the work table: id (auto), ido (object id), ok, nr_new (30), id_old (50), id_new
/// (50), id_new2 (50: the identifier as loaded), pew_new (area in m2), then sort (70, the parcel
/// sort key of id_new, the table's order).
void przygotuj_numery_dzialek(kit::mem::table& tt);

/// Fills the work table (laid out anew) from the objects of the layer that hold both idDzialki
/// and idDzialkiDzielonej; the area is that of the geometry, rounded to whole m2 (0 without
/// one). No identifier rule is attached.
void wczytaj_numery_dzialek(kit::db::store& db, std::string_view warstwa, kit::mem::table& tt);

/// The identifier a row gets from its new number: with a number, the loaded identifier up to its
/// last dot (when it holds "_", else the divided parcel's) followed by the number; without one,
/// the loaded identifier.
std::string id_z_numeru(std::string_view nr_new, std::string_view id_new, std::string_view id_old,
                        std::string_view id_new2);
/// Attaches the rule above to every post of the table.
void dolacz_regule_numerow(kit::mem::table& tt);

/// One line per divided parcel, in the order their first new parcels stand in the table:
/// "Działka nr 12 dzieli się na działki nr: 12/1, 12/2", joined by CR LF. `ar_map` as for
/// id_dz_czesc.
std::string opis_podzialu(const kit::mem::table& tt, bool ar_map);

/// Puts each imported new number (columns Id_dz_tymczasowy, Nowy_nr_dzialki) into the row whose
/// id_new is the temporary identifier exactly; rows without a match and empty numbers are
/// skipped. Returns the rows changed. The table's rule (when attached) rebuilds id_new.
int zastosuj_import_numerow(kit::mem::table& tt, const kit::mem::table& import);

/// Puts the text in front of every row's id_new (nr_new and id_new2 stay), without the rule.
void dopisz_przedrostek(kit::mem::table& tt, std::string_view przedrostek);

inline constexpr std::string_view nazwa_numerow_dzialek = "Zmiana numerów nowych działek";

struct wynik_numerow_dzialek {
  int zapisane = 0;       ///< objects written (0 when rolled back)
  bool zapisano = true;   ///< false when a write failed: nothing changed
};

/// Writes id_new into idDzialki of the layer's objects of the table's rows that have a new number,
/// or an identifier holding "_"; other rows are not written.
wynik_numerow_dzialek zapisz_numery_dzialek(kit::db::store& db, std::string_view warstwa, const kit::mem::table& tt,
                                            bool lokalnie);

}  // namespace dira
