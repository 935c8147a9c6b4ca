// Map pictures of reports: the standard scale that holds the parcel, the resolution rule, the
// widened extent and the grid of crosses drawn into the picture.
#include <gtest/gtest.h>

#include "kit/gis/map.h"
#include "map_service/usluga_sceny.h"
#include "map_service/warstwy_pomoc.h"
#include "reports/obraz_mapy.h"

namespace {

using namespace dira;
using kit::gis::extent;

TEST(obraz_mapy, the_first_standard_scale_that_holds_the_extent) {
  struct przypadek {
    double szer, wys, skala;
  } przypadki[] = {
      {40, 30, 500},      // 0.1 x 250 = 25 m is not above 40 m; 50 m and 40 m are above 40 m and 30 m
      {24, 19, 250},      {25, 10, 500},  // strictly: 25 m is not below 0.1 x 250
      {400, 300, 5000},   {4000, 10, 10000},
  };
  for (const auto& p : przypadki)
    EXPECT_EQ(skala_obrazu(extent{0, 0, p.szer, p.wys}, 0.1, 0.08), p.skala) << p.szer << " x " << p.wys;
  const auto z = zasieg_obrazu(extent{100, 200, 140, 230}, 0.1, 0.08, 500);
  EXPECT_DOUBLE_EQ(z.xmin, 95);
  EXPECT_DOUBLE_EQ(z.xmax, 145);
  EXPECT_DOUBLE_EQ(z.ymin, 195);
  EXPECT_DOUBLE_EQ(z.ymax, 235);
  // Larger than 10000 times the picture: the widening narrows it.
  const auto w = zasieg_obrazu(extent{0, 0, 4000, 10}, 0.1, 0.08, 10000);
  EXPECT_DOUBLE_EQ(w.xmax - w.xmin, 1000);
  EXPECT_DOUBLE_EQ(dpi_obrazu(0.1, 0.08), 500);
  EXPECT_NEAR(dpi_obrazu(1.0, 0.8), std::sqrt(1e8 / ((1.0 / 0.0254) * (0.8 / 0.0254))), 1e-9);
}

TEST(obraz_mapy, the_grid_of_crosses) {
  const auto g = siatka(500, extent{1000.3, 2000.2, 1050.3, 2040.2});
  EXPECT_DOUBLE_EQ(g.krok, 50);
  EXPECT_DOUBLE_EQ(g.ramie, 2.5);
  EXPECT_DOUBLE_EQ(g.odsuniecie, 0.25);
  // Rows 2000 and 2050, columns 1000, 1050 and 1100.
  ASSERT_EQ(g.wezly.size(), 6u);
  EXPECT_EQ(g.wezly.front(), (kit::gis::point{1000, 2000}));
  EXPECT_EQ(g.wezly.back(), (kit::gis::point{1100, 2050}));
  ASSERT_TRUE(g.opisany);
  EXPECT_EQ(*g.opisany, (kit::gis::point{1050, 2050}));
}

TEST(obraz_mapy, the_picture_has_the_size_of_the_rule_and_its_crosses) {
  kit::gis::map scena;
  usluga_sceny m(&scena);
  double skala = 0;
  const auto img = obraz_dodi(m, extent{0, 0, 40, 30}, extent{}, 100, 80, &skala);
  ASSERT_TRUE(img);
  EXPECT_EQ(skala, 500);
  EXPECT_EQ(img->width(), 1969);
  EXPECT_EQ(img->height(), 1575);
  // The widened extent runs from -5 to 45 m east and -5 to 35 m north (the 1 % of a zoom
  // stays inside): the node (0, 0) lies 5 m from the left and 35 m from the top.
  const double px_m = 1969 / 50.0;
  const QPoint wezel(static_cast<int>(5 * px_m), static_cast<int>(35 * px_m));
  EXPECT_LT(qGray(img->pixel(wezel)), 128);
  EXPECT_LT(qGray(img->pixel(wezel + QPoint(40, 0))), 128);  // the arm: 2.5 m = 98 px
  EXPECT_GT(qGray(img->pixel(wezel + QPoint(40, 40))), 200);  // between the arms
  // Without a parcel the view is used; no frame, no picture.
  EXPECT_TRUE(obraz_dodi(m, std::nullopt, extent{0, 0, 40, 30}, 100, 80));
  EXPECT_FALSE(obraz_dodi(m, std::nullopt, extent{}, 100, 80));
  EXPECT_FALSE(obraz_dodi(m, extent{0, 0, 40, 30}, extent{}, 0, 80));
}

TEST(obraz_mapy, drawn_without_frames_points_markers_and_selections_all_put_back_after_a_failure) {
  kit::gis::map m;
  auto warstwa = [&](const QString& nazwa) {
    auto l = std::make_unique<kit::gis::vector_layer>();
    l->name = nazwa;
    return static_cast<kit::gis::vector_layer*>(m.add(std::move(l)));
  };
  auto* ramki = warstwa(warstwa_ramek);
  auto* punkty = warstwa("Punkty");
  auto* etykiety = warstwa("Etykieta");
  etykiety->min_scale = 0.002;
  etykiety->params().at(0).labels.font_size.set_text("SIZE:12 pt");
  auto* krzyze = warstwa("siatka_krzyzy_500");
  krzyze->params().at(0).marker.style.set_text("STOCK:DIAGCROSS");
  krzyze->params().at(0).marker.size.set_text("SIZE:50 cm");
  auto* dzialki = warstwa("EGB_DzialkaEwidencyjna");
  dzialki->add_shape(*kit::gis::shape::from_wkt("POINT(1 1)"))->set_selected(true);
  punkty->active = false;  // off before: stays off
  usluga_sceny usluga(&m);

  std::vector<bool> blokady;
  try {
    bez_zaznaczen_na_obrazie b(usluga, [&](bool on) { blokady.push_back(on); });
    EXPECT_FALSE(ramki->active);
    EXPECT_FALSE(punkty->active);
    EXPECT_EQ(etykiety->min_scale, 0);
    EXPECT_EQ(krzyze->params().at(0).marker.size.text(), "SIZE:0 twips");
    EXPECT_TRUE(dzialki->selected_uids().empty());
    EXPECT_EQ(blokady, std::vector<bool>{true});
    throw std::runtime_error("the drawing failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(blokady, (std::vector<bool>{true, false}));
  EXPECT_TRUE(ramki->active);
  EXPECT_FALSE(punkty->active);
  EXPECT_EQ(etykiety->min_scale, 0.002);
  EXPECT_EQ(etykiety->params().at(0).labels.font_size.text(), "SIZE:12 pt");
  EXPECT_EQ(krzyze->params().at(0).marker.size.text(), "SIZE:50 cm");
  EXPECT_TRUE(dzialki->selected_uids().empty());
  // Without a lock of its own the map's lock is taken and given back.
  {
    bez_zaznaczen_na_obrazie b(usluga);
    EXPECT_TRUE(m.locked());
  }
  EXPECT_FALSE(m.locked());
}

}  // namespace
