#pragma once
// Internal: shapes to GEOS geometries and back, on a per-thread GEOS handle.

#include <memory>
#include <vector>

#include <geos_c.h>

#include "kit/gis/shape.h"

namespace kit::gis::detail {

GEOSContextHandle_t geos();

struct geom_deleter {
  void operator()(GEOSGeometry* g) const {
    if (g) GEOSGeom_destroy_r(geos(), g);
  }
};
using geom_ptr = std::unique_ptr<GEOSGeometry, geom_deleter>;

/// Polygon rings grouped: each shell followed by the holes whose nearest shell it is.
std::vector<std::vector<int>> ring_groups(const shape& s);

/// Polygons: rings grouped by containment depth (even = shell, odd = hole of its nearest shell).
geom_ptr to_geos(const shape& s);
/// Polygons come back as each shell followed by its holes. Collections keep the parts of the highest
/// dimension. nullptr for an empty geometry.
std::unique_ptr<shape> from_geos(const GEOSGeometry* g);

}  // namespace kit::gis::detail
