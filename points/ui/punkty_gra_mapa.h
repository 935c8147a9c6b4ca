#pragma once
// The two map viewers of "Aktualizacja punktów granicznych": the parcels, the land-use and
// classification contours (with a point at each of their vertices) and the boundary points
// copied from the main map in the window's own styles, and the two views kept on one extent.

namespace kit::gis {
class viewer;
}

namespace dira {

class usluga_mapy;

/// Empties `gis` and copies into it the main map's layers it shows (those the map has); with
/// `old` also the "_old" copies of the contours and parcels under them. Shows the full extent.
void wczytaj_mape(kit::gis::viewer& gis, usluga_mapy* mapa, bool old);

/// Either viewer's extent change sets the other's to the same rectangle (without an echo); the
/// wheel zooms a non-empty viewer about the mouse (up 2.5, down 0.4); a viewer under the mouse
/// takes the focus.
void sprzegnij_widoki(kit::gis::viewer& a, kit::gis::viewer& b);

}  // namespace dira
