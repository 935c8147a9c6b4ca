#pragma once
// Shared boundaries of two areas: the stretches of edge one polygon has in common with
// another. Two parcels are neighbours when they share such a stretch of some length; a
// common corner, or two common vertices with the edges between them apart, is no shared
// boundary. Plain planar arithmetic, any thread.

#include "kit/gis/shape.h"

namespace kit::gis {

/// Total length of the edges of polygon `a` that run along edges of polygon `b` (holes
/// included): for every pair of segments whose ends lie within `tolerance` of the other's line,
/// the length of their overlap along it. 0 when either shape is not a polygon, when they only
/// meet in points (a corner, a crossing) or lie apart.
double shared_boundary_length(const shape& a, const shape& b, double tolerance = 0.01);

/// The polygons share a stretch of boundary longer than `min_length` (same units as the
/// coordinates); see shared_boundary_length.
bool share_boundary(const shape& a, const shape& b, double min_length = 0.01, double tolerance = 0.01);

}  // namespace kit::gis
