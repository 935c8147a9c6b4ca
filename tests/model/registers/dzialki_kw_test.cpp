/*
 * Checks the helpers that turn parcel areas, parcel identifiers and land-register numbers into
 * text, first on tables of literal inputs and then on rows of a small project. Area texts depend
 * on the user's unit choice and on the stated precision; lookups lead from a parcel identifier to
 * its row, its land unit and its register number. Each test that needs a project builds its own,
 * so options changed on it last to the end of that test, where the order of steps does matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "model/dzialki.h"
#include "model/kw.h"
#include "model/registers/projekt_testowy.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "support/test_support.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

// The prefix shared by the fixture's parcel identifiers: parcel P + ".12" has the GML id "PL.D." +
// P + ".12".
const std::string P = projekt_testowy::prec;

TEST(pow_txt, hectares_and_square_metres) {
  struct row {
    const char *value, *precision, *unit;
    bool metry;
    const char* expected;
  };
  // Without metry the result is in hectares: precision "1" gives four decimals and "2" gives two.
  // With metry it is whole square metres; an unknown unit counts as square metres and a half goes
  // up, so 0.5 "xyz" gives 1. A text that is not one number, such as 1.2.3, comes back as it was.
  const row rows[] = {
      {"0,1234", "1", "ha", false, "0.1234"}, {"0.1234", "2", "ha", false, "0.12"}, {"12", "", "a", false, "0.1200"},
      {"1500", "1", "m2", false, "0.1500"},   {"0.5", "1", "", false, "0.5000"},   {"0.1234", "1", "ha", true, "1234"},
      {"12", "1", "a", true, "1200"},         {"1500.4", "1", "m2", true, "1500"}, {"0.5", "1", "xyz", true, "1"},
      {"abc", "1", "ha", false, "abc"},       {"", "1", "ha", true, ""},           {"1.2.3", "1", "ha", false, "1.2.3"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.value) + " " + r.unit + (r.metry ? " m2" : " ha"));
    kontekst k;
    k.opcje_usera.metry = r.metry;
    EXPECT_EQ(pow_txt(k, r.value, r.precision, r.unit, true), r.expected);
  }
  const kontekst ha;
  // The numeric form reads as far as the digits go: 12abc gives 12, and abc gives 0 where pow_txt
  // hands back the text.
  EXPECT_DOUBLE_EQ(pow_liczba(ha, "0,1234", "1", "ha"), 0.1234);
  EXPECT_DOUBLE_EQ(pow_liczba(ha, "12abc", "1", "ha"), 12.0);
  EXPECT_DOUBLE_EQ(pow_liczba(ha, "abc", "1", "ha"), 0.0);
}

TEST(idd_nr_arkusz, splits_sheet_and_number) {
  struct row {
    const char *idd, *sheet, *number;
  };
  const row rows[] = {{"146501_1.0001.AR_1.123/4", "AR_1", "123/4"},
                      {"146501_1.0001.123/4", "", "123/4"},
                      {"146501_1.0001.AR_12345678.5", "AR_12345", "5"},
                      {"17", "", "17"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.idd);
    // A copy, because the call cuts its argument down to the parcel number while returning the
    // sheet. The sheet is held to 8 characters, so AR_12345678 comes back as AR_12345.
    std::string idd = r.idd;
    EXPECT_EQ(idd_nr_arkusz(idd), r.sheet);
    EXPECT_EQ(idd, r.number);
  }
  // The separator appears between two non-empty parts, so a list can be built up from an empty
  // string.
  EXPECT_EQ(dolacz_srednik("a", "b"), "a; b");
  EXPECT_EQ(dolacz_srednik("", "b"), "b");
  EXPECT_EQ(dolacz_srednik("a", ""), "a");
  EXPECT_EQ(dolacz_srednik("", ""), "");
}

TEST(parcel_lookups, fixture_project) {
  projekt_testowy p;
  const int id12 = static_cast<int>(p.id("PL.D." + P + ".12"));
  EXPECT_EQ(dz_id_z_idd(p.k(), P + ".12"), id12);
  // P.1 is a leading part of P.12 and P.123; the 0 shows that an identifier has to match whole.
  EXPECT_EQ(dz_id_z_idd(p.k(), P + ".1"), 0);
  // Neither a row id nor the not-found value, so a call that left id unset would show. A failed
  // lookup must reset it to 0.
  int id = -1;
  EXPECT_EQ(dz_gml_id_z_idd(p.k(), P + ".123", id), "PL.D." + P + ".123");
  EXPECT_EQ(id, p.id("PL.D." + P + ".123"));
  EXPECT_EQ(dz_gml_id_z_idd(p.k(), "nic", id), "");
  EXPECT_EQ(id, 0);
  EXPECT_EQ(jrg_nr(p.k(), "JRG1"), P + ".G12");
  EXPECT_EQ(jrg_nr(p.k(), "JRB1"), "");  // not a land unit
  EXPECT_EQ(jrg_z_idd(p.k(), P + ".12", false), P + ".G12");
  EXPECT_EQ(dz_idd_z_id(p.k(), id12), P + ".12");
  EXPECT_EQ(dz_idd_z_id(p.k(), 999999), "");

  // Both rows are read once and reused while the context changes below them, so the hectare checks
  // must come before metry is switched on.
  auto row = p.db().retrieve("Obj", id12);
  EXPECT_EQ(dz_pow_txt(p.k(), *row), "0.1234");
  auto row123 = p.db().retrieve("Obj", p.id("PL.D." + P + ".123"));
  EXPECT_EQ(dz_pow_txt(p.k(), *row123), "0.12");  // 12 a, precision 2
  p.k().opcje_usera.metry = true;
  EXPECT_EQ(dz_pow_txt(p.k(), *row123), "1200");
  p.k().schemat = &dira::kodek_obj::schemat_2015();  // 2015 names: the 2021 area members are not read
  EXPECT_EQ(dz_pow_txt(p.k(), *row), "");
}

TEST(parcel_lookups, unit_and_kw_from_the_archive) {
  projekt_testowy p;
  // Stored in ArchObj, with the identifier written out: it must agree with P for the queries by
  // P.99 to reach it. The flag then decides, and with false the row is not seen.
  p.dodaj("EGB_DzialkaEwidencyjna", "PL.D.arch", R"({"idDzialki":"280608_5.0017.99","numerKW":"OL1O/00033333/3"})",
          R"({"JRG2":["JRG2"]})", "ArchObj");
  EXPECT_EQ(jrg_z_idd(p.k(), P + ".99", false), "");
  EXPECT_EQ(jrg_z_idd(p.k(), P + ".99", true), P + ".G13");
  EXPECT_EQ(kw_txt_idd(p.k(), P + ".99", {}, false), "");
  EXPECT_EQ(kw_txt_idd(p.k(), P + ".99", {}, true), "OL1O/00033333/3");
}

// Published land-register numbers: the check digit must agree with every valid one and
// differ from every invalid one.
TEST(kw_cyfra_kontrolna, published_numbers) {
  std::ifstream in(dira::test::shared_data("kw/kw_test_vectors.csv"));
  ASSERT_TRUE(in) << "kw_test_vectors.csv";
  std::string line;
  std::getline(in, line);  // header
  int valid = 0;
  while (std::getline(in, line)) {
    // The fields are the number, then true or another word. With no third field c2 is npos, and
    // substr stops at the end of the line.
    const auto c1 = line.find(',');
    const auto c2 = line.find(',', c1 + 1);
    const std::string kw = line.substr(0, c1);
    const bool ok = line.substr(c1 + 1, c2 - c1 - 1) == "true";
    SCOPED_TRACE(kw);
    const int stated = kw.back() - '0';
    EXPECT_EQ(kw_cyfra_kontrolna(kw) == stated, ok);
    if (ok) {
      ++valid;
      // A valid number already carries its digit, so formatting must give it back unchanged.
      EXPECT_EQ(kw_formatuj(kw), kw);
    }
  }
  // Guards against an empty list, which would otherwise pass with nothing checked.
  EXPECT_GE(valid, 10);
}

TEST(kw_cyfra_kontrolna, edge_cases) {
  // The closing 7 does not enter the sum: court code and number are all zeros, hence 0.
  EXPECT_EQ(kw_cyfra_kontrolna("0000/00000000/7"), 0);
  // Lower-case court codes count as their upper-case form.
  EXPECT_EQ(kw_cyfra_kontrolna("wa4m/00123456"), 4);
  // The digit is computed anew: a wrong 7 is replaced by 1, and an absent one is added.
  EXPECT_EQ(kw_formatuj("GD1W/00090409/7"), "GD1W/00090409/1");
  EXPECT_EQ(kw_formatuj("GD1W/00090409"), "GD1W/00090409/1");
  // No "/": the digit of the court code alone.
  EXPECT_EQ(kw_formatuj("WA4M"), "WA4M//" + std::to_string(kw_cyfra_kontrolna("WA4M")));
}

TEST(kw_txt, attribute_documents) {
  struct row {
    const char* name;
    const char* attr;
    opcje_kw o;
    const char* expected;
  };
  // An electronic number displaces the older ones. Documents asked for are added when no older
  // number is shown, or in any case with zawsze; by default the parts stand on separate lines.
  // Numbered members take the place of the joined one, so "A/1, B/2" is not listed again after A/1
  // and B/2.
  const row rows[] = {
      {"electronic wins", R"({"numerKW":"A/1","numerElektronicznejKW":"E/2/3"})", {}, "E/2/3"},
      {"older numbers in order", R"({"numerKW":"A/1","x":"1","numerKW2":"B/2"})", {}, "A/1; B/2"},
      {"older numbers of a 2021 import, each once", R"({"numerKW_1":"A/1","numerKW_2":"B/2","numerKW":"A/1, B/2"})", {},
       "A/1; B/2"},
      {"older numbers of a 2015 import, repeated", R"({"numerKW":"A/1","numerKW":"B/2"})", {}, "A/1; B/2"},
      {"documents of a 2021 import, each once and whole",
       R"({"dokumentWlasnosci_1":"Akt 1, rep. 2","dokumentWlasnosci_2":"Akt 3","dokumentWlasnosci":"Akt 1, rep. 2, Akt 3"})",
       {.z_dokumentami = true, .uklad = uklad_kw::sredniki}, "Akt 1; rep. 2; Akt 3"},
      {"docs not forced with an older number", R"({"numerKW":"A/1","dokumentWlasnosci":"AN 1, AN 2"})",
       {.z_dokumentami = true, .uklad = uklad_kw::przecinki}, "A/1"},
      {"docs forced, commas", R"({"numerKW":"A/1","dokumentWlasnosci":"AN 1, AN 2"})",
       {.z_dokumentami = true, .zawsze = true, .uklad = uklad_kw::przecinki}, "A/1, AN 1, AN 2"},
      {"docs alone, lines", R"({"dokumentWlasnosci":"AN 1, AN 2"})", {.z_dokumentami = true}, "AN 1\r\nAN 2"},
      {"docs with electronic, lines", R"({"numerElektronicznejKW":"E","dokumentWlasnosci":"AN 1"})",
       {.z_dokumentami = true}, "E\r\nAN 1"},
      {"docs, semicolons", R"({"numerElektronicznejKW":"E","dokumentWlasnosci":"AN 1, AN 2"})",
       {.z_dokumentami = true, .uklad = uklad_kw::sredniki}, "E; AN 1; AN 2"},
      {"docs not asked", R"({"dokumentWlasnosci":"AN 1"})", {}, ""},
      {"empty", "{}", {.z_dokumentami = true, .zawsze = true}, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto d = kit::json::doc::parse(r.attr);
    EXPECT_EQ(kw_txt_opc(&*d, r.o), r.expected);
  }
  EXPECT_EQ(kw_txt(nullptr), "");
}

TEST(kw_txt, objects_of_the_project) {
  projekt_testowy p;
  const opcje_kw wszystkie{.z_dokumentami = true, .zawsze = true, .uklad = uklad_kw::sredniki};
  EXPECT_EQ(kw_txt_id(p.k(), static_cast<int>(p.id("PL.D." + P + ".12")), {}), "WA4M/00123456/4");
  EXPECT_EQ(kw_txt_id(p.k(), static_cast<int>(p.id("PL.D." + P + ".123")), wszystkie),
            "GD1W/00090409/1; AN 12/2001; AN 7/2003");
  EXPECT_EQ(kw_txt_id(p.k(), 999999, wszystkie), "");
  // By parcel identifier the documents are joined by commas whatever the layout asked.
  EXPECT_EQ(kw_txt_idd(p.k(), P + ".123", wszystkie, false), "GD1W/00090409/1, AN 12/2001, AN 7/2003");
}

}  // namespace

namespace {

TEST(obj_lookups, attribute_of_an_object_by_gml_id_or_row_id) {
  dira::test::projekt_testowy p;
  const std::string gml = "PL.D." + P + ".12";
  EXPECT_EQ(dira::attr_po_gml_id(&p.db(), gml, "idDzialki"), P + ".12");
  EXPECT_EQ(dira::attr_po_id(&p.db(), p.id(gml), "idDzialki"), P + ".12");
  EXPECT_EQ(dira::attr_po_gml_id(&p.db(), "brak", "idDzialki"), "");
  EXPECT_EQ(dira::attr_po_id(&p.db(), 999999, "idDzialki"), "");
  // A null store gives the same empty text as an unknown id.
  EXPECT_EQ(dira::attr_po_id(nullptr, 1, "idDzialki"), "") << "no project";
  EXPECT_EQ(dira::attr_po_gml_id(nullptr, gml, "idDzialki"), "");
}

}  // namespace
