#pragma once
// Reading the geometry arrays of an object row (X, Y and the optional Z, M).
//
// The arrays are a sequence of parts; a part starts with a marker (any value
// above 1e19) and a code. The code at index 1 gives the kind of the shape; later
// codes say how the vertices go on: 1 or 2 the part goes on, 9 a new part begins,
// 3 a run of circular arcs (three points each, neighbours sharing their ends)
// follows up to the next value at or above 1e15.

#include <optional>
#include <span>
#include <vector>

#include "common/brak_wartosci.h"

namespace dira {

inline constexpr double geom_marker = brak_wartosci;
inline bool is_geom_marker(double v) { return v > 1e19; }

enum class geom_kind { none, point, polygon, line, circle };

struct geom_vertex {
  double x = 0;  ///< northing, as stored
  double y = 0;  ///< easting, as stored
  std::optional<double> z, m;
};

/// A stretch of a part: straight vertices, or circular arcs through 2k+1 points.
struct geom_run {
  bool arcs = false;
  std::vector<geom_vertex> points;
};

struct geom_part {
  std::vector<geom_run> runs;
};

struct obj_geometry {
  geom_kind kind = geom_kind::none;
  std::vector<geom_part> parts;   ///< point: one part of one vertex
  double radius = 0;              ///< circle: centre is parts[0]'s vertex
  bool has_z = false, has_m = false;
};

/// Reads the arrays; kind none when they hold no drawable shape (two entries or fewer,
/// a first code other than 0, 1, 2 or 5, or X and Y of different lengths).
obj_geometry read_geometry(std::span<const double> x, std::span<const double> y,
                           std::span<const double> z = {}, std::span<const double> m = {});

/// The first ring of a polygon's arrays turned to run clockwise as seen on the map (X north,
/// Y east), as every import stores it; nothing when the arrays hold no polygon or the ring is
/// too short.
void orientuj_pierwszy_pierscien_obj(std::vector<double>& X, std::vector<double>& Y);

}  // namespace dira
