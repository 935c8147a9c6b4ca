// The one writer of a parcel's land-use members, fed the cases of each of its callers. The
// expected area texts were computed with Python's decimal module from the decimal value of the
// input: halves away from zero (ROUND_HALF_UP) where the area is written by liczba_txt, and for
// the largest parcel after the one-third rule with precision "2" ROUND_HALF_UP to 4 decimals
// then ROUND_HALF_EVEN to 2 (zaokraglij_txt), e.g.
//   python3 -c 'from decimal import *; print((Decimal("1234.5")/10000).quantize(Decimal("0.0001"), ROUND_HALF_UP))'
//   python3 -c 'from decimal import *; print(Decimal("0.125").quantize(Decimal("0.0001"), ROUND_HALF_UP).quantize(Decimal("0.01"), ROUND_HALF_EVEN))'
#include "model/klasouzytki.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_attr.h"

namespace {

using namespace dira;

TEST(klasouzytki, area_texts_of_each_caller_agree_with_decimal_rounding) {
  const struct {
    const char* wolajacy;
    zapis_pola_klasy pole;
    bool dokladnosc_2;
    double ha;
    const char* typed;
    const char* oczekiwany;
  } przypadki[] = {
      // Classes from the map overlay: whole square metres / 10000, 4 decimals.
      {"dz_rozlicz_klu", zapis_pola_klasy::ha4, false, 12345.0 / 10000, "", "1.2345"},
      {"dz_rozlicz_klu", zapis_pola_klasy::ha4, false, 5.0 / 10000, "", "0.0005"},
      {"dz_rozlicz_klu", zapis_pola_klasy::ha4, false, 1234.5 / 10000, "", "0.1235"},
      // SWDE "G5PEW" of a class: square metres, 4 decimals of hectares.
      {"swde", zapis_pola_klasy::ha4, false, 12345.5 / 10000, "", "1.2346"},
      {"swde", zapis_pola_klasy::ha4, false, 7.0 / 10000, "", "0.0007"},
      // One "Tp" class of the summed areas: 2 decimals for precision "2", else 4.
      {"tp", zapis_pola_klasy::wg_dokladnosci, true, 0.125, "", "0.13"},
      {"tp", zapis_pola_klasy::wg_dokladnosci, true, 0.0625 + 0.0600, "", "0.12"},
      {"tp", zapis_pola_klasy::wg_dokladnosci, false, 0.1 + 0.2, "", "0.3000"},
      {"tp", zapis_pola_klasy::wg_dokladnosci, false, 0.12345, "", "0.1235"},
      // The largest parcel after the one-third rule: 4 decimals, for precision "2" then 2 to even.
      {"klu_po_podziale", zapis_pola_klasy::po_podziale, true, 0.125, "", "0.12"},
      {"klu_po_podziale", zapis_pola_klasy::po_podziale, true, 0.135, "", "0.14"},
      {"klu_po_podziale", zapis_pola_klasy::po_podziale, true, 0.12501, "", "0.12"},
      {"klu_po_podziale", zapis_pola_klasy::po_podziale, true, 0.5002, "", "0.50"},
      {"klu_po_podziale", zapis_pola_klasy::po_podziale, false, 0.12345, "", "0.1235"},
      // The object editor: the typed text, as typed.
      {"edytor", zapis_pola_klasy::jak_podano, false, 0, "0,21905", "0,21905"},
      {"edytor", zapis_pola_klasy::jak_podano, true, 0, "", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.wolajacy) + " " + std::to_string(p.ha));
    const klasa_uzytku k{.ofu = "R", .pole = p.ha, .pole_txt = p.typed};
    const zapis_klasouzytkow z{.pole = p.pole, .dokladnosc_2 = p.dokladnosc_2};
    EXPECT_EQ(pole_klasy_txt(k, z), p.oczekiwany);
    // The written member holds the same text.
    const auto c = czlony_klasouzytkow({&k, 1}, z);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), (czlon_klu{"powierzchnia_1", p.oczekiwany}));
  }
}

TEST(klasouzytki, members_replace_the_old_ones_in_order_and_close_up_the_numbers) {
  const std::vector<klasa_uzytku> klasy = {{.ofu = "R", .ozk = "IIIa", .pole = 0.5}, {.ofu = "Ls", .pole = 0.3}};
  // Every former caller but the editor and SWDE writes empty codes and an empty group marker.
  auto attr = *kit::json::doc::parse(
      R"({"idDzialki":"A.1","OFU_1":"B","ofu_2":"x","powierzchnia_3":"9","EGB_Klasouzytek_3":"","poleEwidencyjne":"0.8"})");
  zapisz_klasouzytki(attr, klasy, {});
  EXPECT_EQ(attr.write(),
            R"({"idDzialki":"A.1","poleEwidencyjne":"0.8","EGB_Klasouzytek_1":"","OFU_1":"R","OZU_1":"","OZK_1":"IIIa",)"
            R"("powierzchnia#uom_1":"ha","powierzchnia_1":"0.5000","EGB_Klasouzytek_2":"","OFU_2":"Ls","OZU_2":"",)"
            R"("OZK_2":"","powierzchnia#uom_2":"ha","powierzchnia_2":"0.3000"})");
  // No classes: the land-use members all go.
  zapisz_klasouzytki(attr, {}, {});
  EXPECT_EQ(attr.write(), R"({"idDzialki":"A.1","poleEwidencyjne":"0.8"})");
  // A document that is no object becomes one.
  auto tablica = kit::json::doc::array();
  zapisz_klasouzytki(tablica, {klasy.data(), 1}, {});
  EXPECT_EQ(json_txt("OFU_1", &tablica), "R");

  // The editor: a null group marker, codes only when given, the class's own unit kept.
  const klasa_uzytku ed{.ofu = "R", .ozk = "IVa", .pole_txt = "0.2190", .jednostka = "a"};
  EXPECT_EQ(czlony_klasouzytkow({&ed, 1}, {.pole = zapis_pola_klasy::jak_podano, .puste_kody = false, .znacznik_null = true}),
            (std::vector<czlon_klu>{{"EGB_Klasouzytek_1", std::nullopt},
                                     {"OFU_1", "R"},
                                     {"OZK_1", "IVa"},
                                     {"powierzchnia#uom_1", "a"},
                                     {"powierzchnia_1", "0.2190"}}));
  // The 2015 classes moved into a parcel that holds two already: numbered from 3, the unit "ha"
  // when the class had none.
  const klasa_uzytku k15{.ofu = "Ls", .pole_txt = "0.5", .jednostka = ""};
  const auto c15 = czlony_klasouzytkow(
      {&k15, 1}, {.pole = zapis_pola_klasy::jak_podano, .puste_kody = false, .pierwszy = 3});
  EXPECT_EQ(c15, (std::vector<czlon_klu>{{"EGB_Klasouzytek_3", ""},
                                         {"OFU_3", "Ls"},
                                         {"powierzchnia#uom_3", "ha"},
                                         {"powierzchnia_3", "0.5"}}));
}

}  // namespace
