#pragma once
// Bulk operations on the marked parcels: land use to "Tp", land use and area recomputed from
// the map, deletion of the parcels or of their geometry, and the parcel colouring column.
//
// Every operation that changes register data runs in one transaction of its own with one undo
// group named after it, kept row for row (common/cofnij_wiersze.h): restoring it from the map's
// undo list puts back exactly the rows it changed or deleted and removes the rows it added. In
// a project of the 2021 schemas each changed parcel first gets an archive copy of the version it
// ends. A failed write rolls the whole operation back. `lokalnie` (a local project file) switches
// synchronous writes off for the operation.
//
// Deletion goes through map/etykiety's usun_obj_red.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "model/rekordy.h"

namespace dira {

class mapa_uslugi;

/// The colour value that means "no colour" in the Kolor column and the map field `kolor`.
inline constexpr int bez_koloru = 536870911;

inline constexpr std::string_view nazwa_tp = "Zmiana klasoużytków na Tp";
inline constexpr std::string_view nazwa_rozliczenia = "Rozliczenie klasoużytków i powierzchni";
inline constexpr std::string_view nazwa_usuniecia = "Usunięcie działek";
inline constexpr std::string_view nazwa_usuniecia_geometrii = "Usunięcie danych graficznych działek";

struct wynik_operacji {
  int zmienione = 0;         ///< parcels changed or deleted (0 when rolled back)
  bool zapisano = true;      ///< false when a write, the archive or the undo group failed: nothing changed
  std::string warstwy;       ///< deletion: classes of the removed dependants, each "class|" once
};

/// Replaces the land-use classes of each parcel by one class "Tp" holding the sum of the old
/// areas (in hectares, 2 decimals for area precision "2", else 4).
wynik_operacji klasouzytki_na_tp(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie,
                                 std::string_view znacznik);
/// The new attribute document of klasouzytki_na_tp for one parcel (its classes read from `db`).
std::string attr_tp(kit::db::store& db, int64_t id, std::string_view attr, const kodek_obj& schemat);

/// Recomputes each parcel's land-use classes from the contour layers of the map (scaled to its
/// area) and its area from its geometry, in hectares to 4 decimals, for the grid `epsg`; the
/// contours are those of `mapa` (nullptr: no classes).
wynik_operacji rozlicz_klasouzytki(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie,
                                   std::string_view znacznik, std::string_view epsg, mapa_uslugi* mapa);

/// Deletes the parcels with their redaction objects and the rows that refer to them (labels,
/// leaders); the removed version archived (2021 projects), every deleted row in the undo group.
wynik_operacji usun_dzialki(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie);
/// The same for the objects of another class (a premises of the buildings panel), the undo
/// group named `nazwa`.
wynik_operacji usun_obiekty(kit::db::store& db, const std::vector<int64_t>& ids, std::string_view klasa,
                            std::string_view nazwa, const kodek_obj& schemat, bool lokalnie);

/// Empties the geometry (X and Y) of the parcels, which stay as descriptive data.
wynik_operacji usun_geometrie(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie,
                              std::string_view znacznik);

/// Writes the colour (bez_koloru for none) into the Kolor column of the parcels.
int koloruj_dzialki(kit::db::store& db, const std::vector<int64_t>& ids, int kolor, bool lokalnie);
/// Every parcel of the project back to bez_koloru.
bool usun_kolorowanie(kit::db::store& db);

/// The identifier of a parcel as stored now, with its list sort key (after the object editor
/// changed it); nothing when the object is gone.
struct idd_dzialki {
  std::string idd, klucz;
};
std::optional<idd_dzialki> idd_po_edycji(kit::db::store& db, int64_t id);

}  // namespace dira
