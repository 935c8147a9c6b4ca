/*
 * Checks the tables that list a parcel's buildings, a building's premises and an object's
 * documents, along with property address texts. The tests open the test project, let the model's
 * functions fill in-memory tables from it and compare the fields. Several reuse one table for
 * successive calls, which shows that a call replaces the earlier rows. The schema pointer in the
 * context decides under which names attributes and links are looked up, so some tests switch it
 * and expect a different result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sql_mem.h"
#include "kit/memtable/table.h"
#include "model/budynki.h"
#include "model/dokumenty.h"
#include "model/registers/projekt_testowy.h"
#include "model/rekordy.h"
#include "model/teryt.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

const std::string P = projekt_testowy::prec;

// Walks the rows in the table's current order and leaves the cursor past the last one, so call
// first() again before reading fields of a single row.
std::vector<std::string> kolumna(kit::mem::table& t, const char* field) {
  std::vector<std::string> out;
  for (t.first(); !t.eof(); t.next()) out.push_back(t.as_text(field));
  return out;
}

TEST(dz_budynki, buildings_of_a_parcel_by_whole_identifier) {
  projekt_testowy p;
  czysc_cache_nazw_wszystkie();
  kit::mem::table t;
  // The last argument comes back in nr_dz; it does not choose the parcel, which is found by the
  // identifier.
  dz_budynki(p.k(), "PL.D." + P + ".12", t, "12");
  // Number 12 is also the beginning of 123, so a match on part of the identifier would wrongly
  // bring in the second building.
  ASSERT_EQ(t.record_count(), 1);  // B2 stands on …0017.123 only
  t.first();
  EXPECT_EQ(t.as_text("idb"), P + ".12.1");
  EXPECT_EQ(t.as_text("nr_dz"), "12");
  EXPECT_EQ(t.as_int("sts"), 1);
  EXPECT_EQ(t.as_text("kw_bud"), "");
  EXPECT_EQ(t.as_text("kw_dz"), "WA4M/00123456/4, GD1W/00090409/1");
  EXPECT_EQ(t.as_text("kw"), "WA4M/00123456/4, GD1W/00090409/1");
  EXPECT_EQ(t.as_text("nr_dz_zlink"), P + ".12, " + P + ".123");
  EXPECT_EQ(t.as_text("gml_id_jr"), "JRB1");
  EXPECT_EQ(t.as_text("jrb"), P + ".B2");
  // The building has two addresses: joined by a line break here, while nra below lists just their
  // numbers, "5, 7".
  EXPECT_EQ(t.as_text("adr"), "Kwiatowa 5; 11-010 Tros\r\nKwiatowa 7; 11-010 Tros");
  EXPECT_EQ(t.as_text("ulc"), "Kwiatowa");
  EXPECT_EQ(t.as_text("nra"), "5, 7");
  EXPECT_EQ(t.as_text("gmi"), "Barczewo");
  EXPECT_EQ(t.as_text("msc"), "Tros");
  EXPECT_DOUBLE_EQ(t.as_float("pez"), 120.5);
  EXPECT_DOUBLE_EQ(t.as_float("ppb"), 10.5);
  EXPECT_EQ(t.as_int("lkn"), 2);
  EXPECT_EQ(t.as_int("ll3"), 4);
  // A missing value must stay null, so that it can be told from a real zero.
  EXPECT_TRUE(t.is_null("ll4"));
  EXPECT_TRUE(t.is_null("rbb"));
  EXPECT_EQ(t.as_text("fuz"), "110");
  EXPECT_FALSE(t.is_null("dop"));

  dz_budynki(p.k(), "PL.D." + P + ".123", t, "");
  // The first building stands on both parcels and is therefore found again here. Two rows, not
  // three, show that the earlier result was cleared.
  EXPECT_EQ(kolumna(t, "idb"), (std::vector<std::string>{P + ".12.1", P + ".123.2"}));
  EXPECT_EQ(kolumna(t, "kw"), (std::vector<std::string>{"WA4M/00123456/4, GD1W/00090409/1", "OL1O/00011111/1"}));
  EXPECT_EQ(kolumna(t, "nr_dz"), (std::vector<std::string>{"", ""}));

  dz_budynki(p.k(), "PL.D.12", t, "12");  // fewer than 10 characters
  EXPECT_EQ(t.record_count(), 0);
}

// The areas of a building row under the names of the project's schema: the usable area of
// non-separated premises is spelled short in 2015 and in full in 2021.
TEST(bud_wiersz, areas_under_the_names_of_the_projects_schema) {
  projekt_testowy p;
  const struct {
    bool gml2021;
    const char* attr;
    const char* pun;  ///< "" for none
  } przypadki[] = {
      {false, R"({"lacznaPowUzytkLokaliNiewyodrebnionych":"12.5","powZabudowy":"80"})", "12.5"},
      {true, R"({"lacznaPowUzytkowaLokaliNiewyodrebnionych":"12.5","powZabudowy":"80"})", "12.5"},
      // each schema's name is its own: the other one is no area of this project
      {false, R"({"lacznaPowUzytkowaLokaliNiewyodrebnionych":"12.5","powZabudowy":"80"})", ""},
      {true, R"({"lacznaPowUzytkLokaliNiewyodrebnionych":"12.5","powZabudowy":"80"})", ""},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.attr);
    // Sets the schema before the row is built, because the attribute names are taken from it.
    p.k().schemat = &dira::kodek_obj::dla(c.gml2021);
    const int64_t id = p.dodaj("EGB_Budynek", "", c.attr);
    const auto o = p.db().retrieve("Obj", id);
    ASSERT_TRUE(o);
    kit::mem::table t;
    def_tab_bud(t);
    bud_wiersz(p.k(), *o, t, "");
    t.first();
    // Null and empty text are made equal here, so one expected string covers both a found and a
    // missing area.
    EXPECT_EQ(t.is_null("pun") ? std::string() : t.as_text("pun"), c.pun);
    // powZabudowy has the same name in both schemas. Its 80 shows that the attributes were read,
    // so a missing pun comes from the name alone.
    EXPECT_DOUBLE_EQ(t.as_float("pez"), 80);
  }
  p.k().schemat = &dira::kodek_obj::schemat_2015();
}

TEST(bud_lokale, premises_rows_and_rooms) {
  projekt_testowy p;
  kit::mem::table t;
  EXPECT_TRUE(bud_lokale(p.k(), t, "B1"));
  // Premises 3 comes before 10, although plain text order would put "10" first.
  EXPECT_EQ(kolumna(t, "idl"), (std::vector<std::string>{P + ".12.1.3", P + ".12.1.10"}));
  // Numbers after the first are padded with zeros to 15 digits, so 3 ends in "03" and 10 in "10",
  // and sorting as text gives numeric order.
  EXPECT_EQ(kolumna(t, "idl_sort")[0], "12" + std::string(14, '0') + "1" + std::string(14, '0') + "3");
  t.first();
  EXPECT_EQ(t.as_text("adres"), "Kwiatowa 5; 11-010 Tros; Kwiatowa 5; 11-010 Tros");
  EXPECT_EQ(t.as_text("jr"), P + ".L3");
  EXPECT_EQ(t.as_text("gml_id_jr"), "JRL1");
  EXPECT_EQ(t.as_text("kw"), "OL1O/00022222/2");
  EXPECT_EQ(t.as_text("rodzaj"), "1");
  bud_lokale(p.k(), t, "");
  EXPECT_EQ(t.record_count(), 2);
  bud_lokale(p.k(), t, "B%");  // "%" is no wildcard
  EXPECT_EQ(t.record_count(), 0);
  const auto bez_projektu = bud_lokale(kontekst{}, t, "B1");
  EXPECT_FALSE(bez_projektu);
  // The call without a project fails, but blad_bazy stays false, so a caller can tell this from a
  // database error.
  EXPECT_FALSE(bez_projektu.blad_bazy);

  kit::mem::table l;
  def_tab_lok(l);
  lok_wiersz(p.k(), *p.db().retrieve("Obj", p.id("L1")), l);
  l.first();
  EXPECT_EQ(l.as_text("adr"), "Kwiatowa 5; 11-010 Tros\r\nKwiatowa 5; 11-010 Tros");
  EXPECT_EQ(l.as_text("ulc"), "Kwiatowa");
  EXPECT_EQ(l.as_text("nra"), "5");
  EXPECT_EQ(l.as_text("jrl"), P + ".L3");
  EXPECT_EQ(l.as_text("idb"), P + ".12.1");
  EXPECT_EQ(l.as_text("pow_uz"), "54.2");
  EXPECT_EQ(l.as_text("kond"), "1");

  kit::mem::table r;
  lok_pom_przynalezne(p.k(), static_cast<int>(p.id("L1")), r);
  ASSERT_EQ(r.record_count(), 1);
  r.first();
  EXPECT_EQ(r.as_text("rodzaj_opis"), "piwnica");
  EXPECT_DOUBLE_EQ(r.as_float("pew"), 6.5);
  EXPECT_EQ(r.as_text("idb"), P + ".12.1");
  // The table still holds the row from the call above; without a project it must be emptied.
  lok_pom_przynalezne(kontekst{}, static_cast<int>(p.id("L1")), r);
  EXPECT_EQ(r.record_count(), 0);
}

TEST(adres_nier_txt, property_addresses) {
  projekt_testowy p;
  EXPECT_EQ(adres_nier_txt(p.k(), "AN1"), "Kwiatowa 5, Tros");
  EXPECT_EQ(adres_nier_txt(p.k(), "AN3"), "Tros");
  EXPECT_EQ(adres_nier_txt(p.k(), "ADR1"), "");
  // The address is looked up under the names of the schema in force, so the pointer is changed
  // before ADR3 is asked for.
  p.k().schemat = &dira::kodek_obj::schemat_2015();
  EXPECT_EQ(adres_nier_txt(p.k(), "ADR3"), "Rynek 1, 11-010 Barczewo");
}

TEST(ob_dokumenty, documents_of_object_and_unit) {
  projekt_testowy p;
  kit::mem::table t;
  ob_dokumenty(p.k(), static_cast<int>(p.id("PL.D." + P + ".12")), "JRG1", t);
  ASSERT_EQ(t.record_count(), 4);
  // Set before any reading, since kolumna follows the table's order and the lists below are
  // compared by position.
  t.set_index_name("");
  // The same position in these lists means the same document: the third has code 99, Geodeta as
  // its source and P.2806.2020.1 as its identifier.
  EXPECT_EQ(kolumna(t, "KDK"), (std::vector<std::string>{"1", "5", "99", "99"}));
  EXPECT_EQ(kolumna(t, "data_akc"), (std::vector<std::string>{"2020-01-02", "2020-01-02", "2020-01-02", ""}));
  EXPECT_EQ(kolumna(t, "opis_zm"), (std::vector<std::string>{"podział", "podział", "podział", ""}));
  EXPECT_EQ(kolumna(t, "OPD")[1], "");
  EXPECT_EQ(kolumna(t, "DTD")[1], "");
  EXPECT_EQ(kolumna(t, "SYG")[0], "Rep. A 1/2020");
  EXPECT_EQ(kolumna(t, "NSR"), (std::vector<std::string>{"Notariusz", "", "Geodeta", ""}));
  EXPECT_EQ(kolumna(t, "IDO"), (std::vector<std::string>{"", "", "P.2806.2020.1", "P.2806.2021.9"}));
  t.first();
  EXPECT_FALSE(t.is_null("DTD"));
  // 2015 names: the basis is not found under its 2021 name; the own survey stays.
  p.k().schemat = &dira::kodek_obj::schemat_2015();
  ob_dokumenty(p.k(), static_cast<int>(p.id("PL.D." + P + ".12")), "JRG1", t);
  EXPECT_EQ(t.record_count(), 1);
  // No object and no unit must give an empty table, not the row left from the call above.
  ob_dokumenty(p.k(), 0, "", t);
  EXPECT_EQ(t.record_count(), 0);
}

}  // namespace
