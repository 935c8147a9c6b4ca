#include "kit/gis/clip.h"

#include <algorithm>
#include <cmath>

#include "kit/gis/geos_glue.h"

namespace kit::gis {

using detail::from_geos;
using detail::geom_ptr;
using detail::geos;
using detail::to_geos;

namespace {

struct segment {
  point a, b;
};

double distance(point p, const segment& s) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

std::vector<segment> outline_segments(const shape& area) {
  std::vector<segment> out;
  for (int p = 0; p < area.part_count(); ++p) {
    const int n = area.part_size(p);
    for (int i = 0; i + 1 < n; ++i) out.push_back({area.get_point(p, i), area.get_point(p, i + 1)});
    if (n > 2 && area.get_point(p, 0) != area.get_point(p, n - 1))
      out.push_back({area.get_point(p, n - 1), area.get_point(p, 0)});
  }
  return out;
}

/// Both ends on one stretch of the outline: the edge runs along it (a straight stretch holds
/// every point between two of its points).
bool along(const segment& e, const std::vector<segment>& outline, double tol) {
  for (const auto& s : outline)
    if (distance(e.a, s) <= tol && distance(e.b, s) <= tol) return true;
  return false;
}

std::unique_ptr<shape> line_of(const shape& fields, const std::vector<point>& pts) {
  auto l = fields.copy(true);
  auto g = std::make_unique<shape>(shape_type::line);
  g->add_part();
  for (const auto& p : pts) g->add_point(p);
  l->copy_geometry(*g);
  return l;
}

/// The ring's edges not along the outline, chained into runs.
void edges_of_ring(const shape& piece, int part, const std::vector<segment>& outline, double tol,
                   std::vector<std::unique_ptr<shape>>& out) {
  std::vector<point> ring;
  for (int i = 0; i < piece.part_size(part); ++i) ring.push_back(piece.get_point(part, i));
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  const size_t n = ring.size();
  if (n < 2) return;
  std::vector<char> on(n);
  size_t first_on = n;
  for (size_t i = 0; i < n; ++i) {
    on[i] = along({ring[i], ring[(i + 1) % n]}, outline, tol);
    if (on[i] && first_on == n) first_on = i;
  }
  if (first_on == n) {
    ring.push_back(ring.front());
    out.push_back(line_of(piece, ring));
    return;
  }
  // Walk from the edge after one along the outline, so every run starts and ends in the walk.
  std::vector<point> run;
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = (first_on + k) % n;
    if (on[i]) {
      if (run.size() >= 2) out.push_back(line_of(piece, run));
      run.clear();
      continue;
    }
    if (run.empty()) run.push_back(ring[i]);
    run.push_back(ring[(i + 1) % n]);
  }
  if (run.size() >= 2) out.push_back(line_of(piece, run));
}

}  // namespace

area_clip clip_to_area(const shape& s, const shape& area, double on_outline) {
  area_clip r;
  if (area.type() != shape_type::polygon || s.point_count() == 0 || !s.bounds().meets(area.bounds())) {
    r.cut = s.point_count() > 0;
    return r;
  }
  auto ctx = geos();
  geom_ptr gs = to_geos(s), ga = to_geos(area);
  if (!gs || !ga) return r;
  if (s.type() == shape_type::polygon) gs = geom_ptr(GEOSisValid_r(ctx, gs.get()) == 1 ? gs.release() : GEOSMakeValid_r(ctx, gs.get()));
  if (!gs) return r;
  if (s.type() == shape_type::point || s.type() == shape_type::multipoint) {
    // A point on the outline lies in no sheet: it is not inside.
    if (GEOSContains_r(ctx, ga.get(), gs.get()) == 1) r.pieces.push_back(s.copy(true));
    else r.cut = true;
    return r;
  }
  if (GEOSCovers_r(ctx, ga.get(), gs.get()) == 1) {
    r.pieces.push_back(s.copy(true));
    return r;
  }
  r.cut = true;
  geom_ptr in(GEOSIntersection_r(ctx, gs.get(), ga.get()));
  if (!in) return r;
  if (s.type() == shape_type::line) in = geom_ptr(GEOSLineMerge_r(ctx, in.get()));
  if (!in) return r;
  auto inside = from_geos(in.get());
  // A polygon touching the area along a side gives only that line: nothing of it is inside.
  if (!inside || inside->type() != s.type()) return r;
  const auto outline = outline_segments(area);
  for (auto& part : inside->split_parts()) {
    auto piece = s.copy(true);
    piece->copy_geometry(*part);
    if (s.type() == shape_type::polygon)
      for (int p = 0; p < piece->part_count(); ++p) edges_of_ring(*piece, p, outline, on_outline, r.edges);
    r.pieces.push_back(std::move(piece));
  }
  return r;
}

}  // namespace kit::gis
