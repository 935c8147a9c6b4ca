// The adjacency analyses on small layers built here (threshold, pairs, holes, enclaves, vertices on
// straight borders) and on the spatial-plan files with defects, against GDAL's SQLite dialect.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/sources.h"
#include "kit/io/process.h"
#include "model/project_model.h"
#include "support/test_support.h"
#include "topology/analizy.h"

namespace gis = kit::gis;
using dira::problem_topologii;

namespace {

std::unique_ptr<gis::vector_layer> warstwa() {
  auto l = std::make_unique<gis::vector_layer>();
  l->add_field("id_obj", gis::field_type::number, 10);
  return l;
}

/// A polygon from rings of (x, y) pairs; the first ring is the outer one.
gis::shape* wielokat(gis::vector_layer& l, int64_t id, const std::vector<std::vector<gis::point>>& pierscienie) {
  auto* s = l.create_shape(gis::shape_type::polygon);
  for (const auto& r : pierscienie) {
    s->add_part();
    for (auto p : r) s->add_point(p);
  }
  s->set_field("id_obj", kit::value{id});
  return s;
}

std::vector<gis::point> prostokat(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

std::vector<std::pair<int64_t, int64_t>> pary(const std::vector<problem_topologii>& w, int typ) {
  std::vector<std::pair<int64_t, int64_t>> r;
  for (const auto& p : w)
    if (p.typ == typ) r.emplace_back(p.id1, p.id2);
  return r;
}

int ile(const std::vector<problem_topologii>& w, int typ) {
  int n = 0;
  for (const auto& p : w) n += p.typ == typ;
  return n;
}

}  // namespace

TEST(AnalizaNakladania, OverlapsCountAboveATenthOfASquareMetreOncePerPair) {
  const struct {
    const char* nazwa;
    double zachodzi;  // width of the overlap of two 1 x 1 m squares placed side by side
    int wierszy;
  } przypadki[] = {
      {"just under 0.1 m2", 0.0999, 0},
      {"just over 0.1 m2", 0.1001, 1},
      {"shared boundary only", 0.0, 0},
      {"a gap between", -0.5, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    auto l = warstwa();
    wielokat(*l, 7, {prostokat(0, 0, 1, 1)});
    wielokat(*l, 3, {prostokat(1 - c.zachodzi, 0, 2 - c.zachodzi, 1)});
    const auto w = dira::analiza_nakladania(l.get(), false, nullptr);
    ASSERT_EQ(ile(w, dira::typ_nakladanie), c.wierszy);
    if (c.wierszy) {
      // The object met first in the layer is id1; the row's shape is the common part.
      EXPECT_EQ(pary(w, 0).front(), std::make_pair(int64_t{7}, int64_t{3}));
      EXPECT_NEAR(w.front().ksztalt->area(), c.zachodzi, 1e-9);
      EXPECT_NEAR(w.front().zakres.xmin, 1 - c.zachodzi, 1e-9);
      EXPECT_NEAR(w.front().zakres.xmax, 1, 1e-9);
    }
  }
}

TEST(AnalizaNakladania, ThreeObjectsOverOnePlaceGiveARowPerPairBeforeTheHoles) {
  auto l = warstwa();
  wielokat(*l, 1, {prostokat(0, 0, 10, 10)});
  wielokat(*l, 2, {prostokat(5, 5, 15, 15)});
  wielokat(*l, 3, {prostokat(4, 4, 6, 6)});
  const auto w = dira::analiza_nakladania(l.get(), false, nullptr);
  EXPECT_EQ(pary(w, dira::typ_nakladanie),
            (std::vector<std::pair<int64_t, int64_t>>{{1, 2}, {1, 3}, {2, 3}}));
  EXPECT_EQ(ile(w, dira::typ_dziura), 0);
}

TEST(AnalizaNakladania, HolesEnclosedByTheLayerAndEnclaves) {
  // Eight squares around an empty middle one: one hole, of the middle's size; the open land
  // around the layer is no hole.
  auto l = warstwa();
  int64_t id = 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1) wielokat(*l, id++, {prostokat(i * 10, j * 10, i * 10 + 10, j * 10 + 10)});
  auto w = dira::analiza_nakladania(l.get(), false, nullptr);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].typ, dira::typ_dziura);
  EXPECT_EQ(w[0].id1, 0);
  EXPECT_NEAR(w[0].ksztalt->area(), 100, 1e-9);
  EXPECT_NEAR(w[0].zakres.xmin, 10, 1e-9);
  EXPECT_NEAR(w[0].zakres.ymax, 20, 1e-9);

  // An object with an enclave nobody fills: a hole, unless only outer borders are taken.
  auto e = warstwa();
  wielokat(*e, 1, {prostokat(0, 0, 30, 30), prostokat(10, 10, 20, 20)});
  wielokat(*e, 2, {prostokat(30, 0, 40, 30)});
  EXPECT_EQ(ile(dira::analiza_nakladania(e.get(), false, nullptr), dira::typ_dziura), 1);
  EXPECT_EQ(ile(dira::analiza_nakladania(e.get(), true, nullptr), dira::typ_dziura), 0);
  // The enclave filled by another object of the layer is no hole.
  wielokat(*e, 3, {prostokat(10, 10, 20, 20)});
  EXPECT_EQ(ile(dira::analiza_nakladania(e.get(), false, nullptr), dira::typ_dziura), 0);
}

TEST(AnalizaNakladania, GmlIdsComeFromTheProjectAndStayEmptyForObjectsItDoesNotHold) {
  dira::test::temp_dir dir;
  auto db = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
  ASSERT_TRUE(db);
  ASSERT_TRUE((*db)->execute("insert into Obj(ID, Typ, GML_Id) values(5, 'EGB_KonturUzytkuGruntowego', 'PL.1_a')"));
  auto l = warstwa();
  wielokat(*l, 5, {prostokat(0, 0, 10, 10)});
  wielokat(*l, 6, {prostokat(9, 0, 19, 10)});
  const auto w = dira::analiza_nakladania(l.get(), false, db->get());
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].ob1, "PL.1_a");
  EXPECT_EQ(w[0].ob2, "");
}

namespace {

/// Layer 1 has K, P, M on one straight border; layer 2 the edge K-M (or what the case gives).
struct przypadek_punktu {
  const char* nazwa;
  std::vector<std::vector<gis::point>> w2;  // polygons of layer 2
  double tolerancja;
  int wierszy;
};

}  // namespace

TEST(AnalizaPunktow, AVertexOnAStraightBorderMissingOnTheOtherLayer) {
  // Layer 1: a square whose bottom side has the extra vertex P = (5, 0).
  const std::vector<gis::point> z_p = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}, {0, 0}};
  const std::vector<gis::point> bez_p = prostokat(0, -10, 10, 0);               // edge (10,0)-(0,0) without P
  const std::vector<gis::point> z_p_tez = {{0, -10}, {0, 0}, {5, 0}, {10, 0}, {10, -10}};  // has P, not closed
  const std::vector<gis::point> odwrotnie = {{10, 0}, {0, 0}, {0, -10}, {10, -10}};         // the edge 0,0 -> 10,0
  const std::vector<gis::point> obok = {{0, -10}, {0, 0.02}, {10, 0.02}, {10, -10}, {0, -10}};  // 2 cm away
  const std::vector<gis::point> centymetr = {{0, -10}, {0.004, 0.004}, {10.003, -0.004}, {10, -10}};
  const przypadek_punktu przypadki[] = {
      {"the edge K-M without P", {bez_p}, 0.1, 1},
      {"the other layer has P too", {z_p_tez}, 0.1, 0},
      {"the edge runs the other way", {odwrotnie}, 0.1, 1},
      {"two objects with the edge: a row each", {bez_p, odwrotnie}, 0.1, 2},
      {"an edge 2 cm off is another edge", {obok}, 0.1, 0},
      {"ends equal to the centimetre", {centymetr}, 0.1, 1},
      {"a negative tolerance finds nothing", {bez_p}, -1, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    auto a = warstwa(), b = warstwa();
    wielokat(*a, 11, {z_p});
    int64_t id = 21;
    for (const auto& r : c.w2) wielokat(*b, id++, {r});
    const auto w = dira::analiza_punktow_na_liniach(a.get(), b.get(), c.tolerancja, dira::typ_brak_na_2, "W2", nullptr);
    ASSERT_EQ(static_cast<int>(w.size()), c.wierszy);
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].p, (gis::point{5, 0}));
      EXPECT_EQ(w[i].id1, 11);
      EXPECT_EQ(w[i].id2, static_cast<int64_t>(21 + i));
      EXPECT_EQ(w[i].war, "W2");
      EXPECT_EQ(w[i].zakres, (gis::extent{0, 0, 10, 0}));
      ASSERT_TRUE(w[i].ksztalt);
      EXPECT_EQ(w[i].ksztalt->type(), gis::shape_type::point);
    }
    // The other way round nothing is missing: layer 2's vertices all lie on layer 1 or off its border.
    if (c.tolerancja >= 0 && std::string(c.nazwa) == "the edge K-M without P")
      EXPECT_TRUE(dira::analiza_punktow_na_liniach(b.get(), a.get(), c.tolerancja, 1, "W1", nullptr).empty());
  }
}

TEST(AnalizaPunktow, ToleranceAndDegenerateParts) {
  // P lies 5 cm off the line K-M: a candidate at 0.1 m, not at 0.01 m or 0.
  const std::vector<gis::point> prawie = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0.05}};
  auto a = warstwa(), b = warstwa();
  wielokat(*a, 1, {prawie});
  wielokat(*b, 2, {prostokat(0, -10, 10, 0)});
  EXPECT_EQ(dira::analiza_punktow_na_liniach(a.get(), b.get(), 0.1, 0, "", nullptr).size(), 1u);
  EXPECT_TRUE(dira::analiza_punktow_na_liniach(a.get(), b.get(), 0.01, 0, "", nullptr).empty());
  EXPECT_TRUE(dira::analiza_punktow_na_liniach(a.get(), b.get(), 0, 0, "", nullptr).empty());

  // A repeated vertex (predecessor = vertex) is always a candidate; it gives a row where layer 2
  // has the edge from it to the successor.
  auto c = warstwa(), d = warstwa();
  wielokat(*c, 1, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, 0}, {0, 0}}});
  wielokat(*d, 2, {{{10, 0}, {0, 0}, {0, -5}}});
  const auto w = dira::analiza_punktow_na_liniach(c.get(), d.get(), 0, 0, "", nullptr);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].p, (gis::point{10, 0}));

  // Parts of fewer than three points are no rings.
  auto e = warstwa();
  wielokat(*e, 1, {{{0, 0}, {5, 0}}});
  EXPECT_TRUE(dira::analiza_punktow_na_liniach(e.get(), b.get(), 1, 0, "", nullptr).empty());
  EXPECT_TRUE(dira::analiza_punktow_na_liniach(nullptr, b.get(), 1, 0, "", nullptr).empty());
}

TEST(AnalizaPunktow, TheToleranceOption) {
  EXPECT_DOUBLE_EQ(dira::tolerancja_z_opcji(""), 0.1);
  EXPECT_DOUBLE_EQ(dira::tolerancja_z_opcji("abc"), 0.1);
  EXPECT_DOUBLE_EQ(dira::tolerancja_z_opcji("0.250"), 0.25);
  EXPECT_DOUBLE_EQ(dira::tolerancja_z_opcji(" 0,05 "), 0.05);
  EXPECT_EQ(dira::tolerancja_do_opcji(0.1), "0.100");
}

namespace {

/// A query of GDAL's SQLite dialect over a copy of the file (GDAL writes a .gfs beside what it
/// reads); the first value of each row.
std::vector<std::string> ogr_sql(const std::filesystem::path& plik, const std::string& sql) {
  const auto ogr = kit::io::find_program("ogrinfo");
  if (!ogr) return {"brak"};
  const auto r = kit::io::run(*ogr, {"-ro", "-q", "-oo", "WRITE_GFS=NO", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(1), true);
  std::vector<std::string> out;
  size_t p = 0;
  while ((p = r.out.find(") = ", p)) != std::string::npos) {
    p += 4;
    out.push_back(r.out.substr(p, r.out.find('\n', p) - p));
  }
  return out;
}

}  // namespace

TEST(AnalizaNakladania, SpatialPlanFilesAgreeWithGdal) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  const auto app = dira::test::shared_data("gml/app2.0");
  const char* pliki[] = {"2/strefy/StrefaPlanistyczna_NAKLADANIE.gml", "2/strefy/StrefaPlanistyczna_LUKA.gml",
                         "2/strefy/StrefaPlanistyczna_OK.gml", "1/strefy/StrefaPlanistyczna.gml",
                         "1/strefy/StrefaPlanistyczna_bledna.gml"};
  int nakladan = 0, dziur = 0;
  for (const char* nazwa : pliki) {
    SCOPED_TRACE(nazwa);
    dira::test::temp_dir dir;
    const auto plik = dir / "strefy.gml";
    std::filesystem::copy_file(app / nazwa, plik);
    auto l = gis::open_layer(plik);
    ASSERT_TRUE(l);
    auto* v = dynamic_cast<gis::vector_layer*>(l.get());
    ASSERT_TRUE(v);
    v->add_field("id_obj", gis::field_type::number, 10);
    std::vector<gis::shape*> ks;
    v->for_each([&](const gis::shape& s) { ks.push_back(const_cast<gis::shape*>(&s)); });
    for (auto* s : ks) s->set_field("id_obj", kit::value{s->uid()});

    const auto w = dira::analiza_nakladania(v, false, nullptr);
    const auto n_gdal = ogr_sql(plik,
                                "select count(*) from StrefaPlanistyczna a, StrefaPlanistyczna b where a.gml_id < b.gml_id "
                                "and ST_Area(ST_Intersection(a.geometria, b.geometria)) > 0.1");
    ASSERT_EQ(n_gdal.size(), 1u);
    EXPECT_EQ(std::to_string(ile(w, dira::typ_nakladanie)), n_gdal[0]);
    // Holes: the interior rings of the union (a multipolygon's parts summed).
    const auto typ = ogr_sql(plik, "select ST_GeometryType(ST_Union(geometria)) from StrefaPlanistyczna");
    const auto h = ogr_sql(plik, "select ST_NumGeometries(ST_Union(geometria)) from StrefaPlanistyczna");
    int dziury_gdal = 0;
    const int czesci = typ.at(0) == "POLYGON" ? 1 : std::stoi(h.at(0));
    for (int i = 1; i <= czesci; ++i) {
      const auto r = ogr_sql(plik, typ.at(0) == "POLYGON"
                                       ? "select ST_NumInteriorRing(ST_Union(geometria)) from StrefaPlanistyczna"
                                       : "select ST_NumInteriorRing(ST_GeometryN(ST_Union(geometria), " +
                                             std::to_string(i) + ")) from StrefaPlanistyczna");
      dziury_gdal += std::stoi(r.at(0));
    }
    EXPECT_EQ(ile(w, dira::typ_dziura), dziury_gdal);
    nakladan += ile(w, dira::typ_nakladanie);
    dziur += ile(w, dira::typ_dziura);
  }
  // The files' named defects are found: one overlap, one hole.
  EXPECT_EQ(nakladan, 1);
  EXPECT_EQ(dziur, 1);
}
