#pragma once
// The look of an atlas sheet's own drawings on its map (the parcel numbers' anchors, the cross
// grid and its description, the frame line, the north arrow, the parcel's outline and fill, a
// division's new points and cutting line), sized by the sheet's scale: the same on the tab's map
// and on the sheet's printed map.

#include "kit/gis/map.h"

namespace dira {

/// Applies the look to the sheet layers the map has; true when it had any. `kolor_obw` is the
/// parcel outline's Windows colour value (red in the low byte).
bool wyglad_arkusza(kit::gis::map& scena, double skala, int kolor_obw);

}  // namespace dira
