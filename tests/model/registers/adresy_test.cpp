/*
 * Checks how an address is put together as one line of text, as separate parts and as the columns
 * of an owner row. The first test passes the pieces straight in and needs no database. The others
 * read the test project's objects, following the address roles in an object's links to the address
 * records, so their expected texts depend on that project's data.
 */
#include "model/adresy.h"

#include <gtest/gtest.h>

#include "common/sql_mem.h"
#include "kit/memtable/table.h"
#include "model/registers/projekt_testowy.h"

namespace {

using namespace dira;

// One call of adres_txt: its text arguments in order, then the user option for the own name, then
// the expected line.
struct txt_case {
  const char* name;
  const char *ulica, *nr, *nrl, *kod, *msc, *poczta, *wlasna, *kraj;
  bool nazwa_wlasna_opt;
  const char* expected;
};

TEST(adres_txt, one_line_texts) {
  // Without a street the town takes its place and the post office follows the code: "Zalesie 12;
  // 05-500 Piaseczno". With a street, the post office is added after "poczta" only when it differs
  // from the town. An own name that already contains the street is left out, so "Leśna Polana"
  // does not appear before "Leśna 1".
  const txt_case cases[] = {
      {"street flat town", "Kwiatowa", "5", "3", "00-001", "Warszawa", "", "", "", false, "Kwiatowa 5 m.3; 00-001 Warszawa"},
      {"no street with post office", "", "12", "", "05-500", "Zalesie", "Piaseczno", "", "", false,
       "Zalesie 12; 05-500 Piaseczno"},
      {"street and other post office", "Leśna", "1", "", "05-500", "Zalesie", "Piaseczno", "", "", false,
       "Leśna 1; 05-500 Zalesie poczta Piaseczno"},
      {"post office equal to town", "Leśna", "1", "", "05-500", "Zalesie", "Zalesie", "", "", false,
       "Leśna 1; 05-500 Zalesie"},
      {"brak ulicy any case", "BRAK ULICY", "12", "", "05-500", "Zalesie", "", "", "", false, "Zalesie 12; 05-500 Zalesie"},
      {"polska not appended", "Leśna", "1", "", "05-500", "Zalesie", "", "", "POLSKA", false, "Leśna 1; 05-500 Zalesie"},
      {"other country appended", "Hauptstraße", "1", "", "10115", "Berlin", "", "", "Niemcy", false,
       "Hauptstraße 1; 10115 Berlin Niemcy"},
      {"own name alone", "", "", "", "", "", "", "Dom pod Lipami", "", false, "Dom pod Lipami"},
      {"own name before street", "Leśna", "1", "", "05-500", "Zalesie", "", "Osiedle Słoneczne", "", true,
       "Osiedle Słoneczne Leśna 1; 05-500 Zalesie"},
      {"own name containing the street", "Leśna", "1", "", "", "Zalesie", "", "Leśna Polana", "", true,
       "Leśna 1; Zalesie"},
      {"no town", "Leśna", "1", "", "05-500", "", "Piaseczno", "", "", false, "Leśna 1; 05-500 Piaseczno"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh context per case keeps the own-name option from carrying over to the next one.
    kontekst k;
    k.opcje_usera.nazwa_wlasna = c.nazwa_wlasna_opt;
    EXPECT_EQ(adres_txt(k, c.ulica, c.nr, c.nrl, c.kod, c.msc, c.poczta, c.wlasna, c.kraj), c.expected);
  }
}

class adresy_projekt : public ::testing::Test {
 protected:
  dira::test::projekt_testowy p;
  // Neither the record nor the parse result is checked before use, so gml_id must name an object
  // of the test project whose links hold valid JSON.
  kit::json::doc links(const std::string& gml_id) {
    auto r = p.db().retrieve("Obj", "(gml_id=?)", {kit::value(gml_id)}, "id,links");
    return *kit::json::doc::parse(std::get<std::string>((*r)["Links"]));
  }
};

TEST_F(adresy_projekt, party_address_with_correspondence) {
  auto l = links("OS1");
  // Filled with a marker text beforehand, so the checks below show that old parts are overwritten
  // and not just left as they were.
  adres_czesci czesci{.ulica = "z poprzedniego", .msc = "z poprzedniego"};
  EXPECT_EQ(adres_podmiotu(p.k(), "", "adresPodmiotu", &l, &czesci),
            "Kwiatowa 5 m.3; 00-001 Warszawa; koresp.: Długa 7; 10-001 Olsztyn");
  EXPECT_EQ(czesci.ulica, "Kwiatowa");
  EXPECT_EQ(czesci.msc, "Warszawa");
  // A given address id: no correspondence address.
  EXPECT_EQ(adres_podmiotu(p.k(), "ADR3", "adresPodmiotu", &l), "Rynek 1; 11-010 Barczewo");
  // A property address has no own name or country; nothing found empties the last parts.
  EXPECT_EQ(adres_podmiotu(p.k(), "AN2", "", nullptr), "Kwiatowa 7; 11-010 Tros");
  EXPECT_EQ(adres_podmiotu(p.k(), "", "adresPodmiotu", nullptr, &czesci), "");
  EXPECT_EQ(czesci.ulica, "");
}

TEST_F(adresy_projekt, other_main_roles_are_tried_for_adresPodmiotu) {
  // The requested role is present but its list is empty, which must count as not found and lead on
  // to adresSiedziby. Asking for adresInstytucji gets no such substitute.
  auto l = *kit::json::doc::parse(R"({"adresPodmiotu":[],"adresSiedziby":["ADR3"]})");
  EXPECT_EQ(adres_podmiotu(p.k(), "", "adresPodmiotu", &l), "Rynek 1; 11-010 Barczewo");
  EXPECT_EQ(adres_podmiotu(p.k(), "", "adresInstytucji", &l), "");
}

TEST_F(adresy_projekt, address_columns_of_an_owner_row) {
  kit::mem::table t;
  // Defines the columns first; the address is then written into a row opened by append and closed
  // by post.
  def_tab_wlasc(t);
  auto l = links("OS1");
  t.append();
  // With false the main address fills ulc, msc and the like, and the correspondence address the
  // columns ending in k, such as ulck.
  adres_do_wlasc(p.k(), "", "adresPodmiotu", &l, t, false);
  t.post();
  EXPECT_EQ(t.as_text("ulc"), "Kwiatowa");
  EXPECT_EQ(t.as_text("nrl"), "3");
  EXPECT_EQ(t.as_text("msc"), "Warszawa");
  EXPECT_EQ(t.as_text("kraj"), "Polska");
  EXPECT_EQ(t.as_text("ulck"), "Długa");
  EXPECT_EQ(t.as_text("msck"), "Olsztyn");
  EXPECT_EQ(t.as_text("pcz"), "");

  t.append();
  adres_do_wlasc(p.k(), "", "adresPodmiotu", &l, t, true);  // correspondence as main
  t.post();
  EXPECT_EQ(t.as_text("ulc"), "Długa");
  // The correspondence columns are still filled, so Długa stands in both places.
  EXPECT_EQ(t.as_text("ulck"), "Długa");

  auto l3 = links("OS3");  // no correspondence address: the main one fills the main columns
  t.append();
  adres_do_wlasc(p.k(), "", "adresPodmiotu", &l3, t, true);
  t.post();
  EXPECT_EQ(t.as_text("nra"), "12");
  EXPECT_EQ(t.as_text("msc"), "Tros");
  EXPECT_EQ(t.as_text("ulck"), "");
}

}  // namespace
