// The values of the land-use class, direction-polyline and embankment dialogs.
#include "editor/wartosci_specjalne.h"

#include <gtest/gtest.h>

#include "kit/gis/shape.h"

namespace dira {
namespace {

// Missing trailing fields read as empty, so "B" fills one field of four. Composing turns a decimal
// comma in the last field into a dot and gives nullopt when that field is not wholly a number, an
// empty one included.
TEST(Klasouzytek, ReadAndComposed) {
  const auto k = czytaj_klasouzytek("R;IVa;;0.1234");
  EXPECT_EQ(k, (klasouzytek{"R", "IVa", "", "0.1234"}));
  EXPECT_EQ(zloz_klasouzytek(k), "R;IVa;;0.1234");
  EXPECT_EQ(czytaj_klasouzytek("B"), (klasouzytek{"B", "", "", ""}));
  EXPECT_EQ(czytaj_klasouzytek(""), klasouzytek{});
  struct przypadek {
    const char* pow;
    std::optional<std::string> wynik;
  };
  for (const auto& [pow, wynik] :
       {przypadek{"0,25", "dr;;;0.25"}, przypadek{"12a", std::nullopt}, przypadek{"", std::nullopt},
        przypadek{"1,2,3", std::nullopt}, przypadek{"3", "dr;;;3"}})
    EXPECT_EQ(zloz_klasouzytek({"dr", "", "", pow}), wynik) << pow;
}

TEST(DwaPunkty, TokensCountedAndWrittenWithTwoDecimals) {
  using p4 = std::array<double, 4>;
  EXPECT_EQ(czytaj_dwa_punkty(""), (p4{0, 0, 0, 0}));
  EXPECT_EQ(czytaj_dwa_punkty("5500000.125 7500000 abc 1"), (p4{5500000.125, 7500000, 0, 1}));
  EXPECT_EQ(czytaj_dwa_punkty("1 2 3 4 5 6"), (p4{1, 2, 3, 4}));
  // A decimal comma spoils a token here: "1,5" gives 0, yet it still takes its place, so the 2
  // lands in the second slot.
  EXPECT_EQ(czytaj_dwa_punkty("1,5 2"), (p4{0, 2, 0, 0}));
  EXPECT_EQ(zapisz_dwa_punkty({0, 0, 0, 0}), "0.00 0.00 0.00 0.00");
  EXPECT_EQ(zapisz_dwa_punkty({5781324.924, 7523086.256, 1, -2.5}), "5781324.92 7523086.26 1.00 -2.50");
}

TEST(DwaPunkty, ClickTakesTheNearestVertexWithinTheBox) {
  kit::gis::shape s(kit::gis::shape_type::polygon);
  for (const auto& p : std::vector<kit::gis::point>{{0, 0}, {10, 0}, {10, 0.4}, {0, 10}, {0, 0}}) s.add_point(p);
  EXPECT_EQ(najblizszy_wierzcholek(s, {10.3, 0.0}, 0.5), (kit::gis::point{10, 0}));
  EXPECT_EQ(najblizszy_wierzcholek(s, {10.3, 0.3}, 0.5), (kit::gis::point{10, 0.4}));
  EXPECT_EQ(najblizszy_wierzcholek(s, {10.6, 0.0}, 0.5), std::nullopt);
  // Vertices (10, 0) and (10, 0.4) both lie inside the box of 2; the second wins, at about 1.86
  // from the click against 2.12.
  EXPECT_EQ(najblizszy_wierzcholek(s, {11.5, 1.5}, 2), (kit::gis::point{10, 0.4}));
}

}  // namespace
}  // namespace dira
