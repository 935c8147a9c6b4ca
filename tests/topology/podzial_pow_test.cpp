// Division of a parcel to a given area: the three kinds of line over a table of targets on a
// concave parcel, each part checked by shapely (the first part's area, both parts covering the
// parcel without overlap, the line's direction, side or point); the grid's reduction; targets
// no line reaches and inputs that are missing; the county's parcels, each cut by the three kinds.

#include "topology/podzial_pow.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "registers/projekt_gml.h"
#include "support/test_support.h"
#include "topology/podzial.h"

namespace gis = kit::gis;
using dira::linia_podzialu_pow;

namespace {

/// A concave parcel of 8,850 m² in the 2000/6 grid (easting, northing).
std::unique_ptr<gis::shape> dzialka() {
  return gis::shape::from_wkt(
      "POLYGON((7500000 5800000,7500120 5800010,7500110 5800080,7500060 5800060,7500040 5800100,7499990 5800070,"
      "7500000 5800000))");
}

std::optional<std::filesystem::path> python() {
  if (auto p = kit::io::find_program("/usr/bin/python3")) return p;
  return kit::io::find_program("python3");
}

// Per case: the parcel, both parts, the points and the line's kind; prints the first part's
// area, the union's and the overlap's, and whether the shared line runs as its kind says.
constexpr const char* sprawdz_py = R"(
import sys, math, shapely.wkt
from shapely.geometry import Point, LineString
from shapely.ops import linemerge
for w in open(sys.argv[1]):
    dz, c1, c2, p1, p2, rodzaj = w.rstrip('\n').split('|')
    dz, c1, c2 = (shapely.wkt.loads(t) for t in (dz, c1, c2))
    p1 = tuple(map(float, p1.split())); p2 = tuple(map(float, p2.split()))
    wsp = c1.boundary.intersection(c2.boundary)
    ok = True
    if rodzaj in ('0', '1'):
        # Every piece of the shared line runs along the line kind's direction (north for one point twice).
        k0 = (p2[0] - p1[0], p2[1] - p1[1])
        if k0 == (0.0, 0.0): k0 = (0.0, 1.0)
        kx, ky = (k0[1], -k0[0]) if rodzaj == '1' else k0
        dl = math.hypot(kx, ky)
        for g in getattr(wsp, 'geoms', [wsp]):
            if g.length == 0: continue
            (ax, ay), (bx, by) = g.coords[0], g.coords[-1]
            ok = ok and abs((bx - ax) * ky - (by - ay) * kx) / dl < 0.001 * g.length + 1e-6
        # The first part's side: right of p1 -> p2, or towards p2 -> p1.
        q = c1.representative_point()
        a = (list(wsp.geoms)[0] if hasattr(wsp, 'geoms') else wsp).coords[0]
        if rodzaj == '0': ok = ok and (q.x - a[0]) * k0[1] - (q.y - a[1]) * k0[0] > 0
        else: ok = ok and (q.x - a[0]) * k0[0] + (q.y - a[1]) * k0[1] < 0
    else:
        ok = wsp.distance(Point(p1)) < 0.001
    print('%.4f %.4f %.4f %d' % (c1.area, c1.union(c2).area, c1.intersection(c2).area, ok))
)";

std::string txt(gis::point p) { return dira::liczba_txt(p.x, 6) + " " + dira::liczba_txt(p.y, 6); }

struct pomiar {
  double pole = 0, suma = 0, wspolne = 0;
  int ok = 0;
};

/// One row of the shapely check for a division.
std::string wiersz(const gis::shape& dz, const dira::wynik_podzialu_pow& w, gis::point p1, gis::point p2,
                   linia_podzialu_pow l) {
  return dz.to_wkt() + "|" + w.czesc1->to_wkt() + "|" + w.czesc2->to_wkt() + "|" + txt(p1) + "|" + txt(p2) + "|" +
         std::to_string(int(l)) + "\n";
}

/// What shapely measures of the rows, one per row.
std::vector<pomiar> shapely(const std::string& wiersze) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "przypadki.txt", wiersze);
  dira::test::write_file(dir / "sprawdz.py", sprawdz_py);
  const auto r = kit::io::run(*python(), {(dir / "sprawdz.py").string(), (dir / "przypadki.txt").string()},
                              std::chrono::minutes(2), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<pomiar> w;
  std::istringstream in(r.out);
  for (pomiar m; in >> m.pole >> m.suma >> m.wspolne >> m.ok;) w.push_back(m);
  return w;
}

bool jest_shapely() {
  return python() && kit::io::run(*python(), {"-c", "import shapely"}, std::chrono::minutes(1)).exit_code == 0;
}

TEST(PodzialPow, EachLineKindReachesTheTargetAsShapelyMeasuresIt) {
  if (!jest_shapely()) GTEST_SKIP() << "python3-shapely is not installed";
  const auto dz = dzialka();
  const gis::point a = dz->get_point(0, 0), b = dz->get_point(0, 1), c = dz->get_point(0, 2), f = dz->get_point(0, 5);
  struct przypadek {
    linia_podzialu_pow linia;
    double ha;
    bool odwrotnie;
    gis::point p1, p2;
    double oczekiwane;  ///< the first part's area, m²
  };
  const std::vector<przypadek> tabela{
      {linia_podzialu_pow::rownolegla, 0.1, false, a, b, 1000},
      {linia_podzialu_pow::rownolegla, 0.4425, false, a, b, 4425},
      {linia_podzialu_pow::rownolegla, 0.8, false, b, a, 8000},
      {linia_podzialu_pow::rownolegla, 0.2, true, a, c, 6850},
      {linia_podzialu_pow::rownolegla, 0.3, false, a, a, 3000},  // one point twice: a north-south line
      {linia_podzialu_pow::prostopadla, 0.1, false, a, b, 1000},
      {linia_podzialu_pow::prostopadla, 0.5, false, f, a, 5000},
      {linia_podzialu_pow::prostopadla, 0.7, true, b, c, 1850},
      {linia_podzialu_pow::przez_punkt, 0.15, false, a, {}, 1500},
      {linia_podzialu_pow::przez_punkt, 0.6, false, a, {}, 6000},
      {linia_podzialu_pow::przez_punkt, 0.25, false, c, {}, 2500},
      {linia_podzialu_pow::przez_punkt, 0.3, true, f, {}, 5850},
  };
  gis::topology topo;
  std::string wiersze;
  for (const auto& p : tabela) {
    dira::zadanie_podzialu_pow z{.pow_ha = p.ha, .odwrotnie = p.odwrotnie, .linia = p.linia, .p1 = p.p1};
    if (p.linia != linia_podzialu_pow::przez_punkt) z.p2 = p.p2;
    const auto w = dira::podziel_na_powierzchnie(*dz, z, topo);
    ASSERT_EQ(w.stan, dira::stan_podzialu_pow::podzielono) << int(p.linia) << " " << p.ha;
    ASSERT_TRUE(w.wynik);
    EXPECT_NEAR(w.wynik->pow1, p.oczekiwane, 0.1);
    EXPECT_NEAR(w.wynik->pow2, 8850 - p.oczekiwane, 0.1);
    wiersze += wiersz(*dz, *w.wynik, p.p1, p.p2, p.linia);
  }
  const auto m = shapely(wiersze);
  ASSERT_EQ(m.size(), tabela.size());
  for (size_t i = 0; i < tabela.size(); ++i) {
    const auto& p = tabela[i];
    SCOPED_TRACE(std::to_string(int(p.linia)) + " " + std::to_string(p.ha) + (p.odwrotnie ? " odwrotnie" : ""));
    EXPECT_NEAR(m[i].pole, p.oczekiwane, 0.1);
    EXPECT_NEAR(m[i].suma, 8850, 0.01);
    EXPECT_LT(m[i].wspolne, 0.01);
    EXPECT_EQ(m[i].ok, 1);
  }
}

TEST(PodzialPow, TheCountysParcelsDivideAsShapelyMeasures) {
  if (!jest_shapely()) GTEST_SKIP() << "python3-shapely is not installed";
  dira::test::projekt_gml p({dira::test::powiat()});
  const auto dzialki = dira::warstwa_dzialek(p.k());
  gis::topology topo;
  struct przypadek {
    const gis::shape* dz;
    linia_podzialu_pow linia;
    double cel;  ///< m²
    gis::point p1, p2;
  };
  std::vector<przypadek> tabela;
  int przez_punkt = 0;
  std::string wiersze;
  dzialki->for_each([&](const gis::shape& s) {
    const double a = s.area();
    if (a < 100) return;
    // Parallel to the first side at a third, perpendicular to it at a half, through the first
    // vertex at a quarter of the area.
    const gis::point v0 = s.get_point(0, 0), v1 = s.get_point(0, 1);
    for (const auto& [l, u] : {std::pair{linia_podzialu_pow::rownolegla, 1.0 / 3}, {linia_podzialu_pow::prostopadla, 0.5},
                               {linia_podzialu_pow::przez_punkt, 0.25}}) {
      dira::zadanie_podzialu_pow z{.pow_ha = std::round(a * u) / 10000, .linia = l, .p1 = v0};
      if (l != linia_podzialu_pow::przez_punkt) z.p2 = v1;
      const auto w = dira::podziel_na_powierzchnie(s, z, topo);
      // A line turned about a corner of a concave parcel may not reach every area; the line modes always do.
      if (l == linia_podzialu_pow::przez_punkt && !w.wynik) continue;
      ASSERT_TRUE(w.wynik) << int(l) << " " << s.to_wkt();
      przez_punkt += l == linia_podzialu_pow::przez_punkt;
      tabela.push_back({&s, l, z.pow_ha * 10000, v0, v1});
      wiersze += wiersz(s, *w.wynik, v0, v1, l);
    }
  });
  ASSERT_GE(tabela.size(), 40u);
  EXPECT_GE(przez_punkt, 10);
  const auto m = shapely(wiersze);
  ASSERT_EQ(m.size(), tabela.size());
  for (size_t i = 0; i < tabela.size(); ++i) {
    SCOPED_TRACE(std::to_string(int(tabela[i].linia)) + " " + tabela[i].dz->to_wkt(2));
    EXPECT_NEAR(m[i].pole, tabela[i].cel, 0.1);
    EXPECT_NEAR(m[i].suma, tabela[i].dz->area(), 0.01);
    EXPECT_LT(m[i].wspolne, 0.01);
    EXPECT_EQ(m[i].ok, 1);
  }
}

TEST(PodzialPow, AreasAreTheGridsReducedAtTheCentroid) {
  const auto dz = dzialka();
  gis::topology topo;
  const auto w = dira::podziel_na_powierzchnie(
      *dz, {.pow_ha = 0.3, .linia = linia_podzialu_pow::rownolegla, .p1 = dz->get_point(0, 0), .p2 = dz->get_point(0, 1), .epsg = "2178"},
      topo);
  ASSERT_TRUE(w.wynik);
  const gis::point c = w.wynik->czesc1->centroid();
  const double zredukowane = dira::pole_korekta("2178", w.wynik->czesc1->area(), c.y, c.x);
  EXPECT_NEAR(zredukowane, 3000, 0.1);
  // The reduction is felt: the planar area differs from the target by more than the tolerance.
  EXPECT_GT(std::abs(w.wynik->czesc1->area() - 3000), 0.1);
}

TEST(PodzialPow, NoDivisionWithoutInputsOrForATargetNoLineReaches) {
  const auto dz = dzialka();
  const gis::point a = dz->get_point(0, 0), b = dz->get_point(0, 1);
  gis::topology topo;
  using dira::stan_podzialu_pow;
  struct przypadek {
    const char* nazwa;
    dira::zadanie_podzialu_pow z;
    stan_podzialu_pow stan;
  };
  const std::vector<przypadek> tabela{
      {"no area", {.pow_ha = 0, .p1 = a, .p2 = b}, stan_podzialu_pow::brak_danych},
      {"under 0.0001 ha", {.pow_ha = 0.00005, .p1 = a, .p2 = b}, stan_podzialu_pow::brak_danych},
      {"no point 1", {.pow_ha = 0.1, .p2 = b}, stan_podzialu_pow::brak_danych},
      {"no point 2", {.pow_ha = 0.1, .p1 = a}, stan_podzialu_pow::brak_danych},
      {"larger than the parcel", {.pow_ha = 0.9, .p1 = a, .p2 = b}, stan_podzialu_pow::nieosiagalna},
      {"the whole parcel", {.pow_ha = 0.885, .p1 = a, .p2 = b}, stan_podzialu_pow::nieosiagalna},
      {"the whole parcel reversed", {.pow_ha = 0.885, .odwrotnie = true, .p1 = a, .p2 = b}, stan_podzialu_pow::nieosiagalna},
      {"more than the parcel reversed", {.pow_ha = 1.2, .odwrotnie = true, .p1 = a, .p2 = b}, stan_podzialu_pow::nieosiagalna},
      {"through a point larger than the parcel",
       {.pow_ha = 2, .linia = linia_podzialu_pow::przez_punkt, .p1 = a}, stan_podzialu_pow::nieosiagalna},
      // A line from a point inside the parcel never divides it.
      {"through a point inside",
       {.pow_ha = 0.2, .linia = linia_podzialu_pow::przez_punkt, .p1 = gis::point{7500050, 5800040}},
       stan_podzialu_pow::nieosiagalna},
  };
  for (const auto& p : tabela) {
    const auto w = dira::podziel_na_powierzchnie(*dz, p.z, topo);
    EXPECT_EQ(w.stan, p.stan) << p.nazwa;
    EXPECT_FALSE(w.wynik) << p.nazwa;
  }
}

}  // namespace
