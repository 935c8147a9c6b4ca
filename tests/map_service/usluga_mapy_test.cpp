// The map service over a bare map of the kit: the layers it names by a filter, a layer added in
// place of one of its name, the selection within the view; and a service served behind a map
// entry, which only its owner replaces or takes back and which goes with its owner.
#include <gtest/gtest.h>

#include <QObject>

#include <memory>

#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "map_service/usluga_sceny.h"

namespace {

namespace gis = kit::gis;
using dira::filtr_warstw;
using dira::usluga_sceny;

class UslugaSceny : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drawing order top first: the last added is on top.
    wektorowa("ukryta", {.w_legendzie = false});
    wektorowa("wylaczona", {.aktywna = false});
    auto raster = std::make_unique<gis::layer>();
    raster->name = "raster";
    m.add(std::move(raster));
    dzialki = wektorowa("dzialki", {});
    m.set_view_size({100, 100});
    m.set_visible_extent({0, 0, 100, 100});
  }
  struct cechy {
    bool w_legendzie = true;
    bool aktywna = true;
  };
  gis::vector_layer* wektorowa(const char* nazwa, cechy c) {
    auto l = std::make_unique<gis::vector_layer>();
    l->name = nazwa;
    l->hide_from_legend = !c.w_legendzie;
    l->active = c.aktywna;
    return static_cast<gis::vector_layer*>(m.add(std::move(l)));
  }
  static gis::shape* punkt(gis::vector_layer& l, double x, double y, bool zaznaczony) {
    auto* s = l.create_shape(gis::shape_type::point);
    s->add_point({x, y});
    s->set_selected(zaznaczony);
    return s;
  }
  std::vector<std::string> nazwy(filtr_warstw f) const {
    std::vector<std::string> out;
    for (const auto& n : u.nazwy_warstw(f)) out.push_back(n.toStdString());
    return out;
  }
  gis::map m;
  usluga_sceny u{&m};
  gis::vector_layer* dzialki = nullptr;
};

TEST_F(UslugaSceny, NamesTheLayersAFilterAsksForTopFirst) {
  const struct {
    const char* nazwa;
    filtr_warstw filtr;
    std::vector<std::string> oczekiwane;
  } przypadki[] = {
      {"every layer", {}, {"dzialki", "raster", "wylaczona", "ukryta"}},
      {"vector layers", {.wektorowe = true}, {"dzialki", "wylaczona", "ukryta"}},
      {"listed in the legend", {.w_legendzie = true}, {"dzialki", "raster", "wylaczona"}},
      {"drawn", {.aktywne = true}, {"dzialki", "raster", "ukryta"}},
      {"drawn vector layers of the legend", {.wektorowe = true, .w_legendzie = true, .aktywne = true}, {"dzialki"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(nazwy(p.filtr), p.oczekiwane);
  }
  EXPECT_EQ(u.wektorowa(u"DZIALKI"), dzialki);  // ASCII case ignored
  EXPECT_EQ(u.wektorowa(u"raster"), nullptr);
  EXPECT_NE(u.warstwa(u"raster"), nullptr);
  EXPECT_EQ(u.wektorowa(std::string_view("brak")), nullptr);
}

TEST_F(UslugaSceny, AnAddedLayerTakesThePlaceOfOneOfItsNameAndGoesByName) {
  punkt(*dzialki, 1, 1, false);
  auto nowa = std::make_unique<gis::vector_layer>();
  nowa->name = "dzialki";
  auto* dodana = u.dodaj_warstwe(std::move(nowa));
  EXPECT_EQ(u.wektorowa(u"dzialki"), dodana);
  EXPECT_EQ(u.wektorowa(u"dzialki")->count(), 0u);
  EXPECT_EQ(nazwy({.wektorowe = true}), (std::vector<std::string>{"dzialki", "wylaczona", "ukryta"}));
  // A working layer asked for by name is the one there, or a new empty one.
  EXPECT_EQ(u.nowa_warstwa("dzialki", 0), dodana);
  EXPECT_EQ(u.nowa_warstwa("raster", 0), nullptr);
  auto* robocza = u.nowa_warstwa("robocza", 0);
  ASSERT_NE(robocza, nullptr);
  EXPECT_EQ(u.wektorowa(u"robocza"), robocza);
  EXPECT_TRUE(u.usun_warstwe("robocza"));
  EXPECT_FALSE(u.usun_warstwe("robocza"));
  EXPECT_EQ(u.wektorowa(u"robocza"), nullptr);
}

TEST_F(UslugaSceny, TheSelectionInViewIsThatOfTheDrawnLayersOfTheLegend) {
  auto* w_widoku = punkt(*dzialki, 10, 10, true);
  punkt(*dzialki, 20, 20, false);
  punkt(*dzialki, 500, 500, true);  // selected, out of view
  auto* ukryta = m.get(u"ukryta");
  auto* wylaczona = m.get(u"wylaczona");
  punkt(*static_cast<gis::vector_layer*>(ukryta), 10, 10, true);
  punkt(*static_cast<gis::vector_layer*>(wylaczona), 10, 10, true);
  const auto z = u.zaznaczone_w_widoku();
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].warstwa, dzialki);
  EXPECT_EQ(z[0].ksztalt, w_widoku);
  // Clearing it clears every vector layer's, whether listed, drawn or in view.
  u.odznacz_wszystko();
  for (const char* n : {"dzialki", "ukryta", "wylaczona"}) EXPECT_TRUE(u.wektorowa(n)->selected_uids().empty()) << n;
}

TEST(UslugaWlasciciela, OnlyItsLivingOwnerReplacesOrTakesBackTheService) {
  dira::usluga_wlasciciela<std::function<int()>> usluga;
  EXPECT_FALSE(usluga);
  auto pierwszy = std::make_unique<QObject>();
  QObject drugi;
  EXPECT_FALSE(usluga.zarejestruj(nullptr, [] { return 0; }));
  ASSERT_TRUE(usluga.zarejestruj(pierwszy.get(), [] { return 1; }));
  EXPECT_FALSE(usluga.zarejestruj(&drugi, [] { return 2; }));
  EXPECT_FALSE(usluga.wyrejestruj(&drugi));
  ASSERT_TRUE(usluga);
  EXPECT_EQ(usluga(), 1);
  // Its owner may serve it anew.
  ASSERT_TRUE(usluga.zarejestruj(pierwszy.get(), [] { return 3; }));
  EXPECT_EQ(usluga(), 3);
  // It goes with its owner; then another may serve it.
  pierwszy.reset();
  EXPECT_FALSE(usluga);
  ASSERT_TRUE(usluga.zarejestruj(&drugi, [] { return 2; }));
  EXPECT_EQ(usluga(), 2);
  EXPECT_TRUE(usluga.wyrejestruj(&drugi));
  EXPECT_FALSE(usluga);
}

}  // namespace
