/*
 * Converts pairs of coordinate arrays to map shapes and back, and checks the vertices, parts and
 * kinds that result. The first array holds northings and the second eastings, index by index, with
 * marker and code pairs between the coordinates. obj_to_shp reads such a pair and gives an empty
 * result when nothing can be drawn; shp_to_tablice writes a shape back in a simpler form, so arcs
 * and redundant codes do not return. The fixture builds table rows in memory, without a database,
 * to follow one row through wczytaj_shp into a layer.
 */
#include "model/geometria_obj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/db/store.h"
#include "model/project_model.h"

namespace {

using dira::obj_to_shp;
using dira::shp_to_tablice;
using kit::gis::shape_type;
using V = std::vector<double>;
// Stands at the same index in both arrays and says that the next element is a code, not a
// coordinate. It is far larger than the coordinates used here, so the two cannot be confused.
constexpr double M = 1e20;

// x_out and y_out are kept apart from x and y because writing back drops codes that change
// nothing.
struct round_trip_case {
  const char* name;
  V x, y;
  shape_type type;
  int parts;
  V x_out, y_out;  // the arrays written back
};

TEST(GeometriaObj, RoundTripOfEveryKindOfStream) {
  // The first code fixes the kind: 0 point, 1 polygon, 2 line. A later 9 begins a new part, but
  // only once the current one has vertices: in {M, 1, M, 9, 0, 0, 10, 0} none precede it, so there
  // is one part and the 9 is not written back. After the unknown code 7 just the pair M, 7 is
  // dropped, and the vertex behind it still joins the line.
  const round_trip_case cases[] = {
      {"point", {M, 0, 5520000.5}, {M, 0, 7450000.25}, shape_type::point, 1, {M, 0, 5520000.5}, {M, 0, 7450000.25}},
      {"polygon with a hole",
       {M, 1, 0, 0, 10, 10, 0, M, 9, 2, 2, 4, 2},
       {M, 1, 0, 10, 10, 0, 0, M, 9, 2, 4, 4, 2},
       shape_type::polygon,
       2,
       {M, 1, 0, 0, 10, 10, 0, M, 9, 2, 2, 4, 2},
       {M, 1, 0, 10, 10, 0, 0, M, 9, 2, 4, 4, 2}},
      {"9 straight after the kind starts no part",
       {M, 1, M, 9, 0, 0, 10, 0},
       {M, 1, M, 9, 0, 10, 10, 0},
       shape_type::polygon,
       1,
       {M, 1, 0, 0, 10, 0},
       {M, 1, 0, 10, 10, 0}},
      {"two-part line", {M, 2, 1, 2, M, 9, 3, 4}, {M, 2, 5, 6, M, 9, 7, 8}, shape_type::line, 2,
       {M, 2, 1, 2, M, 9, 3, 4}, {M, 2, 5, 6, M, 9, 7, 8}},
      {"codes 1 and 2 inside a part go on", {M, 2, 1, M, 1, 2, M, 2, 3}, {M, 2, 4, M, 1, 5, M, 2, 6},
       shape_type::line, 1, {M, 2, 1, 2, 3}, {M, 2, 4, 5, 6}},
      {"unknown code skipped", {M, 2, 1, M, 7, 2}, {M, 2, 4, M, 7, 5}, shape_type::line, 1, {M, 2, 1, 2},
       {M, 2, 4, 5}},
      {"single ring", {M, 1, 0, 0, 1, 0}, {M, 1, 0, 1, 1, 0}, shape_type::polygon, 1,
       {M, 1, 0, 0, 1, 0}, {M, 1, 0, 1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = obj_to_shp(c.x, c.y);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type(), c.type);
    EXPECT_EQ(s->part_count(), c.parts);
    V x, y;
    shp_to_tablice(*s, x, y);
    EXPECT_EQ(x, c.x_out);
    EXPECT_EQ(y, c.y_out);
  }
}

TEST(GeometriaObj, PointAxesFollowTheMapOrder) {
  auto s = obj_to_shp({M, 0, 5520000.5}, {M, 0, 7450000.25});
  ASSERT_TRUE(s);
  // The arrays put the northing first while a map point has the easting as x, so the two change
  // places.
  EXPECT_EQ(s->get_point(0, 0).x, 7450000.25);  // easting
  EXPECT_EQ(s->get_point(0, 0).y, 5520000.5);   // northing
}

TEST(GeometriaObj, RowsWithoutADrawableShape) {
  const struct {
    const char* name;
    V x, y;
  } cases[] = {
      {"two elements", {M, 0}, {M, 0}},
      {"kind 4", {M, 4, 1, 2}, {M, 4, 1, 2}},
      {"arc run first", {M, 3, 0, 1, 2}, {M, 3, 0, 1, 0}},
      {"kind 7", {M, 7, 1}, {M, 7, 1}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(obj_to_shp(c.x, c.y));
  }
}

TEST(GeometriaObj, ArcRunsAreStrokedIntoTheCurrentPart) {
  // p1 p2, arcs q1-q2-q3 and q3-q4-q5 (half circles of radius 1), then r1: one part.
  const V x{M, 2, 0, 0, M, 3, 0, 1, 2, 3, 4, M, 2, 4};
  // The five arc points make two arcs because q3 ends one and begins the next. The closing M, 2
  // goes back to straight vertices within the same part.
  const V y{M, 2, -2, 0, M, 3, 0, 1, 0, -1, 0, M, 2, 2};
  auto s = obj_to_shp(x, y);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->part_count(), 1);
  // Each arc adds both its ends, hence segmenty_luku + 1 vertices, and q3 is counted twice. The 2
  // stands for p1 and p2, the last 1 for r1.
  EXPECT_EQ(s->part_size(0), 2 + 2 * (dira::segmenty_luku + 1) + 1);
  // Every stroked point of the first arc lies on its circle around (easting 0, northing 1).
  for (int i = 2; i < 2 + dira::segmenty_luku + 1; ++i) {
    const auto p = s->get_point(0, i);
    EXPECT_NEAR(std::hypot(p.x, p.y - 1), 1.0, 1e-9);
  }
  EXPECT_EQ(s->get_point(0, s->part_size(0) - 1), (kit::gis::point{2, 4}));

  // Written back: kind 2 with the stroked vertices.
  V xo, yo;
  shp_to_tablice(*s, xo, yo);
  EXPECT_EQ(xo[1], 2);
  // One marker, one code and then one element per vertex: no arc code is left, so the arcs cannot
  // be recovered from the written arrays.
  EXPECT_EQ(xo.size(), static_cast<size_t>(2 + s->part_size(0)));
}

TEST(GeometriaObj, CollinearArcAndLeftoverPointsAddNothing) {
  // First triple collinear (no arc); the run ends with one point left over.
  const V x{M, 2, 0, M, 3, 0, 1, 2, 3, M, 2, 9};
  const V y{M, 2, 0, M, 3, 1, 1, 1, 5, M, 2, 9};
  auto s = obj_to_shp(x, y);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->part_size(0), 2);
}

TEST(GeometriaObj, CircleIsAClosedStrokedLine) {
  // Kind 5 holds the centre and then the radius, repeated in both arrays: northing 100, easting
  // 200, radius 3.
  auto s = obj_to_shp({M, 5, 100, 3}, {M, 5, 200, 3});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type(), shape_type::line);
  const int n = s->part_size(0);
  ASSERT_GT(n, 8);
  EXPECT_NEAR(s->get_point(0, 0).x, s->get_point(0, n - 1).x, 1e-9);
  EXPECT_NEAR(s->get_point(0, 0).y, s->get_point(0, n - 1).y, 1e-9);
  for (int i = 0; i < n; ++i) {
    const auto p = s->get_point(0, i);
    EXPECT_NEAR(std::hypot(p.x - 200, p.y - 100), 3.0, 1e-9);
  }
  V xo, yo;
  shp_to_tablice(*s, xo, yo);
  EXPECT_EQ(xo[1], 2);
}

TEST(GeometriaObj, HeightsAndMeasuresGoIntoThreeDimensionalVertices) {
  const V x{M, 1, 0, 0, 1, 0}, y{M, 1, 0, 1, 1, 0}, z{M, 1, 5, 6, 7, 5};
  auto s = obj_to_shp(x, y, z, {});
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->has_z());
  // Heights share the layout of the other arrays, marker and code included, so vertex 2 takes
  // z[4], which is 7.
  EXPECT_EQ(s->get_point4(0, 2).z, 7);
  // One element of Z and none of M is a plain row.
  auto plain = obj_to_shp(x, y, {3}, {});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_z());
}

// The model is a member so that the table definition a row refers to lasts as long as the test.
// row() sizes the values to the columns, all of them empty until a test sets them.
class WczytajShp : public testing::Test {
 protected:
  WczytajShp() : m_def(dira::model_projektu()) {}
  kit::db::record row() {
    kit::db::record r;
    r.def = m_def.find("Obj");
    r.v.resize(r.def->columns.size());
    return r;
  }
  kit::db::model m_def;
};

TEST_F(WczytajShp, FieldsComeFromTheRow) {
  kit::gis::vector_layer l;
  l.name = "EGB_DzialkaEwidencyjna";
  // The fields depend on the layer's name, so the name has to be set first: the parcel layer gets
  // grupa_rej, the building layer below does not.
  dira::dodaj_pola_warstwy(l);
  EXPECT_GE(l.find_field("grupa_rej"), 0);
  auto r = row();
  r.id = 17;
  dira::ustaw_tablice_obj(r, "X", {M, 0, 1});
  dira::ustaw_tablice_obj(r, "Y", {M, 0, 2});
  r["Etykieta"] = std::string("12/3");
  r["Kolor"] = int64_t{0xFFFFFF};
  r["Align"] = int64_t{5};
  r["TagStr"] = std::string("G1");
  r["Kod"] = std::string("EGDE");
  const int64_t uid = dira::wczytaj_shp(r, l, true);
  ASSERT_GT(uid, 0);
  auto* s = l.get_shape(uid);
  // The last argument of wczytaj_shp, true above, decides whether the new shape is hidden.
  EXPECT_TRUE(s->hidden());
  EXPECT_EQ(s->get_field("id_obj"), kit::value(int64_t{17}));
  EXPECT_EQ(s->get_field("kolor"), kit::value(int64_t{0}));  // white under a label text
  EXPECT_EQ(s->get_field("just"), kit::value(std::string("MIDDLECENTER")));
  EXPECT_EQ(s->get_field("grupa_rej"), kit::value(std::string("G1")));
  EXPECT_EQ(s->get_field("kod"), kit::value(std::string("EGDE")));

  kit::gis::vector_layer other;
  other.name = "EGB_Budynek";
  dira::dodaj_pola_warstwy(other);
  EXPECT_LT(other.find_field("grupa_rej"), 0);
  // Y still holds the former point, but X no longer describes a shape. The answer is then -1 and
  // the layer gains nothing.
  dira::ustaw_tablice_obj(r, "X", {M, 4});
  EXPECT_EQ(dira::wczytaj_shp(r, other, false), -1);
  EXPECT_EQ(other.count(), 0u);
}

TEST(GeometriaObj, PointTestsOnShapes) {
  auto sq = obj_to_shp({M, 1, 0, 0, 10, 10, 0}, {M, 1, 0, 10, 10, 0, 0});
  ASSERT_TRUE(sq);
  // A point 0.004 away from the corner (10, 10) still counts as being on the shape. The centre (5,
  // 5) does not, though it lies inside, which is what pkt_w_shp tells; note that the two functions
  // take their arguments in opposite order.
  EXPECT_TRUE(dira::shp_ma_pkt(*sq, {10.004, 10.0}));
  EXPECT_FALSE(dira::shp_ma_pkt(*sq, {5, 5}));
  EXPECT_TRUE(dira::pkt_w_shp({5, 5}, *sq));
  EXPECT_FALSE(dira::pkt_w_shp({15, 5}, *sq));
}

TEST(GeometriaObj, JustificationNamesAndNumbers) {
  const struct {
    const char* text;
    int nr;
  } cases[] = {{"MIDDLECENTER", 5}, {"just: DOWNLEFT", 9}, {"middlecenter", 1}, {"UPRIGHT", 1}, {"UPLEFT", 3},
               {"", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dira::just_nr(c.text), c.nr);
  }
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(dira::just_nr(dira::just_nazwa(n)), n);

  kit::gis::vector_layer l;
  dira::dodaj_pola_warstwy(l);
  auto* s = l.create_shape(kit::gis::shape_type::point);
  // The valid 7 goes first so that the next two calls have something to spoil: 0 and 10 are
  // outside 1 to 9 and must leave DOWNRIGHT in place.
  dira::shp_just_ustaw(*s, 7);
  dira::shp_just_ustaw(*s, 0);
  dira::shp_just_ustaw(*s, 10);
  EXPECT_EQ(s->get_field("just"), kit::value(std::string("DOWNRIGHT")));
}

}  // namespace
