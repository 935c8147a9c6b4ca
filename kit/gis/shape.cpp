/*
 * Holds a geometry as one flat array of vertices plus the start index of each part, and measures,
 * copies, converts and compares it. Each edit ends in changed(), which drops the cached bounds and
 * ring statuses and tells the owning layer; the next query computes them anew. Whether a ring is a
 * shell or a hole is worked out from how the rings nest, and area, centroid, WKT output and
 * splitting build on that. Spatial relations and crossings are handed to GEOS after conversion.
 * Field values are found by the layer's names while the shape has a layer, else by names of its
 * own.
 */
#include "kit/gis/shape.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <numbers>

#include "kit/gis/geos_glue.h"
#include "kit/gis/layer.h"
#include "kit/gis/params.h"
#include "kit/gis/topology.h"
#include "kit/utf8.h"

namespace kit::gis {

using detail::geom_ptr;
using detail::geos;

// An empty extent is neutral: the other one comes back unchanged, so a union can be built up from
// an empty start.
extent extent::united(const extent& o) const {
  if (o.empty()) return *this;
  if (empty()) return o;
  return {std::min(xmin, o.xmin), std::min(ymin, o.ymin), std::max(xmax, o.xmax), std::max(ymax, o.ymax)};
}

// An empty extent is returned as it is, so a margin does not make an area out of nothing.
extent extent::grown(double d) const {
  if (empty()) return *this;
  return {xmin - d, ymin - d, xmax + d, ymax + d};
}

namespace {

// Signed area of a ring (counter-clockwise positive), closing it implicitly.
double ring_area(const point4* p, int n) {
  if (n < 3) return 0;
  double a = 0;
  // Adds the signed strip between each edge and the x axis; j trails i by one and starts at the
  // last point, which closes the ring. A repeated closing point adds 0. The unit square (0,0),
  // (1,0), (1,1), (0,1) sums to 2, halved to 1.
  for (int i = 0, j = n - 1; i < n; j = i++) a += (p[j].x - p[i].x) * (p[j].y + p[i].y);
  return a / 2;
}

// Compares exactly, without tolerance. A single point does not count as closed.
bool ring_closed(const point4* p, int n) { return n > 1 && p[0].x == p[n - 1].x && p[0].y == p[n - 1].y; }

// Even-odd test of a point against a ring.
bool in_ring(point q, const point4* p, int n) {
  bool in = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    // An edge counts with its lower end but without its upper one, so a ray through a vertex is
    // not counted twice. A horizontal edge fails the first test, which also keeps the divisor from
    // being zero.
    if ((p[i].y > q.y) != (p[j].y > q.y) && q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      in = !in;
  }
  return in;
}

// The squared distance, so that callers compare squares and take one root at the end. t is clamped
// to the segment's ends; a segment of no length keeps t = 0 and measures to a.
double seg_dist2(point q, point a, point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  double ex = a.x + t * dx - q.x, ey = a.y + t * dy - q.y;
  return ex * ex + ey * ey;
}

// Negative decimals give the shortest text that reads back as the same double; otherwise the
// number is written in fixed notation with that many digits.
void put_number(std::string& out, double v, int decimals) {
  char buf[64];
  std::to_chars_result r;
  if (decimals < 0)
    r = std::to_chars(buf, buf + sizeof buf, v);
  else
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

}  // namespace

shape::shape(shape_type t) : m_type(t) {}
shape::~shape() = default;

int shape::part_size(int part) const {
  assert(part >= 0 && part < part_count());
  // Parts store just their start, so a part ends where the next begins, and the last one at the
  // end of the array.
  size_t end = part + 1 < part_count() ? m_part_start[part + 1] : m_points.size();
  return static_cast<int>(end - m_part_start[part]);
}

// The indices are not checked here: part and i must exist.
point shape::get_point(int part, int i) const {
  const point4& p = m_points[m_part_start[part] + i];
  return {p.x, p.y};
}

point4 shape::get_point4(int part, int i) const { return m_points[m_part_start[part] + i]; }

// Returns the first offending vertex in part order. x and y must be finite and below
// max_coordinate in size; z must merely be finite, and is looked at only when the shape has
// heights. m is not tested.
std::optional<point4> bad_vertex(const shape& s) {
  const auto zly = [](double v) { return !std::isfinite(v) || std::abs(v) >= max_coordinate; };
  for (int p = 0; p < s.part_count(); ++p)
    for (int i = 0; i < s.part_size(p); ++i) {
      const point4 q = s.get_point4(p, i);
      if (zly(q.x) || zly(q.y) || (s.has_z() && !std::isfinite(q.z))) return q;
    }
  return std::nullopt;
}

// The new part is empty until points are added; they go to the last part, since the array grows
// only at its end.
void shape::add_part() {
  m_part_start.push_back(static_cast<int>(m_points.size()));
  changed();
}

void shape::add_point(point p) { add_point4({p.x, p.y, 0, 0}); }

void shape::add_point4(point4 p) {
  // A first point without add_part() opens part 0, so a shape with points has at least one part.
  if (m_part_start.empty()) m_part_start.push_back(0);
  m_points.push_back(p);
  // The flags are raised by a non-zero ordinate and are not lowered when a later edit writes 0;
  // reset() clears them.
  if (p.z != 0) m_has_z = true;
  if (p.m != 0) m_has_m = true;
  changed();
}

// Moves the vertex in the plane and leaves its z and m as they were.
void shape::set_point(int part, int i, point p) {
  point4& q = m_points[m_part_start[part] + i];
  q.x = p.x;
  q.y = p.y;
  changed();
}

void shape::set_point4(int part, int i, point4 p) {
  m_points[m_part_start[part] + i] = p;
  if (p.z != 0) m_has_z = true;
  if (p.m != 0) m_has_m = true;
  changed();
}

// Empties the geometry but keeps the type, the field values and the shape's own parameters.
void shape::reset() {
  m_points.clear();
  m_part_start.clear();
  m_has_z = m_has_m = false;
  changed();
}

void shape::changed() {
  // Both caches go before the layer is told, so a layer that asks for the bounds during the call
  // gets the new ones. Code that writes to m_points directly has to call changed() afterwards.
  m_bounds.reset();
  m_status.clear();
  if (m_layer) m_layer->shape_changed(*this);
}

// One entry per part of a polygon, 1 for a shell and -1 for a hole, computed at first use and kept
// until changed(). The cache is filled from a const method, so threads sharing a shape must not
// race for the first call.
const std::vector<int>& shape::statuses() const {
  if (!m_status.empty() || m_type != shape_type::polygon) return m_status;
  int n = part_count();
  std::vector<double> areas(n);
  for (int i = 0; i < n; ++i) areas[i] = std::abs(ring_area(part_data(i), part_size(i)));
  m_status.assign(n, 1);
  if (n == 1) return m_status;
  for (int i = 0; i < n; ++i) {
    int depth = 0;
    const point4* pi = part_data(i);
    int ni = part_size(i);
    if (ni == 0) continue;
    for (int j = 0; j < n; ++j) {
      // Only a strictly larger ring can hold this one, so two rings of equal area are never taken
      // as each other's container.
      if (j == i || areas[j] <= areas[i] || part_size(j) < 3) continue;
      // A ring lies inside another when most of its vertices do (shared vertices are ambiguous).
      int inside = 0, tested = 0;
      // At most the first five vertices are tried, which bounds the cost for long rings. With 3 of
      // 5 inside, 6 > 5 counts as nested; with 2 of 4, 4 > 4 does not.
      for (int k = 0; k < ni && tested < 5; ++k) {
        ++tested;
        if (in_ring({pi[k].x, pi[k].y}, part_data(j), part_size(j))) ++inside;
      }
      if (inside * 2 > tested) ++depth;
    }
    // An even depth is a shell, an odd one a hole: land has depth 0, a lake in it 1, an island in
    // the lake 2 and so a shell again.
    m_status[i] = depth % 2 == 0 ? 1 : -1;
  }
  return m_status;
}

namespace detail {

std::vector<std::vector<int>> ring_groups(const shape& s) {
  std::vector<std::vector<int>> groups;
  std::vector<int> group_of(s.part_count(), -1);
  // Shells are collected first, because a hole may be stored ahead of the shell it belongs to.
  // Each group begins with its shell, which the second pass and the WKT output rely on.
  for (int i = 0; i < s.part_count(); ++i)
    if (s.part_status(i) > 0) {
      group_of[i] = static_cast<int>(groups.size());
      groups.push_back({i});
    }
  for (int i = 0; i < s.part_count(); ++i) {
    if (s.part_status(i) > 0 || s.part_size(i) == 0) continue;
    // the smallest shell holding the hole's first vertex
    point q = s.get_point(i, 0);
    int best = -1;
    double best_area = 0;
    for (auto& g : groups) {
      const point4* p = s.part_data(g[0]);
      int n = s.part_size(g[0]);
      if (!in_ring(q, p, n)) continue;
      double a = std::abs(ring_area(p, n));
      // With a shell of area 100 and an island of area 4 inside it, a hole within the island goes
      // to the island. A hole whose first vertex lies in no shell joins no group.
      if (best < 0 || a < best_area) best = group_of[g[0]], best_area = a;
    }
    if (best >= 0) groups[best].push_back(i);
  }
  return groups;
}

}  // namespace detail

int shape::part_status(int part) const {
  if (m_type != shape_type::polygon) return 0;
  return statuses()[part];
}

// Computed at first use and kept until changed(). A shape without points gives the default extent.
extent shape::bounds() const {
  if (!m_bounds) {
    extent e;
    for (auto& p : m_points) {
      e.xmin = std::min(e.xmin, p.x);
      e.ymin = std::min(e.ymin, p.y);
      e.xmax = std::max(e.xmax, p.x);
      e.ymax = std::max(e.ymax, p.y);
    }
    m_bounds = e;
  }
  return *m_bounds;
}

double shape::area() const {
  if (m_type != shape_type::polygon) return 0;
  double a = 0;
  // The sign comes from the nesting and not from the stored direction of the ring: a 10 x 10 shell
  // with a 2 x 2 hole gives 100 - 4 = 96 whichever way each runs.
  for (int i = 0; i < part_count(); ++i) a += part_status(i) * std::abs(ring_area(part_data(i), part_size(i)));
  return a;
}

// The perimeter of a polygon includes its holes. A ring stored without its closing point gets the
// missing edge added, so both ways of storing it give the same length.
double shape::length() const {
  if (m_type != shape_type::line && m_type != shape_type::polygon) return 0;
  double l = 0;
  for (int i = 0; i < part_count(); ++i) {
    const point4* p = part_data(i);
    int n = part_size(i);
    for (int k = 1; k < n; ++k) l += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
    if (m_type == shape_type::polygon && n > 2 && !ring_closed(p, n))
      l += std::hypot(p[0].x - p[n - 1].x, p[0].y - p[n - 1].y);
  }
  return l;
}

// Tries the centre of area first, then the mean of the edges weighted by length, then the plain
// mean of the vertices. The later steps serve shapes without area or length, such as a polygon
// folded flat or a line whose points coincide.
point shape::centroid() const {
  if (m_points.empty()) return {};
  if (m_type == shape_type::polygon) {
    // Sums taken about the first vertex: about the grid's origin, a small parcel millions of
    // metres out loses its centroid to the cancellation of products of 1e13 (tens of metres).
    const point o{m_points[0].x, m_points[0].y};
    double a = 0, cx = 0, cy = 0;
    for (int i = 0; i < part_count(); ++i) {
      const point4* p = part_data(i);
      int n = part_size(i);
      double ra = ring_area(p, n);
      if (ra == 0) continue;
      double sx = 0, sy = 0;
      for (int k = 0, j = n - 1; k < n; j = k++) {
        const double xj = p[j].x - o.x, yj = p[j].y - o.y, xk = p[k].x - o.x, yk = p[k].y - o.y;
        double f = xj * yk - xk * yj;
        sx += (xj + xk) * f;
        sy += (yj + yk) * f;
      }
      // sx / (6 ra) is the ring's centroid; weight by the ring's signed contribution.
      double w = part_status(i) * std::abs(ra);
      // Holes pull with negative weight. A 10 x 10 square centred at x = 5 with a 2 x 2 hole
      // centred at x = 8 gives (500 - 32) / 96 = 4.875.
      cx += sx / (6 * ra) * w;
      cy += sy / (6 * ra) * w;
      a += w;
    }
    if (a != 0) return {o.x + cx / a, o.y + cy / a};
  }
  if (m_type == shape_type::line || m_type == shape_type::polygon) {
    double l = 0, cx = 0, cy = 0;
    for (int i = 0; i < part_count(); ++i) {
      const point4* p = part_data(i);
      for (int k = 1; k < part_size(i); ++k) {
        double d = std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
        cx += (p[k].x + p[k - 1].x) / 2 * d;
        cy += (p[k].y + p[k - 1].y) / 2 * d;
        l += d;
      }
    }
    if (l > 0) return {cx / l, cy / l};
  }
  // The check for no points at the top keeps this division from being by zero.
  double cx = 0, cy = 0;
  for (auto& p : m_points) cx += p.x, cy += p.y;
  return {cx / m_points.size(), cy / m_points.size()};
}

point shape::point_on_shape() const {
  if (m_points.empty()) return {};
  if (m_type == shape_type::point || m_type == shape_type::multipoint) return {m_points[0].x, m_points[0].y};
  // A centroid may fall into a hole or outside a bent shape, so GEOS is asked for a point on it.
  // The centroid is the fallback when the conversion or the query fails.
  geom_ptr g = detail::to_geos(*this);
  if (g) {
    geom_ptr p(GEOSPointOnSurface_r(geos(), g.get()));
    double x, y;
    if (p && !GEOSisEmpty_r(geos(), p.get()) && GEOSGeomGetX_r(geos(), p.get(), &x) && GEOSGeomGetY_r(geos(), p.get(), &y))
      return {x, y};
  }
  return centroid();
}

// The copy belongs to no layer. It therefore takes the layer's field names along as its own, and
// can still be asked by name.
std::unique_ptr<shape> shape::copy(bool with_fields) const {
  auto s = std::make_unique<shape>(m_type);
  s->copy_geometry(*this);
  if (with_fields) {
    if (m_layer) {
      const auto& f = m_layer->fields();
      for (size_t i = 0; i < f.size(); ++i) {
        s->m_own_names.push_back(f[i].name);
        // The value list may be shorter than the layer's field list; the rest is filled with empty
        // values so that names and values stay aligned.
        s->m_values.push_back(i < m_values.size() ? m_values[i] : value{});
      }
    } else {
      s->m_own_names = m_own_names;
      s->m_values = m_values;
    }
  }
  s->m_selected = m_selected;
  s->m_hidden = m_hidden;
  if (m_own) s->m_own = std::make_unique<section>(*m_own);
  return s;
}

// Takes over type, vertices and parts; fields, selection and parameters of this shape stay.
void shape::copy_geometry(const shape& src) {
  m_type = src.m_type;
  m_points = src.m_points;
  m_part_start = src.m_part_start;
  m_has_z = src.m_has_z;
  m_has_m = src.m_has_m;
  changed();
  // Must follow changed(), which clears the statuses. Copying them spares the nesting test for the
  // same rings.
  m_status = src.m_status;
}

affine affine::rotation_degrees(double degrees) {
  double c = 0, s = 0;
  const double q = degrees / 90;
  // Whole quarter turns avoid the rounding of cos and sin, so a right angle leaves no tiny
  // remainder in the coordinates. The limit of 1e15 keeps the cast to an integer in range.
  if (q == std::floor(q) && std::abs(q) < 1e15) {
    // Quarter turns from a table: 0, 90, 180, 270 degrees.
    static constexpr double cosines[] = {1, 0, -1, 0}, sines[] = {0, 1, 0, -1};
    // Brings negative turns into 0..3: -90 degrees is q = -1, -1 % 4 + 4 = 3, thus cosine 0 and
    // sine -1.
    const auto i = static_cast<size_t>(((static_cast<long long>(q) % 4) + 4) % 4);
    c = cosines[i];
    s = sines[i];
  } else {
    const double a = degrees * std::numbers::pi / 180;
    c = std::cos(a);
    s = std::sin(a);
  }
  return {c, -s, s, c, 0, 0};
}

// The root of the factor by which areas grow. Scaling by 2 along x and 8 along y gives 4; a pure
// rotation gives 1 and a mirroring does not turn the result negative.
double affine::length_scale() const { return std::sqrt(std::abs(xx * yy - xy * yx)); }

// Works in the plane about o and leaves z and m alone. changed() is called once after the loop,
// not for each vertex.
void shape::transform(point o, const affine& a) {
  for (auto& p : m_points) {
    const point q = a.apply(o, {p.x, p.y});
    p.x = q.x;
    p.y = q.y;
  }
  changed();
}

// Works on a copy that keeps the fields; null when the transformer fails, with this shape
// untouched.
std::unique_ptr<shape> shape::copy_to_cs(const transformer& t) const {
  auto s = copy(true);
  if (!t.forward(*s)) return nullptr;
  return s;
}

// ---------------------------------------------------------------- WKT

std::string shape::to_wkt(int decimals) const {
  std::string out;
  const char* zm = m_has_z && m_has_m ? " ZM" : m_has_z ? " Z" : m_has_m ? " M" : "";
  auto coord = [&](const point4& p) {
    put_number(out, p.x, decimals);
    out += ' ';
    put_number(out, p.y, decimals);
    if (m_has_z) out += ' ', put_number(out, p.z, decimals);
    if (m_has_m) out += ' ', put_number(out, p.m, decimals);
  };
  auto seq = [&](int part, bool close) {
    out += '(';
    const point4* p = part_data(part);
    int n = part_size(part);
    for (int k = 0; k < n; ++k) {
      if (k) out += ", ";
      coord(p[k]);
    }
    // WKT wants polygon rings closed, while a stored ring may leave its closing point out.
    if (close && n > 0 && !ring_closed(p, n)) out += ", ", coord(p[0]);
    out += ')';
  };
  switch (m_type) {
    case shape_type::point:
      if (m_points.empty()) return std::string("POINT") + zm + " EMPTY";
      out = std::string("POINT") + zm + " (";
      coord(m_points[0]);
      out += ')';
      return out;
    case shape_type::multipoint:
      out = std::string("MULTIPOINT") + zm;
      if (m_points.empty()) return out + " EMPTY";
      out += " (";
      for (size_t k = 0; k < m_points.size(); ++k) {
        if (k) out += ", ";
        out += '(';
        coord(m_points[k]);
        out += ')';
      }
      out += ')';
      return out;
    case shape_type::line:
      if (part_count() == 1) {
        out = std::string("LINESTRING") + zm + " ";
        seq(0, false);
        return out;
      }
      out = std::string("MULTILINESTRING") + zm;
      if (part_count() == 0) return out + " EMPTY";
      out += " (";
      for (int i = 0; i < part_count(); ++i) {
        if (i) out += ", ";
        seq(i, false);
      }
      out += ')';
      return out;
    case shape_type::polygon: {
      // The rings are written by group, shell first and its holes after it, so their order can
      // differ from that of the parts.
      std::vector<std::vector<int>> polys = detail::ring_groups(*this);
      auto poly = [&](const std::vector<int>& rings) {
        out += '(';
        for (size_t r = 0; r < rings.size(); ++r) {
          if (r) out += ", ";
          seq(rings[r], true);
        }
        out += ')';
      };
      if (polys.size() == 1) {
        out = std::string("POLYGON") + zm + " ";
        poly(polys[0]);
        return out;
      }
      out = std::string("MULTIPOLYGON") + zm;
      if (polys.empty()) return out + " EMPTY";
      out += " (";
      for (size_t k = 0; k < polys.size(); ++k) {
        if (k) out += ", ";
        poly(polys[k]);
      }
      out += ')';
      return out;
    }
  }
  return out;
}

namespace {

// A cursor over the text: each reading method skips blanks and moves i past what it took. z and m
// say which ordinates a coordinate must have, and hold for the whole text.
struct wkt_reader {
  std::string_view s;
  size_t i = 0;
  bool z = false, m = false;
  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool eat(char c) {
    blanks();
    if (i < s.size() && s[i] == c) return ++i, true;
    return false;
  }
  // Letters are raised to upper case, so keywords may be written either way. The result is empty
  // when no letter follows.
  std::string word() {
    blanks();
    std::string w;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
      w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    return w;
  }
  bool number(double& v) {
    blanks();
    // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (i < s.size() && s[i] == '+') ++i;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (r.ec != std::errc()) return false;
    i = static_cast<size_t>(r.ptr - s.data());
    return true;
  }
  bool coord(point4& p) {
    if (!number(p.x) || !number(p.y)) return false;
    if (z && !number(p.z)) return false;
    if (m && !number(p.m)) return false;
    // An undeclared third (and fourth) ordinate is Z (and M).
    double extra;
    size_t save = i;
    // Once found, the extra ordinate is required from then on: "LINESTRING (1 2 3, 4 5)" sets z at
    // the first point and fails at the second. save takes the cursor back to the end of the last
    // number that was read.
    if (!z && !m && number(extra)) {
      z = true;
      p.z = extra;
      save = i;
      if (number(extra)) {
        m = true;
        p.m = extra;
      } else {
        i = save;
      }
    } else {
      i = save;
    }
    return true;
  }
  // "(x y, x y ...)" into a new part
  bool seq(shape& sh) {
    if (!eat('(')) return false;
    // The part is opened before its points are read, so a failure leaves a half-filled shape;
    // from_wkt then returns null instead of it.
    sh.add_part();
    do {
      point4 p;
      if (!coord(p)) return false;
      sh.add_point4(p);
    } while (eat(','));
    return eat(')');
  }
  // Takes the cursor back when the next word is something else, so the caller can go on to read a
  // bracket.
  bool empty_word() {
    size_t save = i;
    if (word() == "EMPTY") return true;
    i = save;
    return false;
  }
};

}  // namespace

// Returns null for an unknown kind, a malformed body or text left over after the geometry.
std::unique_ptr<shape> shape::from_wkt(std::string_view wkt) {
  wkt_reader r{wkt};
  std::string kind = r.word();
  size_t save = r.i;
  std::string dims = r.word();
  // The word after the kind may also be EMPTY, or missing altogether; in both cases the cursor
  // goes back for the branches below.
  if (dims == "Z")
    r.z = true;
  else if (dims == "M")
    r.m = true;
  else if (dims == "ZM")
    r.z = r.m = true;
  else
    r.i = save;
  std::unique_ptr<shape> s;
  bool ok = true;
  if (kind == "POINT") {
    s = std::make_unique<shape>(shape_type::point);
    if (!r.empty_word()) {
      point4 p;
      ok = r.eat('(') && r.coord(p) && r.eat(')');
      if (ok) s->add_point4(p);
    }
  } else if (kind == "MULTIPOINT") {
    s = std::make_unique<shape>(shape_type::multipoint);
    if (!r.empty_word()) {
      ok = r.eat('(');
      while (ok) {
        point4 p;
        // Points may stand in brackets of their own or bare: "((1 2), (3 4))" and "(1 2, 3 4)"
        // read alike.
        bool paren = r.eat('(');
        ok = r.coord(p) && (!paren || r.eat(')'));
        if (ok) s->add_point4(p);
        if (!r.eat(',')) break;
      }
      ok = ok && r.eat(')');
    }
  } else if (kind == "LINESTRING") {
    s = std::make_unique<shape>(shape_type::line);
    if (!r.empty_word()) ok = r.seq(*s);
  } else if (kind == "MULTILINESTRING" || kind == "POLYGON") {
    s = std::make_unique<shape>(kind == "POLYGON" ? shape_type::polygon : shape_type::line);
    if (!r.empty_word()) {
      ok = r.eat('(');
      while (ok) {
        ok = r.seq(*s);
        if (!r.eat(',')) break;
      }
      ok = ok && r.eat(')');
    }
  } else if (kind == "MULTIPOLYGON") {
    s = std::make_unique<shape>(shape_type::polygon);
    if (!r.empty_word()) {
      ok = r.eat('(');
      // The rings of all polygons become parts of one shape in a flat list. Which ring is a hole
      // of which is not stored, but found again from the nesting.
      while (ok) {
        ok = r.eat('(');
        while (ok) {
          ok = r.seq(*s);
          if (!r.eat(',')) break;
        }
        ok = ok && r.eat(')');
        if (!r.eat(',')) break;
      }
      ok = ok && r.eat(')');
    }
  } else {
    return nullptr;
  }
  r.blanks();
  if (!ok || r.i != wkt.size()) return nullptr;
  return s;
}

// ---------------------------------------------------------------- relations

namespace {

// The pattern has nine places; a shorter one is filled up with '*', which matches anything: "T*F"
// becomes "T*F******".
std::string padded(std::string_view pattern) {
  std::string p(pattern);
  if (p.size() < 9) p.append(9 - p.size(), '*');
  return p;
}

// Converts both shapes for each call and asks GEOS. Its predicates return 2 on an exception, hence
// the test for 1: a failure, like a shape that cannot be converted, comes out as false.
template <class F>
bool relation(const shape& a, const shape& b, F f) {
  geom_ptr ga = detail::to_geos(a), gb = detail::to_geos(b);
  if (!ga || !gb) return false;
  return f(geos(), ga.get(), gb.get()) == 1;
}

// Walks nested collections and gathers points. The sub-geometries stay owned by g and must not be
// freed here.
void collect_points(const GEOSGeometry* g, std::vector<point>& out) {
  auto ctx = geos();
  int t = GEOSGeomTypeId_r(ctx, g);
  if (t == GEOS_GEOMETRYCOLLECTION || t == GEOS_MULTIPOINT || t == GEOS_MULTILINESTRING || t == GEOS_MULTIPOLYGON) {
    for (int i = 0; i < GEOSGetNumGeometries_r(ctx, g); ++i) collect_points(GEOSGetGeometryN_r(ctx, g, i), out);
    return;
  }
  if (t == GEOS_POINT) {
    double x, y;
    if (!GEOSisEmpty_r(ctx, g) && GEOSGeomGetX_r(ctx, g, &x) && GEOSGeomGetY_r(ctx, g, &y)) out.push_back({x, y});
  } else if (t == GEOS_LINESTRING) {
    // an overlap of boundaries: its ends
    const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(ctx, g);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(ctx, cs, &n);
    // With n = 0 the second index wraps round, so n is tested before either is used.
    for (unsigned k : {0u, n - 1}) {
      double x, y;
      if (n && GEOSCoordSeq_getXY_r(ctx, cs, k, &x, &y)) out.push_back({x, y});
    }
  }
}

}  // namespace

bool shape::intersects(const shape& o) const { return relation(*this, o, GEOSIntersects_r); }
bool shape::touches(const shape& o) const { return relation(*this, o, GEOSTouches_r); }
bool shape::overlaps(const shape& o) const { return relation(*this, o, GEOSOverlaps_r); }
bool shape::contains(const shape& o) const { return relation(*this, o, GEOSContains_r); }
bool shape::within(const shape& o) const { return relation(*this, o, GEOSWithin_r); }
bool shape::equals(const shape& o) const { return relation(*this, o, GEOSEquals_r); }

bool shape::relate(const shape& o, std::string_view pattern) const {
  std::string p = padded(pattern);
  return relation(*this, o, [&](GEOSContextHandle_t c, const GEOSGeometry* a, const GEOSGeometry* b) {
    return GEOSRelatePattern_r(c, a, b, p.c_str());
  });
}

std::vector<point> shape::crossings(const shape& o) const {
  std::vector<point> out;
  geom_ptr ga = detail::to_geos(*this), gb = detail::to_geos(o);
  if (!ga || !gb) return out;
  // Polygons are replaced by their boundaries, since intersecting the areas would give the common
  // area and not the places where the outlines meet.
  auto edge = [](geom_ptr g, shape_type t) {
    return t == shape_type::polygon ? geom_ptr(GEOSBoundary_r(geos(), g.get())) : std::move(g);
  };
  geom_ptr ea = edge(std::move(ga), m_type), eb = edge(std::move(gb), o.m_type);
  if (!ea || !eb) return out;
  geom_ptr x(GEOSIntersection_r(geos(), ea.get(), eb.get()));
  if (x) collect_points(x.get(), out);
  // one point per place
  std::vector<point> unique;
  // An overlap can end where another piece begins and give the same point twice; the first one is
  // kept, in order.
  for (auto& p : out)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
  return unique;
}

// A polygon is split by shell, each piece keeping its holes; a line by part; other types into
// single points. Each piece gets the field values, but not the selection or the shape's own
// parameters.
std::vector<std::unique_ptr<shape>> shape::split_parts() const {
  std::vector<std::unique_ptr<shape>> out;
  auto piece = [&](shape_type t) {
    auto p = std::make_unique<shape>(t);
    if (m_layer) {
      const auto& f = m_layer->fields();
      for (size_t i = 0; i < f.size(); ++i) {
        p->m_own_names.push_back(f[i].name);
        p->m_values.push_back(i < m_values.size() ? m_values[i] : value{});
      }
    } else {
      p->m_own_names = m_own_names;
      p->m_values = m_values;
    }
    return p;
  };
  auto add_ring = [&](shape& dst, int part) {
    dst.add_part();
    for (int k = 0; k < part_size(part); ++k) dst.add_point4(get_point4(part, k));
  };
  if (m_type == shape_type::polygon) {
    for (auto& g : detail::ring_groups(*this)) {
      auto p = piece(m_type);
      for (int part : g) add_ring(*p, part);
      out.push_back(std::move(p));
    }
  } else if (m_type == shape_type::line) {
    for (int i = 0; i < part_count(); ++i) {
      auto p = piece(m_type);
      add_ring(*p, i);
      out.push_back(std::move(p));
    }
  } else {
    for (auto& q : m_points) {
      auto p = piece(shape_type::point);
      p->add_point4(q);
      out.push_back(std::move(p));
    }
  }
  return out;
}

double shape::distance_to(point q) const {
  if (m_points.empty()) return std::numeric_limits<double>::infinity();
  if (m_type == shape_type::polygon) {
    // Each ring that holds q flips the answer: within a hole two rings do, so q is outside and the
    // distance to the nearest edge is returned.
    bool in = false;
    for (int i = 0; i < part_count(); ++i)
      if (in_ring(q, part_data(i), part_size(i))) in = !in;
    if (in) return 0;
  }
  double best = std::numeric_limits<double>::infinity();
  if (m_type == shape_type::point || m_type == shape_type::multipoint) {
    for (auto& p : m_points) best = std::min(best, (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
    return std::sqrt(best);
  }
  for (int i = 0; i < part_count(); ++i) {
    const point4* p = part_data(i);
    int n = part_size(i);
    if (n == 1) best = std::min(best, seg_dist2(q, {p[0].x, p[0].y}, {p[0].x, p[0].y}));
    for (int k = 1; k < n; ++k) best = std::min(best, seg_dist2(q, {p[k - 1].x, p[k - 1].y}, {p[k].x, p[k].y}));
    // Adds the closing edge. If the ring repeats its first point, this edge has no length and
    // changes nothing.
    if (m_type == shape_type::polygon && n > 2)
      best = std::min(best, seg_dist2(q, {p[n - 1].x, p[n - 1].y}, {p[0].x, p[0].y}));
  }
  return std::sqrt(best);
}

// ---------------------------------------------------------------- fields and state

value shape::get_field(std::string_view name) const {
  if (m_layer) return get_field(m_layer->find_field(name));
  for (size_t i = 0; i < m_own_names.size(); ++i)
    if (same_name(m_own_names[i], name)) return get_field(static_cast<int>(i));
  return {};
}

value shape::get_field(int index) const {
  // A shape may hold fewer values than its layer has fields; those beyond the end read as empty.
  if (index < 0 || static_cast<size_t>(index) >= m_values.size()) return {};
  return m_values[index];
}

// Without a layer an unknown name adds a field to this shape. With a layer the fields are the
// layer's, and no name is added here.
bool shape::set_field(std::string_view name, const value& v) {
  if (m_layer) return set_field(m_layer->find_field(name), v);
  for (size_t i = 0; i < m_own_names.size(); ++i)
    if (same_name(m_own_names[i], name)) return set_field(static_cast<int>(i), v);
  m_own_names.emplace_back(name);
  // Sized after the name was added, so back() is the slot of the new field even when earlier
  // values were missing.
  m_values.resize(m_own_names.size());
  m_values.back() = v;
  return true;
}

bool shape::set_field(int index, const value& v) {
  if (index < 0) return false;
  size_t limit = m_layer ? m_layer->fields().size() : m_own_names.size();
  if (static_cast<size_t>(index) >= limit) return false;
  if (m_values.size() <= static_cast<size_t>(index)) m_values.resize(limit);
  m_values[index] = v;
  return true;
}

section& shape::own_params() {
  // The first call gives the shape its own section, begun as a copy of the layer's first one if
  // there is one. The reference holds until revert_params().
  if (!m_own) {
    if (m_layer && m_layer->params().count() > 0)
      m_own = std::make_unique<section>(m_layer->params().at(0));
    else
      m_own = std::make_unique<section>();
  }
  return *m_own;
}

void shape::revert_params() { m_own.reset(); }

// ---------------------------------------------------------------- arcs and outlines

void stroke_arc(shape& s, point c, double r1, double r2, double start, double stop, double rotation, int segments) {
  // Writes segments + 1 points, both ends included, with angles in radians. They continue the last
  // part if the shape has one.
  if (segments < 1) segments = 1;
  if (s.part_count() == 0) s.add_part();
  double cr = std::cos(rotation), sr = std::sin(rotation);
  for (int i = 0; i <= segments; ++i) {
    double t = start + (stop - start) * i / segments;
    double x = r1 * std::cos(t), y = r2 * std::sin(t);
    // The ellipse is turned after its radii are applied: with r1 = 2, a quarter turn and t = 0,
    // the point (2, 0) lands at (c.x, c.y + 2).
    s.add_point({c.x + x * cr - y * sr, c.y + x * sr + y * cr});
  }
}

std::optional<std::vector<point>> arc_through(point a, point b, point c, int segments) {
  double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  double span = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), std::abs(c.x - a.x), std::abs(c.y - a.y)});
  // d grows with the square of the size, so the limit is scaled by span and works for small and
  // large arcs alike. Points in a line, or two that coincide, have no circle.
  if (std::abs(d) <= 1e-12 * span * span || span == 0) return std::nullopt;
  double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  point o{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
          (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
  double r = std::hypot(a.x - o.x, a.y - o.y);
  double ta = std::atan2(a.y - o.y, a.x - o.x), tb = std::atan2(b.y - o.y, b.x - o.x),
         tc = std::atan2(c.y - o.y, c.x - o.x);
  constexpr double two_pi = 2 * std::numbers::pi;
  auto ccw = [&](double from, double to) {  // counter-clockwise sweep in [0, 2π)
    double s = std::fmod(to - from, two_pi);
    return s < 0 ? s + two_pi : s;
  };
  double sweep = ccw(ta, tc);
  // For a = (1,0), b = (0,-1), c = (-1,0) the way from a to c is π, but b lies at 3π/2; the sweep
  // becomes -π and passes through b.
  if (ccw(ta, tb) > sweep) sweep -= two_pi;  // b lies on the clockwise way
  if (segments < 1) segments = 1;
  std::vector<point> out;
  out.reserve(segments + 1);
  out.push_back(a);
  for (int i = 1; i < segments; ++i) {
    double t = ta + sweep * i / segments;
    out.push_back({o.x + r * std::cos(t), o.y + r * std::sin(t)});
  }
  // a and c are stored as given, not computed from the angle, so the arc joins its neighbours
  // without a gap.
  out.push_back(c);
  return out;
}

// Empty parts are skipped and open rings closed by repeating their first vertex. The fields are
// not taken along.
std::unique_ptr<shape> outline_of(const shape& poly) {
  auto s = std::make_unique<shape>(shape_type::line);
  for (int i = 0; i < poly.part_count(); ++i) {
    int n = poly.part_size(i);
    if (n == 0) continue;
    s->add_part();
    for (int k = 0; k < n; ++k) s->add_point4(poly.get_point4(i, k));
    if (!ring_closed(poly.part_data(i), n)) s->add_point4(poly.get_point4(i, 0));
  }
  return s;
}

// Swaps the red and blue bytes and sets full opacity: 0x0000FF becomes 0xFFFF0000.
uint32_t color_from_bgr(int bgr) {
  uint32_t v = static_cast<uint32_t>(bgr);
  return 0xFF000000u | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// The way back drops the alpha byte, so a transparent colour does not survive the round trip.
int color_to_bgr(uint32_t argb) {
  return static_cast<int>(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}

}  // namespace kit::gis
