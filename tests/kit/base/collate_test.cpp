// The Polish order against ICU's own Python binding: names with every Polish letter, unit and
// parcel numbers whose digit runs order by value, precinct names with blanks and case.
#include "kit/collate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/porzadek_polski.h"

namespace {

TEST(collate, lists_in_the_order_icu_gives) {
  struct row {
    const char* name;
    std::vector<std::string> texts;
  };
  const row rows[] = {
      {"surnames", {"Zając", "Łukasik", "Ćwik", "Śliwa", "Żak", "Adamski", "Źrebiec", "Nowak", "Ńamdo", "Ąbek", "Ębski",
                    "Óbek", "Obst", "Eberle", "Ziółkowski", "Łoś", "Lis", "Cygan", "Sowa", "Abramczyk"}},
      {"units", {"143204_2.0033.G423", "143204_2.0033.G10", "143204_2.0033.G106", "143204_2.0033.G4",
                 "143204_2.0033.G39", "143204_2.0033.G390"}},
      {"parcels", {"242/10", "242/3", "24/1", "1001", "99", "242/3A", "7"}},
      {"precincts", {"Wólka", "Wola", "Stare Babice", "stare Miasto", "Łazy", "Lasek", "Żelazowa Wola", "Zaborów"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto icu = dira::test::porzadek_icu(r.texts);
    ASSERT_EQ(icu.size(), r.texts.size()) << "/usr/bin/python3 with python3-icu";
    auto ours = r.texts;
    std::ranges::sort(ours, kit::less_pl{});
    EXPECT_EQ(ours, icu);
  }
}

TEST(collate, hand_counted_orders) {
  std::vector<std::string> osoby = {"Zając", "Łukasik", "Ćwik", "Śliwa", "Żak", "Adamski"};
  std::ranges::sort(osoby, kit::less_pl{});
  EXPECT_EQ(osoby, (std::vector<std::string>{"Adamski", "Ćwik", "Łukasik", "Śliwa", "Zając", "Żak"}));
  std::vector<std::string> jednostki = {"G10", "G106", "G4", "G423"};
  std::ranges::sort(jednostki, kit::less_pl{});
  EXPECT_EQ(jednostki, (std::vector<std::string>{"G4", "G10", "G106", "G423"}));
}

TEST(collate, a_total_order_zero_only_for_the_same_bytes) {
  EXPECT_EQ(kit::compare_pl("Łąka", "Łąka"), 0);
  // Equal to the collation in their letters, apart in their bytes: still an order, both ways.
  const int c = kit::compare_pl("G04", "G4");
  EXPECT_NE(c, 0);
  EXPECT_EQ(kit::compare_pl("G4", "G04"), -c);
  EXPECT_LT(kit::compare_pl("kot", "Kot"), 0) << "case only breaks a tie";
  EXPECT_LT(kit::compare_pl("Kot", "kota"), 0);
  // Ill-formed bytes are compared too, never dropped.
  EXPECT_NE(kit::compare_pl(std::string("a\xff"), std::string("a\xfe")), 0);
}

}  // namespace
