// The list of persons: the county's 31 parties by name with GDAL's names and addresses, and a
// small project for the address links (two of one kind, the permanent residence as the
// correspondence address, none) and for equal names.
#include <gtest/gtest.h>

#include <set>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "reports/zestawienie_osob.h"
#include "support/porzadek_polski.h"

namespace {

using namespace dira;

TEST(zestawienie_osob_powiatu, lists_every_party_once_by_name) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin";
  // A multiset, because two parties may bear the same name and each must still be counted.
  std::multiset<std::string> gdal;
  // The second surname is joined with its space inside coalesce: when it is null the whole piece
  // becomes empty, so Nowak and Jan give "Nowak Jan" with a single space.
  for (const auto& r : test::ogr_wiersze(test::powiat(),
                                         "select trim(coalesce(pierwszyCzlonNazwiska,'') || ' ' || "
                                         "coalesce(drugiCzlonNazwiska || ' ','') || coalesce(pierwszeImie,'')) "
                                         "from EGB_OsobaFizyczna"))
    gdal.insert(r.at(0));
  for (const auto& r : test::ogr_wiersze(test::powiat(), "select nazwaPelna from EGB_Instytucja")) gdal.insert(r.at(0));
  ASSERT_EQ(gdal.size(), 31u);

  stan_raportu s;
  ASSERT_TRUE(zestawienie_osob(test::projekt_powiatu().k(), s));
  std::multiset<std::string> nasze;
  // The same names twice over: nasze compares the content whatever the order, kolejne keeps the
  // order of the rows.
  std::vector<std::string> kolejne;
  int z_adresem = 0, z_koresp = 0;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    const std::string n = s.trap.as_text("nazwa");
    kolejne.push_back(n);
    nasze.insert(n);
    if (!s.trap.as_text("adres").empty()) ++z_adresem;
    if (!s.trap.as_text("adres_kor").empty()) ++z_koresp;
  }
  EXPECT_EQ(nasze, gdal);
  // The reported names are sorted again by the ICU helper; if nothing moves, they were in order
  // already.
  EXPECT_EQ(kolejne, test::porzadek_icu(kolejne)) << "in the Polish order";
  // 28 persons' and 2 institutions' address links; one correspondence address.
  EXPECT_EQ(z_adresem, 30);
  EXPECT_EQ(z_koresp, 1);
}

class zestawienie_osob_male : public test::maly_projekt {};

TEST_F(zestawienie_osob_male, every_address_link_is_read_and_equal_names_keep_their_order) {
  // Only the street varies, so each address reads like "Polna 1; Leszno". The gml argument is the
  // identifier that the parties' links name.
  const auto adres = [&](const std::string& gml, const std::string& ulica) {
    obiekt("EGB_Adres", R"({"ulica":")" + ulica + R"(","numerPorzadkowy":"1","miejscowosc":"Leszno"})", "", gml);
  };
  adres("A1", "Polna");
  adres("A2", "Leśna");
  adres("A3", "Długa");
  // Two links under one name: both addresses are expected, joined in the order of the links. By
  // the alphabet Leśna would come before Polna.
  const int64_t dwa = obiekt("EGB_OsobaFizyczna", R"({"pierwszyCzlonNazwiska":"Nowak","pierwszeImie":"Jan"})",
                             R"({"adresOsobyFizycznej":["A1","A2"]})");
  // A permanent residence alone fills adres_kor and leaves adres empty.
  const int64_t staly = obiekt("EGB_OsobaFizyczna", R"({"pierwszyCzlonNazwiska":"Adamska","pierwszeImie":"Ewa"})",
                               R"({"adresStalegoPobytu":["A3"]})");
  // Has the same name as the first person and is added later, so it must stay behind him.
  const int64_t bez = obiekt("EGB_OsobaFizyczna", R"({"pierwszyCzlonNazwiska":"Nowak","pierwszeImie":"Jan"})");
  // Links to the address the second person uses too; here it belongs in adres.
  const int64_t inst = obiekt("EGB_Instytucja", R"({"nazwaPelna":"Gmina Leszno"})", R"({"adresInstytucji":["A3"]})");
  stan_raportu s;
  ASSERT_TRUE(zestawienie_osob(m_k, s));
  struct wiersz {
    int64_t id;
    std::string nazwa, adres, adres_kor;
  };
  // Persons and institutions are sorted together by name, not kind by kind.
  const wiersz oczekiwane[] = {
      {staly, "Adamska Ewa", "", "Długa 1; Leszno"},
      {inst, "Gmina Leszno", "Długa 1; Leszno", ""},
      {dwa, "Nowak Jan", "Polna 1; Leszno; Leśna 1; Leszno", ""},
      {bez, "Nowak Jan", "", ""},
  };
  // Stops the test on a wrong count, since the loop below indexes the four expected rows by i.
  ASSERT_EQ(s.trap.record_count(), 4);
  int i = 0;
  for (s.trap.first(); !s.trap.eof(); s.trap.next(), ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.trap.as_int("id"), oczekiwane[i].id);
    EXPECT_EQ(s.trap.as_text("nazwa"), oczekiwane[i].nazwa);
    EXPECT_EQ(s.trap.as_text("adres"), oczekiwane[i].adres);
    EXPECT_EQ(s.trap.as_text("adres_kor"), oczekiwane[i].adres_kor);
  }
}

// The Polish alphabet, not the letters' codes: Ć, Ł, Ś and Ż each after their plain letter.
TEST_F(zestawienie_osob_male, names_in_the_polish_order) {
  // Added out of order. By their UTF-8 bytes Ćwik, Łukasik, Śliwa and Żak would all follow Zając,
  // so a plain text sort fails here.
  for (const char* n : {"Zając", "Łukasik", "Ćwik", "Śliwa", "Żak", "Adamski"})
    obiekt("EGB_OsobaFizyczna", std::string(R"({"pierwszyCzlonNazwiska":")") + n + R"(","pierwszeImie":"Jan"})");
  stan_raportu s;
  ASSERT_TRUE(zestawienie_osob(m_k, s));
  std::vector<std::string> nazwy;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) nazwy.push_back(s.trap.as_text("nazwa"));
  const std::vector<std::string> oczekiwane = {"Adamski Jan", "Ćwik Jan", "Łukasik Jan", "Śliwa Jan", "Zając Jan", "Żak Jan"};
  EXPECT_EQ(nazwy, oczekiwane);
  // This also checks the helper itself against a list written by hand; the county test above
  // relies on it.
  EXPECT_EQ(test::porzadek_icu(nazwy), oczekiwane) << "ICU agrees with the hand-made order";
}

// Having no parties is not an error: the call succeeds and the table can be asked for its count.
TEST_F(zestawienie_osob_male, a_project_without_parties_gives_an_empty_list) {
  stan_raportu s;
  ASSERT_TRUE(zestawienie_osob(m_k, s));
  EXPECT_EQ(s.trap.record_count(), 0);
}

}  // namespace
