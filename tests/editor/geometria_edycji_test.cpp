// The coordinate editor's lists against the stored arrays, its measurements against GEOS and
// PROJ, and the move of shared boundary points.
#include "editor/geometria_edycji.h"

#include <geos_c.h>
#include <geodesic.h>
#include <proj.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <map>

#include "common/geometria_plaska.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/topology.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

constexpr double M = 1e20;

class Geometria : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
  }
  kit::db::record obiekt(std::vector<double> x, std::vector<double> y, std::vector<double> z = {},
                         const char* typ = "EGB_DzialkaEwidencyjna") {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string(typ);
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    if (!z.empty()) ustaw_tablice_obj(r, "Z", z);
    return r;
  }
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
};

// A parcel of 100 x 50 m with an enclave of 10 x 10 m.
const std::vector<double> x_enklawy = {M, 1, 0, 0, 100, 100, 0, M, 9, 20, 20, 30, 30, 20};
const std::vector<double> y_enklawy = {M, 1, 0, 50, 50, 0, 0, M, 9, 10, 20, 20, 10, 10};

TEST_F(Geometria, ElementsAndVerticesAsStoredAndBackUnchanged) {
  const auto o = obiekt(x_enklawy, y_enklawy);
  const auto g = czytaj_geometrie(o);
  ASSERT_EQ(g.elementy.size(), 2u);
  EXPECT_EQ(g.elementy[0].id, 1);
  EXPECT_EQ(g.elementy[1].id, 2);
  EXPECT_EQ(g.elementy[1].typ, element_enklawa);
  EXPECT_EQ(g.elementy[1].wierzcholki.front().n, 9);  // its index in the arrays
  EXPECT_FALSE(czy_zmiany(g, o, std::nullopt));
  const auto t = zbuduj_tablice(g);
  EXPECT_EQ(t.x, x_enklawy);
  EXPECT_EQ(t.y, y_enklawy);

  // Moving a vertex of the enclave writes both rings, each after its own marker.
  auto h = g;
  h.elementy[1].wierzcholki[1].x = 21;
  EXPECT_TRUE(czy_zmiany(h, o, std::nullopt));
  auto x = x_enklawy;
  x[10] = 21;
  EXPECT_EQ(zbuduj_tablice(h).x, x);

  // A marker in the last place has no kind after it: reading stops there.
  auto ucieta = x_enklawy, ucieta_y = y_enklawy;
  ucieta.push_back(M);
  ucieta_y.push_back(M);
  EXPECT_EQ(czytaj_geometrie(obiekt(ucieta, ucieta_y)).elementy.size(), 2u);
}

TEST_F(Geometria, HeightsStayWithTheirVerticesWhenVerticesComeAndGo) {
  const std::vector<double> x = {M, 2, 0, 10, 20}, y = {M, 2, 0, 0, 0}, z = {M, 2, 101, 102, 103};
  const auto o = obiekt(x, y, z);
  auto g = czytaj_geometrie(o);
  ASSERT_TRUE(g.z);
  auto& w = g.elementy[0].wierzcholki;
  w.erase(w.begin() + 1);                                           // the middle one goes
  w.insert(w.begin(), wierzcholek{-10.0, 0.0, std::nullopt, std::nullopt, 0});  // a typed one comes
  const auto t = zbuduj_tablice(g);
  EXPECT_EQ(t.x, (std::vector<double>{M, 2, -10, 0, 20}));
  EXPECT_EQ(t.z, (std::vector<double>{M, 2, M, 101, 103}));
  ASSERT_EQ(t.z.size(), t.x.size());

  auto zapisany = o;
  ASSERT_TRUE(zapisz_geometrie(g, zapisany));
  EXPECT_EQ(tablica_obj(zapisany, "Z").size(), tablica_obj(zapisany, "X").size());
  // The geometry before the first edit is kept once, and only once.
  EXPECT_EQ(tablica_obj(zapisany, "Xp"), x);
  g.elementy[0].wierzcholki[0].x = -11;
  ASSERT_TRUE(zapisz_geometrie(g, zapisany));
  EXPECT_EQ(tablica_obj(zapisany, "Xp"), x);
}

TEST_F(Geometria, ImportedRowsThatAreNoNumbersNeverBecomeMarkers) {
  auto g = czytaj_geometrie(obiekt({M, 2, 1, 2}, {M, 2, 1, 2}));
  const double nan = std::nan("");
  ASSERT_TRUE(dodaj_wierzcholki(g, 0, {{3.0, 3.0}, {M, 4.0}, {5.0, std::nullopt}, {nan, 6.0}, {7.0, 7.0}}));
  const auto t = zbuduj_tablice(g);
  EXPECT_EQ(t.x, (std::vector<double>{M, 2, 1, 2, 3, 7}));
  EXPECT_EQ(t.y, (std::vector<double>{M, 2, 1, 2, 3, 7}));
  EXPECT_EQ(g.elementy[0].wierzcholki[2].n, 2);  // imported rows are numbered from 2
  EXPECT_FALSE(dodaj_wierzcholki(g, 5, {{1.0, 1.0}}));
}

TEST_F(Geometria, AngleChangeRoundingSwitchAndTextExport) {
  auto p = obiekt({M, 0, 512345.678}, {M, 0, 643210.123}, {}, "EGB_PunktGraniczny");
  p["Angle"] = 10.0 / 57.29577951308232;
  const auto g = czytaj_geometrie(p);
  EXPECT_FALSE(czy_zmiany(g, p, 10.0004));
  EXPECT_TRUE(czy_zmiany(g, p, 10.001));

  auto e = czytaj_geometrie(obiekt({M, 2, 512345.6749, 512346.006, M, 2, 512347.1251}, {M, 2, 1.111, 2.225, M, 2, 3.5}));
  zaokraglij_do_cm(e);
  EXPECT_EQ(*e.elementy[0].wierzcholki[0].x, 512345.67);
  EXPECT_EQ(*e.elementy[1].wierzcholki[0].x, 512347.13);  // every element, not only the focused one
  EXPECT_EQ(eksport_txt(e, 0), "1 512345.67 1.11\r\n2 512346.01 2.22\r\n");

  ASSERT_TRUE(zmien_rodzaj(e));
  EXPECT_EQ(e.elementy[0].typ, element_poligon);
  EXPECT_FALSE(zmien_rodzaj(const_cast<geometria_edycji&>(g)));  // a point stays a point
}

double pole_geos(const std::string& wkt) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSWKTReader* r = GEOSWKTReader_create_r(h);
  GEOSGeometry* geom = GEOSWKTReader_read_r(h, r, wkt.c_str());
  double area = -1;
  if (geom) GEOSArea_r(h, geom, &area);
  GEOSGeom_destroy_r(h, geom);
  GEOSWKTReader_destroy_r(h, r);
  GEOS_finish_r(h);
  return area;
}

TEST_F(Geometria, AreaShownIsGeosAreaOfTheGeometry) {
  // A real-sized parcel with an enclave, in the grid's coordinates.
  std::vector<double> x = {M, 1}, y = {M, 1};
  const double x0 = 5783412.37, y0 = 7501234.81;
  for (auto [dx, dy] : std::vector<std::pair<double, double>>{{0, 0}, {0, 43.21}, {87.65, 51.02}, {91.3, -2.4}, {0, 0}}) {
    x.push_back(x0 + dx);
    y.push_back(y0 + dy);
  }
  x.insert(x.end(), {M, 9});
  y.insert(y.end(), {M, 9});
  for (auto [dx, dy] : std::vector<std::pair<double, double>>{{20, 10}, {30, 10}, {30, 17.5}, {20, 10}}) {
    x.push_back(x0 + dx);
    y.push_back(y0 + dy);
  }
  const auto g = czytaj_geometrie(obiekt(x, y));
  const auto p = zmierz(g, "2178");
  ASSERT_EQ(p.ksztalt, pomiary_geometrii::rodzaj::poligon);
  const auto wkt = eksport_wkt(g);
  ASSERT_TRUE(wkt);
  EXPECT_NEAR(p.pow_mat, pole_geos(*wkt), 1e-6);
  EXPECT_EQ(p.punkty, 4 + 3);
  EXPECT_EQ(opis_pomiarow(p).front(), "Pow. mat.: " + std::to_string(p.pow_mat).substr(0, std::to_string(p.pow_mat).find('.') + 3));
}

/// The ellipsoidal (GRS80) area of a ring of grid points (northing, easting), each point taken to
/// latitude and longitude by PROJ and the area computed by PROJ's geodesics.
double pole_elipsoidalne(int epsg, const std::vector<double>& x, const std::vector<double>& y) {
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* t = proj_create_crs_to_crs(ctx, ("EPSG:" + std::to_string(epsg)).c_str(), "EPSG:4326", nullptr);
  PJ* norm = t ? proj_normalize_for_visualization(ctx, t) : nullptr;
  std::vector<double> lat, lon;
  for (size_t i = 0; norm && i < x.size(); ++i) {
    const PJ_COORD ll = proj_trans(norm, PJ_FWD, proj_coord(y[i], x[i], 0, 0));  // easting, northing first
    lon.push_back(ll.xy.x);
    lat.push_back(ll.xy.y);
  }
  proj_destroy(norm);
  proj_destroy(t);
  proj_context_destroy(ctx);
  if (lat.empty()) return 0;
  geod_geodesic g;
  geod_init(&g, 6378137, 1 / 298.257222101);
  double area = 0, obwod = 0;
  geod_polygonarea(&g, lat.data(), lon.data(), static_cast<int>(lat.size()), &area, &obwod);
  return std::fabs(area);
}

TEST(PoleZredukowane, EqualsTheEllipsoidalAreaByProjScaleFactorInEachNationalSystem) {
  // Ten hectares at the central meridian and off it (PL-2000 zones), and across PL-1992.
  const struct {
    int epsg;
    double x, y;  // northing, easting
  } punkty[] = {
      {2176, 5650000, 5500000}, {2176, 5650000, 5560000}, {2177, 5800000, 6500000}, {2177, 5800000, 6440000},
      {2178, 5790000, 7500000}, {2178, 5900000, 7560000}, {2179, 5700000, 8500000}, {2179, 5650000, 8440000},
      {2180, 500000, 500000},   {2180, 700000, 250000},   {2180, 300000, 800000},
  };
  for (const auto& p : punkty) {
    SCOPED_TRACE(p.epsg);
    // A square of 316.23 m around the point: its centroid is the point.
    const double a = 158.11388;
    const std::vector<double> x = {M, 1, p.x - a, p.x - a, p.x + a, p.x + a, p.x - a};
    const std::vector<double> y = {M, 1, p.y - a, p.y + a, p.y + a, p.y - a, p.y - a};
    geometria_edycji g;
    g.elementy.push_back({1, element_poligon, {}});
    for (size_t i = 2; i < x.size(); ++i) g.elementy[0].wierzcholki.push_back({x[i], y[i], {}, {}, 0});
    const auto pom = zmierz(g, std::to_string(p.epsg));
    // Densified, so that the ring's edges are the grid's straight lines.
    std::vector<double> gx, gy;
    for (size_t i = 2; i + 1 < x.size(); ++i)
      for (int k = 0; k < 20; ++k) {
        gx.push_back(x[i] + (x[i + 1] - x[i]) * k / 20);
        gy.push_back(y[i] + (y[i + 1] - y[i]) * k / 20);
      }
    const double elipsoida = pole_elipsoidalne(p.epsg, gx, gy);
    ASSERT_GT(elipsoida, 90000);
    EXPECT_NEAR(pom.pow_zred, elipsoida, 0.001) << "plane area " << pom.pow_mat;
  }
  // A system PROJ does not know as a grid reduces nothing.
  geometria_edycji g;
  g.elementy.push_back({1, element_poligon, {{0.0, 0.0, {}, {}, 0}, {0.0, 10.0, {}, {}, 0}, {10.0, 10.0, {}, {}, 0}}});
  const auto pom = zmierz(g, "");
  EXPECT_EQ(pom.pow_zred, pom.pow_mat);
}

/// A map of a few layers, each shape with the id of its object.
class mapa_testowa : public mapa_warstwy {
 public:
  std::map<std::string, std::vector<ksztalt_warstwy>> warstwy;
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override {
    const auto it = warstwy.find(std::string(layer));
    if (it == warstwy.end()) return std::nullopt;
    std::vector<ksztalt_warstwy> out;
    for (const auto& k : it->second)
      for (const auto& c : k.ksztalt.czesci)
        for (const auto& p : c)
          if (p.x >= box.xmin && p.x <= box.xmax && p.y >= box.ymin && p.y <= box.ymax) {
            out.push_back(k);
            goto nastepny;
          }
    nastepny:;
    return out;
  }
};

ksztalt_warstwy pierscien(int64_t id, std::vector<punkt_mapy> p) {
  ksztalt_warstwy k;
  k.id_obj = id;
  k.ksztalt.czesci.push_back(std::move(p));
  return k;
}

TEST_F(Geometria, SharedBoundaryPointMovesFromWhereItStandsNow) {
  // The point was moved once before: Xp holds where it stood at first, X where it stands now.
  auto pkt = obiekt({M, 0, 1000.00}, {M, 0, 2000.00}, {}, "EGB_PunktGraniczny");
  ustaw_tablice_obj(pkt, "Xp", {M, 0, 999.50});
  ustaw_tablice_obj(pkt, "Yp", {M, 0, 1999.50});
  const auto ruch = przesuniecie_punktu_granicznego(pkt, {{M, 0, 1000.50}, {M, 0, 2000.00}, {}, {}});
  ASSERT_TRUE(ruch);
  EXPECT_EQ(ruch->x_old, 1000.00);
  EXPECT_EQ(ruch->x_new, 1000.50);
  EXPECT_FALSE(przesuniecie_punktu_granicznego(obiekt({M, 0, 1}, {M, 0, 1}, {}, "Punkty"), {{M, 0, 2}, {M, 0, 1}, {}, {}}));

  mapa_testowa mapa;
  // The map's order: x the easting. The parcel's ring starts and ends at the point.
  mapa.warstwy["EGB_DzialkaEwidencyjna"] = {pierscien(7, {{2000.004, 1000.001}, {2010, 1000}, {2010, 1010}, {2000.004, 1000.001}})};
  mapa.warstwy["red_EGB"] = {pierscien(8, {{2000, 1000}, {2001, 1001}})};
  mapa.warstwy["Punkty"] = {pierscien(9, {{2000, 1000}})};
  mapa.warstwy["EGB_PunktGraniczny"] = {pierscien(10, {{2000, 1000}})};
  mapa.warstwy["OT_Ogrodzenia"] = {pierscien(11, {{2000.3, 1000}, {2005, 1000}})};
  const std::vector<std::string> nazwy = {"EGB_DzialkaEwidencyjna", "red_EGB", "Punkty", "EGB_PunktGraniczny", "OT_Ogrodzenia"};
  EXPECT_EQ(warstwy_wspolnego_punktu(mapa, nazwy, *ruch), std::vector<std::string>{"EGB_DzialkaEwidencyjna"});
  EXPECT_EQ(obiekty_wspolnego_punktu(mapa, nazwy, *ruch), std::vector<int64_t>{7});

  // The parcel's row: both ends of its ring move, nothing else does.
  auto dz = obiekt({M, 1, 1000.001, 1000, 1010, 1000.001}, {M, 1, 2000.004, 2010, 2010, 2000.004});
  EXPECT_EQ(przesun_wierzcholki(dz, *ruch), 2);
  EXPECT_EQ(tablica_obj(dz, "X"), (std::vector<double>{M, 1, 1000.5, 1000, 1010, 1000.5}));
}

}  // namespace
}  // namespace dira
