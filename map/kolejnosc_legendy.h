#pragma once
// The order of the map's layers as the legend lists them: a layer moved one place up or down
// changes places with its neighbour among the layers the legend shows.

#include "kit/gis/map.h"

namespace dira {

/// Moves the layer one place towards the top of the drawing order (`w_gore`) or towards the
/// bottom, past the nearest layer the legend shows (layers hidden from it keep their places).
/// False when there is no such neighbour.
bool przesun_warstwe(kit::gis::map& m, kit::gis::layer& l, bool w_gore);

}  // namespace dira
