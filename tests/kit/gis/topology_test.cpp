// What the parcel division, merging, repair and analysis tools rely on of the topology engine:
// splitting by a line, union of a list, crossings, part status, relate search and repair.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kit/gis/layer.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"

namespace {

using namespace kit::gis;

std::unique_ptr<shape> wkt(std::string_view text) {
  auto s = shape::from_wkt(text);
  EXPECT_TRUE(s) << text;
  return s ? std::move(s) : std::make_unique<shape>();
}

std::vector<double> areas(const std::vector<std::unique_ptr<shape>>& pieces) {
  std::vector<double> out;
  for (auto& p : pieces) out.push_back(std::round(p->area() * 1e6) / 1e6);
  return out;
}

int holes(const shape& s) {
  int n = 0;
  for (int i = 0; i < s.part_count(); ++i) n += s.part_status(i) == -1;
  return n;
}

constexpr const char* k_square = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
constexpr const char* k_square_with_hole = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))";

TEST(gis_topology_contract, split_polygon_by_line) {
  struct row {
    const char* name;
    const char* target;
    const char* cutter;
    std::vector<double> areas;  // in result order
    int holes_total = 0;
  };
  const row rows[] = {
      // the face left of the cutter's first segment comes first, then by area
      {"straight through", k_square, "LINESTRING (3 -1, 3 11)", {30, 70}},
      {"reversed cutter", k_square, "LINESTRING (3 11, 3 -1)", {70, 30}},
      {"in and out twice", k_square, "LINESTRING (-1 3, 11 3, 11 7, -1 7)", {40, 30, 30}},
      {"cutter misses", k_square, "LINESTRING (20 -1, 20 11)", {100}},
      {"cutter ends inside", k_square, "LINESTRING (5 -1, 5 5)", {100}},
      {"along the border", k_square, "LINESTRING (0 -1, 0 11)", {100}},
      // the hole is no piece; a piece that still surrounds it keeps it
      {"through the hole", k_square_with_hole, "LINESTRING (5 -1, 5 11)", {48, 48}},
      {"beside the hole", k_square_with_hole, "LINESTRING (2 -1, 2 11)", {20, 76}, 1},
      // a self-crossing outline is repaired before the cut
      {"bow tie", "POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))", "LINESTRING (-1 2, 11 2)", {}},
  };
  topology t;
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto target = wkt(r.target);
    target->set_field("idd", int64_t{17});
    auto pieces = t.split_by_line(*target, *wkt(r.cutter));
    auto got = areas(pieces);
    if (std::string_view(r.name) == "bow tie") {
      // two triangles cut below their crossing: the order among equal areas is GEOS's
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, (std::vector<double>{2, 2, 23, 23}));
    } else {
      EXPECT_EQ(got, r.areas);
    }
    int total_holes = 0;
    for (auto& p : pieces) {
      EXPECT_EQ(p->type(), shape_type::polygon);
      EXPECT_EQ(std::get<int64_t>(p->get_field("idd")), 17) << "pieces keep the fields of the polygon";
      total_holes += holes(*p);
    }
    EXPECT_EQ(total_holes, r.holes_total);
  }
}

TEST(gis_topology_contract, split_refuses_what_is_not_a_cut) {
  topology t;
  auto sq = wkt(k_square);
  shape empty_line(shape_type::line);
  EXPECT_TRUE(t.split_by_line(*sq, empty_line).empty());
  EXPECT_TRUE(t.split_by_line(*sq, *wkt("LINESTRING (5 5)")).empty());
  EXPECT_TRUE(t.split_by_line(*sq, *wkt(k_square)).empty()) << "a polygon is no cutter";
  EXPECT_TRUE(t.split_by_line(*wkt("POINT (1 1)"), *wkt("LINESTRING (0 0, 2 2)")).empty());
}

TEST(gis_topology_contract, union_of_a_list) {
  struct row {
    const char* name;
    std::vector<const char*> shapes;
    int parts, holes;
    double area;
  };
  // eight unit cells around the cell (1..2, 1..2)
  std::vector<const char*> frame;
  static const char* cells[] = {
      "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))", "POLYGON ((1 0, 2 0, 2 1, 1 1, 1 0))", "POLYGON ((2 0, 3 0, 3 1, 2 1, 2 0))",
      "POLYGON ((0 1, 1 1, 1 2, 0 2, 0 1))", "POLYGON ((2 1, 3 1, 3 2, 2 2, 2 1))", "POLYGON ((0 2, 1 2, 1 3, 0 3, 0 2))",
      "POLYGON ((1 2, 2 2, 2 3, 1 3, 1 2))", "POLYGON ((2 2, 3 2, 3 3, 2 3, 2 2))"};
  frame.assign(std::begin(cells), std::end(cells));
  const row rows[] = {
      {"neighbours merge", {cells[0], cells[1]}, 1, 0, 2},
      {"apart stay apart", {cells[0], cells[7]}, 2, 0, 2},
      {"a ring of cells keeps its hole", frame, 2, 1, 8},
      {"overlaps count once", {k_square, "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))"}, 1, 0, 175},
  };
  topology t;
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::unique_ptr<shape>> owned;
    std::vector<const shape*> list;
    for (const char* w : r.shapes) owned.push_back(wkt(w)), list.push_back(owned.back().get());
    owned.front()->set_field("id_obj", int64_t{5});
    auto u = t.union_all(list);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->part_count(), r.parts);
    EXPECT_EQ(holes(*u), r.holes);
    EXPECT_NEAR(u->area(), r.area, 1e-9);
    EXPECT_EQ(std::get<int64_t>(u->get_field("id_obj")), 5);
  }
  EXPECT_FALSE(t.union_all({})) << "an empty list gives none";
  shape empty;
  const shape* only_empty[] = {&empty};
  EXPECT_FALSE(t.union_all(only_empty));
}

TEST(gis_topology_contract, union_of_two_shapes) {
  topology t;
  auto a = wkt(k_square);
  auto apart = t.combine(*a, *wkt("POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))"), combine_op::union_);
  ASSERT_TRUE(apart);
  EXPECT_EQ(apart->part_count(), 2) << "a union of shapes apart has one part per shape";
  auto joined = t.combine(*a, *wkt("POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"), combine_op::union_);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->part_count(), 1);
  EXPECT_NEAR(joined->area(), 200, 1e-9);
  EXPECT_FALSE(t.combine(*a, *wkt("POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))"), combine_op::intersection));
}

TEST(gis_topology_contract, crossings) {
  struct row {
    const char* name;
    const char* a;
    const char* b;
    std::vector<point> expected;  // sorted by x, then y
  };
  const row rows[] = {
      {"line through a polygon", k_square, "LINESTRING (-5 5, 15 5)", {{0, 5}, {10, 5}}},
      {"line ending inside", k_square, "LINESTRING (-5 5, 5 5)", {{0, 5}}},
      {"two lines", "LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", {{5, 5}}},
      {"polygon borders", k_square, "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", {{5, 10}, {10, 5}}},
      {"apart", k_square, "LINESTRING (20 0, 20 10)", {}},
      {"line inside, not crossing", k_square, "LINESTRING (2 2, 8 8)", {}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto xs = wkt(r.a)->crossings(*wkt(r.b));
    std::sort(xs.begin(), xs.end(), [](point p, point q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    EXPECT_EQ(xs, r.expected);
  }
}

TEST(gis_topology_contract, part_status_and_split_into_parts) {
  // a shell, its hole, an island in the hole and a second shell, stored in that order
  auto s = wkt(
      "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2)), ((4 4, 6 4, 6 6, 4 6, 4 4)),"
      " ((20 0, 30 0, 30 10, 20 10, 20 0)))");
  ASSERT_EQ(s->part_count(), 4);
  EXPECT_EQ(s->part_status(0), 1);
  EXPECT_EQ(s->part_status(1), -1);
  EXPECT_EQ(s->part_status(2), 1) << "an island in a hole is an outer ring";
  EXPECT_EQ(s->part_status(3), 1);
  EXPECT_EQ(wkt("LINESTRING (0 0, 1 1)")->part_status(0), 0);
  auto parts = s->split_parts();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_NEAR(parts[0]->area(), 64, 1e-9);
  EXPECT_EQ(parts[0]->part_count(), 2);
  EXPECT_NEAR(parts[1]->area(), 4, 1e-9);
  EXPECT_NEAR(parts[2]->area(), 100, 1e-9);
}

// A layer of four unit cells in a row, uid 1..4 at x = 0..3, searched with a probe over cell 2.
TEST(gis_topology_contract, relate_search) {
  vector_layer l;
  l.add_field("id_obj", field_type::number, 10);
  for (int c = 0; c < 4; ++c) {
    shape* s = l.create_shape(shape_type::polygon);
    for (point p : {point{double(c), 0}, point{c + 1.0, 0}, point{c + 1.0, 1}, point{double(c), 1}, point{double(c), 0}})
      s->add_point(p);
    s->set_field("id_obj", int64_t{10 + c});
  }
  auto cell2 = wkt("POLYGON ((1 0, 2 0, 2 1, 1 1, 1 0))");
  auto walk = [&](shape_query q) {
    std::vector<int64_t> out;
    for (shape* s = l.find_first(q); s; s = l.find_next()) out.push_back(s->uid());
    return out;
  };
  struct row {
    const char* name;
    shape_query q;
    std::vector<int64_t> expected;
  };
  const row rows[] = {
      {"interiors meet: the neighbours only touch", {.relation_shape = cell2.get()}, {2}},
      {"touching only", {.relation_shape = cell2.get(), .pattern = "F***T"}, {1, 3}},
      {"equal", {.relation_shape = cell2.get(), .pattern = "T*F**FFF*"}, {2}},
      {"with an attribute condition", {.where = "id_obj=12", .relation_shape = cell2.get(), .pattern = "F***T"}, {3}},
      {"within an extent", {.box = extent{2.5, 0, 9, 1}, .relation_shape = cell2.get(), .pattern = "F***T"}, {3}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(walk(r.q), r.expected);
  }
}

TEST(gis_topology_contract, repair) {
  topology t;
  struct row {
    const char* name;
    const char* text;
    bool changed;
    double area;
  };
  const row rows[] = {
      {"bow tie", "POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))", true, 50},
      {"valid polygon", k_square, false, 100},
      {"3-D bow tie is left alone", "POLYGON Z ((0 0 1, 10 10 1, 10 0 1, 0 10 1, 0 0 1))", false, 0},
      {"a polygon that would become a line", "POLYGON ((0 0, 10 0, 5 0, 0 0))", false, 0},
      {"point", "POINT (1 2)", false, 0},
      {"self-crossing line stays a line", "LINESTRING (0 0, 10 10, 10 0, 0 10)", false, 0},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto s = wkt(r.text);
    s->set_field("id_obj", int64_t{9});
    const std::string before = s->to_wkt();
    bool changed = !r.changed;
    auto fixed = t.fix(*s, &changed);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(changed, r.changed);
    EXPECT_EQ(fixed->type(), s->type());
    EXPECT_EQ(std::get<int64_t>(fixed->get_field("id_obj")), 9);
    if (r.changed) {
      EXPECT_EQ(t.check(*fixed), check_result::ok);
      EXPECT_NEAR(fixed->area(), r.area, 1e-9);
    } else {
      EXPECT_EQ(fixed->to_wkt(), before);
    }
    EXPECT_EQ(t.fix_in_place(*s), r.changed);
    EXPECT_EQ(s->to_wkt() != before, r.changed);
  }
}

}  // namespace
