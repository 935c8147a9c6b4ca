// The WZDE text of marked parcels: the two lines per parcel, areas in whole square metres after
// rounding to the register's precision, CP1250 with CR LF, and characters CP1250 lacks reported.
#include <gtest/gtest.h>

#include "model/registers/projekt_testowy.h"
#include "registers/dzialki_wzde.h"
#include "support/test_support.h"

namespace {

using namespace dira;
const std::string P = test::projekt_testowy::prec;

TEST(wzde, areas_round_in_the_registers_precision_then_become_square_metres) {
  struct {
    const char* wartosc;
    const char* jednostka;
    const char* dokladnosc;
    long long m2;
  } przypadki[] = {
      {"0,1234", "ha", "1", 1234}, {"0.12345", "ha", "1", 1235}, {"0.12345", "ha", "2", 1200},
      {"12", "a", "2", 1200},      {"1234.4", "m2", "1", 1234},  {"", "ha", "1", 0},
      {"1.5", "", "1", 15000},
  };
  for (const auto& k : przypadki)
    EXPECT_EQ(m2_wzde(k.wartosc, k.jednostka, k.dokladnosc), k.m2) << k.wartosc << " " << k.jednostka;
}

TEST(wzde, two_lines_per_parcel_in_id_order) {
  test::projekt_testowy p;
  const auto d12 = p.id("PL.D." + P + ".12");
  const auto d123 = p.id("PL.D." + P + ".123");
  // D12: precision "1", two classes; D123: 12 a with precision "2", no classes. A building
  // among the ids is no parcel and is left out.
  const auto linie = linie_wzde(p.k(), {d123, p.id("B1"), d12});
  EXPECT_EQ(linie, (std::vector<std::string>{"[" + P + ".12]", "12=1234;B;;;234;R;R;IIIa;1000",
                                             "[" + P + ".123]", "123=1200;a"}));
  const auto d2 = p.dodaj("EGB_DzialkaEwidencyjna", "D2",
                          R"({"idDzialki":"x.7","poleEwidencyjne":"0.35","dokladnoscReprezentacjiPola":"2",)"
                          R"("OFU_1":"Ł","OZU_1":"Ł","OZK_1":"IV","powierzchnia_1":"0.35"})");
  EXPECT_EQ(linie_wzde(p.k(), {d2})[1], "7=3500;Ł;Ł;IV;3500;a");
}

TEST(wzde, the_file_is_cp1250_with_crlf_and_lost_characters_are_reported) {
  test::projekt_testowy p;
  test::temp_dir dir;
  const auto d = p.dodaj("EGB_DzialkaEwidencyjna", "DX",
                         R"({"idDzialki":"x.Ж1","poleEwidencyjne":"0.35","dokladnoscReprezentacjiPola":"1",)"
                         R"("OFU_1":"Ł","powierzchnia_1":"0.35"})");
  const auto w = eksport_wzde(p.k(), {d}, dir / "wzde.txt");
  EXPECT_TRUE(w.zapisano);
  EXPECT_EQ(w.dzialek, 1);
  EXPECT_EQ(w.utracone, U"Ж");
  EXPECT_EQ(test::read_file(dir / "wzde.txt"), "[x.?1]\r\n?1=3500;\xA3;;;3500\r\n");

  const auto nic = eksport_wzde(p.k(), {p.id("B1")}, dir / "pusty.txt");
  EXPECT_EQ(nic.dzialek, 0);
  EXPECT_FALSE(nic.zapisano);
  EXPECT_FALSE(std::filesystem::exists(dir / "pusty.txt")) << "no parcel: no file";
}

}  // namespace
