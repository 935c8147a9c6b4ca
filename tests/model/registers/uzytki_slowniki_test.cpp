#include <gtest/gtest.h>

#include <string>

#include "kit/memtable/table.h"
#include "model/registers/projekt_testowy.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/uzytki.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

const std::string P = projekt_testowy::prec;

struct klasa {
  std::string ofu, ozu, ozk, pew_str;
  double pew;
  std::string sort;
};

std::vector<klasa> rows(kit::mem::table& t) {
  std::vector<klasa> out;
  for (t.first(); !t.eof(); t.next())
    out.push_back({t.as_text("OFU"), t.as_text("OZU"), t.as_text("OZK"), t.as_text("PEW_STR"), t.as_float("PEW"),
                   t.as_text("SORT")});
  return out;
}

TEST(dz_klu, classes_of_a_2021_parcel) {
  projekt_testowy p;
  const auto id = p.id("PL.D." + P + ".12");
  kit::mem::table t;
  dz_klu(p.k(), static_cast<int>(id), t);
  auto r = rows(t);
  ASSERT_EQ(r.size(), 2u);
  // Ordered by the sort key: "B" before "R".
  EXPECT_EQ(r[0].ofu, "B");
  EXPECT_EQ(r[0].sort, "B           ");
  EXPECT_EQ(r[1].ofu, "R");
  EXPECT_EQ(r[1].ozk, "IIIa");
  EXPECT_EQ(r[1].sort, "R   R   IIIa");
  EXPECT_DOUBLE_EQ(r[1].pew, 0.1);
  t.first();
  EXPECT_EQ(t.as_text("DZP"), "1");
  // Row ids run from the parcel's id in attribute order.
  t.locate("OFU", {kit::value(std::string("R"))});
  EXPECT_EQ(t.as_int("id"), id);
  t.locate("OFU", {kit::value(std::string("B"))});
  EXPECT_EQ(t.as_int("id"), id + 1);

  dz_klu(kontekst{}, static_cast<int>(id), t);
  EXPECT_TRUE(t.active());
  EXPECT_EQ(t.record_count(), 0);
}

TEST(dz_klu, stop_rule_sort_keys_and_archive) {
  projekt_testowy p;
  const auto id = p.dodaj("EGB_DzialkaEwidencyjna", "X1",
                          R"({"OFU_1":"N","powierzchnia_1":"0,5","OFU_2":"Ps","OFU_4":"R"})");
  const auto arch = p.dodaj("EGB_DzialkaEwidencyjna", "X1", R"({"OFU_1":"Ls","OZK_1":"V","dokladnoscReprezentacjiPola":"2"})", "",
                            "ArchObj");
  kit::mem::table t;
  dz_klu(p.k(), static_cast<int>(id), t);
  auto r = rows(t);
  ASSERT_EQ(r.size(), 2u);  // stops at the missing 3
  EXPECT_EQ(r[0].ofu, "Ps");  // N sorts as Z
  EXPECT_EQ(r[0].pew, 0.0);
  EXPECT_EQ(r[1].ofu, "N");
  EXPECT_DOUBLE_EQ(r[1].pew, 0.5);

  dz_klu_wer(p.k(), static_cast<int>(id), t, static_cast<int>(arch));
  r = rows(t);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ofu, "Ls");
  t.first();
  EXPECT_EQ(t.as_int("id"), id);
  EXPECT_EQ(t.as_text("DZP"), "2");
}

TEST(dz_klu, classes_of_a_2015_parcel_by_links) {
  projekt_testowy p;
  p.k().schemat = &dira::kodek_obj::schemat_2015();
  p.dodaj("EGB_Klasouzytek", "K1", R"({"OFU":"R","OZK":"IVa","powierzchniaEwidencyjnaKlasouzytku":"0.2","powierzchniaEwidencyjnaKlasouzytku#uom":"ha"})");
  p.dodaj("EGB_Klasouzytek", "K3", R"({"OFU":"Ls","OZU":"R","OZK":"V"})");
  const auto id = p.dodaj("EGB_DzialkaEwidencyjna", "X15", R"({"informacjaODokladnReprezentacjiPola":"2"})",
                          R"({"klasouzytekWGranicachDzialki":["K1","K2","K3"]})");
  kit::mem::table t;
  dz_klu(p.k(), static_cast<int>(id), t);
  auto r = rows(t);
  ASSERT_EQ(r.size(), 2u);  // K2 is missing
  EXPECT_EQ(r[0].ofu, "R");
  EXPECT_EQ(r[0].sort, "");
  EXPECT_EQ(r[1].ozu, "R");
  t.first();
  EXPECT_EQ(t.as_int("id"), p.id("K1"));
  EXPECT_EQ(t.as_text("UOM"), "ha");
  EXPECT_EQ(t.as_text("DZP"), "2");
}

TEST(dz_rozne_pow_klu, areas_and_classes) {
  struct row {
    const char *name, *a1, *a2;
    bool tolerant, expected;
  };
  const row cases[] = {
      {"1 m2 tolerated", R"({"poleEwidencyjne":"0.1234"})", R"({"poleEwidencyjne":"0.1235"})", true, false},
      {"2 m2 differ", R"({"poleEwidencyjne":"0.1234"})", R"({"poleEwidencyjne":"0.1236"})", true, true},
      {"texts differ", R"({"poleEwidencyjne":"0.1234"})", R"({"poleEwidencyjne":"0.12340"})", false, true},
      {"classes in another order",
       R"({"poleEwidencyjne":"1","OFU_1":"R","powierzchnia_1":"0.5","OFU_2":"B","powierzchnia_2":"0.5"})",
       R"({"poleEwidencyjne":"1","OFU_1":"B","powierzchnia_1":"0.5","OFU_2":"R","powierzchnia_2":"0.5"})", false, true},
      {"class area within a square metre",
       R"({"poleEwidencyjne":"1","OFU_1":"R","powierzchnia_1":"0.5000"})",
       R"({"poleEwidencyjne":"1","OFU_1":"R","powierzchnia_1":"0.50005"})", true, false},
      {"class count", R"({"OFU_1":"R"})", R"({"OFU_1":"R","OFU_2":"B"})", false, true},
      {"2015 documents", R"({"powierzchniaEwidencyjna":"1"})", R"({"powierzchniaEwidencyjna":"2"})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d1 = kit::json::doc::parse(c.a1);
    auto d2 = kit::json::doc::parse(c.a2);
    EXPECT_EQ(dz_rozne_pow_klu(&*d1, &*d2, c.tolerant), c.expected);
  }
}

TEST(slowniki, land_use_texts) {
  struct row {
    const char *ofu, *ozu, *ozk, *symbol, *opis;
  };
  const row cases[] = {
      {"Ls", "R", "IIIa", "Ls-RIIIa", "las na gruncie ornym klasy IIIa (Ls-RIIIa)"},
      {"R", "R", "IIIa", "RIIIa", "grunt orny klasy IIIa (RIIIa)"},
      {"R", "", "IVb", "RIVb", "grunt orny klasy IVb (RIVb)"},
      {"", "R", "IV", "RIV", " na gruncie ornym klasy IV (RIV)"},
      {"B", "", "", "B", "teren mieszkaniowy (B)"},
      {"Lzr", "S", "", "Lzr-S", "rolny grunt zadrzewiony i zakrzewiony na  (Lzr-S)"},
      {"Xx", "", "II", "XxII", " klasy II (XxII)"},
      {"E-L", "", "", "E-L", "użytek ekologiczny na łące trwałej (E-L)"},
      {"Tr", "", "", "Tr", "teren różny (Tr)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(klu_symbol(c.ofu, c.ozu, c.ozk), c.symbol);
    EXPECT_EQ(klu_opis(c.ofu, c.ozu, c.ozk), c.opis);
  }
}

TEST(slowniki, identifier_parts_and_codes) {
  const std::string id = "146501_1.0001.AR_1.123/4";
  EXPECT_EQ(idd_czesc(id, 1), "123/4");
  EXPECT_EQ(idd_czesc(id, 2), "146501_1.0001.AR_1");
  EXPECT_EQ(idd_czesc(id, 3), "AR_1");
  EXPECT_EQ(idd_czesc("146501_1.0001.12", 3), "");
  EXPECT_EQ(idd_czesc("12", 1), "12");
  EXPECT_EQ(idd_czesc("12", 2), "12");
  EXPECT_EQ(idd_czesc(id, 4), "");
  EXPECT_EQ(pkt_gr_znak("1"), "EGPGN");
  EXPECT_EQ(pkt_gr_znak("x"), "EGPGN");
  EXPECT_EQ(pkt_gr_znak("5"), "EGPGS");
  EXPECT_EQ(pkt_gr_znak(""), "");
  EXPECT_EQ(bud_kst_opis("1242"), "garaż (1242)");
  EXPECT_EQ(bud_kst_opis("1243"), "");
  EXPECT_EQ(bud_funkcja_opis("1220.Umg"), "urząd miasta i gminy");
  EXPECT_EQ(bud_funkcja_opis("1230.Ap"), "apteka");
  EXPECT_EQ(bud_funkcja_opis("1110.dj"), "");
  // A list's caption: the listed function, else its class's for a code of the register's form.
  for (const auto& [kod, podpis] : std::initializer_list<std::pair<const char*, const char*>>{
           {"1110.Dj", "budynek jednorodzinny"}, {"1242.Gr", "garaż"}, {"1122.Dw", "budynek o trzech i więcej mieszkaniach"},
           {"1110.dj", ""}, {"1242", ""}, {"124.Gr", ""}, {"9999.Xx", ""}, {"", ""}})
    EXPECT_EQ(bud_funkcja_podpis(kod), podpis) << kod;
  EXPECT_EQ(podm_status_opis(1), "1-osoba fizyczna");
  EXPECT_EQ(podm_status_opis(41), "41-wspólnota gruntowa");
  EXPECT_EQ(podm_status_opis(47), "47-inne");
  int last = 0;
  while (!podm_status_opis(last + 1).empty()) ++last;
  EXPECT_EQ(last, 38);
  for (int code : {0, 39, 48}) EXPECT_EQ(podm_status_opis(code), "") << code;
  EXPECT_EQ(dok_rodzaj_opis(5), "Wyciąg lub odpis z księgi wieczystej");
  EXPECT_EQ(dok_rodzaj_opis(99), "Operat techniczny");
  EXPECT_EQ(dok_rodzaj_opis(25), "");
  EXPECT_EQ(dok_rodzaj_opis(0), "");
  EXPECT_EQ(rodzaj_prawa_opis("3"), "udział we wpólnocie gruntowej");
  EXPECT_EQ(rodzaj_prawa_opis("01"), "");
  EXPECT_EQ(rodzaj_wladania_opis("991"), rodzaj_wladania_opis("7"));
  EXPECT_EQ(rodzaj_wladania_opis(" 1"), "");
}

TEST(slowniki, building_codes) {
  EXPECT_EQ(bud_funkcja_litera("103"), "u");
  EXPECT_EQ(bud_funkcja_litera("111"), "111");
  EXPECT_EQ(bud_litera_funkcja("u"), "u");
  EXPECT_EQ(bud_litera_funkcja("h"), "103");
  EXPECT_EQ(bud_litera_funkcja("mieszkalny"), "110");
  EXPECT_EQ(bud_litera_funkcja(""), "");
  EXPECT_EQ(pom_rodzaj_opis("7"), "");
  EXPECT_EQ(pom_rodzaj_opis("3"), "miejsce postojowe w garażu");
  EXPECT_EQ(bud_material_opis(0), "");
  EXPECT_EQ(bud_material_opis(2), "drewno");
  EXPECT_EQ(bud_status_opis(3), "objęty nakazem rozbiórki");
  EXPECT_EQ(bud_pewnosc_daty_opis("3"), "data szacowana");
  EXPECT_EQ(bud_przyczyna_rozbiorki_opis("2"), "kolizja z nową inwestycją budowlaną");
  EXPECT_EQ(bud_stan_uzytkowania_opis("2"), "budynek oddany do użytkowania w części");
  EXPECT_EQ(bud_funkcja15_opis("110", dira::kodek_obj(false)), "budynek mieszkalny");
  EXPECT_EQ(bud_funkcja15_opis("103", dira::kodek_obj(false)), "budynek handlowo- usługowy");
  EXPECT_EQ(bud_funkcja15_opis("111", dira::kodek_obj(false)), "");
  EXPECT_EQ(bud_funkcja15_opis("m", dira::kodek_obj(false)), "m");
  EXPECT_EQ(bud_funkcja15_opis("110", dira::kodek_obj(true)), "110");
}

}  // namespace
