#pragma once
// Identity and archived versions of register objects: a new GML identifier (namespace + "_"
// + GUID) with the version attributes of the 2021 schemas, archive copies in ArchObj when an
// object is changed or removed, and the PL-2000 zone of a county.
//
// The county table and the TERYT dialog are supplied by the shell through the context's
// archiwum_uslugi (k.uslugi->archiwum, common/uslugi_programu.h); what went wrong on the way
// comes back to the caller, whose ui/ code tells the user.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "common/uslugi_programu.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/rekordy.h"

namespace dira {

/// How archiwizuj_obj archives.
enum class tryb_archiwum {
  kopia,      ///< a copy only
  zmiana,     ///< the object changes: a new version of the live object opens
  usuniecie,  ///< the object goes: the copy's life ends
};

/// A new identity and what went wrong on the way.
struct nowa_tozsamosc {
  std::string gml_id;             ///< "" for classes without one (the object untouched)
  bool brak_teryt = false;        ///< the project has no TERYT code (msg_brak_teryt)
  bool brak_przestrzeni = false;  ///< no county namespace was found (msg_brak_przestrzeni)
};
inline constexpr const char* msg_brak_teryt = "BRAK NUMERU TERYT!";
inline constexpr const char* msg_brak_przestrzeni =
    "Nie udało się ustalić nazwy bazy powiatowej - identyfikator obiektu nie będzie zgodny z przepisami. "
    "Sprawdź numer TERYT przypisany do projektu w oknie \"Informacje\"";

/// Gives an object of the classes "EGB_", "BDZ_", "OT_", "GES_" of the project k.Database a
/// new identity in memory: GML_Id, the Attr members lokalnyId, przestrzenNazw, wersjaId,
/// startObiekt, startWersjaObiekt (and identifier and "<class>#gml:id" when it has them), the
/// fields startObiekt and startWerObiekt, and zGML 4. The caller stores the object.
nowa_tozsamosc nowy_gml_id(const kontekst& k, kit::db::record& obj);

/// Adds an archive copy of `obj` (a row of Obj) to ArchObj of `db` with zGML = kind; a change
/// also opens a new version of the live object in memory, a removal ends the copy's life.
/// `stamp` is the ISO date-time written into the version fields. The new ArchObj id; -1 when
/// the rules archive nothing (not a 2021 project, no GML_Id, an atlas-map copy, no
/// startWersjaObiekt); an error when the insert failed (the live object then left unchanged,
/// the user told msg_archiwum_nieudane where the caller has one to tell).
kit::result<int64_t> archiwizuj_obj(kit::db::store& db, const kodek_obj& schemat, kit::db::record& obj, int kind,
                                    tryb_archiwum tryb, std::string_view stamp);
/// The same in the project of the context (-1 without one).
kit::result<int64_t> archiwizuj_obj(const kontekst& k, kit::db::record& obj, int kind, tryb_archiwum tryb,
                                    std::string_view stamp);
/// The object's own version kind (zGML) as the kind to archive it with: an object the import
/// wrote has none yet and is in its state read from GML (0).
int rodzaj_wersji(const kit::db::record& obj);
/// Archives the stored object `id` with its own zGML as kind (meant for removals); -1 when
/// there is no such object or nothing was archived.
kit::result<int64_t> archiwizuj_id(const kontekst& k, int64_t id, tryb_archiwum tryb, std::string_view stamp);
inline constexpr const char* msg_archiwum_nieudane = "Nie udało się zapisać archiwalnej wersji obiektu";

/// The EPSG code of the PL-2000 zone of the county named by the code's first four
/// characters (2176..2179) by the context's county table; 0 for an unknown county, another
/// meridian or no county table.
int epsg_z_teryt(const kontekst& k, std::string_view teryt);

/// The current local date-time as archiving stamps it ("2024-03-05T14:07:00").
std::string znacznik_czasu();

}  // namespace dira
