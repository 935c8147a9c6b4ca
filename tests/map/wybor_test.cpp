// Picking on the map: the shapes under a click in their order, checked against ST_Relate of
// GDAL's SQLite dialect on the same geometries; the selection clicks make; the rubber band,
// which takes shapes whose interior meets it, not every shape it touches.

#include "map/wybor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "common/konwersje.h"
#include "kit/io/process.h"
#include "support/test_support.h"

namespace {

namespace gis = kit::gis;

gis::vector_layer* warstwa(gis::map& m, const char* nazwa) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromUtf8(nazwa);
  l->add_field("id_obj", gis::field_type::number, 10);
  l->add_field("etykieta", gis::field_type::text, 50);
  auto* p = l.get();
  m.add(std::move(l));
  return p;
}

gis::shape* ksztalt(gis::vector_layer* l, const char* wkt, int64_t id) {
  auto s = gis::shape::from_wkt(wkt);
  auto* w = l->add_shape(*s, false);
  w->set_field("id_obj", id);
  return w;
}

/// A parcel with a building on it, the label of the parcel's number at the building's middle,
/// a neighbour parcel whose edge runs along the edge of the pick square, and a far point.
class Wybor : public testing::Test {
 protected:
  void SetUp() override {
    et = warstwa(m, "Etykieta");
    et->params().at(0).marker.style.set_text("STOCK:DIAGCROSS");
    bud = warstwa(m, "EGB_Budynek");
    dz = warstwa(m, "EGB_DzialkaEwidencyjna");
    inne = warstwa(m, "Moje notatki");
    ksztalt(et, "POINT (50 50)", 1);
    ksztalt(bud, "POLYGON ((40 40, 60 40, 60 60, 40 60, 40 40))", 2);
    ksztalt(dz, "POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))", 3);
    ksztalt(dz, "POLYGON ((50.5 0, 150 0, 150 100, 50.5 100, 50.5 0))", 4);
    ksztalt(inne, "POINT (20 20)", 5);
  }
  std::vector<int64_t> ids(const std::vector<dira::kandydat>& k) {
    std::vector<int64_t> w;
    for (const auto& c : k) w.push_back(dira::var_int(c.ksztalt->get_field("id_obj")));
    return w;
  }
  std::vector<int64_t> wybrane() {
    std::vector<int64_t> w;
    for (auto* l : m.layers())
      static_cast<gis::vector_layer*>(l)->for_each([&](const gis::shape& s) {
        if (s.selected()) w.push_back(dira::var_int(s.get_field("id_obj")));
      });
    std::sort(w.begin(), w.end());
    return w;
  }
  gis::map m;
  gis::vector_layer *et = nullptr, *bud = nullptr, *dz = nullptr, *inne = nullptr;
};

TEST_F(Wybor, TheOrderOfTheClickMatchesTheRelationOfGdal) {
  const auto k = dira::kandydaci(m, {50, 50}, 0.5, 500);
  // The label's point first, then the building, then the parcel under both.
  EXPECT_EQ(ids(k), (std::vector<int64_t>{1, 2, 3}));

  const auto ogr = kit::io::find_program("ogrinfo");
  if (!ogr) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  dira::test::temp_dir dir;
  const auto pusty = dir / "pusty.geojson";
  std::ofstream(pusty) << R"({"type":"FeatureCollection","features":[]})";
  // The same square and shapes through SpatiaLite's relate and intersects.
  const std::string kw = dira::kwadrat({50, 50}, 0.5)->to_wkt();
  std::string sql = "SELECT ";
  std::vector<gis::shape*> wszystkie;
  for (auto* l : m.layers())
    static_cast<gis::vector_layer*>(l)->for_each([&](const gis::shape& s) { wszystkie.push_back(const_cast<gis::shape*>(&s)); });
  for (size_t i = 0; i < wszystkie.size(); ++i) {
    const std::string g = "ST_GeomFromText('" + wszystkie[i]->to_wkt() + "')";
    sql += (i ? ", " : "") + std::string("ST_Relate(") + g + ", ST_GeomFromText('" + kw + "'), 'T********') AS r" +
           std::to_string(i) + ", ST_Intersects(" + g + ", ST_GeomFromText('" + kw + "')) AS i" + std::to_string(i);
  }
  const auto r = kit::io::run(*ogr, {"-q", "-dialect", "SQLite", "-sql", sql, pusty.string()}, std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<int64_t> wg_gdal, przecina;
  for (size_t i = 0; i < wszystkie.size(); ++i) {
    const int64_t id = dira::var_int(wszystkie[i]->get_field("id_obj"));
    if (r.out.find("r" + std::to_string(i) + " (Integer) = 1") != std::string::npos) wg_gdal.push_back(id);
    if (r.out.find("i" + std::to_string(i) + " (Integer) = 1") != std::string::npos) przecina.push_back(id);
  }
  std::vector<int64_t> nasze = ids(k);
  std::sort(nasze.begin(), nasze.end());
  std::sort(wg_gdal.begin(), wg_gdal.end());
  EXPECT_EQ(nasze, wg_gdal);
  // The neighbour only touches the square: intersects would have taken it.
  std::sort(przecina.begin(), przecina.end());
  EXPECT_EQ(przecina, (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_F(Wybor, RanksOfTheClick) {
  auto* pg = warstwa(m, "EGB_PunktGraniczny");
  auto* red = warstwa(m, "RED_Symbole");
  auto* ln = warstwa(m, "GES_PrzewodEnergetyczny");
  ksztalt(pg, "POINT (50.2 50.2)", 10);
  ksztalt(red, "POINT (49.8 50.2)", 11);
  ksztalt(ln, "LINESTRING (0 50, 100 50.1)", 12);
  ksztalt(inne, "POINT (50.1 49.9)", 13);
  ksztalt(inne, "POLYGON ((45 45, 55 45, 55 55, 45 55, 45 45))", 14);
  ksztalt(inne, "POLYGON ((30 30, 70 30, 70 70, 30 70, 30 30))", 15);
  EXPECT_EQ(ids(dira::kandydaci(m, {50, 50}, 0.5, 500)), (std::vector<int64_t>{1, 10, 11, 13, 12, 2, 3, 14, 15}));
  // A layer the user made unselectable and a shape not drawn at the scale are left out.
  bud->params().at(0).min_scale = 1.0 / 1000;
  const auto k = dira::kandydaci(m, {50, 50}, 0.5, 2000, [](const QString& n) { return n != "EGB_PunktGraniczny"; });
  EXPECT_EQ(ids(k), (std::vector<int64_t>{1, 11, 13, 12, 3, 14, 15}));
}

TEST_F(Wybor, ClicksOnOnePlaceGoRoundTheShapesUnderIt) {
  et->active = false;  // the building and the parcel only
  const auto klik = [&](bool ctrl = false) {
    const auto w = dira::wybierz(m, dira::kandydaci(m, {50, 50}, 0.5, 500), ctrl);
    return w.wybrany ? dira::var_int(w.wybrany->ksztalt->get_field("id_obj")) : 0;
  };
  EXPECT_EQ(klik(), 2);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{2}));
  EXPECT_EQ(klik(), 3);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{3}));
  EXPECT_EQ(klik(), 2);

  // The only shape under the cursor, clicked again, loses its selection and goes nowhere.
  const auto sam = dira::kandydaci(m, {120, 50}, 0.5, 500);
  ASSERT_EQ(ids(sam), (std::vector<int64_t>{4}));
  EXPECT_TRUE(dira::wybierz(m, sam, false).wybrany);
  const auto drugi = dira::wybierz(m, sam, false);
  EXPECT_FALSE(drugi.wybrany);
  EXPECT_FALSE(drugi.odznaczono);
  EXPECT_TRUE(wybrane().empty());

  // Ctrl adds; an empty place keeps the selection with Ctrl and clears it without.
  dira::wybierz(m, sam, false);
  EXPECT_EQ(dira::var_int(dira::wybierz(m, dira::kandydaci(m, {20, 20}, 0.5, 500), true).wybrany->ksztalt->get_field("id_obj")), 5);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{4, 5}));
  EXPECT_TRUE(dira::wybierz(m, {}, true).odznaczono);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{4, 5}));
  dira::wybierz(m, {}, false);
  EXPECT_TRUE(wybrane().empty());

  // A label's point may be dragged at once.
  et->active = true;
  EXPECT_TRUE(dira::wybierz(m, dira::kandydaci(m, {50, 50}, 0.5, 500), false).etykieta);
}

TEST_F(Wybor, TheBandTakesWhatItsInteriorMeets) {
  // A rectangle whose right edge lies on the neighbour's edge: the neighbour only touches it.
  auto pasmo = gis::shape::from_wkt("POLYGON ((45 45, 50.5 45, 50.5 55, 45 55, 45 45))");
  EXPECT_EQ(dira::zaznacz_obszarem(m, *pasmo), 3);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_TRUE(pasmo->intersects(*dz->get_shape(2))) << "intersects would have taken the neighbour";
  // Unselectable layers count for the band, hidden ones do not; it starts from nothing.
  inne->hide_from_legend = true;
  EXPECT_EQ(dira::zaznacz_obszarem(m, *dira::kolo({20, 20}, 5)), 1);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{3}));
}

}  // namespace
