#pragma once
// The data of the panel "Budynki i lokale": every building of the project with its identifier
// and sort key, its own KW numbers, function (the kind by KŚT in a 2021 project), status,
// areas, the parcels it stands on and its addresses; the premises of one building; and the
// selections the panel makes - the buildings standing on parcels (by the parcels' whole GML
// ids, as the building's link names them), the buildings with independent premises, and by
// geometry the parcels a building's shape covers by more than half a square unit. The building
// id file is written as the selection files are (registers/zaznaczenia_dz.h): CP1250, CR LF.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace kit::gis {
class shape;
class topology;
}  // namespace kit::gis

namespace dira {

inline constexpr std::string_view klasa_budynku = "EGB_Budynek";
inline constexpr std::string_view klasa_lokalu = "EGB_LokalSamodzielny";
inline constexpr std::string_view nazwa_usuniecia_lokalu = "Usunięcie lokalu";

/// Lays out the building list: id, typ, gml_id, idb, idb_sort, kw, funkcja, status, pow_z,
/// pow_uz, dzzab (the parcels' GML ids, ";" after each), adres.
void def_tab_budynki_panelu(kit::mem::table& tbud);
/// Lays out the premises list: id, typ, gml_id, idl, idl_sort, kw, rodzaj, pow_uz, adres.
void def_tab_lokale_panelu(kit::mem::table& tlok);

/// Fills the building list with every building of the project, ordered by idb_sort; "kw" is the
/// building's own numbers (the KW number and the electronic one joined by a blank), "adres" its
/// addresses joined by "; ". False without a project or when the select failed.
bool zaladuj_budynki_panelu(const kontekst& k, kit::mem::table& tbud);
/// Fills the premises list with the premises whose building link names `gml_id_budynku` whole,
/// ordered by idl_sort.
bool zaladuj_lokale_budynku(const kontekst& k, kit::mem::table& tlok, std::string_view gml_id_budynku);

/// Row ids of the list's buildings standing on one of these parcels (GML ids, matched whole), in
/// the list's order.
std::vector<int64_t> budynki_dzialek(const kit::mem::table& tbud, const std::set<std::string>& gml_id_dzialek);
/// The GML ids of these objects (row ids); the missing ones left out.
std::set<std::string> gml_id_obiektow(const kontekst& k, const std::vector<int64_t>& ids);
/// Row ids of the list's buildings that some independent premises names as its building.
std::vector<int64_t> budynki_z_lokalami(const kontekst& k, const kit::mem::table& tbud);

/// A shape of a map layer with its object's row id.
struct ksztalt_budynku {
  int64_t id = 0;
  const kit::gis::shape* ksztalt = nullptr;
};
/// The overlap above which a building stands on a parcel, in square units of the map.
inline constexpr double min_pole_nakladki = 0.5;
/// Row ids of the parcels (of those given, the caller's candidates) the building covers by more
/// than min_pole_nakladki, in the order given.
std::vector<int64_t> dzialki_pod_budynkiem(kit::gis::topology& topo, const kit::gis::shape& budynek,
                                           const std::vector<ksztalt_budynku>& dzialki);

/// Each building (row id) with the parcels it stands on (dzialki_pod_budynkiem).
using nakladki_budynkow = std::vector<std::pair<int64_t, std::vector<int64_t>>>;
/// The buildings standing on more than one parcel, in the order given.
std::vector<int64_t> budynki_wielu_dzialek(const nakladki_budynkow& n);
/// The parcels the buildings stand on, each once, in the order first met.
std::vector<int64_t> dzialki_budynkow(const nakladki_budynkow& n);

/// Writes the idb of every row of the list, in the list's order, one a line; false when the file
/// cannot be written.
bool zapisz_idb(const std::filesystem::path& plik, const kit::mem::table& tbud);

}  // namespace dira
