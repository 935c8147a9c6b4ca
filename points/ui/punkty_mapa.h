#pragma once
// What the points tab does on the main map beyond the register panels' map helpers: the
// polygons chosen on it, the marker size of the points layer, and the working layer of the
// land-use contours' vertices.

#include <vector>

#include "common/mapa_warstwy.h"

namespace dira {

class usluga_mapy;

/// The selected polygons within the view, of the vector layers that are switched on and shown in
/// the legend, in layer order (map coordinates: x the easting).
std::vector<ksztalt_mapy> wielokaty_zaznaczone(usluga_mapy* f);
/// The selected shapes within the view, of any kind, of the vector layers that are switched on
/// and shown in the legend, in layer order, each with its object's row id.
std::vector<ksztalt_warstwy> ksztalty_zaznaczone(usluga_mapy* f);
/// The marker size of the layer "Punkty" (its first section): ten times `rozmiar` in twips.
void rozmiar_znacznika(usluga_mapy* f, int rozmiar);
/// The working layer "pkt_uz" made anew: a point at every vertex of the land-use contours in
/// view. False when the map has no contour layer.
bool warstwa_pkt_uz(usluga_mapy* f);

}  // namespace dira
