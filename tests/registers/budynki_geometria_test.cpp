// The panel "Budynki i lokale" by geometry against GDAL: the parcels each building of the county
// covers by more than 0.5 m², the buildings standing on more than one parcel and the parcels of
// the buildings (each once) equal what ogrinfo's SQLite dialect gives with
// ST_Area(ST_Intersection(...)) > 0.5 on a GeoPackage copy of the county's file; and a fixture of
// a building over a slanted boundary of two parcels, touching a third by 0.4 m² only.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "registers/budynki_panel.h"
#include "registers/projekt_gml.h"
#include "support/test_support.h"

namespace {

using namespace dira;

/// One text column of the rows ogrinfo prints for the SQL, in order.
std::vector<std::string> ogr_sql(const std::filesystem::path& plik, const std::string& sql) {
  const auto r = kit::io::run(*kit::io::find_program("ogrinfo"), {"-ro", "-q", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(1), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> out;
  for (size_t p = 0; (p = r.out.find(") = ", p)) != std::string::npos;) {
    p += 4;
    out.push_back(r.out.substr(p, r.out.find('\n', p) - p));
  }
  return out;
}

/// The identity an object of the file has in the project: its gml:id (GDAL's gml_id) less the
/// version, "_" and 19 characters of a time.
std::string id_iip(const char* warstwa) {
  const std::string g = std::string(warstwa) + ".gml_id";
  return "substr(" + g + ", 1, length(" + g + ") - 20)";
}

/// The building-parcel pairs GDAL gives for the SQL's "from" and "where" over layers b and d.
std::set<std::string> pary_gdal(const std::filesystem::path& plik, const std::string& z) {
  const auto v = ogr_sql(plik, "select " + id_iip("b") + " || ' ' || " + id_iip("d") + " as para " + z +
                                   " and ST_Area(ST_Intersection(b.geom, d.geom)) > 0.5");
  return {v.begin(), v.end()};
}

struct obiekt {
  int64_t id;
  std::string gml_id;
  std::unique_ptr<kit::gis::shape> ksztalt;
};

std::vector<obiekt> obiekty(kit::db::store& db, const std::string& typ) {
  std::vector<obiekt> out;
  auto c = db.fill_prepare("Obj", "(typ=?)", {kit::value(typ)});
  for (kit::db::record r; c.fill_one(r);) out.push_back({r.id, std::get<std::string>(r["GML_Id"]), obj_to_shp(r)});
  return out;
}

/// Each building with the parcels under it, every parcel a candidate (the map narrows them by
/// its spatial index first).
nakladki_budynkow nakladki(const std::vector<obiekt>& budynki, const std::vector<obiekt>& dzialki) {
  std::vector<ksztalt_budynku> kandydaci;
  for (const auto& d : dzialki) kandydaci.push_back({d.id, d.ksztalt.get()});
  kit::gis::topology topo;
  nakladki_budynkow out;
  for (const auto& b : budynki)
    if (b.ksztalt) out.emplace_back(b.id, dzialki_pod_budynkiem(topo, *b.ksztalt, kandydaci));
  return out;
}

TEST(BudynkiGeometrii, TheCountysBuildingsStandOnTheParcelsGdalGives) {
  const auto ogr2ogr = kit::io::find_program("ogr2ogr");
  if (!ogr2ogr || !kit::io::find_program("ogrinfo")) GTEST_SKIP() << "ogr2ogr/ogrinfo (gdal-bin) is not installed";
  test::temp_dir dir;
  const auto gpkg = dir / "powiat.gpkg";
  const auto r = kit::io::run(*ogr2ogr, {"-f", "GPKG", gpkg.string(), test::powiat().string(), "EGB_DzialkaEwidencyjna", "EGB_Budynek"},
                              std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string z = "from EGB_Budynek b, EGB_DzialkaEwidencyjna d where 1";
  const auto gdal = pary_gdal(gpkg, z);

  test::projekt_gml p{{test::powiat()}};
  const auto budynki = obiekty(p.db(), "EGB_Budynek"), dzialki = obiekty(p.db(), "EGB_DzialkaEwidencyjna");
  ASSERT_EQ(budynki.size(), 15u);
  std::map<int64_t, std::string> gml;
  for (const auto* v : {&budynki, &dzialki})
    for (const auto& o : *v) gml[o.id] = o.gml_id;
  const auto n = nakladki(budynki, dzialki);
  std::set<std::string> nasze;
  for (const auto& [b, dz] : n)
    for (const int64_t d : dz) nasze.insert(gml[b] + " " + gml[d]);
  EXPECT_EQ(nasze, gdal);
  ASSERT_EQ(gdal.size(), 15u) << "one parcel each";
  EXPECT_TRUE(budynki_wielu_dzialek(n).empty());

  // The parcels of all the buildings and of the first five, each once (several buildings share
  // a parcel).
  for (const size_t ile : {budynki.size(), size_t{5}}) {
    SCOPED_TRACE(ile);
    std::string w;
    for (size_t i = 0; i < ile; ++i) w += (i ? ",'" : "'") + budynki[i].gml_id + "'";
    const auto v = ogr_sql(gpkg, "select distinct " + id_iip("d") + " as dz " + z + " and " + id_iip("b") + " in (" + w +
                                     ") and ST_Area(ST_Intersection(b.geom, d.geom)) > 0.5 order by 1");
    std::vector<std::string> wynik;
    for (const int64_t d : dzialki_budynkow({n.begin(), n.begin() + static_cast<std::ptrdiff_t>(ile)})) wynik.push_back(gml[d]);
    std::ranges::sort(wynik);
    EXPECT_EQ(wynik, v);
    EXPECT_LT(v.size(), ile) << "a shared parcel comes once";
  }
}

TEST(BudynkiGeometrii, ABuildingOverTwoParcelsNamesBoth) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  // Parcels 1 and 2 parted by a slanted line (x = 4 + 0.04 (y + 20)) up to y = 9.96, parcel 3
  // north of them; building 10 over the slanted line, reaching into 3 by 10 x 0.04 = 0.4 m²;
  // building 11 within parcel 2.
  const double xg = 4 + 0.04 * 29.96;
  struct wiersz {
    int64_t id;
    const char* rodzaj;
    std::vector<kit::gis::point> punkty;
  };
  const std::vector<wiersz> wiersze = {
      {1, "dz", {{-20, -20}, {4, -20}, {xg, 9.96}, {-20, 9.96}}},
      {2, "dz", {{4, -20}, {40, -20}, {40, 9.96}, {xg, 9.96}}},
      {3, "dz", {{-20, 9.96}, {40, 9.96}, {40, 30}, {-20, 30}}},
      {10, "bud", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {11, "bud", {{20, -10}, {30, -10}, {30, -2}, {20, -2}}},
  };
  std::string csv = "gml_id,rodzaj,WKT\n";
  std::vector<obiekt> budynki, dzialki;
  for (const auto& w : wiersze) {
    auto s = std::make_unique<kit::gis::shape>(kit::gis::shape_type::polygon);
    s->add_part();
    std::string wkt;
    for (size_t i = 0; i <= w.punkty.size(); ++i) {
      const auto& pt = w.punkty[i % w.punkty.size()];
      s->add_point(pt);
      wkt += (i ? "," : "") + std::to_string(pt.x) + " " + std::to_string(pt.y);
    }
    csv += std::to_string(w.id) + "," + w.rodzaj + ",\"POLYGON((" + wkt + "))\"\n";
    (std::string_view(w.rodzaj) == "dz" ? dzialki : budynki).push_back({w.id, std::to_string(w.id), std::move(s)});
  }
  test::temp_dir dir;
  test::write_file(dir / "f.csv", csv);
  const auto gdal = ogr_sql(dir / "f.csv",
                            "select b.gml_id || ' ' || d.gml_id as para from f b, f d where b.rodzaj = 'bud' and "
                            "d.rodzaj = 'dz' and ST_Area(ST_Intersection(b.GEOMETRY, d.GEOMETRY)) > 0.5 order by 1");
  ASSERT_EQ(gdal, (std::vector<std::string>{"10 1", "10 2", "11 2"}));

  const auto n = nakladki(budynki, dzialki);
  std::vector<std::string> nasze;
  for (const auto& [b, dz] : n)
    for (const int64_t d : dz) nasze.push_back(std::to_string(b) + " " + std::to_string(d));
  EXPECT_EQ(nasze, gdal);
  EXPECT_EQ(budynki_wielu_dzialek(n), std::vector<int64_t>{10});
  EXPECT_EQ(dzialki_budynkow(n), (std::vector<int64_t>{1, 2})) << "parcel 2 once, parcel 3 not at 0.4 m²";
  EXPECT_EQ(dzialki_budynkow({n[1]}), std::vector<int64_t>{2});
}

}  // namespace
