#pragma once
// Overlays, repairs and buffers through GEOS; coordinate systems and transformations through PROJ.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/gis/shape.h"

namespace kit::gis {

enum class combine_op { union_, intersection, difference, sym_difference };
enum class check_result { ok, self_intersection, ring_not_closed, too_few_points };
enum class join_style { round, mitre, bevel };

/// One per thread (GEOS handles are per thread).
class topology {
 public:
  /// Inputs are snapped to this grid before an overlay when > 0.
  double tolerance = 0.0001;
  /// Run fix() on the inputs first.
  bool force_fixing = false;

  /// A shape of one or more parts (holes included); nullptr when the result is empty or GEOS fails.
  /// Fields of a are copied.
  std::unique_ptr<shape> combine(const shape& a, const shape& b, combine_op op);
  /// All shapes as one: outer rings each followed by their holes; nullptr for an empty list or result.
  /// Fields of the first shape are copied.
  std::unique_ptr<shape> union_all(std::span<const shape* const> shapes);
  /// Polygon: faces of polygonize(boundary ∪ cutter) inside the target, the face left of the cutter's first
  /// segment first, then by area descending; one piece (the whole target) when the cutter does not divide it.
  /// Line: fragments in order along the line. Fields are copied. No pieces when the cutter is not a line of
  /// at least two points or the target is neither a polygon nor a line.
  std::vector<std::unique_ptr<shape>> split_by_line(const shape& target, const shape& cutter, bool fix = true);
  check_result check(const shape& s) const;
  /// GEOSMakeValid for 2-D lines and polygons. Points, 3-D shapes and shapes whose repair would change
  /// their type (a polygon collapsing to a line) come back unchanged, with *changed false.
  std::unique_ptr<shape> fix(const shape& s, bool* changed = nullptr);
  /// The repair of fix() in place; true when the shape changed.
  bool fix_in_place(shape& s);
  /// A point gives a polygon of 4 * quadrant_segments vertices.
  std::unique_ptr<shape> buffer(const shape& s, double d, int quadrant_segments = 8, bool fix = true);
  /// Offset of the first part of a line; d > 0 to the left.
  std::unique_ptr<shape> offset_line(const shape& line, double d, join_style join = join_style::bevel);
  /// Chains the parts of a line shape at shared ends.
  std::unique_ptr<shape> line_merge(const shape& lines);
};

/// A coordinate system known to PROJ by its EPSG code.
class coord_system {
 public:
  static std::optional<coord_system> by_epsg(int code);
  int epsg() const { return m_epsg; }
  bool geographic() const { return m_geographic; }
  std::string name() const { return m_name; }
  friend bool operator==(const coord_system& a, const coord_system& b) { return a.m_epsg == b.m_epsg; }

 private:
  int m_epsg = 0;
  bool m_geographic = false;
  std::string m_name;
};

/// PROJ transformation with x = east/lon, y = north/lat on both sides. Not shared between threads.
class transformer {
 public:
  transformer(const coord_system& from, const coord_system& to);
  ~transformer();
  transformer(const transformer&) = delete;
  transformer& operator=(const transformer&) = delete;
  bool valid() const { return m_pj != nullptr; }
  std::optional<point> forward(point p) const;
  std::optional<point> inverse(point p) const;
  /// Every vertex in place (Z kept); false (shape unchanged) when a vertex fails.
  bool forward(shape& s) const;

 private:
  void* m_ctx = nullptr;  // PJ_CONTEXT of this transformer
  void* m_pj = nullptr;
};

struct scale_factors {
  double meridional = 0, parallel = 0, areal = 0;
};
/// Scale factors of a projected system at a projected point.
std::optional<scale_factors> factors_at(const coord_system& cs, point p);

}  // namespace kit::gis
