#pragma once
// Geometry of the map kit: points, extents and shapes with parts (XY, optional Z/M).
// Measures are planar; relations and overlays go through GEOS (see topology.h).
// x is the easting (or longitude), y the northing (or latitude).

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace kit::gis {

struct point {
  double x = 0, y = 0;
  friend bool operator==(const point&, const point&) = default;
};

struct point4 {
  double x = 0, y = 0, z = 0, m = 0;
  friend bool operator==(const point4&, const point4&) = default;
};

/// Axis-aligned box. The default box is empty (it unites with anything as the other box).
struct extent {
  double xmin = std::numeric_limits<double>::infinity();
  double ymin = std::numeric_limits<double>::infinity();
  double xmax = -std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();

  bool empty() const { return !(xmin <= xmax && ymin <= ymax); }
  /// The boxes share at least one point (touching counts).
  bool meets(const extent& o) const {
    return !empty() && !o.empty() && xmin <= o.xmax && o.xmin <= xmax && ymin <= o.ymax && o.ymin <= ymax;
  }
  bool contains(point p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }
  extent united(const extent& o) const;
  extent united(point p) const { return united(extent{p.x, p.y, p.x, p.y}); }
  extent grown(double d) const;
  point centre() const { return {(xmin + xmax) / 2, (ymin + ymax) / 2}; }
  double width() const { return empty() ? 0 : xmax - xmin; }
  double height() const { return empty() ? 0 : ymax - ymin; }
  friend bool operator==(const extent&, const extent&) = default;
};

enum class shape_type { point, multipoint, line, polygon };

/// p' = o + M(p - o) + d with M = [xx xy; yx yy].
struct affine {
  double xx = 1, xy = 0, yx = 0, yy = 1, dx = 0, dy = 0;

  static affine translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  /// Uniform scaling by f.
  static affine scaling(double f) { return {f, 0, 0, f, 0, 0}; }
  /// Counter-clockwise turn by whole or fractional degrees; quarter turns are exact (cos 90 deg is 0,
  /// not the 6e-17 of cos(pi / 2)), so a turned square stays a square to the last bit.
  static affine rotation_degrees(double degrees);
  /// The image of p about the origin o.
  point apply(point o, point p) const {
    const double x = p.x - o.x, y = p.y - o.y;
    return {o.x + xx * x + xy * y + dx, o.y + yx * x + yy * y + dy};
  }
  /// How lengths change: the square root of |det M| (a radius or a width scales by it).
  double length_scale() const;
};

class vector_layer;
class section;
class transformer;

class shape {
 public:
  explicit shape(shape_type t = shape_type::polygon);
  ~shape();
  shape(const shape&) = delete;
  shape& operator=(const shape&) = delete;

  shape_type type() const { return m_type; }
  /// 1, 2, 3 … within its layer, never reused; 0 for a shape outside any layer.
  int64_t uid() const { return m_uid; }
  vector_layer* layer() const { return m_layer; }

  // --- parts and vertices ---
  int part_count() const { return static_cast<int>(m_part_start.size()); }
  int part_size(int part) const;
  int point_count() const { return static_cast<int>(m_points.size()); }
  point get_point(int part, int i) const;
  point4 get_point4(int part, int i) const;
  bool has_z() const { return m_has_z; }
  bool has_m() const { return m_has_m; }
  void add_part();
  /// Appends to the last part; a shape without parts gets one first.
  void add_point(point p);
  void add_point4(point4 p);
  void set_point(int part, int i, point p);
  void set_point4(int part, int i, point4 p);
  /// Drops every part and vertex (fields and state stay).
  void reset();
  /// Polygons: 1 for an outer ring, -1 for a hole (odd containment depth); 0 for lines and points.
  int part_status(int part) const;

  // --- measures (planar) ---
  extent bounds() const;
  /// Polygons: outer rings minus holes; 0 for other types.
  double area() const;
  /// Lines: total length; polygons: perimeter of all rings.
  double length() const;
  point centroid() const;
  /// A point inside a polygon (on a line, on a vertex of a multipoint).
  point point_on_shape() const;

  std::unique_ptr<shape> copy(bool with_fields = true) const;
  void copy_geometry(const shape& src);
  void transform(point origin, const affine& a);
  std::unique_ptr<shape> copy_to_cs(const transformer& t) const;

  /// WKT with x first; decimals < 0 = shortest round-trip form.
  std::string to_wkt(int decimals = -1) const;
  /// POINT, MULTIPOINT, LINESTRING, MULTILINESTRING, POLYGON, MULTIPOLYGON (Z/M/ZM forms too);
  /// nullptr on a syntax error or another geometry kind.
  static std::unique_ptr<shape> from_wkt(std::string_view wkt);

  // --- relations (GEOS, exact) ---
  bool intersects(const shape& o) const;
  bool touches(const shape& o) const;
  bool overlaps(const shape& o) const;
  bool contains(const shape& o) const;
  bool within(const shape& o) const;
  /// Same point set.
  bool equals(const shape& o) const;
  /// DE-9IM; a pattern shorter than 9 characters is padded with '*'.
  bool relate(const shape& o, std::string_view pattern) const;
  /// Points where the boundaries (or lines) of the two shapes cross.
  std::vector<point> crossings(const shape& o) const;
  /// One shape per outer ring (with its holes) or per line part or point.
  std::vector<std::unique_ptr<shape>> split_parts() const;
  /// Distance from p to the shape (0 inside a polygon).
  double distance_to(point p) const;

  // --- attributes and state ---
  /// Value of a field (ASCII-case-insensitive name); NULL when absent.
  value get_field(std::string_view name) const;
  value get_field(int index) const;
  /// A shape in a layer accepts only the layer's fields; a free shape adds missing ones.
  bool set_field(std::string_view name, const value& v);
  bool set_field(int index, const value& v);
  /// Names of a free shape's own fields (empty for a layer shape: see the layer's fields).
  const std::vector<std::string>& own_field_names() const { return m_own_names; }
  bool selected() const { return m_selected; }
  void set_selected(bool s) { m_selected = s; }
  bool hidden() const { return m_hidden; }
  void set_hidden(bool h) { m_hidden = h; }
  /// Per-shape style replacing the layer's sections; created from the layer's default section.
  section& own_params();
  const section* own_params_if_any() const { return m_own.get(); }
  void revert_params();

  /// Vertices of a part (contiguous).
  const point4* part_data(int part) const { return m_points.data() + m_part_start[part]; }

 private:
  friend class vector_layer;
  void changed();
  const std::vector<int>& statuses() const;

  shape_type m_type;
  int64_t m_uid = 0;
  vector_layer* m_layer = nullptr;
  std::vector<point4> m_points;
  std::vector<int> m_part_start;
  bool m_has_z = false, m_has_m = false;
  bool m_selected = false, m_hidden = false;
  mutable std::optional<extent> m_bounds;
  mutable std::vector<int> m_status;  // cached part_status of polygons; empty = stale
  std::vector<value> m_values;        // by field index (layer fields or own names)
  std::vector<std::string> m_own_names;
  std::unique_ptr<section> m_own;
};

/// Appends `segments` + 1 points of an arc to the last part (a shape without parts gets one): a circle arc
/// when r1 = r2, else an ellipse arc with radii r1 along x and r2 along y, turned by rotation.
/// Angles in radians, counter-clockwise from the x axis; stop < start runs clockwise.
void stroke_arc(shape& s, point centre, double r1, double r2, double start, double stop, double rotation,
                int segments = 64);
/// `segments` + 1 points of the circle arc from a through b to c (a and c exact); nullopt when collinear.
std::optional<std::vector<point>> arc_through(point a, point b, point c, int segments = 64);
/// Boundary rings of a polygon as a line shape with one part per ring.
std::unique_ptr<shape> outline_of(const shape& polygon);

/// Largest magnitude of a coordinate read from a file: no system comes near it, and stored
/// object arrays use 1e20 to mark their parts.
inline constexpr double max_coordinate = 1e10;
/// The first vertex whose x or y (or z, when the shape has heights) is NaN, infinite or past
/// max_coordinate; nullopt when every vertex is a place.
std::optional<point4> bad_vertex(const shape& s);

/// Colours stored in the Windows form 0x00BBGGRR, as opaque ARGB and back.
uint32_t color_from_bgr(int bgr);
int color_to_bgr(uint32_t argb);

}  // namespace kit::gis
