/*
 * Checks the tables built from the shares of a registration unit: owners, holders and lessees with
 * their names, addresses, identifiers and fractions. The same shares are read in three shapes: one
 * row per share with its subjects on separate lines, export rows per subject, and party rows in
 * which spouses may be joined. Each test gets a fresh project and a table whose fields are defined
 * before use, and the calls refill that table. Options set on the project's context stay on for
 * the rest of the test, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sql_mem.h"
#include "kit/memtable/table.h"
#include "model/podmioty.h"
#include "model/registers/projekt_testowy.h"
#include "model/rekordy.h"
#include "model/udzialy.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

// Collects one field over all rows as text, so numeric columns compare as "1" or "3". It leaves
// the table at its end; call first() before reading single fields again.
std::vector<std::string> kolumna(kit::mem::table& t, const char* field) {
  std::vector<std::string> out;
  for (t.first(); !t.eof(); t.next()) out.push_back(t.as_text(field));
  return out;
}

class udzialy_projekt : public ::testing::Test {
 protected:
  projekt_testowy p;
  kit::mem::table t;
  // The fields must exist before a table is filled; a test that makes a second table has to call
  // def_tab_wlasc on it as well.
  void SetUp() override { def_tab_wlasc(t); }
  // Builds the form the idos field has, with a comma after the last id too: ids 4 and 9 give
  // "4,9,".
  std::string ids(std::initializer_list<const char*> gml) {
    std::string out;
    for (auto g : gml) out += std::to_string(p.id(g)) + ",";
    return out;
  }
};

TEST(osoba_nazwa, name_order_and_second_name) {
  auto d = kit::json::doc::parse(
      R"({"pierwszyCzlonNazwiska":"Nowak","drugiCzlonNazwiska":"Kowalska","pierwszeImie":"Anna","drugieImie":"Maria"})");
  kontekst k;
  // naz_imi puts the surname first, and dr_drugie_imie adds the second name; the two surname parts
  // are joined by a hyphen in either order.
  k.opcje_usera.naz_imi = true;
  k.dr_drugie_imie = false;
  EXPECT_EQ(osoba_nazwa(k, &*d), "Nowak-Kowalska Anna");
  k.opcje_usera.naz_imi = false;
  k.dr_drugie_imie = true;
  EXPECT_EQ(osoba_nazwa(k, &*d), "Anna Maria Nowak-Kowalska");
  auto bez_imienia = kit::json::doc::parse(R"({"pierwszyCzlonNazwiska":"Nowak"})");
  k.opcje_usera.naz_imi = true;
  // The space after the surname stays even when there is no first name to follow it.
  EXPECT_EQ(osoba_nazwa(k, &*bez_imienia), "Nowak ");
  EXPECT_EQ(podmiot_rodzaj("EGB_WspolnotaGruntowa"), 5);
  // A class that is no subject gives 0.
  EXPECT_EQ(podmiot_rodzaj("EGB_Budynek"), 0);
}

TEST_F(udzialy_projekt, owner_share_texts_list_every_subject) {
  jr_wl_wd(p.k(), "JRG1", {.wlasciciele = true, .z_adresami = true}, t);
  ASSERT_EQ(t.record_count(), 2);
  t.first();
  // One row stands for the whole share. Its subjects are separated by line breaks, in the same
  // order in nazwa, adres and psl, so the nth line of each belongs to the same person.
  EXPECT_EQ(t.as_text("nazwa"), "Nowak-Kowalska Anna\r\nKowalski Piotr zmarł");
  EXPECT_EQ(t.as_text("adres"),
            "Kwiatowa 5 m.3; 00-001 Warszawa; koresp.: Długa 7; 10-001 Olsztyn\r\nPolna 2; 11-010 Tros");
  EXPECT_EQ(t.as_text("psl"), "80010112345\r\n75050554321");
  EXPECT_EQ(t.as_text("idos"), ids({"OS1", "OS2"}));
  // id and typ hold a single value for the row, here the id of the first subject; idos lists them
  // all.
  EXPECT_EQ(t.as_int("id"), p.id("OS1"));
  EXPECT_EQ(t.as_int("typ"), 1);
  EXPECT_EQ(t.as_text("ud"), "1/2");
  EXPECT_EQ(t.as_int("lud"), 1);
  EXPECT_EQ(t.as_int("mud"), 2);
  EXPECT_EQ(t.as_text("rp"), "1");
  EXPECT_EQ(t.as_text("grr"), "7");
  EXPECT_EQ(t.as_int("wlasnosc"), 1);
  t.next();  // the share linked to two units is found for this one
  EXPECT_EQ(t.as_text("nazwa"), "Wiśniewski Adam\r\nWiśniewska Ewa");
  EXPECT_EQ(t.as_text("psl"), "60020211111\r\n62030322222");
  EXPECT_EQ(t.as_text("adres"), "Tros 12; 11-010 Tros\r\nTros 12; 11-010 Tros");
  // A marriage has a type of its own, 3, although both spouses are written out as persons.
  EXPECT_EQ(t.as_int("typ"), 3);
}

TEST_F(udzialy_projekt, holders_other_unit_and_options) {
  jr_wl_wd(p.k(), "JRG1", {.wlasciciele = false, .z_adresami = true}, t);
  ASSERT_EQ(t.record_count(), 1);
  t.first();
  // With wlasciciele off the unit's other rights are listed, marked by wlasnosc 2 instead of 1.
  EXPECT_EQ(t.as_text("nazwa"), "Gmina Testowa");
  EXPECT_EQ(t.as_text("adres"), "Rynek 1; 11-010 Barczewo");
  EXPECT_EQ(t.as_text("rp"), "2");
  EXPECT_EQ(t.as_int("wlasnosc"), 2);
  EXPECT_EQ(t.as_text("nip"), "7390001122");

  p.k().naz_skr = true;
  p.k().dr_nip = true;
  jr_wl_wd(p.k(), "JRG2", {}, t);
  // naz_skr adds the short name "(GT)". A land community lists its managing body and entitled
  // person under headings inside the one row.
  EXPECT_EQ(kolumna(t, "nazwa"),
            (std::vector<std::string>{"Wiśniewski Adam\r\nWiśniewska Ewa",
                                      "Wspólnota Gruntowa Wsi Tros\r\nSpółka zarządzająca: \r\nGmina Testowa (GT)\r\n"
                                      "Osoba uprawniona: \r\nWiśniewski Adam"}));
  // Addresses were not asked for, so the column is empty in both rows.
  EXPECT_EQ(kolumna(t, "adres"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(kolumna(t, "grr"), (std::vector<std::string>{"12", "12"}));

  p.k().dr_pesel = true;
  // udzial_gml_id narrows the unit to one share. The PESEL number goes between the name and
  // "zmarł".
  jr_wl_wd_ext(p.k(), "JRG1", {.udzial_gml_id = "U1"}, t);
  ASSERT_EQ(t.record_count(), 1);
  t.first();
  EXPECT_EQ(t.as_text("nazwa"), "Nowak-Kowalska Anna PESEL: 80010112345\r\nKowalski Piotr PESEL: 75050554321 zmarł");
}

TEST_F(udzialy_projekt, ids_only_sorting_and_merge) {
  // tylko_id fills the subject ids and leaves names and fractions empty, even with addresses
  // requested.
  jr_wl_wd_ext(p.k(), "JRG1", {.z_adresami = true, .tylko_id = true}, t);
  t.first();
  EXPECT_EQ(t.as_text("ud"), "");
  EXPECT_EQ(t.as_text("wlasnosc"), "");
  EXPECT_EQ(t.as_text("idos"), ids({"OS1", "OS2"}));
  EXPECT_EQ(t.as_text("nazwa"), "");

  // A second share naming the same two persons is merged away; sort_os orders by name.
  p.dodaj("EGB_UdzialWeWlasnosci", "U1b", R"({"licznikUlamkaOkreslajacegoWartoscUdzialu":"1"})",
          R"({"JRG":["JRG1"],"podmiotUdzialuWlasnosci":["OS1","OS2"]})");
  p.k().sort_os = true;
  jr_wl_wd_ext(p.k(), "JRG1", {}, t);
  EXPECT_EQ(t.record_count(), 3);
  // Sorting puts the two shares of the same persons next to each other. U1b has no denominator, so
  // its fraction reads "1/".
  EXPECT_EQ(kolumna(t, "ud"), (std::vector<std::string>{"1/2", "1/", "1/2"}));
  jr_wl_wd_ext(p.k(), "JRG1", {.scal = true}, t);
  // Of the rows with equal idos the first stays: "1/2" survives and "1/" goes, without the
  // fractions being added up.
  EXPECT_EQ(kolumna(t, "ud"), (std::vector<std::string>{"1/2", "1/2"}));
}

TEST_F(udzialy_projekt, merge_keeps_rows_without_subject_ids) {
  // The repeated "12," is not next to its first occurrence, so merging must work without sorted
  // rows.
  for (const char* idos : {"12,", "13,", "12,", "", ""}) {
    t.append();
    t.set("idos", std::string(idos));
    t.post();
  }
  scal_powtorzone(t);
  // An empty idos says nothing about who the subject is, so two such rows are not duplicates and
  // both remain.
  EXPECT_EQ(kolumna(t, "idos"), (std::vector<std::string>{"12,", "13,", "", ""}));
}

TEST_F(udzialy_projekt, share_links_match_whole_escaped_identifiers) {
  p.dodaj("EGB_JednostkaRejestrowaGruntow", "JRG_1", R"({"idJednostkiRejestrowej":"X"})");
  // JRGA1 would match JRG_1 if the underscore counted as a wildcard.
  p.dodaj("EGB_UdzialWeWlasnosci", "UX", "{}", R"({"JRG":["JRGA1"],"osobaFizyczna":["OS3"]})");
  // JRG1X merely begins with JRG1, so a search that did not compare the whole identifier would add
  // a third row to that unit.
  p.dodaj("EGB_UdzialWeWlasnosci", "UY", "{}", R"({"JRG":["JRG1X"],"osobaFizyczna":["OS3"]})");
  jr_wl_wd(p.k(), "JRG_1", {}, t);
  EXPECT_EQ(t.record_count(), 0);
  jr_wl_wd(p.k(), "JRG1", {}, t);
  EXPECT_EQ(t.record_count(), 2);
  // A link suffix that is not a plain name cannot reach the statement.
  jr_wl_wd(p.k(), "JRG1", {.sufiks_linku = "G') or (1=1"}, t);
  EXPECT_EQ(t.record_count(), 1);
}

TEST_F(udzialy_projekt, export_rows_per_subject) {
  jr_wl_wd_eksport(p.k(), "JRG1", {.z_adresami = true}, t);
  // Each subject has a row of its own, with the name split into nzw and pim. "zmarł" is appended
  // to the surname and also stands alone in ios.
  EXPECT_EQ(kolumna(t, "nzw"),
            (std::vector<std::string>{"Nowak-Kowalska", "Kowalski zmarł", "Wiśniewski", "Wiśniewska"}));
  EXPECT_EQ(kolumna(t, "typ"), (std::vector<std::string>{"1", "1", "3", "3"}));
  EXPECT_EQ(kolumna(t, "pim"), (std::vector<std::string>{"Anna", "Piotr", "Adam", "Ewa"}));
  EXPECT_EQ(kolumna(t, "ulc"), (std::vector<std::string>{"Kwiatowa", "Polna", "", ""}));
  EXPECT_EQ(kolumna(t, "adres")[1], "Polna 2; 11-010 Tros");
  EXPECT_EQ(kolumna(t, "ios")[1], "zmarł");
  EXPECT_EQ(kolumna(t, "grr"), (std::vector<std::string>{"7", "7", "7", "7"}));  // the unit's group on every row
  // The spouses name their marriage, so that an export pairs them however the rows fall.
  const std::string m = std::to_string(p.id("MAL1"));
  EXPECT_EQ(kolumna(t, "id2"), (std::vector<std::string>{"", "", m, m}));

  jr_wl_wd_eksport(p.k(), "JRG2", {.z_adresami = true}, t);
  ASSERT_EQ(t.record_count(), 3);
  t.last();
  // A community is not split: the whole text goes into nzw, below the two rows of the spouses.
  EXPECT_EQ(t.as_text("nzw"),
            "Wspólnota Gruntowa Wsi Tros\r\nSpółka zarządzająca: \r\nGmina Testowa\r\nOsoba uprawniona: \r\nWiśniewski");
  EXPECT_EQ(t.as_text("adres"), "\r\n\r\nRynek 1; 11-010 Barczewo\r\n\r\nTros 12; 11-010 Tros");
  // idos names the managing institution INST1 and not the entitled person, while typ still marks
  // the row as a community.
  EXPECT_EQ(t.as_text("idos"), ids({"INST1"}));
  EXPECT_EQ(t.as_int("typ"), 5);
}

TEST_F(udzialy_projekt, party_rows_of_a_unit) {
  jr_strony(p.k(), "PL.D.280608_5.0017.12", "JRG1", {.wlasciciele = true, .wladajacy = true, .lacz_malzenstwa = true},
            t);
  // Owners come before holders. lacz_malzenstwa joins the spouses with a comma in one row, though
  // their numbers in psl are still on separate lines.
  EXPECT_EQ(kolumna(t, "nazwa"), (std::vector<std::string>{"Nowak-Kowalska Anna", "Kowalski Piotr zmarł",
                                                           "Wiśniewski Adam, Wiśniewska Ewa", "Gmina Testowa"}));
  EXPECT_EQ(kolumna(t, "wlasnosc"), (std::vector<std::string>{"1", "1", "1", "2"}));
  EXPECT_EQ(kolumna(t, "rp"), (std::vector<std::string>{"1", "1", "1", "2"}));
  EXPECT_EQ(kolumna(t, "typ"), (std::vector<std::string>{"1", "1", "3", "2"}));
  EXPECT_EQ(kolumna(t, "ulc"), (std::vector<std::string>{"Kwiatowa", "Polna", "", "Rynek"}));
  EXPECT_EQ(kolumna(t, "ulck"), (std::vector<std::string>{"Długa", "", "", ""}));
  t.first();
  t.next();
  t.next();
  // id2 is the id of OS4 here, not that of the marriage MAL1 as in the export rows.
  EXPECT_EQ(t.as_int("id2"), p.id("OS4"));
  EXPECT_EQ(t.as_text("psl"), "60020211111\r\n62030322222");

  // Spouses apart, correspondence address as main, parents' names.
  p.k().imiona_r = true;
  // Without lacz_malzenstwa the spouses take two rows, which makes four owners. koresp moves the
  // correspondence street into ulc, so Długa replaces Kwiatowa.
  jr_strony(p.k(), "", "JRG1", {.wlasciciele = true, .koresp = true, .imiona_rodzicow = true}, t);
  EXPECT_EQ(t.record_count(), 4);
  t.first();
  EXPECT_EQ(t.as_text("nazwa"), "Nowak-Kowalska Anna (Jan, Ewa)");
  EXPECT_EQ(t.as_text("ulc"), "Długa");
}

TEST_F(udzialy_projekt, register_groups) {
  // The list has a semicolon at both ends, so a search for ";7;" cannot hit the subgroup 7.1.
  EXPECT_EQ(dz_grupy_rej(p.k(), static_cast<int>(p.id("PL.D.280608_5.0017.12"))), ";7;");
  p.dodaj("EGB_UdzialWeWlasnosci", "U71", R"({"podgrupaRej":"7.1"})", R"({"JRG":["JRG1"]})");
  EXPECT_EQ(dz_grupy_rej(p.k(), static_cast<int>(p.id("PL.D.280608_5.0017.12"))), ";7;7.1;");
  const auto d = p.dodaj("EGB_DzialkaEwidencyjna", "D13", "{}", R"({"JRG2":["JRG2"]})");
  EXPECT_EQ(dz_grupy_rej(p.k(), static_cast<int>(d)), ";12;");
  // An id that no parcel has gives the bare ";" and not an empty string.
  EXPECT_EQ(dz_grupy_rej(p.k(), 999999), ";");
}

TEST_F(udzialy_projekt, leases_of_a_2015_parcel) {
  // The starting "x" shows that the text is cleared even when no leases are listed.
  std::string text = "x";
  dz_dzierzawy(p.k(), text, "PL.D.280608_5.0017.12", t);
  EXPECT_EQ(text, "");  // 2021 project
  // From here on the 2015 member names apply, which is why the lease shares below use malzenstwo4,
  // osobaFizyczna5 and instytucja3.
  p.k().schemat = &dira::kodek_obj::schemat_2015();
  const std::string parcel = "PL.D.280608_5.0017.12";
  p.dodaj("EGB_Dzierzawa", "DZ1", R"({"idDzierzawy":"1/2020","waznoscOd":"2020-01-01","waznoscDo":"2025-12-31","powGruntowDzierzawy":"0.1","powGruntowDzierzawy#uom":"ha"})",
          R"({"dzialkaObjetaDzierzawa":[")" + parcel + R"("]})");
  // DZ2 has neither dates nor area; its text keeps the labels with blanks in place of the values.
  p.dodaj("EGB_Dzierzawa", "DZ2", R"({"idDzierzawy":"2/2021"})", R"({"dzialkaObjetaDzierzawa":[")" + parcel + R"("]})");
  p.dodaj("EGB_UdzialDzierzawy", "UD1", R"({"udzial":"1/1"})", R"({"przedmiotUdzialuDzierzawy":["DZ1"],"malzenstwo4":["MAL1"]})");
  p.dodaj("EGB_UdzialDzierzawy", "UD2", R"({"udzial":"1/2"})",
          R"({"przedmiotUdzialuDzierzawy":["DZ2"],"osobaFizyczna5":["OS2"],"instytucja3":["INST1"]})");
  dz_dzierzawy(p.k(), text, parcel, t);
  EXPECT_EQ(text,
            "Dzierżawa: 1/2020; Umowa obowiązuje od: 2020-01-01 do 2025-12-31\r\n"
            "Powierzchnia gruntów będących przedmiotem dzierżawy: 0.1 ha\r\n"
            "Dzierżawa: 2/2021; Umowa obowiązuje od:  do \r\n"
            "Powierzchnia gruntów będących przedmiotem dzierżawy:  ");
  // One row per lease share: UD1 with the spouses, UD2 with a person and an institution together.
  ASSERT_EQ(t.record_count(), 2);
  t.first();
  EXPECT_EQ(t.as_text("nazwa"), "Wiśniewski Adam\r\nWiśniewska Ewa");
  EXPECT_EQ(t.as_text("psl"), "60020211111\r\n62030322222");
  EXPECT_EQ(t.as_text("ud"), "1/1");
  t.next();
  EXPECT_EQ(t.as_text("nazwa"), "Kowalski Piotr zmarł\r\nGmina Testowa");
  EXPECT_EQ(t.as_int("id"), p.id("OS2"));

  // Lessees in the party list: wlasnosc 3 and no right kind after the owners.
  p.dodaj("EGB_UdzialWlasnosci", "U15", R"({"rodzajPrawa":"1"})", R"({"JRG":["JRG2"],"osobaFizyczna5":["OS1"]})");
  kit::mem::table s;
  def_tab_wlasc(s);
  jr_strony(p.k(), parcel, "JRG2", {.wlasciciele = true, .dzierzawcy = true}, s);
  // One owner is followed by four lessees, since the spouses are not joined and UD2 splits into
  // its person and its institution.
  EXPECT_EQ(kolumna(s, "wlasnosc"), (std::vector<std::string>{"1", "3", "3", "3", "3"}));
  EXPECT_EQ(kolumna(s, "rp"), (std::vector<std::string>{"1", "", "", "", ""}));
  // U15 has no numerator or denominator, which leaves the bare "/". Each lessee repeats the
  // fraction of the whole share.
  EXPECT_EQ(kolumna(s, "ud"), (std::vector<std::string>{"/", "1/1", "1/1", "1/2", "1/2"}));
}

}  // namespace
