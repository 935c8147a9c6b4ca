#pragma once
// The layers the dialogs of the building-data WZDE offer (their options: model/opcje_wzde.h).

#include <string>
#include <vector>

#include "map_service/usluga_mapy.h"

namespace dira {

inline constexpr const char* brak_warstwy = "-brak-";

/// Vector layers of the map that are neither working layers nor redaction layers ("red_..."),
/// sorted alphabetically.
std::vector<std::string> warstwy_budynkow(usluga_mapy& m);
/// "-brak-", then those layers and "Moje notatki", sorted alphabetically.
std::vector<std::string> warstwy_nowych_dzialek(usluga_mapy& m);

}  // namespace dira
