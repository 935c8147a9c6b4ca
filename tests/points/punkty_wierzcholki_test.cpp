// The vertex road: the vertices of the objects chosen on the map become numbered survey points,
// a ring's closing vertex once, the running number on across parts and objects, the ordinal
// within each part; the points sit where GDAL's ogrinfo reads the vertices of the GML file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <sstream>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "points/punkty_fixture.h"
#include "points/punkty_import.h"
#include "points/punkty_tabela.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

constexpr const char* stamp = "2024-06-01T10:00:00";

struct punkt {
  std::string nr, dod, uwagi, zrodlo;
  bool ma_dod = false;
  double x = 0, y = 0;
};

std::vector<punkt> punkty(kit::db::store& db) {
  std::vector<punkt> out;
  auto kursor = db.fill_prepare("Obj", "(typ=?)", {std::string(warstwa_punktow)}, "id,Attr,X,Y,TagStr,TagStr2,Kolor,Visible");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    EXPECT_EQ(var_int(r["Kolor"]), 12632256);
    EXPECT_TRUE(var_int(r["Visible"]));
    const auto a = kol_json(r, "Attr");
    EXPECT_EQ(json_txt("Data", wsk(a)), stamp);
    const std::string doc = var_txt(r["Attr"]);
    out.push_back({json_txt("Numer", wsk(a)), json_txt("DOD", wsk(a)), var_txt(r["TagStr"]), var_txt(r["TagStr2"]),
                   doc.find("\"DOD\"") != std::string::npos, wsp_punktu(tablica_obj(r, "X")).value_or(0),
                   wsp_punktu(tablica_obj(r, "Y")).value_or(0)});
  }
  return out;
}

std::vector<ksztalt_warstwy> dzialki_na_mapie(kit::db::store& db) {
  test::mapa_projektu_testowa mapa(db);
  auto k = mapa.w_zasiegu("EGB_DzialkaEwidencyjna", {0, 0, 1e8, 1e8});
  return k ? *k : std::vector<ksztalt_warstwy>{};
}

TEST(punkty_wierzcholkow, closed_four_corner_polygons_give_numbered_points_on_the_gml_vertices) {
  const fs::path gml = fs::path(DIRA_SOURCE_DIR) / "tests/data/points/wierzcholki.gml";
  test::projekt_gml p({gml});
  auto& db = p.db();
  const auto ksztalty = dzialki_na_mapie(db);
  ASSERT_EQ(ksztalty.size(), 2u);
  const auto w = importuj_wierzcholki(test::kontekst_projektu(p), ksztalty, {.przedrostek = "P", .od = 1, .dod = true}, stamp);
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.dodane, 8);

  const auto pk = punkty(db);
  ASSERT_EQ(pk.size(), 8u);
  const std::vector<std::string> nr{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};
  const std::vector<std::string> dod{"1", "2", "3", "4", "1", "2", "3", "4"};
  for (size_t i = 0; i < pk.size(); ++i) {
    EXPECT_EQ(pk[i].nr, nr[i]);
    EXPECT_EQ(pk[i].dod, dod[i]) << pk[i].nr;
    EXPECT_EQ(pk[i].zrodlo, std::to_string(ksztalty[i / 4].id_obj)) << pk[i].nr;
    EXPECT_EQ(pk[i].uwagi, "") << pk[i].nr;
  }

  // The vertices as GDAL reads the file: easting northing, each ring closed.
  const auto ogr = kit::io::find_program("ogrinfo");
  if (!ogr) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  const auto r = kit::io::run(*ogr, {"-ro", "-q", "-al", "-oo", "WRITE_GFS=NO", gml.string()}, std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::pair<double, double>> wierzcholki;  // northing, easting
  const std::regex ring(R"(POLYGON \(\(([^)]*)\)\))");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), ring); it != std::sregex_iterator(); ++it) {
    std::vector<std::pair<double, double>> pierscien;
    std::stringstream ss((*it)[1].str());
    for (std::string para; std::getline(ss, para, ',');) {
      double e = 0, n = 0;
      std::stringstream(para) >> e >> n;
      pierscien.emplace_back(n, e);
    }
    ASSERT_GE(pierscien.size(), 2u);
    ASSERT_EQ(pierscien.front(), pierscien.back());
    wierzcholki.insert(wierzcholki.end(), pierscien.begin(), pierscien.end() - 1);
  }
  // Each polygon's four points on its four corners, each corner once (the import may store a
  // ring turned the other way round, so the order is the project's).
  ASSERT_EQ(wierzcholki.size(), pk.size());
  std::vector<bool> zajety(wierzcholki.size(), false);
  for (size_t i = 0; i < pk.size(); ++i) {
    bool trafil = false;
    for (size_t v = i / 4 * 4; v < i / 4 * 4 + 4 && !trafil; ++v)
      if (!zajety[v] && std::abs(pk[i].x - wierzcholki[v].first) < 0.001 &&
          std::abs(pk[i].y - wierzcholki[v].second) < 0.001)
        zajety[v] = trafil = true;
    EXPECT_TRUE(trafil) << pk[i].nr << " " << pk[i].x << " " << pk[i].y;
  }

  // One operation: its undo takes every point away.
  ASSERT_TRUE(test::cofnij_ostatnie(db));
  EXPECT_TRUE(punkty(db).empty());
}

TEST(punkty_wierzcholkow, numbering_scheme_runs_on_across_parts_and_objects) {
  test::projekt_gml p({});
  auto& db = p.db();
  const int64_t z_polem = test::dodaj_punkt(db, R"({"idDzialki":"146101_1.0001.7"})", {}, {}, "EGB_DzialkaEwidencyjna");
  const int64_t bez_pola = test::dodaj_punkt(db, R"({"nazwa":"rów"})", {}, {}, "OT_Rowy");
  // A polygon with a hole (both rings closed) and an open line of three vertices, whose first and
  // last vertex differ only below a centimetre's rounding: they are taken as one.
  ksztalt_warstwy wielokat{z_polem, {.czesci = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{2, 2}, {4, 2}, {3, 4}, {2, 2}}}}};
  ksztalt_warstwy linia{bez_pola, {.linia = true, .czesci = {{{20, 0}, {25, 5}, {30, 0}}, {{40, 0}, {41, 1}, {40.001, 0}}}}};
  const std::vector<ksztalt_warstwy> ksztalty{wielokat, linia};

  struct przypadek {
    const char* nazwa;
    schemat_numeracji s;
    std::vector<std::string> nr;
    std::vector<std::string> uwagi;
  };
  const std::vector<std::string> bez_uwag(12, "");
  const std::vector<przypadek> przypadki{
      {"suffix and start", {.przyrostek = "/A", .od = 10},
       {"10/A", "11/A", "12/A", "13/A", "14/A", "15/A", "16/A", "17/A", "18/A", "19/A", "20/A", "21/A"}, bez_uwag},
      {"prefix, start 0, remarks from the field",
       {.przedrostek = "K-", .od = 0, .pole_uwag = "IDDZIALKI", .dod = true},
       {"K-0", "K-1", "K-2", "K-3", "K-4", "K-5", "K-6", "K-7", "K-8", "K-9", "K-10", "K-11"},
       {"146101_1.0001.7", "146101_1.0001.7", "146101_1.0001.7", "146101_1.0001.7", "146101_1.0001.7",
        "146101_1.0001.7", "146101_1.0001.7", "", "", "", "", ""}},
  };
  const std::vector<std::string> dod{"1", "2", "3", "4", "1", "2", "3", "1", "2", "3", "1", "2"};
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    ASSERT_TRUE(db.execute("delete from obj where typ='Punkty'"));
    ASSERT_TRUE(importuj_wierzcholki(test::kontekst_projektu(p), ksztalty, c.s, stamp).zapisano);
    const auto pk = punkty(db);
    ASSERT_EQ(pk.size(), c.nr.size());
    for (size_t i = 0; i < pk.size(); ++i) {
      EXPECT_EQ(pk[i].nr, c.nr[i]);
      EXPECT_EQ(pk[i].ma_dod, c.s.dod) << pk[i].nr;
      if (c.s.dod) EXPECT_EQ(pk[i].dod, dod[i]) << pk[i].nr;
      EXPECT_EQ(pk[i].uwagi, c.uwagi[i]) << pk[i].nr;
      EXPECT_EQ(pk[i].zrodlo, std::to_string(i < 7 ? z_polem : bez_pola)) << pk[i].nr;
    }
    // Map order (x the easting) turned to the survey order (x the northing).
    EXPECT_DOUBLE_EQ(pk[1].x, 0);
    EXPECT_DOUBLE_EQ(pk[1].y, 10);
    EXPECT_DOUBLE_EQ(pk[8].x, 5);
    EXPECT_DOUBLE_EQ(pk[8].y, 25);
  }
}

}  // namespace
