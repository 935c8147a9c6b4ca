/*
 * Draws map symbols from a WKT text onto point objects of a small project and checks the red
 * objects that come out. The fixture tests add a source object whose X and Y arrays hold markers,
 * shape codes and coordinates, run symbol_wkt_generuj with the shared definition text, and check
 * the returned count or the records whose redakcja column holds the source's id. A separate test
 * loads the same text into an in-memory table and checks which codes can be looked up in each
 * schema generation.
 */
#include "map/symbole_wkt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

// Opens a part in a coordinate array; the entry after it is a code. Here 0 is a point, 1 a
// polygon, 2 a line and 9 a further part of the same object.
constexpr double M = 1e20;
// Each code stands on its own line with its geometry below. BUBS04 has an empty line between the
// two, so a reader that ended the block there would lose its polygons; SUPP has no geometry at
// all.
const std::string definicje =
    "SUUS25\r\nLINESTRING (0 0, 0 1) LINESTRING (1 0, 1 1)\r\n\r\n"
    "SUUS22_1b\r\nLINESTRING (0 0, 2 0)\r\n\r\n"
    "BUBS04\r\n\r\nPOLYGON ((0 0, 1 0, 1 1, 0 0)) POLYGON ((2 2, 3 2, 3 3, 2 2))\r\n"
    "SUPP\r\n\r\n\r\n";

class SymboleWkt : public dira::test::maly_projekt {
 protected:
  // The arrays are stored as given, so callers supply the markers: three points are three groups
  // of {M, 0, value}. The angle is in radians.
  int64_t obiekt_pkt(const std::string& kod, std::vector<double> x, std::vector<double> y, double angle = 0) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("GES_UrzadzeniaSiecWodociagowa");
    r["Kod"] = kod;
    r["Kolor"] = int64_t{255};
    r["Angle"] = angle;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  std::vector<kit::db::record> czerwone(int64_t id) {
    std::vector<kit::db::record> w;
    auto c = m_db->fill_prepare("Obj", "redakcja=? order by id", {id});
    kit::db::record r;
    while (c.fill_one(r)) w.push_back(r);
    return w;
  }
};

// WKT gives the easting first while X holds the northing, so (0 0, 0 1) at X 100, Y 10 becomes X
// 100, 101 and Y 10, 10. Both line strings share one object.
TEST_F(SymboleWkt, LinePartsArePlacedAtEveryPointWithPartSeparators) {
  const int64_t id = obiekt_pkt("SUUS25", {M, 0, 100, M, 0, 200, M, 0, 300}, {M, 0, 10, M, 0, 20, M, 0, 30});
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, id, "SUUS25", definicje), 3);
  const auto w = czerwone(id);
  ASSERT_EQ(w.size(), 3u);
  const double px[] = {100, 200, 300}, py[] = {10, 20, 30};
  for (size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(i);
    const double X = px[i], Y = py[i];
    EXPECT_EQ(dira::tablica_obj(w[i], "X"), (std::vector<double>{M, 2, X, X + 1, M, 9, X, X + 1}));
    EXPECT_EQ(dira::tablica_obj(w[i], "Y"), (std::vector<double>{M, 2, Y, Y, M, 9, Y + 1, Y + 1}));
    EXPECT_EQ(dira::var_txt(w[i]["Typ"]), "RED_SUUS25");
    EXPECT_EQ(dira::var_txt(w[i]["Kod"]), "SUUS25");
    EXPECT_EQ(std::get<int64_t>(w[i]["Kolor"]), 255);
  }
}

TEST_F(SymboleWkt, TheObjectsAngleTurnsTheOffsets) {
  const int64_t id = obiekt_pkt("SUUS22_1b", {M, 0, 100}, {M, 0, 10}, std::numbers::pi / 2);
  ASSERT_EQ(dira::symbol_wkt_generuj(m_k, id, "SUUS22_1b", definicje), 1);
  const auto w = czerwone(id);
  // (easting 2, northing 0) turned by a right angle: dx = -2 along X, dy = 0.
  const auto x = dira::tablica_obj(w[0], "X"), y = dira::tablica_obj(w[0], "Y");
  // Marker, code and two vertices, so index 3 is the far end of the line. The tolerance below
  // absorbs the rounding of a turn by pi/2.
  ASSERT_EQ(x.size(), 4u);
  EXPECT_NEAR(x[3], 98, 1e-9);
  EXPECT_NEAR(y[3], 10, 1e-9);
}

TEST_F(SymboleWkt, PolygonGroupsGiveOneObjectEach) {
  const int64_t id = obiekt_pkt("BUBS04", {M, 0, 100, M, 0, 200}, {M, 0, 10, M, 0, 20});
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, id, "BUBS04", definicje), 4);
  const auto w = czerwone(id);
  ASSERT_EQ(w.size(), 4u);
  // w[1] is the second polygon at the first point: its vertex (3 2) becomes X = 100 + 2 and Y = 10
  // + 3.
  EXPECT_EQ(dira::tablica_obj(w[1], "X"), (std::vector<double>{M, 1, 102, 102, 103, 102}));
  EXPECT_EQ(dira::tablica_obj(w[1], "Y"), (std::vector<double>{M, 1, 12, 13, 13, 12}));
}

TEST_F(SymboleWkt, SuppJoinsItsFirstFourPointsPairwise) {
  const struct {
    int punkty;
    int linie;
  } przypadki[] = {{1, 0}, {2, 1}, {3, 3}, {4, 6}, {5, 6}};
  // Up to four points, n points give n(n-1)/2 lines, so 4 gives 6; a fifth point adds none.
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.punkty);
    std::vector<double> x, y;
    for (int i = 0; i < p.punkty; ++i) {
      x.insert(x.end(), {M, 0, 100.0 + i});
      y.insert(y.end(), {M, 0, 10.0 * i});
    }
    const int64_t id = obiekt_pkt("SUPP", x, y);
    EXPECT_EQ(dira::symbol_wkt_generuj(m_k, id, "SUPP", definicje), p.linie);
    if (p.punkty == 4) {
      const auto w = czerwone(id);
      EXPECT_EQ(dira::tablica_obj(w[5], "X"), (std::vector<double>{M, 2, 102, 103}));  // P3-P4
    }
  }
}

TEST_F(SymboleWkt, NothingForLinesMissingObjectsOrUnknownCodes) {
  // Code 2 makes this a line, so it gets no symbol although its Kod has a definition.
  const int64_t linia = obiekt_pkt("SUUS25", {M, 2, 0, 1}, {M, 2, 0, 1});
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, linia, "SUUS25", definicje), 0);
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, 9999, "SUUS25", definicje), 0);
  const int64_t pkt = obiekt_pkt("XYZ", {M, 0, 1}, {M, 0, 1});
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, pkt, "XYZ", definicje), 0);
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, pkt, "SUUS25", ""), 0);
}

TEST(SymboleWczytaj, CodesOfEachSchemaGeneration) {
  const struct {
    const char* kod;
    bool gml2021;
    bool jest;
  } przypadki[] = {
      {"SUUS25", false, true},    {"SUWW", false, false},     {"SUUS22_01b", false, true},
      {"SUUS22_1b", false, true}, {"SUUS25", true, false},    {"SUWW", true, true},
      {"OTWI", true, true},       {"SUPWP", true, true},      {"OTSZ", true, true},
      {"SUWH", true, false},  // its 2015 code is not in the text
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.kod) + (p.gml2021 ? " 2021" : " 2015"));
    kit::mem::table t;
    // The schema decides the keys: SUUS22_01b is found in 2015 although the text spells it
    // SUUS22_1b, and in 2021 SUUS25 gives way to SUWW.
    dira::symbole_wczytaj(t, definicje, dira::kodek_obj(p.gml2021));
    EXPECT_EQ(t.locate("kod", {kit::value(std::string(p.kod))}), p.jest);
  }
  kit::mem::table t;
  dira::symbole_wczytaj(t, definicje, dira::kodek_obj(true));
  ASSERT_TRUE(t.locate("kod", {kit::value(std::string("SUWW"))}));
  EXPECT_EQ(t.as_text("wkt"), "LINESTRING (0 0, 0 1) LINESTRING (1 0, 1 1)");
}

TEST_F(SymboleWkt, In2021ProjectsTheAliasCarriesTheSymbol) {
  // The generator gets its schema through the project context, so this must be set before the
  // calls below.
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  const int64_t id = obiekt_pkt("SUWW", {M, 0, 100}, {M, 0, 10});
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, id, "SUWW", definicje), 1);
  const int64_t stary = obiekt_pkt("SUUS25", {M, 0, 100}, {M, 0, 10});
  EXPECT_EQ(dira::symbol_wkt_generuj(m_k, stary, "SUUS25", definicje), 0);
  EXPECT_EQ(dira::var_txt(czerwone(id)[0]["Typ"]), "RED_SUWW");
}

}  // namespace
