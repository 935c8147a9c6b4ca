#pragma once
// "Wstaw czołówki" on the map frame: the lengths along the sides of the line and area objects
// selected on the map, or of the parcels marked in the parcel list, as one undo group on their
// own label layer.

#include <cstdint>
#include <vector>

namespace dira {

class Tgis_frame;

/// The objects that get heads: the selected lines and areas of the active layers listed in the
/// legend (1), the parcels marked in the parcel list that the map shows (2).
std::vector<int64_t> obiekty_czolowek(Tgis_frame& f, int typ_cz);
/// The settings dialog, then the heads of those objects, shown on the map.
void czolowki_na_mapie(Tgis_frame& f, int typ_cz);

}  // namespace dira
