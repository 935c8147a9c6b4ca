// The graphic extract of a generated parcel with an enclave against GDAL's reading of the same
// file: its parts, each part's vertices in order from the ring's first and the side from each
// to the next, within 5 mm, as ogrinfo's SQLite dialect gives them (ST_PointN, ST_Distance).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "projekt_wypisu.h"
#include "registers/wypis_dane.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

// The values of one column in the rows ogrinfo prints, in order.
std::vector<std::string> kolumna(const std::string& wynik, const std::string& nazwa) {
  std::vector<std::string> out;
  std::istringstream in(wynik);
  for (std::string l; std::getline(in, l);) {
    const auto a = l.find("  " + nazwa + " (");
    const auto rowne = l.find(" = ");
    if (a == 0 && rowne != std::string::npos) out.push_back(l.substr(rowne + 3));
  }
  return out;
}

std::string ogr(const fs::path& gml, const std::string& sql) {
  return test::wyjscie("ogrinfo -ro -q -dialect SQLite -sql \"" + sql + "\" '" + gml.string() + "' 2>&1");
}

struct wierzcholek {
  double x, y, dl;
};

TEST(wypis_graficzny, an_enclaves_parts_vertices_and_sides_match_gdal) {
  test::temp_dir dir;
  const auto gml = dir.path() / "enklawy.gml";
  ASSERT_EQ(std::system(("python3 '" + test::shared_data("../tools/gen_gml.py").string() +
                         "' --model egib2021 --parcels 40 --seed 3 --quiet --out '" + gml.string() + "'")
                            .c_str()),
            0);
  const auto z_enklawa = kolumna(ogr(gml, "SELECT idDzialki FROM EGB_DzialkaEwidencyjna WHERE "
                                          "ST_NumInteriorRing(geometria) > 0"),
                                 "idDzialki");
  ASSERT_FALSE(z_enklawa.empty()) << "the generator makes parcels with enclaves";
  const std::string idd = z_enklawa.front();
  const int wewn = std::stoi(kolumna(ogr(gml, "SELECT ST_NumInteriorRing(geometria) n FROM EGB_DzialkaEwidencyjna "
                                              "WHERE idDzialki='" + idd + "'"),
                                     "n")
                                 .at(0));
  // Each ring's points by GDAL: the closing point repeats the first and is not listed.
  std::vector<std::vector<wierzcholek>> czesci;
  for (int r = 0; r <= wewn; ++r) {
    const std::string pierscien = r == 0 ? "ST_ExteriorRing(geometria)" : "ST_InteriorRingN(geometria," + std::to_string(r) + ")";
    const std::string z = " FROM (SELECT " + pierscien + " g FROM EGB_DzialkaEwidencyjna WHERE idDzialki='" + idd + "')";
    const int n = std::stoi(kolumna(ogr(gml, "SELECT ST_NPoints(g) n" + z), "n").at(0));
    std::string sql;
    for (int i = 1; i < n; ++i) {
      if (!sql.empty()) sql += " UNION ALL ";
      const std::string p = "ST_PointN(g," + std::to_string(i) + ")", q = "ST_PointN(g," + std::to_string(i + 1) + ")";
      sql += "SELECT " + std::to_string(i) + " i, ST_X(" + p + ") x, ST_Y(" + p + ") y, ST_Distance(" + p + "," + q +
             ") d" + z;
    }
    const auto w = ogr(gml, sql + " ORDER BY i");
    const auto xs = kolumna(w, "x"), ys = kolumna(w, "y"), ds = kolumna(w, "d");
    ASSERT_EQ(xs.size(), static_cast<size_t>(n - 1)) << w;
    std::vector<wierzcholek> c;
    for (size_t i = 0; i < xs.size(); ++i) c.push_back({std::stod(xs[i]), std::stod(ys[i]), std::stod(ds[i])});
    czesci.push_back(c);
  }

  test::projekt_wypisu p({gml});
  kontekst k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  auto r = p.db()->execute_list(
      "select ID from Obj where Typ='EGB_DzialkaEwidencyjna' and jsonget(Attr,'idDzialki')=?", {idd});
  ASSERT_TRUE(r && !r->rows.empty());
  dane_wypisu d;
  ASSERT_EQ(zbierz_wypis(k, static_cast<int>(std::get<int64_t>(r->rows[0][0])), rodzaj_wypisu::graficzny, d),
            wynik_wypisu::obiekt);
  ASSERT_EQ(d.tp2.record_count(), wewn + 1);
  std::map<int64_t, std::vector<wierzcholek>> nasze;
  for (d.tp1.first(); !d.tp1.eof(); d.tp1.next())
    nasze[d.tp1.as_int("enklawa")].push_back({d.tp1.as_float("x"), d.tp1.as_float("y"), d.tp1.as_float("dl")});
  ASSERT_EQ(nasze.size(), czesci.size());
  // GDAL may give the plane's axes either way round: the first vertex tells which.
  const bool odwrocone = std::abs(czesci[0][0].x - nasze[0][0].y) < 0.005;
  for (size_t c = 0; c < czesci.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(nasze[static_cast<int64_t>(c)].size(), czesci[c].size());
    // The import keeps each ring's first vertex and may turn the ring round: GDAL's ring is
    // then read backwards, each side that of the vertex before.
    auto& g = czesci[c];
    const auto& n0 = nasze[static_cast<int64_t>(c)];
    if (g.size() > 2 && std::abs((odwrocone ? n0[1].y : n0[1].x) - g[1].x) > 0.005) {
      std::vector<wierzcholek> wstecz{g[0]};
      for (size_t i = g.size() - 1; i >= 1; --i) wstecz.push_back(g[i]);
      for (size_t i = 0; i < g.size(); ++i) wstecz[i].dl = g[g.size() - 1 - i].dl;
      g = wstecz;
    }
    for (size_t i = 0; i < czesci[c].size(); ++i) {
      const auto& a = nasze[static_cast<int64_t>(c)][i];
      const auto& b = czesci[c][i];
      EXPECT_NEAR(odwrocone ? a.y : a.x, b.x, 0.005) << i;
      EXPECT_NEAR(odwrocone ? a.x : a.y, b.y, 0.005) << i;
      EXPECT_NEAR(a.dl, b.dl, 0.005) << i;
    }
  }
}

}  // namespace
