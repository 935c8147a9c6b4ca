#pragma once
// The marked parcels as a WZDE text: read as the new state of the parcels by the report of
// changes of cadastral data. Two lines per parcel, in row-id order:
//   [identifier]
//   number=area;ofu;ozu;ozk;area;...   ending with ";a" for area precision "2"
// Areas are whole square metres: the register area in its unit, rounded to its precision (4
// decimals of a hectare, 2 for precision "2"), then converted. The file is CP1250 with CR LF,
// the form its readers take; characters CP1250 cannot hold are reported, not dropped silently.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"

namespace dira {

/// The lines of the parcels of project k.Database, in its schema generation, the parcel numbers
/// with their map sheet when the user's k.ar_map says so (objects of other classes and unknown
/// ids are left out).
std::vector<std::string> linie_wzde(const kontekst& k, const std::vector<int64_t>& ids);

struct wynik_wzde {
  int dzialek = 0;             ///< parcels written; 0: nothing written (no parcel among the ids)
  bool zapisano = false;       ///< the file was written
  std::u32string utracone;     ///< characters written as "?" (CP1250 has no place for them)
};
/// Writes the file (an existing one is replaced); nothing when no parcel is among the ids.
wynik_wzde eksport_wzde(const kontekst& k, const std::vector<int64_t>& ids, const std::filesystem::path& plik);

/// Whole square metres of an area text in a unit ("ha", "a", "m2"; others count as hectares),
/// rounded first to the precision of the code ("2": 2 decimals of a hectare, else 4).
long long m2_wzde(std::string_view wartosc, std::string_view jednostka, std::string_view dokladnosc);

}  // namespace dira
