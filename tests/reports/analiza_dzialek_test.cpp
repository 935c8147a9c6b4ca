// The parcel area analysis: the county's areas against GDAL's plane areas reduced by PROJ's
// areal scale at each centroid, the differences against exact decimal arithmetic on the
// recorded areas, the user's square metres on both sides of a difference, the scope by ids
// (no object mark written), and a small project for the rounding, vertex and code rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "model/opcje_wpisy.h"
#include "reports/analiza_dzialek.h"

namespace {

using namespace dira;

struct parcel_gdal {
  std::string idd, pew, drp;
  double pole = 0;  // the plane area reduced by the areal scale
};

/// Every parcel of the county file as GDAL reads it, with PROJ's areal scale at its centroid.
std::map<std::string, parcel_gdal> dzialki_gdal() {
  std::map<std::string, parcel_gdal> out;
  const auto w = test::ogr_wiersze(test::powiat(),
                                   "select idDzialki, powierzchniaEwidencyjna, informacjaODokladnReprezentacjiPola, "
                                   "ST_Area(geometry), ST_X(ST_Centroid(geometry)), ST_Y(ST_Centroid(geometry)) "
                                   "from EGB_DzialkaEwidencyjna");
  std::string wsp;
  for (const auto& r : w) wsp += r.at(5) + " " + r.at(4) + "\n";  // northing easting, the grid's order
  test::temp_dir dir;
  {
    // The inner block closes the stream, so the coordinates are on disk before the shell command
    // reads them.
    std::ofstream f(dir / "c.txt");
    f << wsp;
  }
  // cs2cs turns the grid coordinates into latitude and longitude, awk swaps them because proj
  // takes longitude first, and proj -S adds the scale factors in angle brackets. The projection
  // parameters must describe the same zone as EPSG:2178, or the scale would belong to another
  // grid.
  const auto skale = kit::io::run(
      "sh",
      {"-c", "cs2cs -f %.10f EPSG:2178 EPSG:4326 < '" + (dir / "c.txt").string() +
                 "' | awk '{print $2, $1}' | proj -S -f %.4f +proj=tmerc +lat_0=0 +lon_0=21 +k=0.999923 "
                 "+x_0=7500000 +y_0=0 +ellps=GRS80"},
      std::chrono::minutes(1), true);
  std::istringstream in(skale.out);
  // The output has one line for each centroid in the order written above, so rows and lines are
  // read in step.
  for (const auto& r : w) {
    std::string linia;
    std::getline(in, linia);
    // "<h k s omega a b>": s, the areal scale, is the third.
    std::istringstream t(linia.substr(linia.find('<') + 1));
    double h = 0, k = 0, s = 0;
    t >> h >> k >> s;
    // The areal scale is plane area over ellipsoid area, so dividing by it takes the plane area
    // back to the ellipsoid.
    out[r.at(0)] = {r.at(0), r.at(1), r.at(2), std::stod(r.at(3)) / s};
  }
  return out;
}

/// The recorded area in units of 10^-d hectares, read digit by digit (no binary rounding).
int64_t jednostki(const std::string& txt, int d) {
  // The digits are joined without the point: "0.12" with d = 4 becomes "0" and "1200", which is
  // 1200. A fraction longer than d is cut, not rounded, so callers pass text already written with
  // d places.
  const auto kropka = txt.find('.');
  std::string cale = txt.substr(0, kropka), ulamek = kropka == std::string::npos ? "" : txt.substr(kropka + 1);
  ulamek.resize(static_cast<size_t>(d), '0');
  return std::stoll(cale + ulamek);
}

// The reverse of jednostki. For v = -1 and d = 4 the digit "1" is padded to "00001", the point
// goes in before the last four digits, and the result is "-0.0001". The padding guarantees a digit
// before the point; zero gets no minus.
std::string jako_txt(int64_t v, int d) {
  const bool minus = v < 0;
  std::string s = std::to_string(minus ? -v : v);
  if (d > 0) {
    if (s.size() <= static_cast<size_t>(d)) s.insert(0, static_cast<size_t>(d) + 1 - s.size(), '0');
    s.insert(s.size() - static_cast<size_t>(d), ".");
  }
  return (minus ? "-" : "") + s;
}

class analiza_powiatu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the two command-line tools there is nothing to compare with, so the tests of this
    // fixture are skipped, not failed.
    if (!kit::io::find_program("ogrinfo") || !kit::io::find_program("proj")) GTEST_SKIP() << "gdal-bin, proj-bin";
    // The context is copied, so the map and the options a test sets stay with that test, while the
    // project itself is shared between tests.
    m_k = test::projekt_powiatu().k();
    m_k.mapa = &m_mapa;
  }
  test::mapa_z_projektu m_mapa{test::projekt_powiatu().db()};
  kontekst m_k;
  stan_raportu m_s;
};

TEST_F(analiza_powiatu, areas_equal_gdal_reduced_by_proj_and_differences_are_exact) {
  const auto gdal = dzialki_gdal();
  ASSERT_EQ(gdal.size(), 27u);
  ASSERT_EQ(analiza_dzialek(m_k, m_s, {.ana = "2", .epsg = "2178"}), wynik_analizy_dz::ok);
  ASSERT_EQ(m_s.trap.record_count(), 27);
  int z_punktami = 0;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    const std::string idd = m_s.trap.as_text("idd");
    SCOPED_TRACE(idd);
    const auto& g = gdal.at(idd);
    // The tolerance of one square metre leaves room for rounding to whole metres; the hectare
    // check below allows about the same, 0.00011 ha being 1.1 m2.
    EXPECT_NEAR(m_s.trap.as_float("pew_mat"), g.pole, 1.0);
    EXPECT_NEAR(m_s.trap.as_float("pew_mat_ha"), g.pole / 10000, 0.00011);
    // Precision code "2" means areas in hectares with two places; any other code is taken as four.
    const int d = g.drp == "2" ? 2 : 4;
    const std::string pew = liczba_txt(std::stod(g.pew), d);
    EXPECT_EQ(m_s.trap.as_text("pow"), pew);
    // The computed side from the program's own rounded text, the difference by integers.
    const std::string mat = m_s.trap.as_text("pow_mat");
    // Half a unit of the last place for the rounding, plus 1 m2 for the computation: 0.0051 ha
    // with two places, 0.00015 ha with four.
    EXPECT_NEAR(std::stod(mat), g.pole / 10000, std::pow(10.0, -d) / 2 + 0.0001);
    // Both areas are subtracted as whole units, so the expected text has no binary rounding in it:
    // 1234 - 1235 gives "-0.0001".
    EXPECT_EQ(m_s.trap.as_text("roznica"), jako_txt(jednostki(pew, d) - jednostki(mat, d), d));
    EXPECT_GT(m_s.trap.as_int("l_gra"), 2);
    if (!m_s.trap.as_text("stb").empty()) ++z_punktami;
  }
  EXPECT_GT(z_punktami, 0) << "the county's parcels have boundary points";
}

TEST_F(analiza_powiatu, in_square_metres_both_sides_of_the_difference_are_square_metres) {
  m_k.opcje_usera.metry = true;
  ASSERT_EQ(analiza_dzialek(m_k, m_s, {.epsg = "2178"}), wynik_analizy_dz::ok);
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    SCOPED_TRACE(m_s.trap.as_text("idd"));
    const std::string pow = m_s.trap.as_text("pow"), mat = m_s.trap.as_text("pow_mat");
    // Checked first because std::stoll stops at a point and would quietly read "0.1234" as 0
    // below.
    ASSERT_EQ(pow.find('.'), std::string::npos) << pow;
    EXPECT_EQ(mat, liczba_txt(m_s.trap.as_float("pew_mat"), 0));
    EXPECT_EQ(m_s.trap.as_text("roznica"), std::to_string(std::stoll(pow) - std::stoll(mat)));
    // The float difference stays in hectares.
    EXPECT_LT(std::abs(m_s.trap.as_float("roznica2")), 1.0);
  }
}

TEST_F(analiza_powiatu, the_selection_is_taken_by_ids_and_no_object_is_marked) {
  auto& db = test::projekt_powiatu().db();
  const auto ids = db.execute_list("select id from obj where typ='EGB_DzialkaEwidencyjna' order by id limit 2");
  ASSERT_TRUE(ids);
  std::vector<int64_t> wybrane{var_int(ids->rows.at(0).at(0)), var_int(ids->rows.at(1).at(0))};
  // Boundary points get a mark of 5 while other objects are expected at 0. The count below then
  // finds a change in either direction: a point whose mark was cleared or overwritten, or another
  // object that was marked.
  db.execute("update obj set tag=5 where typ='EGB_PunktGraniczny'");
  ASSERT_EQ(analiza_dzialek(m_k, m_s, {.zaznaczone = wybrane, .ana = "1", .epsg = "2178"}), wynik_analizy_dz::ok);
  EXPECT_EQ(m_s.trap.record_count(), 2);
  const auto oznaczone = db.execute_list("select count(*) from obj where (tag<>5 and typ='EGB_PunktGraniczny') or "
                                         "(tag<>0 and typ<>'EGB_PunktGraniczny')");
  EXPECT_EQ(var_int(oznaczone->rows.at(0).at(0)), 0);
  // The project outlives this test, so the marks are put back to zero for the tests that follow.
  db.execute("update obj set tag=0");

  // An empty list of ids is a selection of nothing, unlike a selection left out, which takes every
  // parcel. The two rows of the previous run must be gone from the reused state as well.
  ASSERT_EQ(analiza_dzialek(m_k, m_s, {.zaznaczone = std::vector<int64_t>{}}), wynik_analizy_dz::ok);
  EXPECT_EQ(m_s.trap.record_count(), 0);
  // With the parcel layer taken off the map the analysis reports that as its own result and does
  // not return ok with an empty table.
  m_mapa.bez_warstw = {"EGB_DzialkaEwidencyjna"};
  EXPECT_EQ(analiza_dzialek(m_k, m_s, {}), wynik_analizy_dz::brak_warstwy);
}

class analiza_malego : public test::maly_projekt {
 protected:
  void SetUp() override {
    // The base fixture has to run first: it prepares m_db, from which the map is made.
    maly_projekt::SetUp();
    m_mapa = std::make_unique<test::mapa_z_projektu>(*m_db);
    m_k.mapa = m_mapa.get();
  }
  /// A parcel: a rectangle of n x e metres as 5 stored points (the first repeated), or none.
  int64_t dzialka(const std::string& idd, const std::string& pew, const std::string& drp, double n, double e) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = R"({"idDzialki":")" + idd + R"(","powierzchniaEwidencyjna":")" + pew +
                R"(","powierzchniaEwidencyjna#uom":"ha","informacjaODokladnReprezentacjiPola":")" + drp + R"("})";
    // With n = 0 no coordinates are stored, which gives a parcel with attributes but no shape.
    if (n > 0) {
      // After two leading entries come the points, X with the northing and Y with the easting:
      // (1000, 2000), (1000+n, 2000), (1000+n, 2000+e), (1000, 2000+e) and the first again.
      ustaw_tablice_obj(r, "X", {1e20, 1, 1000, 1000 + n, 1000 + n, 1000, 1000});
      ustaw_tablice_obj(r, "Y", {1e20, 1, 2000, 2000, 2000 + e, 2000 + e, 2000});
    }
    return m_db->add("Obj", r);
  }
  std::unique_ptr<test::mapa_z_projektu> m_mapa;
};

TEST_F(analiza_malego, rounding_of_areas_and_of_their_differences) {
  dzialka("146501_1.0001.1", "0.1234", "1", 10, 123.54);   // 1235.4 m2
  dzialka("146501_1.0001.2", "0.12", "2", 10, 124.9);      // 1249 m2
  dzialka("146501_1.0001.3", "0.0500", "1", 0, 0);         // no shape
  stan_raportu s;
  ASSERT_EQ(analiza_dzialek(m_k, s, {.ana = "2"}), wynik_analizy_dz::ok);
  ASSERT_EQ(s.trap.record_count(), 3);
  struct oczekiwane {
    std::string pew_mat, pew_mat_ha, pow, pow_mat, roznica, l_gra;
  };
  // Row 1: 10 x 123.54 = 1235.4 m2 rounds to 1235, or 0.1235 ha, and 0.1234 - 0.1235 = -0.0001.
  // Row 2 has precision code 2, so 0.1249 ha is shown as 0.12 and the difference is 0.00. Row 3
  // has no shape and keeps only its recorded area. Four vertices are counted from five stored
  // points, as the repeated one is left out.
  const oczekiwane o[] = {{"1235", "0.1235", "0.1234", "0.1235", "-0.0001", "4"},
                          {"1249", "0.1249", "0.12", "0.12", "0.00", "4"},
                          {"", "", "0.0500", "", "", ""}};
  int i = 0;
  for (s.trap.first(); !s.trap.eof(); s.trap.next(), ++i) {
    SCOPED_TRACE(i);
    // A null is turned into an empty text, so a missing area is told apart from a computed zero.
    EXPECT_EQ(s.trap.is_null("pew_mat") ? "" : liczba_txt(s.trap.as_float("pew_mat"), 0), o[i].pew_mat);
    EXPECT_EQ(s.trap.is_null("pew_mat_ha") ? "" : liczba_txt(s.trap.as_float("pew_mat_ha"), 4), o[i].pew_mat_ha);
    EXPECT_EQ(s.trap.as_text("pow"), o[i].pow);
    EXPECT_EQ(s.trap.as_text("pow_mat"), o[i].pow_mat);
    EXPECT_EQ(s.trap.as_text("roznica"), o[i].roznica);
    EXPECT_EQ(s.trap.as_text("l_gra"), o[i].l_gra);
    EXPECT_EQ(s.trap.as_text("l_pow"), "") << "no link member, no count";
  }
  // At depth 0 the boundary-point columns stay empty.
  ASSERT_EQ(analiza_dzialek(m_k, s, {.ana = "0"}), wynik_analizy_dz::ok);
  for (s.trap.first(); !s.trap.eof(); s.trap.next())
    for (const char* kol : {"spd", "isd", "stb", "operat", "l_gra", "l_pow"}) EXPECT_EQ(s.trap.as_text(kol), "") << kol;
}

TEST(kody_punktow, codes_one_to_six_as_they_are_others_as_zero_or_left_out) {
  // The codes come out sorted and once each: "1", "1", "3" and an empty one give "0, 1, 3", the
  // empty code counting as 0. Numbers above 6 are left out, so "7" and "12" give an empty text,
  // and blanks around a code are ignored.
  const struct {
    std::vector<std::string> kody;
    std::string wynik;
  } przypadki[] = {
      {{"1", "1", "3", ""}, "0, 1, 3"},
      {{"6", "2"}, "2, 6"},
      {{"7", "12"}, ""},
      {{"x", "0", " 4 "}, "0, 4"},
      {{}, ""},
  };
  for (const auto& p : przypadki) EXPECT_EQ(kody_punktow_txt(p.kody), p.wynik);
}

}  // namespace
