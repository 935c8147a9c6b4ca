// Parcel division on a parcel of the county file: the cuts of a table of cutters against GDAL's
// SQLite dialect (ST_Split, ST_Intersection, ST_Area) reduced by the grid's areal factor that
// proj -S gives; the temporary numbers, the numbering patterns and the numbers file.

#include "topology/podzial.h"
#include "topology/podzial_wykaz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>

#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "kit/report/export.h"
#include "model/geometria_obj.h"
#include "registers/projekt_gml.h"
#include "support/test_support.h"

namespace gis = kit::gis;

namespace {

/// Every value a GDAL SQLite-dialect query prints, in order.
std::vector<std::string> ogr_sql(const std::filesystem::path& plik, const std::string& sql) {
  const auto ogr = kit::io::find_program("ogrinfo");
  const auto r = kit::io::run(*ogr, {"-ro", "-q", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(1), true);
  std::vector<std::string> out;
  size_t p = 0;
  while ((p = r.out.find(") = ", p)) != std::string::npos) {
    p += 4;
    out.push_back(r.out.substr(p, r.out.find('\n', p) - p));
  }
  return out;
}

std::vector<double> liczby(const std::string& t) {
  std::vector<double> w;
  const std::regex r(R"(-?\d+(\.\d+)?)");
  for (auto it = std::sregex_iterator(t.begin(), t.end(), r); it != std::sregex_iterator(); ++it)
    w.push_back(std::stod(it->str()));
  return w;
}

/// The areal factor of the county's grid (EPSG:2178) at a point, by proj -S.
double czynnik_pola(gis::point p) {
  const std::string uklad = "+proj=tmerc +lat_0=0 +lon_0=21 +k=0.999923 +x_0=7500000 +y_0=0 +ellps=GRS80";
  const std::string cmd = "echo '" + std::to_string(p.x) + " " + std::to_string(p.y) + "' | proj -I -f %.10f " + uklad +
                          " | proj -S -f %.6f " + uklad;
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    ::pclose(f);
  }
  const auto v = liczby(out.substr(out.find('<')));
  return v.size() >= 3 ? v[2] : 0;
}

std::unique_ptr<gis::shape> linia(std::vector<gis::point> pkt) {
  auto s = std::make_unique<gis::shape>(gis::shape_type::line);
  s->add_part();
  for (auto p : pkt) s->add_point(p);
  return s;
}

gis::point przesun(gis::point a, gis::point b, double d) {
  const double l = std::hypot(b.x - a.x, b.y - a.y);
  return {a.x + (b.x - a.x) / l * d, a.y + (b.y - a.y) / l * d};
}

class Podzial : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kit::io::find_program("ogrinfo") || !kit::io::find_program("proj")) return;
    p = new dira::test::projekt_gml({dira::test::powiat()});
  }
  static void TearDownTestSuite() {
    delete p;
    p = nullptr;
  }
  void SetUp() override {
    if (!p) GTEST_SKIP() << "gdal-bin or proj-bin is not installed";
    k = p->k();
    dzialki = dira::warstwa_dzialek(k);
    dane = dira::dane_z_projektu(k);
    src = dir / "punkt.geojson";
    std::ofstream(src) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"a":1},)"
                          R"("geometry":{"type":"Point","coordinates":[0,0]}}]})";
  }
  static dira::test::projekt_gml* p;
  dira::kontekst k;
  std::unique_ptr<gis::vector_layer> dzialki;
  dira::dane_podzialu dane;
  dira::test::temp_dir dir;
  std::filesystem::path src;
};
dira::test::projekt_gml* Podzial::p = nullptr;

/// A parcel of some thousand square metres that a line through its inner point crosses at two
/// points only, and a convex corner of it.
struct wybrana {
  const gis::shape* ksztalt = nullptr;
  gis::point c1, c2;         ///< where the line crosses it, west to east
  gis::point v, va, vb;      ///< a convex corner and its neighbours
};

wybrana wybierz(const gis::vector_layer& l) {
  wybrana w;
  l.for_each([&](const gis::shape& s) {
    if (w.ksztalt || s.part_count() != 1 || s.area() < 1500 || s.area() > 20000) return;
    const gis::point q = s.point_on_shape();
    const auto b = s.bounds();
    const auto l = linia({{b.xmin - 1, q.y}, {b.xmax + 1, q.y}});
    auto c = s.crossings(*l);
    if (c.size() != 2) return;
    std::sort(c.begin(), c.end(), [](auto a, auto b) { return a.x < b.x; });
    // Crossing points well apart from every vertex, so that neither lies on a corner.
    for (int i = 0; i < s.part_size(0); ++i)
      for (auto x : c)
        if (std::hypot(s.get_point(0, i).x - x.x, s.get_point(0, i).y - x.y) < 2) return;
    const int n = s.part_size(0) - 1;
    for (int i = 0; i < n; ++i) {
      const gis::point v = s.get_point(0, i), a = s.get_point(0, (i + n - 1) % n), bb = s.get_point(0, i + 1);
      if (std::hypot(a.x - v.x, a.y - v.y) < 3 || std::hypot(bb.x - v.x, bb.y - v.y) < 3) continue;
      const gis::point m1 = przesun(v, a, 0.5), m2 = przesun(v, bb, 0.5);
      // A real corner: the triangle cut off is some hundredths of a square metre, not a hair.
      if (std::abs((m1.x - v.x) * (m2.y - v.y) - (m1.y - v.y) * (m2.x - v.x)) < 0.1) continue;
      gis::shape srodek(gis::shape_type::point);
      srodek.add_part();
      srodek.add_point({(m1.x + m2.x) / 2, (m1.y + m2.y) / 2});
      if (!srodek.within(s)) continue;
      w = {&s, c[0], c[1], v, a, bb};
      return;
    }
  });
  return w;
}

}  // namespace

TEST_F(Podzial, CutsOfACountyParcelAgreeWithGdalAndTheGridsAreaFactor) {
  const wybrana w = wybierz(*dzialki);
  ASSERT_TRUE(w.ksztalt);
  const std::string pw = "ST_GeomFromText('" + w.ksztalt->to_wkt(6) + "')";
  const double s = czynnik_pola(w.ksztalt->centroid());
  ASSERT_GT(s, 0.99);
  const gis::point q = w.ksztalt->point_on_shape();
  const gis::point cw = przesun(w.c1, w.c2, -0.5), ce = przesun(w.c2, w.c1, -0.5);
  const auto przez = linia({cw, ce});
  // Ten two-point lines making up the crossing line.
  std::vector<std::unique_ptr<gis::shape>> dziesiec;
  for (int i = 0; i < 10; ++i)
    dziesiec.push_back(linia({{cw.x + (ce.x - cw.x) * i / 10, cw.y}, {cw.x + (ce.x - cw.x) * (i + 1) / 10, cw.y}}));
  const auto krotka = linia({przesun(w.c1, w.c2, 0.03), przesun(w.c2, w.c1, 0.03)});
  auto kwadrat = std::make_unique<gis::shape>(gis::shape_type::polygon);
  kwadrat->add_part();
  for (gis::point d : {gis::point{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}}) kwadrat->add_point({q.x + d.x, q.y + d.y});
  ASSERT_TRUE(kwadrat->within(*w.ksztalt));
  // Across a convex corner, cutting off a triangle of a few hundredths of a square metre.
  const gis::point m1 = przesun(w.v, w.va, 0.5), m2 = przesun(w.v, w.vb, 0.5);
  const auto zaciecie = linia({przesun(m1, m2, -1.0), przesun(m2, m1, -1.0)});

  const auto wkt = [](const gis::shape& g) { return "ST_GeomFromText('" + g.to_wkt(6) + "')"; };
  const std::string split = "ST_Split(" + pw + ", " + wkt(*przez) + ")";
  const std::string split_rog = "ST_Split(" + pw + ", " + wkt(*zaciecie) + ")";
  struct przypadek {
    const char* nazwa;
    std::vector<const gis::shape*> tnace;
    std::function<void(dira::opcje_podzialu&)> opcje;
    std::vector<std::string> pola;  ///< expected areas, each an SQL expression
    std::string punkty;             ///< the new points, an SQL geometry (empty: none checked)
  };
  const std::string przeciecia = "ST_Intersection(ST_Boundary(" + pw + "), " + wkt(*przez) + ")";
  const std::vector<std::string> dwie{"ST_Area(ST_GeometryN(" + split + ",1))", "ST_Area(ST_GeometryN(" + split + ",2))"};
  std::vector<const gis::shape*> dz;
  for (auto& l : dziesiec) dz.push_back(l.get());
  const przypadek przypadki[] = {
      {"a line across", {przez.get()}, [](auto&) {}, dwie, przeciecia},
      {"3 cm short, lengthened", {krotka.get()}, [](auto&) {}, dwie, przeciecia},
      {"3 cm short, not lengthened", {krotka.get()}, [](auto& o) { o.przedluz = false; }, {}, ""},
      {"an inner area",
       {kwadrat.get()},
       [](auto&) {},
       {"ST_Area(ST_Difference(" + pw + ", " + wkt(*kwadrat) + "))", "4"},
       ""},
      {"ten joined two-point lines", dz, [](auto& o) { o.polacz = true; }, dwie, przeciecia},
      // Joining the lines keeps the areas among the cutters.
      {"an inner area among joined lines",
       {kwadrat.get()},
       [](auto& o) { o.polacz = true; },
       {"ST_Area(ST_Difference(" + pw + ", " + wkt(*kwadrat) + "))", "4"},
       ""},
      {"a sliver under 1 m2 dropped", {zaciecie.get()}, [](auto&) {}, {}, ""},
      {"a sliver under 1 m2 kept",
       {zaciecie.get()},
       [](auto& o) { o.dz_1m2 = true; },
       {"ST_Area(ST_GeometryN(" + split_rog + ",1))", "ST_Area(ST_GeometryN(" + split_rog + ",2))"},
       ""},
  };
  const std::string idd = dane.identyfikator(dira::int_or0(w.ksztalt->get_field("id_obj")));
  ASSERT_FALSE(idd.empty());
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    gis::vector_layer tnace;
    for (const auto* t : c.tnace) tnace.add_shape(*t, false);
    dira::opcje_podzialu o;
    o.epsg = "2178";
    c.opcje(o);
    const auto r = dira::podziel(*dzialki, tnace, o, dane);
    ASSERT_EQ(r.dzialki.size(), c.pola.size());
    std::vector<double> jest, ma;
    for (const auto& n : r.dzialki) {
      EXPECT_EQ(n.id_old, idd);
      jest.push_back(n.pew_new);
    }
    for (const auto& e : c.pola) {
      const auto v = ogr_sql(src, "select " + e);
      ASSERT_EQ(v.size(), 1u) << e;
      ma.push_back(std::stod(v[0]) / s);
    }
    std::sort(jest.begin(), jest.end());
    std::sort(ma.begin(), ma.end());
    for (size_t i = 0; i < ma.size(); ++i) EXPECT_NEAR(jest[i], ma[i], 1.0) << i;
    if (!c.punkty.empty()) {
      const auto v = liczby(ogr_sql(src, "select ST_AsText(" + c.punkty + ")").at(0));
      ASSERT_EQ(v.size(), 4u);
      for (size_t i = 0; i < 2; ++i) {
        const double e = v[2 * i], n = v[2 * i + 1];
        const auto it = std::find_if(r.punkty.begin(), r.punkty.end(), [&](const dira::nowy_punkt& t) {
          return std::abs(t.x - n) <= 0.01 && std::abs(t.y - e) <= 0.01;
        });
        ASSERT_NE(it, r.punkty.end()) << e << " " << n;
        EXPECT_NE(it->idd_dz.find(idd), std::string::npos);
        // A crossing point lies on a boundary segment of the divided parcel, recorded for the neighbours.
        EXPECT_NE(it->xl1 + it->xl2, 0.0);
      }
    }
  }
}

TEST_F(Podzial, TemporaryNumbersGoOnAfterTheProjectsHighestAndEndedParcelsStay) {
  const wybrana w = wybierz(*dzialki);
  ASSERT_TRUE(w.ksztalt);
  const auto przez = linia({przesun(w.c1, w.c2, -0.5), przesun(w.c2, w.c1, -0.5)});
  gis::vector_layer tnace;
  tnace.add_shape(*przez, false);
  dira::opcje_podzialu o;
  const int64_t id = dira::int_or0(w.ksztalt->get_field("id_obj"));
  const std::string idd = dane.identyfikator(id);
  const std::string prefiks = idd.substr(0, idd.rfind('.') + 1);
  dane.max_nr = 7;
  auto r = dira::podziel(*dzialki, tnace, o, dane);
  ASSERT_EQ(r.dzialki.size(), 2u);
  EXPECT_EQ(r.dzialki[0].id_new, prefiks + "X8");
  EXPECT_EQ(r.dzialki[1].id_new, prefiks + "X9");
  EXPECT_EQ(r.dzialki[0].id_old_dz, id);
  // A parcel whose version has ended is not divided; its crossing points are still listed.
  dane.zakonczona = [id](int64_t i) { return i == id; };
  r = dira::podziel(*dzialki, tnace, o, dane);
  EXPECT_TRUE(r.dzialki.empty());
  EXPECT_GE(r.punkty.size(), 2u);
  // A crossing point within 3 cm of a stored boundary point is no new point; 3.5 cm away it is.
  // The crossing point at the west end, as the kit computes it (x easting, y northing).
  const double x0 = w.c1.y, y0 = w.c1.x;
  for (const auto& [d, mniej] : {std::pair{0.025, size_t{1}}, std::pair{0.035, size_t{0}}}) {
    SCOPED_TRACE(d);
    dane.punkty_granicy = {{x0 + d, y0}};
    EXPECT_EQ(dira::podziel(*dzialki, tnace, o, dane).punkty.size(), r.punkty.size() - mniej);
  }
}

// The coordinate list of a cut parcel: its head names the unit and the precinct the county file
// records for the divided parcel (143204_2 Leszno, 143204_2.0033 Zaborów), every new point is a
// row with its number, both coordinates to the centimetre and the parcel it lies on.
TEST_F(Podzial, CoordinateListNamesTheDividedParcelsUnitAndPrecinctAndListsThePoints) {
  if (!kit::io::find_program("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  const wybrana w = wybierz(*dzialki);
  ASSERT_TRUE(w.ksztalt);
  gis::vector_layer tnace;
  tnace.add_shape(*linia({przesun(w.c1, w.c2, -0.5), przesun(w.c2, w.c1, -0.5)}), false);
  auto r = dira::podziel(*dzialki, tnace, dira::opcje_podzialu{}, dane);
  ASSERT_EQ(r.dzialki.size(), 2u);
  ASSERT_EQ(r.punkty.size(), 2u);
  const auto nr = dira::zanumeruj("P100", r.punkty.size());
  ASSERT_TRUE(nr);
  for (size_t i = 0; i < r.punkty.size(); ++i) r.punkty[i].nr = (*nr)[i];
  const std::string idd = r.dzialki.front().id_old;
  ASSERT_TRUE(idd.starts_with("143204_2.0033.")) << idd;

  auto t = kit::report::report_template::load(dira::szablon_wykazu_wsp(std::string(DIRA_SOURCE_DIR) + "/data"));
  ASSERT_TRUE(t);
  kit::report::prepared_document doc;
  ASSERT_TRUE(dira::przygotuj_wykaz_wsp(r.punkty, dira::naglowek_wykazu_wsp(k, idd), *t, doc));
  const auto pdf = dir / "wykaz.pdf";
  ASSERT_TRUE(kit::report::export_pdf(doc, pdf));
  const std::string tekst =
      kit::io::run(*kit::io::find_program("pdftotext"), {"-layout", pdf.string(), "-"}, std::chrono::minutes(1), true)
          .out;
  EXPECT_NE(tekst.find("WYKAZ WSPÓŁRZĘDNYCH"), std::string::npos) << tekst;
  EXPECT_TRUE(std::regex_search(tekst, std::regex(R"(Jedn\. ew\.: Leszno\b)"))) << tekst;
  EXPECT_TRUE(std::regex_search(tekst, std::regex(R"(Obręb: Zaborów\b)"))) << tekst;
  // The crossing points as the kit computes them (x easting, y northing), within the centimetre
  // of the cut's rounding; the list prints northing first, both with 2 decimals, and each point
  // names the divided parcel's number among its parcels.
  const std::string numer = idd.substr(idd.rfind('.') + 1);
  const std::regex wiersz(R"((P10[01]) +(\d+\.\d\d) +(\d+\.\d\d) +([^\n]*))");
  std::string wiersze;
  for (const gis::point c : {w.c1, w.c2}) {
    SCOPED_TRACE(std::to_string(c.y) + " " + std::to_string(c.x));
    bool jest = false;
    for (auto it = std::sregex_iterator(tekst.begin(), tekst.end(), wiersz); it != std::sregex_iterator(); ++it) {
      const auto& m = *it;
      if (std::abs(std::stod(m[2]) - c.y) > 0.011 || std::abs(std::stod(m[3]) - c.x) > 0.011) continue;
      jest = true;
      wiersze += m[1].str();
      EXPECT_TRUE(std::regex_search(m[4].str(), std::regex("(^|, )" + numer + "(,|$| )"))) << m[4];
    }
    EXPECT_TRUE(jest) << tekst;
  }
  EXPECT_TRUE(wiersze == "P100P101" || wiersze == "P101P100") << wiersze;
}

TEST(NumeryPodzialu, PatternsNumberFromTheirFirstDigitRunOrAfterTheLastDot) {
  const struct {
    const char* wzorzec;
    std::vector<std::string> numery;
  } przypadki[] = {
      {"P100", {"P100", "P101", "P102"}},
      {"A12b", {"A12b", "A13b"}},
      {"146501_1.0001.7", {"146501_1.0001.7", "146501_1.0001.8"}},
      {"1.a5", {"1.a5", "2.a5"}},
      {"P0099", {"P99", "P100"}},
      {"", {"1", "2"}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.wzorzec);
    EXPECT_EQ(dira::zanumeruj(c.wzorzec, c.numery.size()), c.numery);
  }
  EXPECT_FALSE(dira::zanumeruj("Pxx", 2));
}

TEST(NumeryPodzialu, NumbersFileReadsBackWithPythonCsvAsWindows1250) {
  if (!kit::io::find_program("python3")) GTEST_SKIP() << "python3 is not installed";
  std::vector<dira::nowa_dzialka> dz(2);
  dz[0] = {.id = 1, .id_old = "146501_1.0001.7", .id_new = "146501_1.0001.X1", .pew_old = 1234, .pew_new = 600.4};
  dz[1] = {.id = 2, .id_old = "146501_1.0001.7", .id_new = "146501_1.0001.Xł2", .pew_old = 1234, .pew_new = 633.6};
  dira::test::temp_dir d;
  const auto plik = d / "numery.txt";
  std::ofstream(plik, std::ios::binary) << dira::plik_numerow(dz);
  const auto r = kit::io::run(*kit::io::find_program("python3"),
                              {"-c",
                               "import csv,sys\n"
                               "with open(sys.argv[1], newline='', encoding='cp1250') as f:\n"
                               "  for w in csv.reader(f, delimiter=';'): print('|'.join(w))\n"
                               "print(open(sys.argv[1],'rb').read().count(b'\\r\\n'))",
                               plik.string()},
                              std::chrono::minutes(1), true);
  EXPECT_EQ(r.out,
            "146501_1.0001.7|1234|146501_1.0001.X1|600\n"
            "146501_1.0001.7|1234|146501_1.0001.Xł2|634\n2\n");
}
