/*
 * Checks how parcels of an earlier and a present state are joined into change groups by the area
 * they share, and how the resulting lists are ordered and numbered. Small states are built from
 * rectangles given in metres, grouped with a sensitivity in square metres, and the groups are
 * flattened to text so that kind, members and member order are compared together. Two tests also
 * measure areas with GDAL's ogrinfo and are skipped when it is absent. The county test goes the
 * whole way: GML import, both states written to a store, the search for links, then the result
 * tables.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/teryt.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_grupy.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace gis = kit::gis;

/// A rectangle as a closed ring; coordinates in metres.
std::shared_ptr<const gis::shape> prostokat(double x0, double y0, double x1, double y1) {
  auto s = std::make_shared<gis::shape>(gis::shape_type::polygon);
  s->add_part();
  // The ring runs up the left side first, so clockwise with y pointing up, and the fifth point
  // repeats the first to close it.
  for (auto p : std::vector<gis::point>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}) s->add_point(p);
  return s;
}

// One parcel of a test state. The number is just the last part of the identifier; stan() puts the
// common prefix in front of it.
struct dz {
  int64_t id;
  const char* nr;
  double x0, y0, x1, y1;
};

// Keeps the order of the input, so a case can list parcels out of number order and show that the
// grouping sorts them itself.
std::vector<dzialka_stanu> stan(const std::vector<dz>& d) {
  std::vector<dzialka_stanu> w;
  for (const auto& p : d) w.push_back({p.id, std::string("146501_1.0001.") + p.nr, prostokat(p.x0, p.y0, p.x1, p.y1)});
  return w;
}

/// A group as "kind: old ids | new ids", for comparing whole results at once.
std::string opis(const grupa_zmian& g) {
  // Ids are written in the order the group holds them, so an expected text such as "1 | 102 101
  // 103" also checks the sorting inside the group.
  std::string s = typ_zmiany_txt(g.rodzaj) + ":";
  for (auto id : g.dot) s += " " + std::to_string(id);
  s += " |";
  for (auto id : g.nowe) s += " " + std::to_string(id);
  return s;
}

// Sorts the texts so that a comparison does not depend on the order of the groups. Expected lists
// with several groups must therefore be written in text order, for example "Podział..." before
// "Zmiana...".
std::vector<std::string> opisy(const std::vector<grupa_zmian>& g) {
  std::vector<std::string> w;
  for (const auto& x : g) w.push_back(opis(x));
  std::sort(w.begin(), w.end());
  return w;
}

// The kind depends on the two counts alone: 1 to 1 is a change of attributes, 1 to many a
// division, many to 1 a merger, many to many a reconfiguration. A zero on either side gives the
// unrecognised kind.
TEST(WzdeGrupy, KindsByTheCountsOfOldAndNewParcels) {
  struct row {
    size_t dot, nowe;
    const char* typ;
  };
  const row rows[] = {{1, 1, "Zmiana atrybutów / Brak zmian"},
                      {1, 2, "Podział działki"},
                      {1, 7, "Podział działki"},
                      {2, 1, "Scalenie działek"},
                      {3, 1, "Scalenie działek"},
                      {2, 2, "Scalenie i podział / Zmiana konfiguracji granic"},
                      {3, 5, "Scalenie i podział / Zmiana konfiguracji granic"},
                      {0, 1, "Nierozpoznany"},
                      {1, 0, "Nierozpoznany"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.dot) + "/" + std::to_string(r.nowe));
    EXPECT_EQ(typ_zmiany_txt(rodzaj_grupy(r.dot, r.nowe)), r.typ);
  }
}

// Old and new parcels are linked when their common area is greater than the sensitivity, and
// parcels connected through a chain of such links end up in one group. Each row gives both states,
// a sensitivity and the full set of groups expected.
TEST(WzdeGrupy, ParcelsPairedByOverlap) {
  // Old parcels 1.. and new parcels 101..; numbers chosen so that the graph's order (by node
  // text) and the parcel-number order differ.
  struct przypadek {
    const char* nazwa;
    std::vector<dz> dot, nowe;
    // Sensitivity in square metres; a common area must exceed it, equality is not enough.
    double czulosc;
    // Expected groups in the form made by opis(), in the sorted order of opisy().
    std::vector<std::string> grupy;
  };
  // Worked numbers: with the boundary moved from x = 50 to 70, old 2 shares 20 x 50 = 1000 m2 with
  // new 101 and 30 x 50 = 1500 m2 with 102, so all four parcels are connected. A move to 50.5
  // gives 0.5 x 50 = 25 m2, which links at 24.99 but not at 25.0. Right-aligned comparison puts
  // 5/2 and 5/9 before 5/10, where plain text order would put 5/10 first. Parcels with no partner
  // appear in no group, and a shared edge has area 0, which does not exceed even a sensitivity of
  // 0.
  const std::vector<przypadek> przypadki = {
      {"same geometry: attribute change",
       {{1, "5", 0, 0, 100, 50}},
       {{101, "5", 0, 0, 100, 50}},
       1.4,
       {"Zmiana atrybutów / Brak zmian: 1 | 101"}},
      {"division into two",
       {{1, "5", 0, 0, 100, 50}},
       {{102, "5/2", 60, 0, 100, 50}, {101, "5/1", 0, 0, 60, 50}},
       1.4,
       {"Podział działki: 1 | 101 102"}},
      {"division into three, numbers compared right-aligned",
       {{1, "5", 0, 0, 100, 50}},
       {{103, "5/10", 60, 0, 100, 50}, {101, "5/9", 0, 0, 30, 50}, {102, "5/2", 30, 0, 60, 50}},
       1.4,
       {"Podział działki: 1 | 102 101 103"}},
      {"two merged",
       {{2, "8", 50, 0, 100, 50}, {1, "15", 0, 0, 50, 50}},
       {{101, "16", 0, 0, 100, 50}},
       1.4,
       {"Scalenie działek: 2 1 | 101"}},
      {"three merged",
       {{1, "7", 0, 0, 30, 50}, {2, "8", 30, 0, 60, 50}, {3, "9", 60, 0, 100, 50}},
       {{101, "10", 0, 0, 100, 50}},
       1.4,
       {"Scalenie działek: 1 2 3 | 101"}},
      {"boundary between two neighbours moved",
       {{1, "7", 0, 0, 50, 50}, {2, "8", 50, 0, 100, 50}},
       {{101, "7", 0, 0, 70, 50}, {102, "8", 70, 0, 100, 50}},
       1.4,
       {"Scalenie i podział / Zmiana konfiguracji granic: 1 2 | 101 102"}},
      {"a chain: A to X and Y, B to Y",
       {{1, "7", 0, 0, 50, 50}, {2, "8", 50, 0, 100, 50}},
       {{101, "20", 0, 0, 30, 50}, {102, "21", 30, 0, 100, 50}},
       1.4,
       {"Scalenie i podział / Zmiana konfiguracji granic: 1 2 | 101 102"}},
      {"a 2 cm shift along 50 m (1 m2) pairs nothing across the boundary",
       {{1, "7", 0, 0, 50, 50}, {2, "8", 50, 0, 100, 50}},
       {{101, "7", 0, 0, 50.02, 50}, {102, "8", 50.02, 0, 100, 50}},
       1.4,
       {"Zmiana atrybutów / Brak zmian: 1 | 101", "Zmiana atrybutów / Brak zmian: 2 | 102"}},
      {"an overlap of exactly the sensitivity does not pair",
       {{1, "7", 0, 0, 50, 50}, {2, "8", 50, 0, 100, 50}},
       {{101, "7", 0, 0, 50.5, 50}, {102, "8", 50.5, 0, 100, 50}},
       25.0,
       {"Zmiana atrybutów / Brak zmian: 1 | 101", "Zmiana atrybutów / Brak zmian: 2 | 102"}},
      {"... and just above it does",
       {{1, "7", 0, 0, 50, 50}, {2, "8", 50, 0, 100, 50}},
       {{101, "7", 0, 0, 50.5, 50}, {102, "8", 50.5, 0, 100, 50}},
       24.99,
       {"Scalenie i podział / Zmiana konfiguracji granic: 1 2 | 101 102"}},
      {"an old parcel without a successor and a new one without a predecessor",
       {{1, "7", 0, 0, 50, 50}, {2, "8", 200, 0, 250, 50}},
       {{101, "7", 0, 0, 50, 50}, {102, "9", 400, 0, 450, 50}},
       1.4,
       {"Zmiana atrybutów / Brak zmian: 1 | 101"}},
      {"neighbours touching along an edge do not pair",
       {{1, "7", 0, 0, 50, 50}},
       {{101, "8", 50, 0, 100, 50}, {102, "7", 0, 0, 50, 50}},
       0.0,
       {"Zmiana atrybutów / Brak zmian: 1 | 102"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto g = grupuj_zmiany(stan(p.dot), stan(p.nowe), p.czulosc);
    EXPECT_EQ(opisy(g), p.grupy);
    // Group numbers are the groups' positions.
    for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].nr, static_cast<int>(i));
  }
}

TEST(WzdeGrupy, ParcelWithoutShapeJoinsNoGroup) {
  auto dot = stan({{1, "7", 0, 0, 50, 50}, {2, "8", 50, 0, 100, 50}});
  // With its shape, parcel 2 would share 50 x 50 = 2500 m2 with 101 and the result would be a
  // merger of 1 and 2. Without it the group shrinks to one old and one new parcel.
  dot[1].ksztalt = nullptr;
  const auto g = grupuj_zmiany(dot, stan({{101, "9", 0, 0, 100, 50}}), 1.4);
  EXPECT_EQ(opisy(g), std::vector<std::string>{"Zmiana atrybutów / Brak zmian: 1 | 101"});
}

TEST(WzdeGrupy, IdListInParcelNumberOrder) {
  const auto s = stan({{10, "15", 0, 0, 1, 1}, {11, "7", 0, 0, 1, 1}, {12, "7/2", 0, 0, 1, 1}, {13, "AR_2.3", 0, 0, 1, 1}});
  // The state supplies the numbers for the ids: 7, 7/2, 15, then AR_2.3. Id 99 is not in the state
  // and is dropped from the result.
  EXPECT_EQ(sortuj_liste_id(s, {10, 11, 12, 13, 99}), (std::vector<int64_t>{11, 12, 10, 13}));
  EXPECT_EQ(sortuj_liste_id(s, {}), std::vector<int64_t>{});
}

/// Values of one GDAL SQLite query over a CSV with a WKT column, in output order.
std::vector<std::string> ogr_sql(const std::filesystem::path& plik, const std::string& sql) {
  // The result is dereferenced at once, so callers must first make sure that ogrinfo can be found
  // and skip the test otherwise.
  const auto ogr = kit::io::find_program("ogrinfo");
  const auto r = kit::io::run(*ogr, {"-ro", "-q", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(1), true);
  std::vector<std::string> out;
  size_t p = 0;
  // ogrinfo prints a field as "name (Type) = value". The text after ") = " up to the end of the
  // line is taken, so rows are flattened: a query with two columns yields first, second, first,
  // second and so on.
  while ((p = r.out.find(") = ", p)) != std::string::npos) {
    p += 4;
    out.push_back(r.out.substr(p, r.out.find('\n', p) - p));
  }
  return out;
}

// Writes part 0 alone, so it suits the single-ring shapes used here. The ring is closed by the
// shape's own repeated last point, and std::to_string keeps six decimals, enough for coordinates
// such as 50.02.
std::string wkt(const gis::shape& s) {
  std::string w = "POLYGON((";
  for (int i = 0; i < s.part_size(0); ++i) {
    const auto p = s.get_point(0, i);
    w += (i ? "," : "") + std::to_string(p.x) + " " + std::to_string(p.y);
  }
  return w + "))";
}

TEST(WzdeGrupy, OverlapsAgreeWithGdal) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  // Two old parcels, their boundary moved by 2 cm and a small triangle cut off a corner: the
  // overlaps GDAL measures decide the same pairs at each sensitivity.
  const auto dot = stan({{1, "7", 0, 0, 50, 50}, {2, "8", 50, 0, 100, 50}});
  std::vector<dzialka_stanu> nowe = stan({{101, "7", 0, 0, 50.02, 50}});
  auto reszta = std::make_shared<gis::shape>(gis::shape_type::polygon);
  reszta->add_part();
  for (auto p : std::vector<gis::point>{{50.02, 0}, {50.02, 50}, {100, 50}, {100, 0}, {50.02, 0}}) reszta->add_point(p);
  nowe.push_back({102, "146501_1.0001.8", reszta});
  // A right triangle with legs 3.1 m and 0.9 m, area 3.1 x 0.9 / 2 = 1.395 m2, lying wholly inside
  // old parcel 1. It also lies over new parcel 101, but the areas measured here are those between
  // an old and a new parcel.
  auto trojkat = std::make_shared<gis::shape>(gis::shape_type::polygon);
  trojkat->add_part();
  for (auto p : std::vector<gis::point>{{0, 0}, {0, 3.1}, {0.9, 0}, {0, 0}}) trojkat->add_point(p);
  nowe.push_back({103, "146501_1.0001.9", trojkat});

  dira::test::temp_dir dir;
  std::string csv = "id,stan,WKT\n";
  // The WKT contains commas, so the field has to be quoted to stay one CSV column.
  for (const auto& d : dot) csv += std::to_string(d.id) + ",dot,\"" + wkt(*d.ksztalt) + "\"\n";
  for (const auto& d : nowe) csv += std::to_string(d.id) + ",nowy,\"" + wkt(*d.ksztalt) + "\"\n";
  dira::test::write_file(dir / "stany.csv", csv);
  const auto v = ogr_sql(dir / "stany.csv",
                         "select a.id || '-' || b.id as k, ST_Area(ST_Intersection(a.GEOMETRY, b.GEOMETRY)) as pole "
                         "from stany a, stany b where a.stan = 'dot' and b.stan = 'nowy' order by a.id, b.id");
  // Two old by three new parcels make 6 pairs with 2 columns each. The loop below reads v[i + 1],
  // so the count is asserted first.
  ASSERT_EQ(v.size(), 12u);
  gis::topology t;
  std::map<std::string, double> nasze;
  for (const auto& a : dot)
    for (const auto& b : nowe) {
      const auto w = t.combine(*a.ksztalt, *b.ksztalt, gis::combine_op::intersection);
      // No resulting shape counts as a common area of 0, which gives every pair an entry in the
      // map.
      nasze[std::to_string(a.id) + "-" + std::to_string(b.id)] = w ? w->area() : 0.0;
    }
  for (size_t i = 0; i < v.size(); i += 2) {
    SCOPED_TRACE(v[i]);
    ASSERT_TRUE(nasze.contains(v[i]));
    // Pairs without a common part may come back as an empty or "(null)" value, on which std::stod
    // would throw.
    const double gdal = v[i + 1].empty() || v[i + 1] == "(null)" ? 0.0 : std::stod(v[i + 1]);
    EXPECT_NEAR(nasze[v[i]], gdal, 1e-4);
  }
  // 1-102: 0.02 x 50 = 1 m2 (no pair); 1-103: 1.395 m2 (no pair); 2-102: the rest of 8.
  EXPECT_NEAR(nasze["1-102"], 0.0, 1e-9);
  // The strip from x = 50 to 50.02 is shared by old 2 and new 101: 0.02 x 50 = 1 m2. New 102
  // starts at 50.02 and so has nothing in common with old 1.
  EXPECT_NEAR(nasze["2-101"], 1.0, 1e-6);
  EXPECT_NEAR(nasze["1-103"], 1.395, 1e-6);
  EXPECT_EQ(opisy(grupuj_zmiany(dot, nowe, 1.4)),
            (std::vector<std::string>{"Zmiana atrybutów / Brak zmian: 1 | 101", "Zmiana atrybutów / Brak zmian: 2 | 102"}));
  // 1.39 is below the triangle's 1.395 m2, so 103 joins the group of parcel 1 and turns it into a
  // division.
  EXPECT_EQ(opisy(grupuj_zmiany(dot, nowe, 1.39)),
            (std::vector<std::string>{"Podział działki: 1 | 101 103", "Zmiana atrybutów / Brak zmian: 2 | 102"}));
  // Below 1 m2 the strip links old 2 to 101 as well, and this one link joins the two groups into
  // one.
  EXPECT_EQ(opisy(grupuj_zmiany(dot, nowe, 0.99)),
            (std::vector<std::string>{"Scalenie i podział / Zmiana konfiguracji granic: 1 2 | 101 102 103"}));
}

TEST(WzdeGrupy, CountyParcelsOneOfThemDivided) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  // The county's parcels as imported are the earlier state; the present state is the same but
  // for the largest parcel, cut in two by a north-south line through its centre.
  dira::test::temp_dir dir;
  auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(s);
  auto& db = **s;
  czysc_cache_nazw_wszystkie();
  ustawienia_importu u;
  u.katalog_tmp = dir.path();
  u.bez_redakcji = true;
  ASSERT_TRUE(czytaj_gml(db, dira::test::shared_data("gml/county-2015/poprawiony.gml"), u, {}).ok);
  auto c = db.fill_prepare("Obj", "(typ=?)", {kit::value(std::string("EGB_DzialkaEwidencyjna"))});
  // All parcels are read into memory first, because the loop further down adds records to the same
  // table the cursor reads.
  std::vector<kit::db::record> dzialki;
  for (kit::db::record r; c.fill_one(r);) dzialki.push_back(r);
  ASSERT_FALSE(dzialki.empty());
  size_t najw = 0;
  double pole_najw = 0, suma = 0;
  for (size_t i = 0; i < dzialki.size(); ++i) {
    const auto k = obj_to_shp(dzialki[i]);
    ASSERT_TRUE(k);
    suma += k->area();
    // The strict comparison keeps the first parcel if several share the largest area. The sum is
    // compared with GDAL's total later.
    if (k->area() > pole_najw) pole_najw = k->area(), najw = i;
  }
  gis::topology t;
  const auto ksztalt = obj_to_shp(dzialki[najw]);
  const auto b = ksztalt->bounds();
  const auto srodek = ksztalt->centroid();
  gis::shape linia(gis::shape_type::line);
  // The line reaches 10 m beyond the bounds at both ends, so it crosses the parcel completely.
  linia.add_point({srodek.x, b.ymin - 10});
  linia.add_point({srodek.x, b.ymax + 10});
  const auto czesci = t.split_by_line(*ksztalt, linia);
  // A concave parcel can fall into more than two pieces, so later checks use the number of pieces
  // rather than 2.
  ASSERT_GE(czesci.size(), 2u);
  std::string idd_najw;
  for (size_t i = 0; i < dzialki.size(); ++i) {
    auto dot = dzialki[i];
    dot["Typ"] = std::string(typ_stan_dot);
    ASSERT_GT(db.add("Obj", dot), 0);
    auto nowy = dzialki[i];
    nowy["Typ"] = std::string(typ_stan_nowy);
    if (i != najw) {
      ASSERT_GT(db.add("Obj", nowy), 0);
      continue;
    }
    // The parcel identifier sits inside the JSON text of Attr, so it has to be parsed, changed and
    // written back for each piece.
    auto attr = kit::json::doc::parse(std::get<std::string>(nowy["Attr"]));
    idd_najw = kit::json::text_of(attr->root().find("idDzialki"));
    for (size_t n = 0; n < czesci.size(); ++n) {
      attr->root().set_text("idDzialki", idd_najw + "/" + std::to_string(n + 1));
      nowy["Attr"] = attr->write();
      // The same record is reused for all pieces: identifier and geometry are replaced on each
      // pass, the other fields stay those of the undivided parcel.
      ASSERT_TRUE(shp_to_obj(*czesci[n], nowy));
      ASSERT_GT(db.add("Obj", nowy), 0);
    }
  }
  // GDAL on the file itself: the same total area, and no two parcels sharing more than 1.4 m2,
  // so every parcel but the divided one is a group of its own.
  const auto plik = dir / "powiat.gml";
  // GDAL's GML driver can write a .gfs file next to its input, so it is given a copy in the
  // temporary directory and the shared data stays unchanged.
  std::filesystem::copy_file(dira::test::shared_data("gml/county-2015/poprawiony.gml"), plik);
  const auto gdal = ogr_sql(plik, "select count(*), sum(ST_Area(geometry)) from EGB_DzialkaEwidencyjna");
  ASSERT_EQ(gdal.size(), 2u);
  EXPECT_EQ(gdal[0], std::to_string(dzialki.size()));
  EXPECT_NEAR(std::stod(gdal[1]), suma, 1e-3);
  // The condition on rowid takes each pair once and leaves out a parcel paired with itself.
  const auto nakladki = ogr_sql(plik,
                                "select count(*) from EGB_DzialkaEwidencyjna a, EGB_DzialkaEwidencyjna b where a.rowid < "
                                "b.rowid and ST_Area(ST_Intersection(a.geometry, b.geometry)) > 1.4");
  ASSERT_EQ(nakladki, std::vector<std::string>{"0"});

  kontekst k;
  k.Database = &db;
  kit::mem::table trap, trap2;
  opcje_powiazan o;
  o.przejsc = false;
  const auto w = szukaj_powiazan(k, trap, trap2, o);
  // The pieces share a group with the parcel they came from, so the division does not change the
  // number of groups.
  EXPECT_EQ(w.grupy, static_cast<int>(dzialki.size()));
  int podzialy = 0;
  for (trap.first(); !trap.eof(); trap.next()) {
    if (trap.as_text("typ_zmiany") == "Zmiana atrybutów / Brak zmian") continue;
    ++podzialy;
    EXPECT_EQ(trap.as_text("typ_zmiany"), "Podział działki");
    EXPECT_EQ(trap.as_text("idd"), idd_najw);
    // Rows of trap2 belong to the row of trap with the same id. The filter takes effect through
    // set_filtered and is switched off again after reading.
    trap2.set_filter("id=" + std::to_string(trap.as_int("id")));
    trap2.set_filtered(true);
    std::vector<std::string> nowe;
    for (trap2.first(); !trap2.eof(); trap2.next())
      if (!trap2.as_text("idd2").empty()) nowe.push_back(trap2.as_text("idd2"));
    trap2.set_filtered(false);
    ASSERT_EQ(nowe.size(), czesci.size());
    // New parcels must come in number order, which is the order in which the pieces were numbered
    // when stored.
    for (size_t n = 0; n < nowe.size(); ++n) EXPECT_EQ(nowe[n], idd_najw + "/" + std::to_string(n + 1));
  }
  // Also proves that the checks inside the loop ran; with no division found they would be passed
  // over silently.
  EXPECT_EQ(podzialy, 1);
  double pole_czesci = 0;
  for (const auto& cz : czesci) pole_czesci += cz->area();
  // The cut must neither lose nor double any area.
  EXPECT_NEAR(pole_czesci, pole_najw, 1e-3);
  czysc_cache_nazw_wszystkie();
}

// --- printed order of the lists ---

struct lista {
  // Identifier of the list's first old parcel; empty when it could not be read.
  const char* idd;
  // Group id before sorting; the sort replaces it in the key with a number counted from 1.
  int grupa;
  bool przejsciowa;
};

/// The lists in printed order as "idd_sort".
std::vector<std::string> kolejnosc(const std::vector<lista>& listy) {
  kit::mem::table trap, trap2;
  // Creates the columns, so it has to run before the first append.
  utworz_tabele_wykazu(trap, trap2);
  int64_t id = 1;
  for (const auto& l : listy) {
    trap.append();
    trap.set("id", id++);
    trap.set("idd", std::string(l.idd));
    trap.set("id_grupy", l.grupa);
    // Key before sorting: "#A" for a transitional list, "#B" for an ordinary one, then the
    // identifier. The sort inserts the five-digit group number after the letter, so "#B" + idd
    // becomes "#B00001" + idd.
    trap.set("idd_sort", std::string(l.przejsciowa ? "#A" : "#B") + l.idd);
    trap.post();
  }
  sortowanie_wzde(trap);
  std::vector<std::string> w;
  // The sort must leave the table on its first record, or at 0 when empty. The loop below relies
  // on that and does not call first().
  EXPECT_EQ(trap.rec_no(), trap.record_count() ? 1 : 0);
  for (; !trap.eof(); trap.next()) w.push_back(trap.as_text("idd_sort"));
  return w;
}

// Groups are numbered by their lowest parcel, whatever kind of list carries it. The group number
// decides the order first, then the letter, then the parcel number, so "#A00002" comes after
// "#B00001" although plain text order would put it before.
TEST(WzdeKolejnosc, GroupsByFirstOldParcelTransitionalListsFirst) {
  const std::string P = "146501_1.0001.";
  struct przypadek {
    const char* nazwa;
    std::vector<lista> listy;
    std::vector<std::string> wynik;
  };
  // The lists hold bare pointers from c_str(), so these strings must stay alive and unchanged
  // while the cases are used.
  const std::string p15 = P + "15", p7 = P + "7", p3 = P + "3", p9 = P + "9", p12 = P + "12";
  // In the component order case, input groups 0, 1 and 2 have parcels 9, 12 and 3 and are
  // renumbered 2, 3 and 1. Numbering is dense: a lone group with id 4 becomes 1. An empty
  // identifier sorts before any other, which gives its group number 1.
  const std::vector<przypadek> przypadki = {
      {"the group of 15 and 7 is numbered by 7, so it comes before the group of 9",
       {{p15.c_str(), 0, true}, {p9.c_str(), 1, false}, {p7.c_str(), 0, false}},
       {"#A00001" + p15, "#B00001" + p7, "#B00002" + p9}},
      {"component order does not matter",
       {{p9.c_str(), 0, false}, {p12.c_str(), 1, false}, {p3.c_str(), 2, false}},
       {"#B00001" + p3, "#B00002" + p9, "#B00003" + p12}},
      {"two transitional lists: lower parcel, higher parcel, then the group's own list",
       {{p7.c_str(), 4, false}, {p15.c_str(), 4, true}, {p7.c_str(), 4, true}},
       {"#A00001" + p7, "#A00001" + p15, "#B00001" + p7}},
      {"a transitional list of a higher parcel numbers its group",
       {{p3.c_str(), 0, false}, {p12.c_str(), 1, false}, {p9.c_str(), 1, true}},
       {"#B00001" + p3, "#A00002" + p9, "#B00002" + p12}},
      {"an unreadable first parcel (empty idd) gets group 1",
       {{p3.c_str(), 0, false}, {"", 1, false}},
       {"#B00001", "#B00002" + p3}},
      {"no lists", {}, {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(kolejnosc(p.listy), p.wynik);
  }
}

TEST(WzdeKolejnosc, LeadingZeros) {
  struct row {
    int64_t n;
    int w;
    const char* txt;
  };
  // The width is a minimum: 123456 in width 5 is not cut, and width 0 adds nothing.
  const row rows[] = {{1, 5, "00001"}, {0, 5, "00000"}, {99999, 5, "99999"}, {123456, 5, "123456"}, {42, 0, "42"}};
  for (const auto& r : rows) EXPECT_EQ(zera_wiodace(r.n, r.w), r.txt) << r.n;
}

}  // namespace
