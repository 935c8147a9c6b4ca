/*
 * Checks two operations that work out parcel data from the map: splitting a parcel's area into
 * land-use classes by overlaying contour layers, and linking boundary points to the parcel's
 * vertices. The objects are stored in a project with encoded coordinate arrays, and a small map
 * class decodes them and answers box queries from lists of row ids. The parcel itself stays in
 * memory; the calls rewrite its Attr or Links, which the tests then compare. A layer absent from
 * the map and a layer with no objects are different inputs, and the cases keep them apart.
 */
#include "model/geometria_dzialek_mapa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/db/array_codec.h"
#include "model/registers/projekt_testowy.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

// Local map coordinates (easting, northing) are shifted to this grid position so that an
// exchange of northing and easting shows.
constexpr double E0 = 700000, N0 = 500000;

using pierscien = std::vector<std::pair<double, double>>;  // (easting, northing) from E0, N0

// The first corner is repeated at the end because the rings are stored closed. The order is
// south-west, north-west, north-east, south-east, and the expected vertex reports follow it.
pierscien prostokat(double e1, double n1, double e2, double n2) {
  return {{e1, n1}, {e1, n2}, {e2, n2}, {e2, n1}, {e1, n1}};
}

/// The geometry arrays: northings in X, eastings in Y, a marker pair before every part
/// (the kind code first, 9 for further parts).
void ustaw_geometrie(kit::db::record& r, const std::vector<pierscien>& czesci, int kod = 1) {
  std::vector<double> x, y;
  for (size_t c = 0; c < czesci.size(); ++c) {
    // 1e20 marks the start of a part, and the value after it is the code. Both arrays get the
    // pair, so their indexes stay in step.
    x.insert(x.end(), {1e20, c == 0 ? double(kod) : 9.0});
    y.insert(y.end(), {1e20, c == 0 ? double(kod) : 9.0});
    for (const auto& [e, n] : czesci[c]) {
      x.push_back(N0 + n);
      y.push_back(E0 + e);
    }
  }
  r["X"] = kit::db::encode(x);
  r["Y"] = kit::db::encode(y);
}

/// A map that draws rows straight from their arrays and keeps named layers of row ids.
class mapa_testowa final : public mapa_uslugi, public mapa_warstwy {
 public:
  explicit mapa_testowa(kit::db::store& db) : m_db(db) {}

  // Undoes ustaw_geometrie: splits the arrays at the markers and swaps the axes, so that x is the
  // easting and y the northing. A row without usable arrays gives nullopt, which callers treat as
  // having no shape.
  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override {
    if (obj.index_of("X") < 0) return std::nullopt;
    const auto* bx = std::get_if<kit::blob>(&obj["X"]);
    const auto* by = std::get_if<kit::blob>(&obj["Y"]);
    if (!bx || !by) return std::nullopt;
    const auto x = kit::db::decode_doubles(*bx);
    const auto y = kit::db::decode_doubles(*by);
    // Two values are just the marker pair, so there is no vertex to draw.
    if (!x || !y || x->size() <= 2) return std::nullopt;
    ksztalt_mapy k;
    k.linia = (*x)[1] == 2;
    for (size_t i = 0; i < x->size(); ++i) {
      // Any value above 1e19 is a marker, far beyond any coordinate. The extra step skips the code
      // after it, which would otherwise be read as a vertex. The arrays have to begin with a
      // marker, since back() below needs a part to exist.
      if ((*x)[i] > 1e19) {
        k.czesci.emplace_back();
        ++i;
        continue;
      }
      k.czesci.back().push_back({(*y)[i], (*x)[i]});
    }
    return k;
  }
  // Refreshing and selection play no part in these tests, so the calls do nothing or return an
  // empty list.
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }

  // An unknown layer gives nullopt, while a known layer with nothing in the box gives an empty
  // list. Shapes come back in the order of the layer's ids, on which the case of two points at one
  // vertex depends.
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override {
    const auto it = warstwy.find(std::string(layer));
    if (it == warstwy.end()) return std::nullopt;
    std::vector<ksztalt_warstwy> out;
    for (int64_t id : it->second) {
      const auto r = m_db.retrieve("Obj", id, "id,X,Y");
      const auto k = r ? obj_to_shp(*r) : std::nullopt;
      if (!k) continue;
      // Starts inverted, so the first vertex sets all four limits.
      double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
      for (const auto& c : k->czesci)
        for (const auto& p : c) {
          xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
          ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
        }
      // The comparison includes the edges, so a shape that merely touches the box is returned. The
      // box is a coarse filter: a contour with no common area can still reach the caller, which
      // has to drop it.
      if (xmin <= box.xmax && box.xmin <= xmax && ymin <= box.ymax && box.ymin <= ymax) out.push_back({id, *k});
    }
    return out;
  }

  // Filled by the tests. Naming a key is enough to create a layer, even one without ids.
  std::map<std::string, std::vector<int64_t>> warstwy;

 private:
  kit::db::store& m_db;
};

class geometria_z_mapy : public ::testing::Test {
 protected:
  // Must stay declared before the map, which keeps a reference to this project's store.
  projekt_testowy p;
  mapa_testowa m{p.db()};

  void SetUp() override { p.k().mapa = &m; }

  int64_t obiekt(const std::string& typ, const std::string& gml, const std::string& attr,
                 const std::vector<pierscien>& czesci, int kod = 1) {
    // Stores the object and returns its row id, ready to be put in a layer.
    auto r = p.db().new_record("Obj");
    r["Typ"] = typ;
    r["GML_Id"] = gml;
    r["Attr"] = attr;
    ustaw_geometrie(r, czesci, kod);
    return p.db().add("Obj", r);
  }
  /// A parcel row in memory (not stored), as the callers hand it over.
  kit::db::record dzialka(const std::vector<pierscien>& czesci, const std::string& attr, const std::string& links = {}) {
    auto r = p.db().new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = attr;
    // Left null when no links are given, so that a call which should not write Links can be told
    // from one that writes an empty list.
    if (!links.empty()) r["Links"] = links;
    ustaw_geometrie(r, czesci);
    return r;
  }
};

// A null column gives "<null>", which no expected text can be confused with.
std::string tekst(const kit::db::record& r, const char* col) {
  const auto* s = std::get_if<std::string>(&r[col]);
  return s ? *s : std::string("<null>");
}

// --- land-use classes from the contour layers ---

struct kontur {
  std::string a, b;  // OFU of a land-use contour; OZU, OZK of a classification contour
  pierscien r;
};

// Expected members of one numbered class; the area is text in hectares with four decimals, so its
// last digit is one square metre.
struct klasa {
  std::string ofu, ozu, ozk, pow;
};

struct przypadek_klu {
  const char* name;
  bool warstwa_uzytkow;
  std::vector<kontur> uzytki;
  bool warstwa_klasyfikacji;
  std::vector<kontur> klasyfikacyjne;
  bool wyrownaj;
  std::vector<klasa> expected;  // empty: false and the row untouched
};

// The case "classification splits the land use" in numbers: R covers 60 x 100 = 6000 m2 of the
// parcel; IIIa takes 30 x 100 = 3000 and IVa 30 x 90 = 2700, and the remaining 300 stay as R
// without a class, 0.0300 ha. Overlaps and rests of 0.45 m2 are dropped, those of 0.55 m2 count as
// 0.0001 ha. Levelling scales 2000 + 2000 + 4000 m2 by 10000 / 8000 to 2500, 2500 and 5000; when
// 4000 + 4000 + 1999 falls one short, the first of the greatest classes gets it.
TEST_F(geometria_z_mapy, land_use_classes_from_the_contours) {
  // The parcel is the square 0..100 x 0..100 (10,000 m2).
  const przypadek_klu cases[] = {
      {"no land-use layer", false, {}, true, {}, false, {}},
      {"no contour meets the parcel", true, {{"R", "", prostokat(200, 0, 300, 100)}}, false, {}, false, {}},
      {"land use only, without a classification layer",
       true, {{"R", "", prostokat(-10, -10, 60, 110)}, {"B", "", prostokat(60, -10, 110, 110)}}, false, {}, false,
       {{"R", "", "", "0.6000"}, {"B", "", "", "0.4000"}}},
      {"a contour only touching the parcel adds nothing",
       true, {{"R", "", prostokat(-10, -10, 110, 110)}, {"B", "", prostokat(100, 0, 110, 100)}}, false, {}, false,
       {{"R", "", "", "1.0000"}}},
      {"one class from two contours is summed",
       true, {{"R", "", prostokat(0, 0, 50, 100)}, {"B", "", prostokat(50, 0, 70, 100)}, {"R", "", prostokat(70, 0, 100, 100)}},
       false, {}, false, {{"R", "", "", "0.8000"}, {"B", "", "", "0.2000"}}},
      {"classification splits the land use, the uncovered rest kept",
       true, {{"R", "", prostokat(-10, -10, 60, 110)}, {"B", "", prostokat(60, -10, 110, 110)}},
       true, {{"R", "IIIa", prostokat(-10, -10, 30, 110)}, {"R", "IVa", prostokat(30, -10, 60, 90)}}, false,
       {{"R", "R", "IIIa", "0.3000"}, {"R", "R", "IVa", "0.2700"}, {"R", "", "", "0.0300"}, {"B", "", "", "0.4000"}}},
      {"classification overlap of 0.45 m2 is a sliver",
       true, {{"B", "", prostokat(-10, -10, 110, 110)}}, true, {{"Ps", "IV", prostokat(99.955, 0, 110, 10)}}, false,
       {{"B", "", "", "1.0000"}}},
      {"classification overlap of 0.55 m2 counts",
       true, {{"B", "", prostokat(-10, -10, 110, 110)}}, true, {{"Ps", "IV", prostokat(99.945, 0, 110, 10)}}, false,
       {{"B", "Ps", "IV", "0.0001"}, {"B", "", "", "0.9999"}}},
      {"uncovered rest of 0.45 m2 is dropped",
       true, {{"R", "", prostokat(-10, -10, 110, 110)}}, true, {{"R", "IIIa", prostokat(-10, -10, 110, 99.9955)}}, false,
       {{"R", "R", "IIIa", "1.0000"}}},
      {"uncovered rest of 0.55 m2 is kept",
       true, {{"R", "", prostokat(-10, -10, 110, 110)}}, true, {{"R", "IIIa", prostokat(-10, -10, 110, 99.9945)}}, false,
       {{"R", "R", "IIIa", "0.9999"}, {"R", "", "", "0.0001"}}},
      {"classification layer without contours: the whole rest",
       true, {{"R", "", prostokat(-10, -10, 110, 110)}}, true, {}, false, {{"R", "", "", "1.0000"}}},
      {"without levelling the classes keep their own areas",
       true, {{"R", "", prostokat(0, 0, 40, 100)}, {"S", "", prostokat(40, 0, 80, 100)}, {"B", "", prostokat(80, 0, 100, 99.95)}},
       false, {}, false, {{"R", "", "", "0.4000"}, {"S", "", "", "0.4000"}, {"B", "", "", "0.1999"}}},
      {"levelling puts the last square metre on the first greatest class",
       true, {{"R", "", prostokat(0, 0, 40, 100)}, {"S", "", prostokat(40, 0, 80, 100)}, {"B", "", prostokat(80, 0, 100, 99.95)}},
       false, {}, true, {{"R", "", "", "0.4001"}, {"S", "", "", "0.4000"}, {"B", "", "", "0.1999"}}},
      {"levelling scales the classes to the parcel",
       true, {{"R", "", prostokat(0, 0, 20, 100)}, {"S", "", prostokat(20, 0, 40, 100)}, {"B", "", prostokat(60, 0, 100, 100)}},
       false, {}, true, {{"R", "", "", "0.2500"}, {"S", "", "", "0.2500"}, {"B", "", "", "0.5000"}}},
      {"levelling classes of no area leaves them as they are",
       true, {{"R", "", prostokat(99.97, 0, 110, 10)}}, false, {}, true, {{"R", "", "", "0.0000"}}},
  };
  // Kept as text, so that a refused parcel can be compared letter for letter.
  const std::string attr0 = R"({"idDzialki":"A.1"})";
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows of earlier cases remain in the store; emptying the layers is what hides them from
    // the map.
    m.warstwy.clear();
    // A prefix for each case keeps the GML ids distinct within the shared store.
    const std::string k = std::to_string(++n) + "_";
    if (c.warstwa_uzytkow) {
      // Creates the layer even when the case has no contours.
      auto& l = m.warstwy["EGB_KonturUzytkuGruntowego"];
      for (size_t i = 0; i < c.uzytki.size(); ++i)
        l.push_back(obiekt("EGB_KonturUzytkuGruntowego", k + "U" + std::to_string(i),
                           R"({"OFU":")" + c.uzytki[i].a + R"("})", {c.uzytki[i].r}));
    }
    if (c.warstwa_klasyfikacji) {
      // As above, the key alone creates the layer: the case without classification contours needs
      // it present but empty.
      auto& l = m.warstwy["EGB_KonturKlasyfikacyjny"];
      for (size_t i = 0; i < c.klasyfikacyjne.size(); ++i)
        l.push_back(obiekt("EGB_KonturKlasyfikacyjny", k + "K" + std::to_string(i),
                           R"({"OZU":")" + c.klasyfikacyjne[i].a + R"(","OZK":")" + c.klasyfikacyjne[i].b + R"("})",
                           {c.klasyfikacyjne[i].r}));
    }
    auto rec = dzialka({prostokat(0, 0, 100, 100)}, attr0);
    const bool ok = dz_rozlicz_klu(p.k(), rec, c.wyrownaj, "");
    // An empty expectation stands for refusal: the call returns false and must leave Attr as it
    // was.
    EXPECT_EQ(ok, !c.expected.empty());
    if (c.expected.empty()) {
      EXPECT_EQ(tekst(rec, "Attr"), attr0);
      continue;
    }
    auto d = kit::json::doc::parse(tekst(rec, "Attr"));
    ASSERT_TRUE(d);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // Classes are numbered from 1, in the order in which the contours first bring them up.
      const std::string s = std::to_string(i + 1);
      EXPECT_EQ(json_txt("OFU_" + s, &*d), c.expected[i].ofu) << s;
      EXPECT_EQ(json_txt("OZU_" + s, &*d), c.expected[i].ozu) << s;
      EXPECT_EQ(json_txt("OZK_" + s, &*d), c.expected[i].ozk) << s;
      EXPECT_EQ(json_txt("powierzchnia_" + s, &*d), c.expected[i].pow) << s;
    }
    // One number past the last expected class must be absent, or surplus classes would go
    // unnoticed.
    EXPECT_FALSE(d->root().present("OFU_" + std::to_string(c.expected.size() + 1)));
  }
}

TEST_F(geometria_z_mapy, classes_replace_the_old_ones_other_members_stay_in_order) {
  m.warstwy["EGB_KonturUzytkuGruntowego"] = {obiekt("EGB_KonturUzytkuGruntowego", "U", R"({"OFU":"Ls"})",
                                                    {prostokat(-10, -10, 110, 110)})};
  // Two old classes against one new one: the members of number 2 must go as well, though nothing
  // replaces them.
  auto rec = dzialka({prostokat(0, 0, 100, 100)},
                     R"({"idDzialki":"A.1","EGB_Klasouzytek_1":"","OFU_1":"R","OZU_1":"R","OZK_1":"IIIa",)"
                     R"("powierzchnia#uom_1":"ha","powierzchnia_1":"0.5000","poleEwidencyjne":"1.0000",)"
                     R"("OFU_2":"B","powierzchnia_2":"0.5000","inny":"z"})");
  ASSERT_TRUE(dz_rozlicz_klu(p.k(), rec, true, ""));
  // The whole text is compared, which fixes the order too: other members keep their sequence and
  // the new class follows them. OZU and OZK are written empty when there is no classification.
  EXPECT_EQ(tekst(rec, "Attr"),
            R"({"idDzialki":"A.1","poleEwidencyjne":"1.0000","inny":"z","EGB_Klasouzytek_1":"","OFU_1":"Ls",)"
            R"("OZU_1":"","OZK_1":"","powierzchnia#uom_1":"ha","powierzchnia_1":"1.0000"})");
}

TEST_F(geometria_z_mapy, class_areas_are_reduced_at_the_shapes_centroid) {
  // East of the central meridian the grid stretches: the same square has less ground area
  // than on the meridian, so a swap of northing and easting changes the result.
  m.warstwy["EGB_KonturUzytkuGruntowego"] = {obiekt("EGB_KonturUzytkuGruntowego", "U", R"({"OFU":"R"})",
                                                    {prostokat(-10, -10, 110, 110)})};
  auto rec = dzialka({prostokat(0, 0, 100, 100)}, "{}");
  ASSERT_TRUE(dz_rozlicz_klu(p.k(), rec, false, "2180"));
  // The correction takes the northing before the easting, here of the square's centre at 50, 50,
  // and the result is rounded to whole square metres before it is turned into hectares.
  const double ground = zaokraglij(pole_korekta("2180", 10000, N0 + 50, E0 + 50), 0);
  // If both orders gave the same area, the check below could not notice swapped axes.
  ASSERT_NE(ground, zaokraglij(pole_korekta("2180", 10000, E0 + 50, N0 + 50), 0));
  auto d = kit::json::doc::parse(tekst(rec, "Attr"));
  EXPECT_EQ(json_txt("powierzchnia_1", &*d), liczba_txt(ground / 10000, 4));
}

TEST_F(geometria_z_mapy, no_map_or_no_polygon_gives_no_classes) {
  m.warstwy["EGB_KonturUzytkuGruntowego"] = {obiekt("EGB_KonturUzytkuGruntowego", "U", R"({"OFU":"R"})",
                                                    {prostokat(-10, -10, 110, 110)})};
  // This row has no coordinate arrays at all, so the map returns no shape for it.
  auto bez_geometrii = p.db().new_record("Obj");
  bez_geometrii["Attr"] = std::string("{}");
  EXPECT_FALSE(dz_rozlicz_klu(p.k(), bez_geometrii, false, ""));
  auto linia = dzialka({}, "{}");
  // Overwrites the empty ring with a two-point line; code 2 makes the map report it as a line,
  // which has no area to divide.
  ustaw_geometrie(linia, {{{0, 0}, {100, 100}}}, 2);
  EXPECT_FALSE(dz_rozlicz_klu(p.k(), linia, false, ""));
  EXPECT_EQ(tekst(linia, "Attr"), "{}");
  // From here on there is no map. Both operations must then leave the row alone, so Links stays
  // null instead of becoming an empty list.
  p.k().mapa = nullptr;
  auto rec = dzialka({prostokat(0, 0, 100, 100)}, "{}");
  EXPECT_FALSE(dz_rozlicz_klu(p.k(), rec, false, ""));
  EXPECT_EQ(dz_przypisz_pkt_gr(p.k(), rec), "");
  EXPECT_EQ(tekst(rec, "Links"), "<null>");
}

// --- boundary points at the vertices ---

struct punkt {
  // One object of the boundary-point layer, placed in the same local coordinates as the rings.
  std::string gml;
  double e, n;
  int kod = 0;  // 0 a point; anything else is no point
};

struct przypadek_pkt {
  const char* name;
  bool warstwa;
  std::vector<punkt> punkty;  // in the layer's order
  std::vector<pierscien> czesci;
  // Links before the call; an empty text leaves the column null.
  std::string links_przed;
  std::string links_po;
  std::string raport;
};

// The expected report line for a vertex without a point. It gives the northing first, so local (0,
// 10) is reported with 500010 before 700000.
std::string brak(double e, double n) {
  return "Brak punktu granicznego (" + liczba_txt(N0 + n, 2) + ", " + liczba_txt(E0 + e, 2) + ")\r\n";
}

TEST_F(geometria_z_mapy, boundary_points_linked_at_the_vertices) {
  // The ring runs (0,0) (0,10) (10,10) (10,0) and closes on (0,0).
  const auto kw = prostokat(0, 0, 10, 10);
  // Links follow the vertices and not the layer: points stored as P4, P1, P3 are linked as P1, P3,
  // P4. The centimetre holds for each axis by itself, since P1 is off by 0.009 in both, about
  // 0.0127 in a straight line, and is still found, while 0.011 on one axis is too far. In the
  // parcel with a hole the inner ring ends at (4.0005, 3.9995), near enough to (4, 4) to count as
  // its closing vertex, so W1 is linked once.
  const przypadek_pkt cases[] = {
      {"three of four corners, in vertex order; the closing vertex not reported",
       true, {{"P4", 10, 0}, {"P1", 0, 0}, {"P3", 10, 10}}, {kw}, "",
       R"({"punktGranicyDzialki":["P1","P3","P4"]})", brak(0, 10)},
      {"points within a centimetre are found, at a centimetre and more not",
       true, {{"P1", 0.009, -0.009}, {"P2", 0, 10.011}, {"P3", 10.011, 10}, {"P4", 10, 0}}, {kw}, "",
       R"({"punktGranicyDzialki":["P1","P4"]})", brak(0, 10) + brak(10, 10)},
      {"the first of two points at a vertex is taken",
       true, {{"PA", 0, 0}, {"PB", 0, 0}, {"P2", 0, 10}, {"P3", 10, 10}, {"P4", 10, 0}}, {kw}, "",
       R"({"punktGranicyDzialki":["PA","P2","P3","P4"]})", ""},
      {"an object of the layer that is no point is not used",
       true, {{"L1", 0, 0, 2}, {"P2", 0, 10}, {"P3", 10, 10}, {"P4", 10, 0}}, {kw}, "",
       R"({"punktGranicyDzialki":["P2","P3","P4"]})", brak(0, 0)},
      {"without the boundary-point layer every vertex is reported",
       false, {}, {kw}, "", R"({"punktGranicyDzialki":[]})", brak(0, 0) + brak(0, 10) + brak(10, 10) + brak(10, 0)},
      {"old links of points replaced, other links kept in place",
       true, {{"P1", 0, 0}, {"P2", 0, 10}, {"P3", 10, 10}, {"P4", 10, 0}}, {kw},
       R"({"JRG2":["JRG1"],"punktGranicyDzialki":["STARY"],"x":["1"]})",
       R"({"JRG2":["JRG1"],"punktGranicyDzialki":["P1","P2","P3","P4"],"x":["1"]})", ""},
      {"each ring of a parcel with a hole closes on its own first vertex",
       true, {{"P1", 0, 0}, {"P2", 0, 10}, {"P3", 10, 10}, {"P4", 10, 0}, {"W1", 4, 4}, {"W2", 4, 6}},
       {kw, {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4.0005, 3.9995}}}, "",
       R"({"punktGranicyDzialki":["P1","P2","P3","P4","W1","W2"]})", brak(6, 6) + brak(6, 4)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.warstwy.clear();
    const std::string k = std::to_string(++n) + "_";
    if (c.warstwa) {
      auto& l = m.warstwy["EGB_PunktGraniczny"];
      for (const auto& pt : c.punkty) {
        // A point has one vertex and code 0. Another code gives a two-vertex line starting on the
        // same spot, so it can be told from a point by its shape but not by its position.
        if (pt.kod == 0)
          l.push_back(obiekt("EGB_PunktGraniczny", pt.gml, "{}", {{{pt.e, pt.n}}}, 0));
        else
          l.push_back(obiekt("EGB_PunktGraniczny", pt.gml, "{}", {{{pt.e, pt.n}, {pt.e + 1, pt.n + 1}}}, pt.kod));
      }
    }
    auto rec = dzialka(c.czesci, "{}", c.links_przed);
    // The report is the return value, while the links go into the row in memory. Even when no
    // point is found the list is written, empty.
    EXPECT_EQ(dz_przypisz_pkt_gr(p.k(), rec), c.raport);
    EXPECT_EQ(tekst(rec, "Links"), c.links_po);
  }
}

TEST_F(geometria_z_mapy, points_of_a_row_without_a_shape_are_left_alone) {
  // A point is available here, so it is the row's lack of a shape that keeps the old link P9 in
  // place.
  m.warstwy["EGB_PunktGraniczny"] = {obiekt("EGB_PunktGraniczny", "P1", "{}", {{{0, 0}}}, 0)};
  auto rec = p.db().new_record("Obj");
  rec["Links"] = std::string(R"({"punktGranicyDzialki":["P9"]})");
  EXPECT_EQ(dz_przypisz_pkt_gr(p.k(), rec), "");
  EXPECT_EQ(tekst(rec, "Links"), R"({"punktGranicyDzialki":["P9"]})");
}

}  // namespace
