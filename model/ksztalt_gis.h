#pragma once
// Map shapes as kit/gis shapes, for the overlays of the registers' analyses.

#include <memory>
#include <string_view>

#include "common/mapa_uslugi.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/shape.h"

namespace dira {

/// A line or polygon of the map (empty parts left out) as a kit/gis shape.
std::unique_ptr<kit::gis::shape> ksztalt_gis(const ksztalt_mapy& k);

/// A kit/gis shape as the map draws it, with a point on it.
ksztalt_mapy ksztalt_z_gis(const kit::gis::shape& s);

/// A kit/gis extent as the map's search extent.
zasieg_mapy zasieg_gis(const kit::gis::extent& e);

/// An overlay result that counts only by its area: a bare shared edge or corner gives nothing.
std::unique_ptr<kit::gis::shape> powierzchnia_nakladki(std::unique_ptr<kit::gis::shape> s);

/// The area reduced for the grid's distortion at the centroid, in whole square metres.
double pole_skorygowane(const kit::gis::shape& s, std::string_view epsg);

}  // namespace dira
