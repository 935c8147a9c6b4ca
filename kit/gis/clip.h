#pragma once
// A map sheet's content cut by its frame (a rectangle, turned or not, or any polygon): the
// pieces inside, and for areas their outlines without the stretches along the frame, so a
// sheet draws no border line where the frame cut. GEOS on the calling thread's handle.

#include <memory>
#include <vector>

#include "kit/gis/shape.h"

namespace kit::gis {

struct area_clip {
  /// What lies inside the area: one polygon per piece (holes kept) or one line per stretch; a
  /// copy of the shape when the area holds it whole. Empty when nothing of it is inside (a
  /// point on the area's outline is not inside). Fields are copied.
  std::vector<std::unique_ptr<shape>> pieces;
  /// Polygons cut by the area: the pieces' outlines without the stretches along the area's
  /// outline, each run of consecutive edges one line, a ring left whole one closed line.
  /// Fields are copied.
  std::vector<std::unique_ptr<shape>> edges;
  bool cut = false;  ///< part of the shape lies outside the area
};

/// The shape clipped by the polygon `area`; a vertex within `on_outline` of the area's outline
/// counts as lying on it when the edges along the outline are left out.
area_clip clip_to_area(const shape& s, const shape& area, double on_outline = 1e-6);

}  // namespace kit::gis
