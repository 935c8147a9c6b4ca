#pragma once
// The archived versions of objects (ArchObj rows): those of one object - for a redaction object
// those of the object it was drawn for - or of every object; a version deleted; a version
// restored onto the live object of the main map (its previous state archived first) or, when
// the main map has none, added as a new object. GML ids are compared whole and passed as bound
// parameters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"

namespace dira {

struct wersja_z_archiwum {
  int64_t id = 0;  ///< the ArchObj row
  std::string typ, gml_id;
  std::optional<int> zgml;
  std::string wersja_id, start_obiekt, koniec_obiekt, start_wersji, koniec_wersji;
  std::string inne;  ///< the object's identifier (parcel, land use, contour, building, point, premises)
};

/// The versions of object `id` (every object's with `wszystkie`), in row order; empty for an
/// object the project lacks.
std::vector<wersja_z_archiwum> wersje_archiwalne(kit::db::store& db, int64_t id, bool wszystkie);
/// The GML id whose versions object `id` lists (a redaction object's source's); nothing for an
/// object the project lacks.
std::optional<std::string> gml_wersji(kit::db::store& db, int64_t id);
/// The versions of the objects of that whole GML id, in row order.
std::vector<wersja_z_archiwum> wersje_gml(kit::db::store& db, std::string_view gml_id);

/// Deletes the version; false when it is gone or the delete failed. The live object stays.
bool usun_wersje(kit::db::store& db, int64_t arch_id);

struct wynik_przywrocenia {
  bool przywrocono = false;
  int64_t id = 0;      ///< the live object now holding the version
  bool nowy = false;   ///< added, the main map had no object of that GML id
  std::string typ;     ///< its class
};
/// Restores the version onto the main map's object of its GML id (the replaced content archived
/// first under the archive's rules, the row keeping its id), or adds it as a new object; the
/// restored object is no more ended (koniecObiekt, koniecWersjaObiekt emptied). Nothing when
/// the version is gone or a write failed.
wynik_przywrocenia przywroc_wersje(const kontekst& k, int64_t arch_id, std::string_view czas);

}  // namespace dira
