// The parts the part chooser lists before the vertices of a shape are edited.

#include "map/czesci_ksztaltu.h"

#include <gtest/gtest.h>

namespace {

namespace gis = kit::gis;
using C = std::vector<dira::czesc_ksztaltu>;

// Builds a shape from lists of points. The part must be added before its points, since add_point
// names no part and fills the one opened last.
std::unique_ptr<gis::shape> ksztalt(gis::shape_type t, const std::vector<std::vector<gis::point>>& czesci) {
  auto s = std::make_unique<gis::shape>(t);
  for (const auto& c : czesci) {
    s->add_part();
    for (const auto& p : c) s->add_point(p);
  }
  return s;
}

TEST(CzesciKsztaltu, EnclavesAndFurtherPartsByName) {
  using T = gis::shape_type;
  const std::vector<gis::point> zewn{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // Wound the same way as zewn, as obok is too, so only its place inside the outer ring can make
  // it an enclave and not a further part.
  const std::vector<gis::point> dziura{{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
  const std::vector<gis::point> obok{{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}};
  const struct {
    const char* nazwa;
    std::unique_ptr<gis::shape> s;
    C czesci;
  } przypadki[] = {
      {"polygon with a hole", ksztalt(T::polygon, {zewn, dziura}), {{"Obiekt zamknięty (poligon)", 0}, {"Enklawa 1", 1}}},
      {"two outer rings", ksztalt(T::polygon, {zewn, obok}), {{"Obiekt zamknięty (poligon)", 0}, {"Część 1", 1}}},
      {"single part still listed", ksztalt(T::polygon, {zewn}), {{"Obiekt zamknięty (poligon)", 0}}},
      {"multi-part line", ksztalt(T::line, {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}, {{7, 7}, {8, 8}}}),
       {{"Obiekt otwarty (polilinia)", 0}, {"Część 1", 1}, {"Część 2", 2}}},
      {"point", ksztalt(T::point, {{{1, 1}}}), {{"Punkt", 0}}},
  };
  // The number beside each name is the index of the part in the shape, which starts at 0, while
  // enclaves and further parts are numbered from 1.
  for (const auto& c : przypadki) EXPECT_EQ(dira::czesci_ksztaltu(*c.s), c.czesci) << c.nazwa;

  const auto s = ksztalt(T::polygon, {zewn, dziura});
  // The part comes back as a shape of its own, so part 1 is read as part 0 there, closing point
  // included. An index past the last part gives an empty result.
  const auto d = dira::czesc(*s, 1);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->type(), T::polygon);
  ASSERT_EQ(d->part_count(), 1);
  EXPECT_EQ(d->part_size(0), 5);
  EXPECT_EQ(d->get_point(0, 1), (gis::point{4, 2}));
  EXPECT_FALSE(dira::czesc(*s, 2));
}

}  // namespace
