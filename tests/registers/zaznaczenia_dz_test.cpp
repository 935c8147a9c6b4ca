// Parcel selections: selection files written and read back, whole-identifier matching, the
// selection kept in the project, and the register rules (KW, group, land use, status).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "model/dzialki.h"
#include "model/registers/projekt_testowy.h"
#include "projekt_gml.h"
#include "registers/zaznaczenia_dz.h"
#include "support/test_support.h"

namespace {

using namespace dira;

// Ids run from 1 in list order, so a test gets the identifier back as idd[id - 1].
std::vector<wiersz_listy> wiersze(const std::vector<std::string>& idd) {
  std::vector<wiersz_listy> out;
  int64_t id = 0;
  for (const auto& i : idd) out.push_back({++id, i});
  return out;
}

TEST(plik_zaz, a_selection_written_and_read_back_marks_the_same_parcels_and_no_other) {
  // Identifiers with slashes, blanks inside, KW-like numbers and Polish letters, each beside a
  // decoy that holds it as a part or differs only by the blanks around it.
  const std::vector<std::string> lista{
      "146501_1.0001.12/1", "146501_1.0001.2/1",   // "2/1" is the tail of "12/1"
      "146501_1.0001.7",    "146501_1.0001.17",    // "7" is the tail of "17"
      "146501_1.0001.AR_1.5 A", "146501_1.0001.AR_1.5",
      "WA1G/00000001/1",    "WA1G/00000001/12",
      "0001.Łąka/3",        "0001.Łąka/33",
  };
  struct przypadek {
    const char* nazwa;
    std::vector<std::string> zapisane;
  };
  const przypadek przypadki[] = {
      {"slashes", {"146501_1.0001.12/1"}},
      {"a number that is the tail of another", {"146501_1.0001.7"}},
      {"blank inside", {"146501_1.0001.AR_1.5 A"}},
      {"KW numbers", {"WA1G/00000001/1"}},
      {"Polish letters", {"0001.Łąka/3", "146501_1.0001.2/1"}},
      {"everything", lista},
  };
  test::temp_dir dir;
  // Each case writes the same file again, so a line left over from the case before would show up
  // as an extra marked parcel or a missing one.
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto plik = dir / "zaznaczenie.zaz";
    ASSERT_TRUE(zapisz_zaz(plik, p.zapisane));
    const auto linie = czytaj_zaz(plik);
    ASSERT_TRUE(linie);
    // The whole list is offered every time, decoys included; matching by a part of the text would
    // mark "146501_1.0001.12/1" for a shorter identifier it contains.
    const auto d = dopasuj_zaz(*linie, wiersze(lista));
    std::vector<std::string> zaznaczone;
    for (const int64_t id : d.do_zaznaczenia) zaznaczone.push_back(lista[static_cast<size_t>(id - 1)]);
    auto oczekiwane = p.zapisane;
    // Both sides are sorted because only the set of marked parcels matters here, not the order in
    // which they are returned.
    std::sort(zaznaczone.begin(), zaznaczone.end());
    std::sort(oczekiwane.begin(), oczekiwane.end());
    EXPECT_EQ(zaznaczone, oczekiwane);
    EXPECT_TRUE(d.brakujace.empty());
  }
}

TEST(plik_zaz, blanks_around_a_line_and_empty_lines_do_not_matter_and_missing_ones_are_named) {
  // Blanks are ignored on both sides: the line has them at both ends and row 1 has one at its end.
  // Row 2 is only the beginning of the identifier and must stay unmarked. The missing parcel is
  // given twice, once with a tab, and is named once.
  const auto d = dopasuj_zaz({"  146501_1.0001.12/1  ", "", "146501_1.0001.99\t", "146501_1.0001.99"},
                             wiersze({"146501_1.0001.12/1 ", "146501_1.0001.12"}));
  EXPECT_EQ(d.do_zaznaczenia, (std::vector<int64_t>{1}));
  EXPECT_EQ(d.brakujace, (std::vector<std::string>{"146501_1.0001.99"}));
}

TEST(plik_zaz, cp1250_with_crlf_unless_an_identifier_needs_more) {
  // In CP1250 the letter Ł is the byte A3 and ą is B9, one byte each, where UTF-8 takes two.
  EXPECT_EQ(tekst_zaz({"0001.Łąka/3", "2"}), "0001.\xA3\xB9ka/3\r\n2\r\n");
  // Ж has no place in CP1250, so the whole text goes over to UTF-8. The literal is split after the
  // BOM because the zeros that follow would otherwise be read as more digits of the last hex
  // escape.
  EXPECT_EQ(tekst_zaz({"0001.Ж/3"}), "\xEF\xBB\xBF" "0001.Ж/3\r\n") << "nothing lost: UTF-8 with a BOM";
  EXPECT_EQ(linie_zaz("\xEF\xBB\xBF" "0001.Ж/3\r\n"), (std::vector<std::string>{"0001.Ж/3"}));
  // A lone LF, a lone CR and a CRLF pair each end one line, and the ending after the last line
  // adds no empty one.
  EXPECT_EQ(linie_zaz("a\nb\rc\r\n"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(czytaj_zaz("/nie/ma/takiego/pliku.zaz"));
}

TEST(zaznaczenie_w_projekcie, is_kept_in_the_project_and_brought_back_through_the_transfer_file) {
  test::projekt_testowy p;
  test::temp_dir user;
  // With nothing kept, the read gives no value and must not leave an empty dz_zaz.txt behind
  // either, which the next line checks.
  EXPECT_FALSE(wczytaj_zaz_z_projektu(p.db(), user.path())) << "nothing kept yet";
  EXPECT_FALSE(std::filesystem::exists(user / "dz_zaz.txt"));

  ASSERT_TRUE(zapisz_zaz_w_projekcie(p.db(), user.path(), {"280608_5.0017.12", "0001.Łąka/3"}));
  ASSERT_TRUE(zapisz_zaz_w_projekcie(p.db(), user.path(), {"280608_5.0017.123"})) << "the row is replaced";
  // With the transfer file gone the text can only come from the project's database; the read then
  // has to write the file again, as checked below.
  std::filesystem::remove(user / "dz_zaz.txt");
  const auto tekst = wczytaj_zaz_z_projektu(p.db(), user.path());
  ASSERT_TRUE(tekst);
  EXPECT_EQ(linie_zaz(*tekst), (std::vector<std::string>{"280608_5.0017.123"}));
  EXPECT_EQ(test::read_file(user / "dz_zaz.txt"), "280608_5.0017.123\r\n");
  const auto wiersze_opcji = p.db().execute_list("select count(*) from opcje where nazwa='save_zaz_dz'");
  ASSERT_TRUE(wiersze_opcji);
  // Two saves leave a single row under this name, so the second replaced the first instead of
  // being added beside it.
  EXPECT_EQ(std::get<int64_t>(wiersze_opcji->rows[0][0]), 1);
}

TEST(reguly, a_kw_number_finds_parcels_holding_it_whole_also_inside_a_list) {
  test::projekt_testowy p;
  // The first parcel holds two numbers in one text, and each of them has to be found as a whole
  // entry of that list.
  const auto a = p.dodaj("EGB_DzialkaEwidencyjna", "DA", R"({"idDzialki":"x.1","numerKW":"OL1O/00000001/1; OL1O/00000002/2"})");
  // Its number starts with the one searched for and goes on with one more digit, so a search by
  // prefix or by part would wrongly return it.
  const auto b = p.dodaj("EGB_DzialkaEwidencyjna", "DB", R"({"idDzialki":"x.2","numerKW":"OL1O/00000002/22"})");
  // The number stands in the other KW attribute and in small letters; the search has to read both
  // attributes and ignore case.
  const auto c = p.dodaj("EGB_DzialkaEwidencyjna", "DC", R"({"idDzialki":"x.3","numerElektronicznejKW":"ol1o/00000002/2"})");
  // A building with the very same number: the search returns parcels only, so its id must not
  // appear.
  p.dodaj("EGB_Budynek", "BX", R"({"numerKW":"OL1O/00000002/2"})");
  struct {
    const char* kw;
    std::vector<int64_t> ids;
  } przypadki[] = {
      {"OL1O/00000002/2", {a, c}},
      {" ol1o/00000001/1 ", {a}},
      {"OL1O/00000002", {}},
      {"", {}},
  };
  // Case and outer blanks in the question do not matter, but a number without its last part finds
  // nothing, and neither does an empty text.
  for (const auto& k : przypadki) {
    auto ids = dzialki_z_kw(p.db(), k.kw);
    // The expected ids are listed in the order the parcels were added, hence the sort before
    // comparing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, k.ids) << k.kw;
  }
  (void)b;
  EXPECT_EQ(kw_dzialki(p.db(), a), "OL1O/00000001/1; OL1O/00000002/2");
  EXPECT_EQ(kw_dzialki(p.db(), p.id("PL.D.280608_5.0017.12")), "WA4M/00123456/4");
}

// A parcel with two older KW numbers as the import stores them: a 2015 file repeats the
// member, a 2021 file numbers them beside their joined copy. Its KW text names each once, and
// the KW rule finds the parcel by that text ("z działki ...") and by either number.
TEST(reguly, two_older_kw_numbers_of_an_imported_parcel) {
  const std::string A = "WA1G/00000001/1", B = "WA1G/00022222/5";
  // Replaces the one KW number of the parcel idd with two sibling members, A and B. The "<" after
  // the identifier keeps "143204_2.0033.1" from matching "143204_2.0033.10". The parcel must have
  // its numerKW after its idDzialki, because the search goes forward from there.
  const auto z_drugim_numerem = [&](std::string gml, const std::string& idd) {
    const size_t dz = gml.find("<egb:idDzialki>" + idd + "<");
    const size_t kw = gml.find("<egb:numerKW>", dz);
    const size_t koniec = gml.find("</egb:numerKW>", kw) + std::string("</egb:numerKW>").size();
    return gml.substr(0, kw) + "<egb:numerKW>" + A + "</egb:numerKW><egb:numerKW>" + B + "</egb:numerKW>" +
           gml.substr(koniec);
  };
  test::temp_dir dir;
  const auto gen = dir / "gen.gml";
  // The seed, the parcel count and the precinct are fixed, so the parcel named in the 2021 case
  // below is there on every run.
  const std::string polecenie = "python3 '" + (test::shared_dir() / "tools" / "gen_gml.py").string() +
                                "' --quiet --model egib2021 --parcels 8 --seed 5 --precinct 143204_2.0033 --out '" +
                                gen.string() + "'";
  ASSERT_EQ(std::system(polecenie.c_str()), 0);
  struct {
    const char* opis;
    std::filesystem::path plik;
    std::string tresc;
    const char* idd;
  } przypadki[] = {
      {"2015", dir / "powiat.gml", test::read_file(test::shared_data("gml/county-2015/poprawiony.gml")),
       "143204_2.0033.212/3"},
      {"2021", dir / "egib2021.gml", test::read_file(gen), "143204_2.0033.1"},
  };
  for (auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    test::write_file(p.plik, z_drugim_numerem(p.tresc, p.idd));
    test::projekt_gml proj({p.plik});
    const int64_t id = dz_id_z_idd(proj.k(), p.idd);
    ASSERT_GT(id, 0);
    const std::string tekst = kw_dzialki(proj.db(), id);
    EXPECT_EQ(tekst, A + "; " + B);
    // Asks by the joined text, by each number alone and by a number with a blank in front. Only
    // the presence of the parcel is checked, since other parcels of the file may share a number.
    for (const std::string& kw : {tekst, A, B, std::string(" ") + B}) {
      const auto ids = dzialki_z_kw(proj.db(), kw);
      EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << kw;
    }
  }
}

// The code is the number after the word, up to the blank: "podgrupa 12.3 - ..." gives "12.3", and
// a text with no number gives an empty code.
TEST(reguly, a_group_code_matches_itself_only) {
  EXPECT_EQ(kod_grupy("podgrupa 12.3 - powiaty i związki powiatów"), "12.3");
  EXPECT_EQ(kod_grupy("grupa 7 - osoby fizyczne;"), "7");
  EXPECT_EQ(kod_grupy("grupa"), "");
  struct {
    const char* grupy;
    const char* kod;
    bool pasuje;
  } przypadki[] = {{";7;", "7", true}, {";7.1;", "7", false}, {";7;", "7.1", false},
                   {";1;1.2;", "1.2", true}, {";11;", "1", false}, {";7;", "", false}};
  // Groups are kept between semicolons and compared as whole entries: "1" is not found in ";11;",
  // nor "7" in ";7.1;", and an empty code matches nothing.
  for (const auto& k : przypadki) EXPECT_EQ(grupa_pasuje(k.grupy, k.kod), k.pasuje) << k.grupy << " " << k.kod;
}

TEST(reguly, land_use_and_owner_or_holder_status) {
  test::projekt_testowy p;
  const auto d12 = p.id("PL.D.280608_5.0017.12");
  const auto d123 = p.id("PL.D.280608_5.0017.123");
  EXPECT_TRUE(dzialka_ma_ofu(p.k(), d12, "R"));
  EXPECT_TRUE(dzialka_ma_ofu(p.k(), d12, "B"));
  EXPECT_FALSE(dzialka_ma_ofu(p.k(), d12, "b")) << "case counts";
  EXPECT_FALSE(dzialka_ma_ofu(p.k(), d123, "R")) << "no classes";
  // The count and the two ends pin down the list and its order; a code added or moved to either
  // end has to be changed here too.
  ASSERT_EQ(kody_ofu().size(), 24u);
  EXPECT_EQ(kody_ofu().front(), "R");
  EXPECT_EQ(kody_ofu().back(), "Tp");

  // Owners of JRG1: persons of status 1 and a marriage of status 34; its holder an institution of status 4.
  struct {
    const char* wl;
    const char* wd;
    bool ma;
  } przypadki[] = {{"1", "", true},  {" 34 ; 99", "", true}, {"4", "", false},
                   {"", "4", true},  {"", "1", false},       {"", "", false}};
  // The first text lists owner statuses, the second holder statuses, split at semicolons with
  // blanks ignored; one hit is enough, so " 34 ; 99" passes on 34. The sides are not mixed: 4
  // belongs to the holder and fails as an owner, 1 the other way round. Two empty texts match
  // nothing.
  for (const auto& k : przypadki)
    EXPECT_EQ(dzialka_ma_status(p.k(), d12, k.wl, k.wd), k.ma) << "'" << k.wl << "' / '" << k.wd << "'";
  // This parcel has no link to a register unit, so there are no owners or holders to look at and
  // the answer is false for statuses that parcel 12 would meet.
  const auto bez_jednostki = p.dodaj("EGB_DzialkaEwidencyjna", "DZ", R"({"idDzialki":"x.9"})");
  EXPECT_FALSE(dzialka_ma_status(p.k(), bez_jednostki, "1", "4"));
}

}  // namespace
