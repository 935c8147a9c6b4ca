// The parcel list's data: every parcel of real imported files, the identifier sort key, the
// precinct names, and the precincts of the precinct filter told apart by unit.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/memtable/table.h"
#include "model/registers/projekt_testowy.h"
#include "model/teryt.h"
#include "registers/dzialki_lista.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;

// Reads the field of each row in the table's current index order, so a test sees the sort through
// the values. The cursor is left past the last row: a caller that needs a particular row must
// locate it again.
std::vector<std::string> kolumna(kit::mem::table& t, const char* pole) {
  std::vector<std::string> out;
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) out.push_back(t.as_text(pole));
  return out;
}

TEST(lista_dzialek, every_parcel_of_the_imported_files_is_a_row_with_its_precinct) {
  test::projekt_gml p({test::powiat(), test::dzialka_34_6()});
  czysc_cache_nazw();
  kit::mem::table tdz;
  ASSERT_TRUE(zaladuj_dzialki(p.db(), tdz, true));
  // The count is checked twice: against the files, so that no row is lost, and against a fixed
  // number, so that a counting helper wrong in the same way cannot hide it.
  EXPECT_EQ(tdz.record_count(), test::dzialek_w_pliku(test::powiat()) + test::dzialek_w_pliku(test::dzialka_34_6()));
  EXPECT_EQ(tdz.record_count(), 28);
  ASSERT_TRUE(tdz.locate("idd", {std::string("143204_2.0033.214/2")}));
  EXPECT_EQ(tdz.as_text("obr"), "Zaborów");
  EXPECT_GT(tdz.as_int("id"), 0);
  ASSERT_TRUE(tdz.locate("idd", {std::string("221101_1.0001.34/6")}));
  EXPECT_EQ(tdz.as_text("obr"), "") << "no precinct object in that file and no TERYT base";

  // Ordered by the key, the numbers of a precinct run as numbers.
  tdz.set_index_fields("idd_sort");
  // The order comes from idd_sort but the plain identifiers are read, so the expected list stays
  // legible.
  const auto idd = kolumna(tdz, "idd");
  const std::vector<std::string> poczatek{"143204_2.0033.176/7", "143204_2.0033.177/6", "143204_2.0033.194",
                                          "143204_2.0033.211/5", "143204_2.0033.211/6", "143204_2.0033.211/7",
                                          "143204_2.0033.211/8", "143204_2.0033.212/2"};
  // Must stop the test when rows are short, because the next line reads begin() + 8 unchecked.
  ASSERT_GE(idd.size(), poczatek.size());
  EXPECT_EQ(std::vector<std::string>(idd.begin(), idd.begin() + 8), poczatek);
  EXPECT_EQ(idd.back(), "221101_1.0001.34/6");

  kit::mem::table bez;
  ASSERT_TRUE(zaladuj_dzialki(p.db(), bez, false));
  ASSERT_TRUE(bez.locate("idd", {std::string("143204_2.0033.214/2")}));
  EXPECT_EQ(bez.as_text("obr"), "") << "precinct names only when the column is on";
}

TEST(lista_dzialek, the_sort_key_orders_numbers_and_sub_numbers_numerically) {
  // Each identifier sorts before the next one.
  const char* kolejne[] = {"146501_1.0001.2",    "146501_1.0001.10",   "146501_1.0001.10/1", "146501_1.0001.10/2",
                           "146501_1.0001.12/1", "146501_1.0001.12/2", "146501_1.0001.12/10", "146501_1.0001.13",
                           "146501_1.0002.1",    "146502_1.0001.1"};
  // Comparing neighbours is enough: string order is transitive, so the whole list is then in
  // order. As plain text "10" would come before "2".
  for (size_t i = 0; i + 1 < std::size(kolejne); ++i)
    EXPECT_LT(klucz_sort_listy(kolejne[i]), klucz_sort_listy(kolejne[i + 1])) << kolejne[i] << " < " << kolejne[i + 1];
  // Each part is right-aligned in 20 characters: 7 blanks and the 13 of "146501_1.0001", 17 and
  // "123", 19 and "4", 60 in all. The blanks make text order equal number order.
  EXPECT_EQ(klucz_sort_listy("146501_1.0001.123/4"),
            std::string(7, ' ') + "146501_1.0001" + std::string(17, ' ') + "123" + std::string(19, ' ') + "4");
  EXPECT_EQ(klucz_sort_listy("17").substr(0, 20), std::string(20, ' ')) << "no dot: no prefix";
  // Parts of 50 characters overflow their 20, yet the key must stay within 70.
  EXPECT_LE(klucz_sort_listy(std::string(50, 'x') + "." + std::string(50, '1')).size(), 70u);
}

TEST(lista_obrebow, precincts_sharing_a_name_in_two_units_are_two_entries) {
  test::projekt_testowy p;
  // A second "Tros" in another unit, a repeated object of one precinct, and a precinct whose id
  // lacks its unit (taken from its cadastral unit object).
  p.dodaj("EGB_ObrebEwidencyjny", "OBR17B", R"({"idObrebu":"280609_2.0017","nazwaWlasna":"Tros"})");
  // Same identifier as the project's own "Tros", so it must add no row.
  p.dodaj("EGB_ObrebEwidencyjny", "OBR17C", R"({"idObrebu":"280608_5.0017","nazwaWlasna":"Tros"})");
  p.dodaj("EGB_ObrebEwidencyjny", "OBR9", R"({"idObrebu":"0009","nazwaWlasna":"Barczewko"})",
          R"({"lokalizacjaObrebu":["JEW1"]})");
  kit::mem::table tobr;
  ASSERT_TRUE(zaladuj_obreby(p.db(), tobr));
  // Rows run by name, the empty one first, and equal names by identifier. Both columns are read in
  // the same order, so entries pair by position: "Barczewko" with "280608_5.0009", its unit coming
  // through the JEW1 link. "0005" shows that an identifier may also stay without a unit.
  EXPECT_EQ(kolumna(tobr, "nazwa"), (std::vector<std::string>{"", "Barczewko", "Krzyżany", "Tros", "Tros"}));
  EXPECT_EQ(kolumna(tobr, "idobr"), (std::vector<std::string>{"280608_5.0008", "280608_5.0009", "0005",
                                                              "280608_5.0017", "280609_2.0017"}));
}

TEST(lista_dzialek, filter_patterns_of_the_two_boxes) {
  EXPECT_EQ(wzorzec_obrebu("143204_2.0033"), "143204_2.0033%");
  // The dot before the number anchors it: "12/3" does not match a parcel "112/3".
  EXPECT_EQ(wzorzec_numeru("12/3"), "%.12/3");
  // A percent sign typed by the user stays a wildcard, so "1%" finds the numbers that begin with
  // 1.
  EXPECT_EQ(wzorzec_numeru("1%"), "%.1%");
}

}  // namespace
