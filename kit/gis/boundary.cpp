#include "kit/gis/boundary.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kit::gis {

namespace {

struct segment {
  point a, b;
  extent box;
};

/// Every ring edge of a polygon whose box meets `near` (rings closed or not).
std::vector<segment> edges_near(const shape& s, const extent& near) {
  std::vector<segment> out;
  for (int p = 0; p < s.part_count(); ++p) {
    const int n = s.part_size(p);
    if (n < 2) continue;
    const point4* v = s.part_data(p);
    const bool closed = v[0].x == v[n - 1].x && v[0].y == v[n - 1].y;
    const int count = closed ? n - 1 : n;
    for (int i = 0; i < count; ++i) {
      const point4& q = v[i];
      const point4& r = v[(i + 1) % n];
      segment e{{q.x, q.y}, {r.x, r.y}, {}};
      e.box = extent{std::min(q.x, r.x), std::min(q.y, r.y), std::max(q.x, r.x), std::max(q.y, r.y)};
      if (e.box.meets(near) && (q.x != r.x || q.y != r.y)) out.push_back(e);
    }
  }
  return out;
}

/// Length of the overlap of segment t with segment s, when both ends of t lie within `tol` of
/// the line of s; 0 otherwise.
double overlap(const segment& s, const segment& t, double tol) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double len = std::hypot(dx, dy);
  const double ux = dx / len, uy = dy / len;
  const auto along = [&](point p) { return (p.x - s.a.x) * ux + (p.y - s.a.y) * uy; };
  const auto off = [&](point p) { return std::abs((p.y - s.a.y) * ux - (p.x - s.a.x) * uy); };
  if (off(t.a) > tol || off(t.b) > tol) return 0;
  const double t1 = along(t.a), t2 = along(t.b);
  const double lo = std::max(0.0, std::min(t1, t2)), hi = std::min(len, std::max(t1, t2));
  return hi > lo ? hi - lo : 0;
}

}  // namespace

double shared_boundary_length(const shape& a, const shape& b, double tolerance) {
  if (a.type() != shape_type::polygon || b.type() != shape_type::polygon) return 0;
  const extent common_box = a.bounds().grown(tolerance);
  if (!common_box.meets(b.bounds().grown(tolerance))) return 0;
  const auto ea = edges_near(a, b.bounds().grown(tolerance));
  const auto eb = edges_near(b, a.bounds().grown(tolerance));
  double total = 0;
  for (const auto& s : ea)
    for (const auto& t : eb)
      if (s.box.grown(tolerance).meets(t.box)) total += overlap(s, t, tolerance);
  return total;
}

bool share_boundary(const shape& a, const shape& b, double min_length, double tolerance) {
  return shared_boundary_length(a, b, tolerance) > min_length;
}

}  // namespace kit::gis
