// The TERYT picker's reading of the base: the code its choice makes, the parcel identifier of a
// chosen precinct, and the levels of a small base whose names hold a quote.
#include "model/teryt_wybor.h"

#include <gtest/gtest.h>

#include "teryt_dat.h"

namespace dira {
namespace {

TEST(TerytBaza, CodeOfTheChoiceGoesAsDeepAsTheChainOfLevels) {
  struct przypadek {
    const char *woj, *pow, *gmi, *obr, *kod;
  } przypadki[] = {
      {"", "", "", "", ""},
      {"02", "", "", "", "02"},
      {"02", "0201", "", "", "0201"},
      {"02", "0201", "020101", "", "020101"},
      {"02", "0201", "020101", "020101_1.0001", "020101_1.0001"},
      {"02", "", "020101", "020101_1.0001", "02"},  // a level without its upper one does not count
  };
  for (const auto& p : przypadki) EXPECT_EQ(kod_wyboru(p.woj, p.pow, p.gmi, p.obr), p.kod) << p.kod;
}

TEST(TerytWybor, AParcelIdentifierNeedsAChosenPrecinct) {
  const struct {
    const char *kod, *numer, *idd;
  } przypadki[] = {
      {"146501_1.0001", "123/4", "146501_1.0001.123/4"},
      {"146501_1.0001", "", "146501_1.0001."},
      {"146501", "123/4", ""},  // a commune only
      {"1465011", "5", ""},
      {"", "5", ""},
  };
  for (const auto& p : przypadki) EXPECT_EQ(identyfikator_z_wyboru(p.kod, p.numer), p.idd) << p.kod;
}

// Names are values, never statement text: a quote in any of them lists and finds as any name.
TEST(TerytWybor, LevelsOfABaseWhoseNamesHoldAQuote) {
  test::temp_dir dir;
  test::zapisz_teryt_dat(dir / "teryt.dat", {{"020101_1.0001", "O'Brien", "dolnośląskie", "bolesławiecki", "Bolesławiec",
                                              "Bolesławiec (miasto)"},
                                             {"020101_1.0002", "Zwykły", "dolnośląskie", "bolesławiecki", "Bolesławiec",
                                              "Bolesławiec (miasto)"},
                                             {"020102_2.0001", "Brzeźnik", "dolnośląskie", "bolesławiecki",
                                              "Gmina d'Arc", "Bolesławiec (gmina)"}});
  auto b = baza_teryt::otworz(dir / "teryt.dat");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->wojewodztwa().size(), 1u);
  const auto gminy = b->gminy("0201");
  ASSERT_EQ(gminy.size(), 2u);
  EXPECT_EQ(gminy[0].nazwa, "Bolesławiec");
  EXPECT_EQ(gminy[1].nazwa, "Gmina d'Arc");
  ASSERT_EQ(b->jednostki("020102").size(), 1u);
  const auto obr = b->obreby("020101_1");
  ASSERT_EQ(obr.size(), 2u);
  EXPECT_EQ(obr[0].nazwa, "O'Brien");
  EXPECT_EQ(b->szukaj("o'b").at(0).id_obr, "020101_1.0001");
}

}  // namespace
}  // namespace dira
