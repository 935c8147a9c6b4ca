// The legend's order: a layer moved past its neighbour among the layers the legend shows.

#include "map/kolejnosc_legendy.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "kit/gis/layer.h"

namespace {

QStringList kolejnosc(kit::gis::map& m) {
  QStringList w;
  for (auto* l : m.layers()) w << l->name;
  return w;
}

kit::gis::layer* dodaj(kit::gis::map& m, const char* nazwa, int z, bool ukryta = false) {
  auto l = std::make_unique<kit::gis::vector_layer>();
  l->name = nazwa;
  l->z_order = z;
  l->hide_from_legend = ukryta;
  return m.add(std::move(l));
}

TEST(KolejnoscLegendy, ALayerChangesPlacesWithItsShownNeighbour) {
  kit::gis::map m;
  auto* a = dodaj(m, "A", 10);
  dodaj(m, "draw", 15, true);
  auto* b = dodaj(m, "B", 20);
  auto* c = dodaj(m, "C", 20);  // same place as B, loaded later: above it
  ASSERT_EQ(kolejnosc(m), (QStringList{"A", "draw", "C", "B"}));
  // Past the hidden working layer, which stays where it is.
  EXPECT_TRUE(dira::przesun_warstwe(m, *c, true));
  EXPECT_EQ(kolejnosc(m), (QStringList{"C", "draw", "A", "B"}));
  EXPECT_FALSE(dira::przesun_warstwe(m, *c, true)) << "already at the top";
  EXPECT_FALSE(dira::przesun_warstwe(m, *b, false)) << "already at the bottom";
  // Equal places too: B past A, then A back up twice.
  EXPECT_TRUE(dira::przesun_warstwe(m, *b, true));
  EXPECT_EQ(kolejnosc(m), (QStringList{"C", "draw", "B", "A"}));
  EXPECT_TRUE(dira::przesun_warstwe(m, *a, true));
  EXPECT_TRUE(dira::przesun_warstwe(m, *a, true));
  EXPECT_EQ(kolejnosc(m), (QStringList{"A", "draw", "C", "B"}));
  // A layer added later still goes by its own place.
  dodaj(m, "D", 15);
  EXPECT_EQ(kolejnosc(m).indexOf("D"), 1);
}

}  // namespace
