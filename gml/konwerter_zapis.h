#pragma once
// Writing the work table as a GML file of the 2021 schemas: each row's member list replayed as
// XML with 2021 namespaces and element names, the 2015 cartographic objects turned into graphic
// presentations. No schema is consulted.

#include <filesystem>
#include <string>
#include <string_view>

#include "gml/konwerter_czlony.h"
#include "kit/db/store.h"
#include "kit/value.h"

namespace dira {

struct opcje_zapisu_konwertera {
  bool reczny = false;  ///< manual mode of the converter window (URN references, no "#" removal)
  int link_urn = 0;     ///< reference form found in the input: 1 URN, 2 "PL.", 0 not known
};

/// Deletes the rows of the classes the 2021 file never holds (control points, addresses, "K1_").
bool usun_klasy_pomijane(kit::db::store& db);

/// Writes the rows chosen by where (a condition on the work table followed by "order by id")
/// to the file, replacing it. progress gets (rows written, rows); false stops. Errors: the file
/// cannot be written, the table cannot be read, or the stop.
kit::result<void> zapisz_gml2021(kit::db::store& db, const std::filesystem::path& plik, std::string_view where,
                                 const opcje_zapisu_konwertera& opcje, const kit::progress& postep = {});

/// One feature row as its "<gml:featureMember>" block, LF at the end; the namespace of the
/// previous feature and the embankment point counter are carried from row to row.
struct stan_zapisu {
  std::string ns_poprzedni;
  int skarpa = 0;
};
std::string blok_obiektu(std::string_view typ, std::string_view war, const lista_czlonow& attr,
                         const opcje_zapisu_konwertera& opcje, stan_zapisu& stan);
/// A 2015 cartographic object ("KR_ObiektKarto") as a 2021 "PrezentacjaGraficzna" block.
std::string blok_prezentacji(const lista_czlonow& attr, const opcje_zapisu_konwertera& opcje, const stan_zapisu& stan);

}  // namespace dira
