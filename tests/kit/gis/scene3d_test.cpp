// The 3D scene's triangles: roofs of convex and concave rings, walls, and heights by the scales.

#include "kit/gis/scene3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kit::gis::point;

double pole(const std::vector<point>& r, const std::vector<uint32_t>& t) {
  double a = 0;
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const point p = r[t[i]], q = r[t[i + 1]], s = r[t[i + 2]];
    a += std::fabs((q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x)) / 2;
  }
  return a;
}

TEST(Scene3d, RoofsCoverTheirRingsWhateverTheOrientation) {
  const struct {
    const char* nazwa;
    std::vector<point> ring;
    size_t trojkaty;
    double pole;
  } przypadki[] = {
      {"square, closed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2, 100},
      {"square clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2, 100},
      // An L: a fan from its first corner would cover the notch.
      {"L-shaped", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 4, 300},
      {"L-shaped clockwise", {{0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}}, 4, 300},
      {"repeated corner", {{0, 0}, {4, 0}, {4, 0}, {4, 3}, {0, 0}}, 1, 6},
      {"two corners", {{0, 0}, {4, 0}, {0, 0}}, 0, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const auto t = kit::gis::triangulate(c.ring);
    ASSERT_EQ(t.size(), c.trojkaty * 3);
    // Indices are into the ring without its repeated corners.
    std::vector<point> r;
    for (const auto& p : c.ring)
      if (r.empty() || !(p == r.back())) r.push_back(p);
    if (r.size() > 1 && r.front() == r.back()) r.pop_back();
    EXPECT_NEAR(pole(r, t), c.pole, 1e-9);
  }
}

TEST(Scene3d, TheBlocksRiseByTheirExtrusionTimesTheScales) {
  kit::gis::block_3d b;
  b.ring = {{100, 200}, {110, 200}, {110, 208}, {100, 208}};
  b.extrusion = 12;  // four storeys
  kit::gis::settings_3d s;
  const auto m = kit::gis::extrude({b}, {100, 200}, s);
  // Four walls of two triangles, a roof of two.
  EXPECT_EQ(m.indices.size(), (4 * 2 + 2) * 3u);
  float najwyzej = -1, najnizej = 1e9;
  for (size_t i = 1; i < m.positions.size(); i += 3) {
    najwyzej = std::max(najwyzej, m.positions[i]);
    najnizej = std::min(najnizej, m.positions[i]);
  }
  EXPECT_FLOAT_EQ(najnizej, 0);
  EXPECT_FLOAT_EQ(najwyzej, 12);
  // North is away from the viewer: the block's far side at z = -8.
  float zmin = 1e9;
  for (size_t i = 2; i < m.positions.size(); i += 3) zmin = std::min(zmin, m.positions[i]);
  EXPECT_FLOAT_EQ(zmin, -8);
  s.scale_z = 2.5;
  s.scale_m = 0.5;
  b.ground = 2;
  const auto m2 = kit::gis::extrude({b}, {100, 200}, s);
  najwyzej = -1;
  najnizej = 1e9;
  for (size_t i = 1; i < m2.positions.size(); i += 3) {
    najwyzej = std::max(najwyzej, m2.positions[i]);
    najnizej = std::min(najnizej, m2.positions[i]);
  }
  EXPECT_FLOAT_EQ(najnizej, 5);
  EXPECT_FLOAT_EQ(najwyzej, 5 + 12 * 0.5 * 2.5);
  EXPECT_EQ(m.normals.size(), m.positions.size());
}

}  // namespace
