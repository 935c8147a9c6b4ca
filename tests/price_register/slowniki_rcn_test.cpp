// The code lists as the list, the details and the download's filters show them.
#include "price_register/slowniki_rcn.h"

#include <gtest/gtest.h>

namespace dira {
namespace {

TEST(SlownikiRcn, CodesGiveTheirWordsAndOnlyWholeCodesCount) {
  struct przypadek {
    slownik_rcn s;
    const char* kod;
    const char* opis;
  };
  // Codes are compared as text, so "02" and " 1" find nothing although 2 and 1 exist. The list
  // matters too: "10" is cable television for a plot and a telephone for a building. The property
  // kind reads a leading number instead, so "2abc" counts as 2, "0x3" as 3, and "a2" gives
  // nothing.
  const przypadek przypadki[] = {
      {slownik_rcn::rodzaj_rynku, "2", "wtórny"},
      {slownik_rcn::rodzaj_rynku, "02", ""},
      {slownik_rcn::rodzaj_rynku, " 1", ""},
      {slownik_rcn::strona, "2", "jednostka Samorządu Terytorialnego"},
      {slownik_rcn::rodzaj_transakcji, "6", "sprzedaż z bonifikatą"},
      {slownik_rcn::rodzaj_transakcji, "7", ""},
      {slownik_rcn::cel_wyceny, "4", ""},
      {slownik_rcn::cel_wyceny, "5", "inny"},
      {slownik_rcn::rodzaj_budynku, "108", "budynek produkcyjny, usługowy, gospodarczy"},
      {slownik_rcn::rodzaj_budynku, "109", "pozostały budynek niemieszkalny"},
      {slownik_rcn::rodzaj_budynku, "111", ""},
      {slownik_rcn::uzbrojenie_dzialki, "10", "tv kablowa"},
      {slownik_rcn::uzbrojenie_budynku, "10", "telefon"},
      // an unknown plan purpose shows as itself; lower case is no code
      {slownik_rcn::przeznaczenie_mpzp, "KDW", "teren dróg wewnętrznych"},
      {slownik_rcn::przeznaczenie_mpzp, "mn", "mn"},
      {slownik_rcn::przeznaczenie_mpzp, "XYZ", "XYZ"},
      // the property kind alone is read as a number
      {slownik_rcn::rodzaj_nieruchomosci, "2", "nieruchomość gruntowa zabudowana"},
      {slownik_rcn::rodzaj_nieruchomosci, " 2", "nieruchomość gruntowa zabudowana"},
      {slownik_rcn::rodzaj_nieruchomosci, "2abc", "nieruchomość gruntowa zabudowana"},
      {slownik_rcn::rodzaj_nieruchomosci, "$4", "nieruchomość lokalowa"},
      {slownik_rcn::rodzaj_nieruchomosci, "0x3", "nieruchomość budynkowa"},
      {slownik_rcn::rodzaj_nieruchomosci, "a2", ""},
      {slownik_rcn::rodzaj_nieruchomosci, "5", ""},
  };
  for (const auto& p : przypadki) EXPECT_EQ(opis_kodu(p.s, p.kod), p.opis) << static_cast<int>(p.s) << " " << p.kod;
  // The list keeps an order of its own, not that of the numbers: 110 stands before 108 and 109.
  EXPECT_EQ(kody(slownik_rcn::rodzaj_budynku).front().first, "110") << "the building kinds start with the dwelling";
}

TEST(SlownikiRcn, AreasComeInTheUsersUnit) {
  struct przypadek {
    const char *wartosc, *jednostka;
    // True asks for square metres, false for hectares.
    bool metry;
    const char* wynik;
  };
  // To metres, hectares are multiplied by 10000 and ares by 100, so 0,1234 ha gives 1234; an empty
  // unit counts as hectares. To hectares, the result has four decimals: 250 a gives 2.5000. A
  // value already in hectares comes back as written, comma included, and so does text that is not
  // wholly a number, such as "12 " with its trailing space.
  const przypadek przypadki[] = {
      {"0,1234", "ha", true, "1234"}, {"12", "", true, "120000"},    {"5", "m2", true, "5"},
      {"3", "a", true, "300"},        {"1234", "m2", false, "0.1234"}, {"250", "a", false, "2.5000"},
      {"0,5", "ha", false, "0,5"},    {"abc", "m2", false, "abc"},   {"12 ", "m2", false, "12 "},
  };
  for (const auto& p : przypadki)
    EXPECT_EQ(pow_jednostka(p.wartosc, p.jednostka, p.metry), p.wynik) << p.wartosc << " " << p.jednostka << " " << p.metry;
}

}  // namespace
}  // namespace dira
