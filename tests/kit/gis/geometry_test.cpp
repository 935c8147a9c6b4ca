/*
 * Checks shapes, overlays, coordinate systems and affine maps against answers that can be worked
 * out by hand or are known beforehand. Test shapes are mostly read from WKT by one helper, put
 * through an operation and compared by text, counts or measures. The centroid of a small shape far
 * from the origin is compared with the one GEOS computes. No state passes from one test to
 * another; within a test the order can matter, since transform and fix_in_place change the shape
 * they are given.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "kit/gis/geos_glue.h"

#include "kit/gis/shape.h"
#include "kit/gis/topology.h"

namespace {

using namespace kit::gis;

// A failed parse is recorded, and an empty shape is returned so that callers can use the result
// unchecked. Texts that are meant to be refused therefore go to shape::from_wkt directly.
std::unique_ptr<shape> wkt(std::string_view text) {
  auto s = shape::from_wkt(text);
  EXPECT_TRUE(s) << text;
  return s ? std::move(s) : std::make_unique<shape>();
}

// The text is both input and expected output, so a row must be spelled exactly as to_wkt writes
// it, down to spaces and 1e-07. Other accepted spellings belong in the next test.
TEST(gis_shape, wkt_round_trips) {
  struct row {
    const char* name;
    const char* text;
    shape_type type;
    // All points of a multipoint share one part, while each line and each ring, hole or shell, is
    // a part of its own: two shells and one hole make 3.
    int parts;
  };
  const row rows[] = {
      {"point", "POINT (1 2)", shape_type::point, 1},
      {"point z", "POINT Z (1 2 3)", shape_type::point, 1},
      {"point zm", "POINT ZM (1 2 3 4)", shape_type::point, 1},
      {"multipoint", "MULTIPOINT ((1 2), (3 4))", shape_type::multipoint, 1},
      {"line", "LINESTRING (0 0, 10 0, 10 5.25)", shape_type::line, 1},
      {"multiline", "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))", shape_type::line, 2},
      {"polygon with hole", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))", shape_type::polygon, 2},
      {"multipolygon", "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))", shape_type::polygon, 2},
      {"multipolygon with holes",
       "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 1 2, 2 2, 2 1, 1 1)), ((20 0, 30 0, 30 10, 20 0)))",
       shape_type::polygon, 3},
      {"negative and fractions", "LINESTRING (-0.125 1e-07, 123456.789 -5)", shape_type::line, 1},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto s = wkt(r.text);
    EXPECT_EQ(s->type(), r.type);
    EXPECT_EQ(s->part_count(), r.parts);
    EXPECT_EQ(s->to_wkt(), r.text);
  }
}

// Lower case, multipoint members without brackets of their own and a third coordinate without Z
// are read, but written back in the one standard form.
TEST(gis_shape, wkt_accepts_variants_and_refuses_bad_text) {
  EXPECT_EQ(wkt("multipoint (1 2, 3 4)")->to_wkt(), "MULTIPOINT ((1 2), (3 4))");
  EXPECT_EQ(wkt("POINT(1 2 3)")->to_wkt(), "POINT Z (1 2 3)");
  // Given a number of decimals, to_wkt pads to it; without one it writes no trailing zeros.
  EXPECT_EQ(wkt("LINESTRING (0 0, 1 1)")->to_wkt(2), "LINESTRING (0.00 0.00, 1.00 1.00)");
  // Each text fails for its own reason: nothing at all, no or too few coordinates, a missing
  // bracket, an unknown type, text left over, or a collection, which a shape of a single type
  // cannot hold.
  for (const char* bad : {"", "POINT", "POINT (1)", "LINESTRING (0 0, 1 1", "CIRCLE (1 2)", "POINT (1 2) x",
                          "GEOMETRYCOLLECTION (POINT (1 2))"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(shape::from_wkt(bad));
  }
}

// Closing happens in writing. Reading keeps an open ring open, and topology::check below reports
// it as such.
TEST(gis_shape, unclosed_ring_is_closed_in_wkt) {
  shape s(shape_type::polygon);
  // The first add_point is enough to start a ring; add_part is needed only for further ones.
  for (point p : {point{0, 0}, point{4, 0}, point{4, 4}}) s.add_point(p);
  EXPECT_EQ(s.to_wkt(), "POLYGON ((0 0, 4 0, 4 4, 0 0))");
}

TEST(gis_shape, holes_are_found_by_containment_in_any_order) {
  // a hole given before its shell, and an island inside the hole
  shape s(shape_type::polygon);
  // All rings wind the same way, so winding cannot tell a hole from a shell and only nesting is
  // left to decide.
  auto ring = [&](double a, double b) {
    s.add_part();
    for (point p : {point{a, a}, point{b, a}, point{b, b}, point{a, b}, point{a, a}}) s.add_point(p);
  };
  ring(2, 8);   // hole
  ring(0, 10);  // shell
  ring(4, 6);   // island
  // A ring inside an odd number of others is a hole (-1), otherwise a shell (1): the first lies in
  // one ring, the second in none, the third in two.
  EXPECT_EQ(s.part_status(0), -1);
  EXPECT_EQ(s.part_status(1), 1);
  EXPECT_EQ(s.part_status(2), 1);
  EXPECT_DOUBLE_EQ(s.area(), 100 - 36 + 4);
  // The writer puts each shell before its own holes, whatever the order of the parts.
  EXPECT_EQ(s.to_wkt(), "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2)), ((4 4, 6 4, 6 6, 4 6, 4 4)))");
  // One shape comes out per shell, taking its holes along: 100 - 36 = 64 for the outer one, 4 for
  // the island.
  auto parts = s.split_parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]->part_count(), 2);
  EXPECT_DOUBLE_EQ(parts[0]->area(), 64);
  EXPECT_DOUBLE_EQ(parts[1]->area(), 4);
}

TEST(gis_shape, measures) {
  struct row {
    const char* name;
    const char* text;
    double area, length;
    point centroid;
  };
  // The hole covers the left half, so 50 remains with its centre at x = 7.5, and the length counts
  // both rings, 40 + 30. A line's centroid weighs segment middles by length: (1.5, 2) by 5 and (3,
  // 7) by 6.
  const row rows[] = {
      {"square", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 100, 40, {5, 5}},
      {"clockwise square", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", 100, 40, {5, 5}},
      {"square with hole", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (0 0, 5 0, 5 10, 0 10, 0 0))", 50, 70, {7.5, 5}},
      {"line", "LINESTRING (0 0, 3 4, 3 10)", 0, 11, {(1.5 * 5 + 3 * 6) / 11, (2 * 5 + 7 * 6) / 11.0}},
      {"two lines", "MULTILINESTRING ((0 0, 2 0), (0 2, 2 2))", 0, 4, {1, 1}},
      {"points", "MULTIPOINT ((0 0), (4 2))", 0, 0, {2, 1}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto s = wkt(r.text);
    EXPECT_NEAR(s->area(), r.area, 1e-9);
    EXPECT_NEAR(s->length(), r.length, 1e-9);
    EXPECT_NEAR(s->centroid().x, r.centroid.x, 1e-9);
    EXPECT_NEAR(s->centroid().y, r.centroid.y, 1e-9);
  }
  auto s = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  EXPECT_EQ(s->bounds(), (extent{0, 0, 10, 10}));
}

TEST(gis_shape, a_small_polygon_far_from_the_origin_keeps_its_centroid) {
  // A 100 m² parcel of the 2000/6 grid (and a square with a hole there): the centroid within a
  // millimetre of GEOS's, where sums about the origin put it some 200 m away.
  struct row {
    const char* name;
    const char* text;
  };
  const row rows[] = {
      {"parcel", "POLYGON ((7478600.32 5792215.88, 7478620.76 5792211.03, 7478619.71 5792206.38, 7478599.24 5792211.24, "
                 "7478600.32 5792215.88))"},
      {"square with hole", "POLYGON ((7478600 5792200, 7478610 5792200, 7478610 5792210, 7478600 5792210, 7478600 5792200), "
                           "(7478600 5792200, 7478605 5792200, 7478605 5792210, 7478600 5792210, 7478600 5792200))"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto s = wkt(r.text);
    // The expected value is computed by GEOS from the same vertices, so no long coordinates have
    // to be kept here by hand.
    const auto g = kit::gis::detail::to_geos(*s);
    kit::gis::detail::geom_ptr c(GEOSGetCentroid_r(kit::gis::detail::geos(), g.get()));
    double x = 0, y = 0;
    ASSERT_TRUE(GEOSGeomGetX_r(kit::gis::detail::geos(), c.get(), &x) && GEOSGeomGetY_r(kit::gis::detail::geos(), c.get(), &y));
    // About the origin, products of x and y are near 4.3e13, where neighbouring doubles are 0.0078
    // apart. Times a coordinate sum of 1.5e7 and divided by six times the area of 100, one such
    // step moves the centroid by about 195 m.
    EXPECT_NEAR(s->centroid().x, x, 0.001);
    EXPECT_NEAR(s->centroid().y, y, 0.001);
  }
}

TEST(gis_shape, point_on_shape_lies_inside_a_concave_polygon) {
  // a U shape whose centroid is in the gap
  auto s = wkt("POLYGON ((0 0, 10 0, 10 10, 8 10, 8 2, 2 2, 2 10, 0 10, 0 0))");
  point c = s->centroid();
  // Makes sure that the case is a hard one: the centroid is near (5, 4.08), in the gap, so
  // returning it as the point on the shape would fail below.
  EXPECT_GT(s->distance_to(c), 0);
  point p = s->point_on_shape();
  EXPECT_EQ(s->distance_to(p), 0);
  auto h = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 9 1, 9 9, 1 9, 1 1))");
  EXPECT_EQ(h->distance_to(h->point_on_shape()), 0);
  // The inside of a hole counts as outside, so the centre is away from the shape although its
  // outer ring surrounds it.
  EXPECT_GT(h->distance_to({5, 5}), 0);
}

TEST(gis_shape, relations) {
  struct row {
    const char* name;
    const char* a;
    const char* b;
    bool intersects, touches, overlaps, contains, within, equals;
  };
  const char* sq = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
  // Touching means that only boundaries meet, so neighbours touch and crossing shapes do not.
  // Overlapping needs two shapes of the same dimension, each with a part outside the other; that
  // is why the crossing line and the equal squares do not overlap.
  const row rows[] = {
      {"edge neighbour", sq, "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", true, true, false, false, false, false},
      {"corner neighbour", sq, "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))", true, true, false, false, false, false},
      {"overlap", sq, "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", true, false, true, false, false, false},
      {"inner", sq, "POLYGON ((2 2, 4 2, 4 4, 2 4, 2 2))", true, false, false, true, false, false},
      {"outer", "POLYGON ((2 2, 4 2, 4 4, 2 4, 2 2))", sq, true, false, false, false, true, false},
      {"same set, other start", sq, "POLYGON ((10 10, 0 10, 0 0, 10 0, 10 10))", true, false, false, true, true, true},
      {"apart", sq, "POLYGON ((20 20, 30 20, 30 30, 20 20))", false, false, false, false, false, false},
      {"point on edge", sq, "POINT (10 5)", true, true, false, false, false, false},
      {"point in hole", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2))", "POINT (5 5)", false, false,
       false, false, false, false},
      {"line crossing", sq, "LINESTRING (-5 5, 15 5)", true, false, false, false, false, false},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto a = wkt(r.a), b = wkt(r.b);
    // All six answers are checked for every row, so a relation that is true too often fails as
    // well.
    EXPECT_EQ(a->intersects(*b), r.intersects);
    EXPECT_EQ(a->touches(*b), r.touches);
    EXPECT_EQ(a->overlaps(*b), r.overlaps);
    EXPECT_EQ(a->contains(*b), r.contains);
    EXPECT_EQ(a->within(*b), r.within);
    EXPECT_EQ(a->equals(*b), r.equals);
  }
}

// A full pattern has nine places, for the interior, boundary and exterior of one shape against
// those of the other. Places left out at the end count as *, which accepts anything.
TEST(gis_shape, relate_pads_short_patterns) {
  auto a = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  auto b = wkt("POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))");
  EXPECT_FALSE(a->relate(*b, "T"));       // interiors do not meet
  EXPECT_TRUE(a->relate(*b, "F***T"));    // boundaries do
  // The fifth place compares boundary with boundary, and 1 demands that they share a line; a
  // common corner alone would give 0.
  EXPECT_TRUE(a->relate(*b, "FF*F1****"));
  // The two F places say that nothing of the first shape lies outside the second, which holds for
  // a shape and itself.
  EXPECT_TRUE(a->relate(*a, "T*F**F"));
}

TEST(gis_shape, crossings_and_distance) {
  auto sq = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  auto line = wkt("LINESTRING (-5 5, 15 5)");
  auto xs = sq->crossings(*line);
  ASSERT_EQ(xs.size(), 2u);
  // Sorted first, so the test does not depend on the order in which the crossings are found.
  std::sort(xs.begin(), xs.end(), [](point a, point b) { return a.x < b.x; });
  EXPECT_EQ(xs[0], (point{0, 5}));
  EXPECT_EQ(xs[1], (point{10, 5}));
  EXPECT_EQ(sq->distance_to({5, 5}), 0);
  // The nearest point is the corner (10, 10), 3 away in x and 4 in y, hence 5.
  EXPECT_DOUBLE_EQ(sq->distance_to({13, 14}), 5);
  EXPECT_DOUBLE_EQ(line->distance_to({0, 8}), 3);
}

TEST(gis_shape, transform_copy_and_fields) {
  auto s = wkt("LINESTRING (1 0, 2 0)");
  s->set_field("Nazwa", std::string("a"));
  // Field names are matched without regard to case, and a name that was never set gives null, not
  // an error.
  EXPECT_EQ(std::get<std::string>(s->get_field("nAZWA")), "a");
  EXPECT_TRUE(kit::is_null(s->get_field("absent")));
  // a quarter turn about (1, 0), then a shift
  s->transform({1, 0}, affine{0, -1, 1, 0, 10, 0});
  // The point (2, 0) is (1, 0) from the origin of the turn; turned it is (0, 1), back in place (1,
  // 1), and shifted by 10 it is (11, 1).
  EXPECT_NEAR(s->get_point(0, 1).x, 11, 1e-12);
  EXPECT_NEAR(s->get_point(0, 1).y, 1, 1e-12);
  // With false the copy leaves the fields behind and keeps only the geometry.
  auto c = s->copy(false);
  EXPECT_TRUE(kit::is_null(c->get_field("nazwa")));
  EXPECT_EQ(c->to_wkt(), s->to_wkt());
}

TEST(gis_shape, arcs_and_outline) {
  // Four steps give five points, both ends included, so index 2 is the middle of the half circle.
  auto arc = arc_through({1, 0}, {0, 1}, {-1, 0}, 4);
  ASSERT_TRUE(arc);
  ASSERT_EQ(arc->size(), 5u);
  EXPECT_NEAR((*arc)[2].x, 0, 1e-12);
  EXPECT_NEAR((*arc)[2].y, 1, 1e-12);
  // through the lower side: clockwise
  auto low = arc_through({1, 0}, {0, -1}, {-1, 0}, 4);
  EXPECT_NEAR((*low)[2].y, -1, 1e-12);
  // Three points on one straight line define no circle, so there is no arc to return.
  EXPECT_FALSE(arc_through({0, 0}, {1, 1}, {2, 2}));

  shape circle(shape_type::polygon);
  stroke_arc(circle, {0, 0}, 2, 2, 0, 2 * M_PI, 0, 256);
  // A polygon of 256 sides inside a circle of radius 2 is only about 0.0013 smaller than the
  // circle, well within the tolerance.
  EXPECT_NEAR(circle.area(), M_PI * 4, 0.01);
  auto o = outline_of(*wkt("POLYGON ((0 0, 1 0, 1 1, 0 0), (0.5 0.2, 0.8 0.2, 0.8 0.5, 0.5 0.2))"));
  EXPECT_EQ(o->type(), shape_type::line);
  EXPECT_EQ(o->part_count(), 2);
  // Each ring becomes a part of the line with its closing point kept; without it the outline would
  // lack its last side.
  EXPECT_EQ(o->get_point(0, 3), (point{0, 0}));
}

TEST(gis_shape, windows_colours) {
  // Windows keeps red in the lowest byte, while the other form has alpha on top and then red,
  // green and blue. Coming from Windows the colour is made opaque; going back, alpha is dropped.
  EXPECT_EQ(color_from_bgr(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(color_from_bgr(0xFF0000), 0xFF0000FFu);
  EXPECT_EQ(color_to_bgr(0xFF123456u), 0x563412);
}

// ---------------------------------------------------------------- topology

TEST(gis_topology, combine) {
  topology t;
  auto a = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  auto b = wkt("POLYGON ((5 0, 15 0, 15 10, 5 10, 5 0))");
  a->set_field("id", int64_t{7});
  struct row {
    combine_op op;
    double area;
  };
  // The squares of 100 share a strip of 5 × 10, so the union is 150, the common part 50, the
  // difference 50 and the symmetric difference 100.
  for (auto r : {row{combine_op::union_, 150}, row{combine_op::intersection, 50}, row{combine_op::difference, 50},
                 row{combine_op::sym_difference, 100}}) {
    SCOPED_TRACE(static_cast<int>(r.op));
    auto c = t.combine(*a, *b, r.op);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->area(), r.area, 1e-9);
    // The result carries the fields of the first operand, whichever operation made it.
    EXPECT_EQ(std::get<int64_t>(c->get_field("id")), 7);
  }
  auto far = wkt("POLYGON ((50 50, 60 50, 60 60, 50 50))");
  // An empty result comes back as null, not as an empty shape, so callers have to test it before
  // use.
  EXPECT_FALSE(t.combine(*a, *far, combine_op::intersection));
  // a ring-shaped difference keeps its hole
  auto inner = wkt("POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))");
  auto ring = t.combine(*a, *inner, combine_op::difference);
  ASSERT_EQ(ring->part_count(), 2);
  EXPECT_EQ(ring->part_status(0), 1);
  EXPECT_EQ(ring->part_status(1), -1);
  EXPECT_NEAR(ring->area(), 64, 1e-9);
}

TEST(gis_topology, union_all_and_line_merge) {
  topology t;
  auto a = wkt("POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))");
  auto b = wkt("POLYGON ((1 0, 2 0, 2 1, 1 1, 1 0))");
  auto c = wkt("POLYGON ((5 5, 6 5, 6 6, 5 6, 5 5))");
  // Plain pointers only lend the shapes; the unique_ptrs above keep owning them and must outlive
  // the call.
  const shape* all[] = {a.get(), b.get(), c.get()};
  auto u = t.union_all(all);
  ASSERT_TRUE(u);
  // The first two squares share the side x = 1 and melt into one part, while the third stays
  // apart.
  EXPECT_EQ(u->part_count(), 2);
  EXPECT_NEAR(u->area(), 3, 1e-9);
  auto m = t.line_merge(*wkt("MULTILINESTRING ((0 0, 1 0), (1 0, 2 0), (2 0, 2 1))"));
  ASSERT_TRUE(m);
  // The pieces meet end to end, so they become one line with the length unchanged.
  EXPECT_EQ(m->part_count(), 1);
  EXPECT_NEAR(m->length(), 3, 1e-12);
}

TEST(gis_topology, buffer_and_offset) {
  topology t;
  auto p = t.buffer(*wkt("POINT (0 0)"), 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->point_count(), 33);  // a 32-gon, closed
  // A 32-gon inside the unit circle has an area of about 3.121, 0.02 less than the circle.
  EXPECT_NEAR(p->area(), M_PI, 0.05);
  // A negative distance shrinks the area: 1 off each side leaves 8 × 8.
  auto sq = t.buffer(*wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"), -1);
  EXPECT_NEAR(sq->area(), 64, 1e-9);

  auto line = wkt("LINESTRING (0 0, 10 0, 10 10)");
  auto left = t.offset_line(*line, 1);
  ASSERT_TRUE(left);
  // left of eastward travel is north; the inner corner is cut at (9, 1)
  for (int i = 0; i < left->part_size(0); ++i) {
    point q = left->get_point(0, i);
    EXPECT_NEAR(line->distance_to(q), 1, 1e-9);
    EXPECT_LE(q.x, 9 + 1e-9);
  }
  auto right = t.offset_line(*line, -1);
  // the outer corner gets a bevel: two vertices near (11, -1)
  EXPECT_EQ(right->point_count(), 4);
  // A sharp corner at (11, -1) would be 1.41 from the line's vertex (10, 0), so the distance check
  // also rules out a mitre.
  for (int i = 0; i < right->part_size(0); ++i) EXPECT_NEAR(line->distance_to(right->get_point(0, i)), 1, 1e-9);
}

TEST(gis_topology, check_and_fix) {
  topology t;
  struct row {
    const char* name;
    const char* text;
    check_result expected;
  };
  // Reading accepts these faulty shapes as they are, so that check can name what is wrong. A ring
  // needs four points with the closing one, and a line that crosses itself counts as a fault too.
  const row rows[] = {
      {"valid", "POLYGON ((0 0, 10 0, 10 10, 0 0))", check_result::ok},
      {"bow tie", "POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))", check_result::self_intersection},
      {"open ring", "POLYGON ((0 0, 10 0, 10 10, 0 10))", check_result::ring_not_closed},
      {"three points", "POLYGON ((0 0, 10 0, 0 0))", check_result::too_few_points},
      {"one-point line", "LINESTRING (0 0)", check_result::too_few_points},
      {"self-crossing line", "LINESTRING (0 0, 10 10, 10 0, 0 10)", check_result::self_intersection},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(t.check(*wkt(r.text)), r.expected);
  }
  auto bow = wkt("POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))");
  bool changed = false;
  auto fixed = t.fix(*bow, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(t.check(*fixed), check_result::ok);
  // The bow tie falls into two triangles that meet at (5, 5), each with a base of 10 and a height
  // of 5, so 25 + 25.
  EXPECT_NEAR(fixed->area(), 50, 1e-9);
  auto ok = wkt("POLYGON ((0 0, 10 0, 10 10, 0 0))");
  EXPECT_FALSE(t.fix_in_place(*ok));
  // The bow tie is still broken here, because fix above returned a new shape and left its argument
  // alone. The return value tells whether anything had to be changed.
  EXPECT_TRUE(t.fix_in_place(*bow));
  // A point has nothing to repair and passes through as it is.
  EXPECT_EQ(t.fix(*wkt("POINT (1 2)"))->to_wkt(), "POINT (1 2)");
}

TEST(gis_topology, split_by_line) {
  topology t;
  auto sq = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  sq->set_field("nr", std::string("12/3"));
  // cutter going north at x = 3: the left (west) face comes first although it is smaller
  auto parts = t.split_by_line(*sq, *wkt("LINESTRING (3 -1, 3 11)"));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NEAR(parts[0]->area(), 30, 1e-9);
  EXPECT_NEAR(parts[1]->area(), 70, 1e-9);
  // Each piece inherits the fields of the shape that was split, not just the first one.
  EXPECT_EQ(std::get<std::string>(parts[1]->get_field("nr")), "12/3");
  auto line_parts = t.split_by_line(*wkt("LINESTRING (0 0, 10 0)"), *wkt("MULTILINESTRING ((7 -1, 7 1), (2 -1, 2 1))"));
  ASSERT_EQ(line_parts.size(), 3u);
  // Pieces of a line come in the order of travel along it, though the cutter at 7 is given before
  // the one at 2: lengths 2, 5 and 3.
  EXPECT_NEAR(line_parts[0]->length(), 2, 1e-12);
  EXPECT_NEAR(line_parts[1]->length(), 5, 1e-12);
  EXPECT_NEAR(line_parts[2]->length(), 3, 1e-12);
}

// ---------------------------------------------------------------- coordinate systems

TEST(gis_cs, transform_2180_and_4326_with_east_first) {
  auto pl = coord_system::by_epsg(2180), wgs = coord_system::by_epsg(4326);
  ASSERT_TRUE(pl && wgs);
  EXPECT_FALSE(pl->geographic());
  EXPECT_TRUE(wgs->geographic());
  EXPECT_NE(pl->name().find("CS92"), std::string::npos) << pl->name();
  // An unknown code gives null, so a system has to be tested before a transformer is built on it.
  EXPECT_FALSE(coord_system::by_epsg(999999));
  transformer fwd(*wgs, *pl);
  struct row {
    point lonlat, en;
  };
  // Points carry longitude or easting in x, although both systems officially name the northern
  // axis first. Longitude 19 is the central meridian of the projection, so its easting is exactly
  // the offset of 500000.
  for (auto r : {row{{19, 52}, {500000, 459309.2094}}, row{{21.0122, 52.2297}, {637382.2044, 486757.2095}}}) {
    auto p = fwd.forward(r.lonlat);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, r.en.x, 0.001);
    EXPECT_NEAR(p->y, r.en.y, 0.001);
    auto back = fwd.inverse(*p);
    EXPECT_NEAR(back->x, r.lonlat.x, 1e-9);
    EXPECT_NEAR(back->y, r.lonlat.y, 1e-9);
  }
  auto s = wkt("LINESTRING (19 52, 21.0122 52.2297)");
  auto moved = s->copy_to_cs(fwd);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->get_point(0, 1).x, 637382.2044, 0.001);
  auto f = factors_at(*pl, {637382.2044, 486757.2095});
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->meridional, 0.999532, 1e-6);
  // The projection keeps angles, so its scale is the same in every direction and the areal factor
  // is the square of the linear one: 0.999532² is about 0.999064.
  EXPECT_NEAR(f->areal, 0.999064, 1e-6);
  // A geographic system has no projection whose distortion could be measured, so no factors are
  // returned.
  EXPECT_FALSE(factors_at(*wgs, {19, 52}));
}

}  // namespace

namespace {

// Results are compared for exact equality on purpose: a plain cosine of 90 degrees in radians is
// about 6e-17, not 0, and would leave traces in turned coordinates.
TEST(gis_affine, quarter_turns_are_exact_and_lengths_scale_by_the_root_of_the_determinant) {
  using kit::gis::affine;
  struct row {
    const char* name;
    affine a;
    point p, expected;
    double length_scale;
  };
  const row rows[] = {
      {"quarter turn left", affine::rotation_degrees(90), {10, 0}, {0, 10}, 1},
      {"half turn", affine::rotation_degrees(180), {10, 5}, {-10, -5}, 1},
      {"quarter turn right", affine::rotation_degrees(-90), {10, 0}, {0, -10}, 1},
      {"five quarter turns", affine::rotation_degrees(450), {10, 0}, {0, 10}, 1},
      {"scaling", affine::scaling(1.5), {10, -4}, {15, -6}, 1.5},
      {"translation", affine::translation(2.5, -1), {10, 0}, {12.5, -1}, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.a.apply({0, 0}, r.p), r.expected);
    // Scaling by 1.5 has a determinant of 2.25, whose root is 1.5; turns and shifts have a
    // determinant of 1 and leave lengths alone.
    EXPECT_DOUBLE_EQ(r.a.length_scale(), r.length_scale);
  }
  // About another origin: the origin stays put.
  EXPECT_EQ(affine::rotation_degrees(90).apply({5, 5}, {5, 5}), (point{5, 5}));
  const affine third = affine::rotation_degrees(30);
  // Other angles are only as exact as sine and cosine: 2 × sin 30° gives 1 up to rounding.
  EXPECT_NEAR(third.apply({0, 0}, {2, 0}).y, 1, 1e-15);
}

}  // namespace
