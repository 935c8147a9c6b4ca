// Shared boundaries: the rule by which parcels count as neighbours for merging - a common
// stretch of edge, not a common corner nor two common vertices.

#include <gtest/gtest.h>

#include "kit/gis/boundary.h"

namespace {

using namespace kit::gis;

constexpr const char* k_square = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

TEST(gis_shared_boundary, length_of_common_edges) {
  struct row {
    const char* name;
    const char* a;
    const char* b;
    double length;
  };
  const row rows[] = {
      {"whole side", k_square, "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", 10},
      {"whole side, other winding", k_square, "POLYGON ((10 0, 10 10, 20 10, 20 0, 10 0))", 10},
      // b's ends lie inside a's side, where a has no vertex
      {"part of a side", k_square, "POLYGON ((10 2, 20 2, 20 5, 10 5, 10 2))", 3},
      {"side split by a vertex of b only", k_square, "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 4, 10 0))", 10},
      {"two sides round a corner", k_square, "POLYGON ((10 0, 20 0, 20 20, 0 20, 0 10, 10 10, 10 0))", 20},
      {"corner only", k_square, "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))", 0},
      // both ends of a's right side are vertices of b, yet b's edges between them run away
      {"two common vertices, edges apart", k_square, "POLYGON ((10 0, 20 0, 20 10, 10 10, 15 5, 10 0))", 0},
      {"5 mm off the side", k_square, "POLYGON ((10.005 0, 20 0, 20 10, 10.005 10, 10.005 0))", 10},
      {"5 cm gap", k_square, "POLYGON ((10.05 0, 20 0, 20 10, 10.05 10, 10.05 0))", 0},
      {"apart", k_square, "POLYGON ((30 0, 40 0, 40 10, 30 10, 30 0))", 0},
      {"filling a hole", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))",
       "POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))", 8},
      {"crossing, no common edge", k_square, "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", 0},
      {"a line is no area", k_square, "LINESTRING (10 0, 10 10)", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto a = shape::from_wkt(r.a), b = shape::from_wkt(r.b);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(shared_boundary_length(*a, *b), r.length, 1e-6);
    EXPECT_NEAR(shared_boundary_length(*b, *a), r.length, 1e-6);
    EXPECT_EQ(share_boundary(*a, *b), r.length > 0);
  }
}

TEST(gis_shared_boundary, shorter_than_the_minimum_is_none) {
  const auto a = shape::from_wkt(k_square);
  const auto b = shape::from_wkt("POLYGON ((10 2, 20 2, 20 2.005, 10 2.005, 10 2))");
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(share_boundary(*a, *b));
  EXPECT_TRUE(share_boundary(*a, *b, 0.001));
}

}  // namespace
