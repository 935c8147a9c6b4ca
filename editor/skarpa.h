#pragma once
// The cartographic preview of an embankment: the top edge between its start and end point on
// the outline, and the hachures across the object from the top edge, full and half strokes in
// turn, spaced by the mean length of the full strokes. Map order throughout: x the easting,
// y the northing (a row's "x y" is northing, easting: the point is (y, x)).

#include <utility>
#include <vector>

#include "kit/gis/shape.h"

namespace dira {

struct rysunek_skarpy {
  std::vector<kit::gis::point> gora;  ///< the top edge: outline vertices from start to end
  /// One stroke per hachure in drawing order: from the top edge across the object.
  std::vector<std::pair<kit::gis::point, kit::gis::point>> kreski;
};

/// The top edge and hachures of the outline's first part for the start (x1, y1) and end (x2, y2)
/// given as northing, easting. Nothing when either easting is not above 0, or either point is
/// not within 0.01 of an outline vertex; start and end at one vertex give the whole outline as
/// top edge and no hachure.
rysunek_skarpy rysuj_skarpe(const kit::gis::shape& obrys, double x1, double y1, double x2, double y2);

/// The hachures as the geometry arrays of a line of many parts (each hachure one part).
void kreski_do_tablic(const rysunek_skarpy& r, std::vector<double>& x, std::vector<double>& y);

}  // namespace dira
