#pragma once
// Identity and archived versions of register objects: a new GML identifier (namespace + "_"
// + GUID) with the version attributes of the 2021 schemas, archive copies in ArchObj when an
// object is changed or removed, and the PL-2000 zone of a county.
//
// The county table and the two questions asked on the way (the TERYT dialog, the warning
// about a missing namespace) are supplied by the shell through archiwum_uslugi.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// What the shell lends to this module.
struct archiwum_uslugi {
  /// The county table (columns pow, ter, bdt, ges, egb, bds, uk, uks, o); nullptr or closed
  /// when it could not be filled.
  kit::mem::table* teryt_csv = nullptr;
  /// The TERYT dialog with its caption: the code the user confirmed, nothing when cancelled.
  std::function<std::optional<std::string>(std::string_view caption)> pytaj_teryt;
  /// A warning box with an OK button.
  std::function<void(std::string_view text)> ostrzezenie;
};
archiwum_uslugi& uslugi_archiwum();

/// Kinds of archiving of archiwizuj_obj.
inline constexpr int archiwum_zmiana = 1;
inline constexpr int archiwum_usuniecie = 2;

/// Gives an object of the classes "EGB_", "BDZ_", "OT_", "GES_" a new identity in memory:
/// GML_Id, the Attr members lokalnyId, przestrzenNazw, wersjaId, startObiekt,
/// startWersjaObiekt, the fields startObiekt and startWerObiekt, and zGML 4. Returns the new
/// GML_Id; "" (the object untouched) for other classes. The caller stores the object.
std::string nowy_gml_id(kit::db::record& obj);

/// Adds an archive copy of `obj` (a row of Obj) to ArchObj with zGML = kind; mode 1 (change)
/// also opens a new version of the live object in memory, mode 2 (removal) ends the copy's
/// life. `stamp` is the ISO date-time written into the version fields. The new ArchObj id;
/// -1 when nothing was archived: not a 2021 project, no GML_Id, an atlas-map copy, no
/// startWersjaObiekt, or the insert failed (then with the toast "Nie udało się zapisać
/// archiwalnej wersji obiektu" and the live object left unchanged).
int64_t archiwizuj_obj(kit::db::record& obj, int kind, int mode, std::string_view stamp);
/// The same on a connection of the caller's (the GML import's, inside its transaction) for a
/// project of the given schema generation: -1 when the rules archive nothing, an error when
/// the insert failed (the live object then left unchanged). Shows nothing: the caller decides
/// what a failure means.
kit::result<int64_t> archiwizuj_obj(kit::db::store& db, bool gml2021, kit::db::record& obj, int kind, int mode,
                                    std::string_view stamp);
/// Archives the stored object `id` with its own zGML as kind (meant for removals); -1 when
/// there is no such object or nothing was archived.
int64_t archiwizuj_id(int64_t id, int mode, std::string_view stamp);

/// The EPSG code of the PL-2000 zone of the county named by the code's first four
/// characters (2176..2179); 0 for an unknown county, another meridian or no county table.
int epsg_z_teryt(std::string_view teryt);

/// The current local date-time as archiving stamps it ("2024-03-05T14:07:00").
std::string znacznik_czasu();

}  // namespace dira
