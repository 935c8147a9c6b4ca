// The embankment preview against GEOS: every full hachure is the piece of the perpendicular at
// its station that GEOS finds inside the object, every half one half of it, and their number
// follows the spacing the mean of GEOS's lengths gives; then the drawing rules on small outlines.
#include "editor/skarpa.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "editor/wartosci_specjalne.h"
#include "editor_fixture.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"

namespace dira {
namespace {

namespace gis = kit::gis;

constexpr double E0 = 7523000, N0 = 5781000;  // a real place of zone 7, so that precision shows

/// A polygon of map points (easting, northing) relative to E0, N0, closed by repeating the first.
std::unique_ptr<gis::shape> wielokat(std::vector<gis::point> p) {
  auto s = std::make_unique<gis::shape>(gis::shape_type::polygon);
  p.push_back(p.front());
  for (const auto& v : p) s->add_point({E0 + v.x, N0 + v.y});
  return s;
}

/// GEOS on its own: the length of the piece of the line through q perpendicular to the
/// direction d that lies inside the polygon and holds q.
class geos_obiekt {
 public:
  explicit geos_obiekt(const gis::shape& s) : h(GEOS_init_r()) {
    auto* r = GEOSWKTReader_create_r(h);
    g = GEOSWKTReader_read_r(h, r, s.to_wkt().c_str());
    GEOSWKTReader_destroy_r(h, r);
  }
  ~geos_obiekt() {
    GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
  }
  double przekroj(gis::point q, gis::point d) const {
    const double l = std::hypot(d.x, d.y), ux = d.x / l, uy = d.y / l;
    char wkt[256];
    std::snprintf(wkt, sizeof wkt, "LINESTRING (%.6f %.6f, %.6f %.6f)", q.x - 1000 * uy, q.y + 1000 * ux,
                  q.x + 1000 * uy, q.y - 1000 * ux);
    auto* r = GEOSWKTReader_create_r(h);
    auto* linia = GEOSWKTReader_read_r(h, r, wkt);
    GEOSWKTReader_destroy_r(h, r);
    auto* czesc = GEOSIntersection_r(h, g, linia);
    double wynik = 0;
    // The piece that holds q (pieces of a concave outline are each a line of their own).
    for (int i = 0; czesc && i < GEOSGetNumGeometries_r(h, czesc); ++i) {
      const auto* p = GEOSGetGeometryN_r(h, czesc, i);
      auto* punkt = GEOSGeom_createPointFromXY_r(h, q.x, q.y);
      double d = 1;
      GEOSDistance_r(h, p, punkt, &d);
      GEOSGeom_destroy_r(h, punkt);
      if (d < 0.01) GEOSLength_r(h, p, &wynik);
    }
    if (czesc) GEOSGeom_destroy_r(h, czesc);
    GEOSGeom_destroy_r(h, linia);
    return wynik;
  }
  double odleglosc_od_linii(gis::point q, const std::vector<gis::point>& linia) const {
    std::string wkt = "LINESTRING (";
    for (size_t i = 0; i < linia.size(); ++i)
      wkt += (i ? ", " : "") + std::to_string(linia[i].x) + " " + std::to_string(linia[i].y);
    wkt += ")";
    auto* r = GEOSWKTReader_create_r(h);
    auto* l = GEOSWKTReader_read_r(h, r, wkt.c_str());
    GEOSWKTReader_destroy_r(h, r);
    auto* p = GEOSGeom_createPointFromXY_r(h, q.x, q.y);
    double d = -1;
    GEOSDistance_r(h, l, p, &d);
    GEOSGeom_destroy_r(h, l);
    GEOSGeom_destroy_r(h, p);
    return d;
  }

 private:
  GEOSContextHandle_t h;
  GEOSGeometry* g = nullptr;
};

double dl(const std::pair<gis::point, gis::point>& k) {
  return std::hypot(k.second.x - k.first.x, k.second.y - k.first.y);
}

/// Checks every stroke against GEOS: full ones are GEOS's piece at their start, half ones half of
/// it, the two alternating from a full one; each starts on the top edge. The direction of a
/// stroke's top-edge segment is found as the segment its start lies on.
void zgodne_z_geos(const gis::shape& s, const rysunek_skarpy& r) {
  const geos_obiekt g(s);
  for (size_t i = 0; i < r.kreski.size(); ++i) {
    const auto& k = r.kreski[i];
    EXPECT_LT(g.odleglosc_od_linii(k.first, r.gora), 0.01) << "stroke " << i;
    gis::point kierunek{};
    for (size_t j = 0; j + 1 < r.gora.size(); ++j) {
      const auto a = r.gora[j], b = r.gora[j + 1];
      if (g.odleglosc_od_linii(k.first, {a, b}) < 0.001) kierunek = {b.x - a.x, b.y - a.y};
    }
    ASSERT_NE(kierunek, gis::point{}) << "stroke " << i;
    const double geos = g.przekroj(k.first, kierunek);
    EXPECT_NEAR(dl(k), i % 2 == 0 ? geos : geos / 2, 0.001) << "stroke " << i;
  }
}

TEST(Skarpa, ARectangleByHand) {
  // 20 by 5, top edge along the 20: the first pass finds nine strokes of 5, so the strokes
  // stand 5 apart: full, half, full.
  const auto s = wielokat({{0, 0}, {20, 0}, {20, 5}, {0, 5}});
  const auto r = rysuj_skarpe(*s, N0, E0, N0, E0 + 20);
  ASSERT_EQ(r.gora.size(), 2u);
  ASSERT_EQ(r.kreski.size(), 3u);
  const double oczekiwane[] = {5, 2.5, 5};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.kreski[i].first.x, E0 + 5.0 * double(i + 1), 1e-6);
    EXPECT_NEAR(r.kreski[i].first.y, N0, 1e-6);
    EXPECT_NEAR(dl(r.kreski[i]), oczekiwane[i], 1e-6);
  }
  zgodne_z_geos(*s, r);
  std::vector<double> x, y;
  kreski_do_tablic(r, x, y);
  EXPECT_EQ(x, (std::vector<double>{1e20, 2, N0, N0 + 5, 1e20, 9, N0, N0 + 2.5, 1e20, 9, N0, N0 + 5}));
}

TEST(Skarpa, ATrapezoidSpacedByTheMeanOfGeosLengths) {
  // The width grows from 3 to 8 along the top edge of 30.
  const auto s = wielokat({{0, 0}, {30, 0}, {30, 8}, {0, 3}});
  const auto r = rysuj_skarpe(*s, N0, E0, N0, E0 + 30);
  const geos_obiekt g(*s);
  double suma = 0;
  int ile = 0;
  for (double t = 3; t < 30; t += 3) suma += g.przekroj({E0 + t, N0}, {1, 0}), ++ile;
  const double krok = suma / ile;
  int stacje = 0;
  for (double t = krok; t < 30; t += krok) ++stacje;
  EXPECT_EQ(static_cast<int>(r.kreski.size()), stacje);
  zgodne_z_geos(*s, r);
}

TEST(Skarpa, AGeneratedEmbankmentAgreesWithGeos) {
  test::projekt_edycji p;
  if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
  int sprawdzone = 0;
  auto c = p.db().fill_prepare("Obj", "typ='OT_Skarpa'", {});
  kit::db::record o;
  while (c.fill_one(o)) {
    const auto s = obj_to_shp(o);
    auto a = kit::json::doc::parse(var_txt(o["Attr"]));
    ASSERT_TRUE(s && a);
    const auto pp = czytaj_dwa_punkty(json_txt("pos_1", &*a) + " " + json_txt("pos_2", &*a));
    const auto r = rysuj_skarpe(*s, pp[0], pp[1], pp[2], pp[3]);
    SCOPED_TRACE(var_txt(o["GML_Id"]));
    EXPECT_GE(r.gora.size(), 2u);
    EXPECT_FALSE(r.kreski.empty());
    zgodne_z_geos(*s, r);
    ++sprawdzone;
  }
  EXPECT_GT(sprawdzone, 0);
}

TEST(Skarpa, DrawingRules) {
  const auto s = wielokat({{0, 0}, {20, 0}, {20, 5}, {0, 5}});
  // A point typed off the outline draws nothing; so does an easting that is no value.
  EXPECT_TRUE(rysuj_skarpe(*s, N0 + 0.02, E0, N0, E0 + 20).gora.empty());
  EXPECT_TRUE(rysuj_skarpe(*s, N0, 0, N0, E0 + 20).gora.empty());
  // Start and end at one vertex: the whole outline, no stroke.
  auto r = rysuj_skarpe(*s, N0, E0, N0, E0);
  EXPECT_EQ(r.gora.size(), 6u);
  EXPECT_TRUE(r.kreski.empty());
  // Swapped, the top edge is the rest of the outline (20 → 20,5 → 0,5 → 0 and back to 0,0).
  r = rysuj_skarpe(*s, N0, E0 + 20, N0, E0);
  ASSERT_EQ(r.gora.size(), 5u);
  EXPECT_EQ(r.gora[1], (gis::point{E0 + 20, N0 + 5}));
  zgodne_z_geos(*s, r);
  // Segments all shorter than 2 measure nothing: strokes stand 2.5 apart.
  const auto krotki = wielokat({{0, 0}, {1.5, 0}, {3, 0}, {4.5, 0}, {6, 0}, {6, 1}, {0, 1}});
  r = rysuj_skarpe(*krotki, N0, E0, N0, E0 + 6);
  ASSERT_EQ(r.kreski.size(), 2u);
  EXPECT_NEAR(r.kreski[0].first.x - E0, 2.5, 1e-6);
  EXPECT_NEAR(r.kreski[1].first.x - E0, 5.0, 1e-6);
}

// A stroke more than four times the one before is left out and does not count as drawn: the
// strokes around it still alternate full and half.
TEST(Skarpa, AnOverlongStrokeIsLeftOut) {
  // 40 long and 2 wide, with a deep notch 20 long under stations 20 and 25 (the top edge at y 0).
  const auto s = wielokat({{0, 0}, {40, 0}, {40, 2}, {26, 2}, {26, 30}, {19, 30}, {19, 2}, {0, 2}});
  const auto r = rysuj_skarpe(*s, N0, E0, N0, E0 + 40);
  for (const auto& k : r.kreski) EXPECT_LT(dl(k), 3) << k.first.x - E0;
  zgodne_z_geos(*s, r);
}

}  // namespace
}  // namespace dira
