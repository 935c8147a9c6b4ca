/*
 * Turns area outlines into triangles for a renderer. extrude cleans each block's ring, raises a
 * quad on each side and covers the top with the triangles that triangulate cuts from the same
 * ring. Both work on the cleaned corner list, and no state is kept between calls.
 */
#include "kit/gis/scene3d.h"

#include <cmath>

namespace kit::gis {

namespace {

// Twice the signed area, positive for a counter-clockwise ring; the callers use just the sign.
double area2(const std::vector<point>& r) {
  double a = 0;
  for (size_t i = 0, n = r.size(); i < n; ++i) a += r[i].x * r[(i + 1) % n].y - r[(i + 1) % n].x * r[i].y;
  return a;
}

// Positive when a, b, c turn left: (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 1 = 1.
double cross(point a, point b, point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Needs a, b, c counter-clockwise. A point on an edge counts as inside, so a corner touching the
// cut blocks the ear.
bool inside(point p, point a, point b, point c) {
  return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// The ring without its closing point and repeated corners.
std::vector<point> corners(const std::vector<point>& ring) {
  std::vector<point> r;
  for (const auto& p : ring)
    if (r.empty() || std::hypot(p.x - r.back().x, p.y - r.back().y) > 1e-9) r.push_back(p);
  while (r.size() > 1 && std::hypot(r.front().x - r.back().x, r.front().y - r.back().y) <= 1e-9) r.pop_back();
  return r;
}

}  // namespace

std::vector<uint32_t> triangulate(const std::vector<point>& ring) {
  std::vector<uint32_t> out;
  const auto r = corners(ring);
  const size_t n = r.size();
  if (n < 3) return out;
  // Counter-clockwise order of the corners' indices.
  std::vector<uint32_t> v(n);
  // A clockwise ring is walked backwards, so that a left turn means a convex corner below.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint32_t>(area2(r) > 0 ? i : n - 1 - i);
  size_t guard = 0;
  while (v.size() > 3 && guard++ < 4 * n * n) {
    bool cut = false;
    for (size_t i = 0; i < v.size(); ++i) {
      const uint32_t a = v[(i + v.size() - 1) % v.size()], b = v[i], c = v[(i + 1) % v.size()];
      if (cross(r[a], r[b], r[c]) <= 0) continue;  // reflex or flat
      bool ear = true;
      for (const uint32_t q : v)
        if (q != a && q != b && q != c && inside(r[q], r[a], r[b], r[c])) {
          ear = false;
          break;
        }
      if (!ear) continue;
      out.insert(out.end(), {a, b, c});
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
      break;
    }
    // A ring that crosses itself has no ear left: what remains is closed as a fan.
    if (!cut) break;
  }
  for (size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
  return out;
}

mesh_3d extrude(const std::vector<block_3d>& blocks, point origin, const settings_3d& s) {
  mesh_3d m;
  const auto vertex = [&](double x, double y, double h, float nx, float ny, float nz) {
    // The origin is taken off in double precision: near 5,000,000 a float moves in steps of 0.5.
    // North becomes -z.
    m.positions.insert(m.positions.end(), {static_cast<float>(x - origin.x), static_cast<float>(h),
                                           static_cast<float>(-(y - origin.y))});
    m.normals.insert(m.normals.end(), {nx, ny, nz});
    return static_cast<uint32_t>(m.positions.size() / 3 - 1);
  };
  for (const auto& b : blocks) {
    const auto r = corners(b.ring);
    if (r.size() < 3) continue;
    const double z0 = b.ground * s.scale_z, z1 = z0 + b.extrusion * s.scale_m * s.scale_z;
    const bool ccw = area2(r) > 0;
    // Walls: each side a quad of its own, its normal outwards.
    for (size_t i = 0; i < r.size(); ++i) {
      const point p = r[i], q = r[(i + 1) % r.size()];
      const double dx = q.x - p.x, dy = q.y - p.y, l = std::hypot(dx, dy);
      // corners() keeps neighbours more than 1e-9 apart, so l is not zero. A counter-clockwise
      // side going east has dx / l = 1, thus +z: south, outwards.
      const float nx = static_cast<float>((ccw ? dy : -dy) / l), nz = static_cast<float>((ccw ? dx : -dx) / l);
      const uint32_t a = vertex(p.x, p.y, z0, nx, 0, nz), c = vertex(q.x, q.y, z0, nx, 0, nz);
      const uint32_t d = vertex(q.x, q.y, z1, nx, 0, nz), e = vertex(p.x, p.y, z1, nx, 0, nz);
      if (ccw) m.indices.insert(m.indices.end(), {a, c, d, a, d, e});
      else m.indices.insert(m.indices.end(), {a, d, c, a, e, d});
    }
    // The roof.
    const uint32_t base = static_cast<uint32_t>(m.positions.size() / 3);
    for (const auto& p : r) vertex(p.x, p.y, z1, 0, 1, 0);
    // r has been through corners() already, so triangulate drops nothing more and its indices
    // match the roof vertices counted from base.
    for (const uint32_t i : triangulate(r)) m.indices.push_back(base + i);
  }
  return m;
}

}  // namespace kit::gis
