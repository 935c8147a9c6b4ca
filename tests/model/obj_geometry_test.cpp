#include "model/obj_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dira::geom_kind;
constexpr double K = dira::geom_marker;

struct shape_row {
  const char* name;
  std::vector<double> x, y;
  geom_kind kind;
  std::vector<size_t> vertices_per_part;  // straight and arc points together
};

TEST(obj_geometry, kinds_and_parts) {
  const shape_row rows[] = {
      {"point", {K, 0, 5.5}, {K, 0, 7.25}, geom_kind::point, {1}},
      {"circle", {K, 5, 10, 3}, {K, 5, 20, 3}, geom_kind::circle, {1}},
      {"polygon ring", {K, 1, 0, 10, 10, 0}, {K, 1, 0, 0, 10, 0}, geom_kind::polygon, {4}},
      {"line of two parts", {K, 2, 1, 2, K, 9, 3, 4}, {K, 2, 5, 6, K, 9, 7, 8}, geom_kind::line, {2, 2}},
      {"code 9 below index 5 goes on", {K, 2, 1, K, 9, 2, 3}, {K, 2, 1, K, 9, 2, 3}, geom_kind::line, {3}},
      {"code 2 goes on", {K, 2, 1, 2, K, 2, 3}, {K, 2, 1, 2, K, 2, 3}, geom_kind::line, {3}},
      {"two entries: no shape", {K, 0}, {K, 0}, geom_kind::none, {}},
      {"first code 3: no shape", {K, 3, 1, 2, 3}, {K, 3, 1, 2, 3}, geom_kind::none, {}},
      {"first code 4: no shape", {K, 4, 1, 2}, {K, 4, 1, 2}, geom_kind::none, {}},
      {"first code 7: no shape", {K, 7, 1, 2}, {K, 7, 1, 2}, geom_kind::none, {}},
      {"X and Y differ in length", {K, 2, 1, 2}, {K, 2, 1}, geom_kind::none, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto g = dira::read_geometry(r.x, r.y);
    EXPECT_EQ(g.kind, r.kind);
    ASSERT_EQ(g.parts.size(), r.vertices_per_part.size());
    for (size_t p = 0; p < g.parts.size(); ++p) {
      size_t n = 0;
      for (const auto& run : g.parts[p].runs) n += run.points.size();
      EXPECT_EQ(n, r.vertices_per_part[p]) << "part " << p;
    }
  }
}

TEST(obj_geometry, point_and_circle_values) {
  const std::vector<double> px{K, 0, 5.5}, py{K, 0, 7.25};
  auto p = dira::read_geometry(px, py);
  ASSERT_EQ(p.kind, geom_kind::point);
  EXPECT_EQ(p.parts[0].runs[0].points[0].x, 5.5);
  EXPECT_EQ(p.parts[0].runs[0].points[0].y, 7.25);

  const std::vector<double> cx{K, 5, 10, 3}, cy{K, 5, 20, 3};
  auto c = dira::read_geometry(cx, cy);
  ASSERT_EQ(c.kind, geom_kind::circle);
  EXPECT_EQ(c.radius, 3);
  EXPECT_EQ(c.parts[0].runs[0].points[0].x, 10);
  EXPECT_EQ(c.parts[0].runs[0].points[0].y, 20);
}

TEST(obj_geometry, arc_run_ends_at_next_marker) {
  // A line: straight (0,0)-(1,0), then two arcs through 5 points, then straight on.
  const std::vector<double> x{K, 2, 0, 1, K, 3, 1, 2, 3, 4, 5, K, 2, 6};
  const std::vector<double> y{K, 2, 0, 0, K, 3, 0, 1, 0, 1, 0, K, 2, 0};
  auto g = dira::read_geometry(x, y);
  ASSERT_EQ(g.kind, geom_kind::line);
  ASSERT_EQ(g.parts.size(), 1u);
  const auto& runs = g.parts[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].arcs);
  EXPECT_TRUE(runs[1].arcs);
  EXPECT_EQ(runs[1].points.size(), 5u);
  EXPECT_EQ(runs[2].points.size(), 1u);
}

TEST(obj_geometry, heights_need_two_entries) {
  const std::vector<double> x{K, 2, 1, 2}, y{K, 2, 3, 4};
  const std::vector<double> one{7}, full{K, 2, 100, 101};
  auto without = dira::read_geometry(x, y, one, {});
  EXPECT_FALSE(without.has_z);
  EXPECT_FALSE(without.parts[0].runs[0].points[0].z.has_value());
  auto with = dira::read_geometry(x, y, full, {});
  EXPECT_TRUE(with.has_z);
  EXPECT_EQ(with.parts[0].runs[0].points[1].z, 101);
}

}  // namespace
