// The settlement choices of a division list: remembered across lists and saved by name in the
// project file (read back over a second connection and by sqlite3), the dialog's menu on a
// selection, and the transitional copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/helpers/maly_projekt.h"
#include "kit/io/process.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_wybor.h"

namespace {

using namespace dira;

class wybor : public test::maly_projekt {
 protected:
  /// The old-parcel table of a list with parcels (id, idd, corobic) in that order.
  void lista(const std::vector<std::tuple<int64_t, std::string, int>>& dz) {
    utworz_tabele_wykazu(trap, trap2);
    for (const auto& [id, idd, c] : dz) {
      trap.append();
      trap.set("id", id);
      trap.set("idd", idd);
      trap.set("corobic", int64_t{c});
      trap.set("sort2", int64_t{1});
      trap.set("drp", std::string("2"));
      trap.set("pew", std::string("1.23"));
      trap.post();
    }
  }
  std::vector<int64_t> wybory() {
    std::vector<int64_t> out;
    for (trap.first(); !trap.eof(); trap.next()) out.push_back(trap.as_int("corobic"));
    return out;
  }
  kit::mem::table trap, trap2;
};

TEST_F(wybor, a_confirmed_choice_is_remembered_for_later_lists_with_the_others_kept) {
  // A first list: 212/2 proposed 2, changed to 1, and confirmed with 212/3.
  lista({{10, "143204_2.0033.212/2", 2}, {11, "143204_2.0033.212/3", 1}});
  zastosuj_wybor(trap, czytaj_wybor(*m_db, klucz_wyboru_pamietanego));
  ustaw_wybor(trap, {10}, 1);
  ASSERT_TRUE(zapamietaj_wybor(*m_db, trap));
  // A second list over 212/2 and another parcel: a named set is loaded, then confirmed.
  lista({{10, "143204_2.0033.212/2", 2}, {12, "143204_2.0033.213", 2}});
  zastosuj_wybor(trap, czytaj_wybor(*m_db, klucz_wyboru_pamietanego));
  EXPECT_EQ(wybory(), (std::vector<int64_t>{1, 2}));
  ASSERT_EQ(zapisz_zestaw_wyboru(*m_db, "wariant", trap, false), wynik_zapisu_wyboru::zapisano);
  ustaw_wybor(trap, {12}, 4);
  zastosuj_wybor(trap, czytaj_wybor(*m_db, std::string(prefiks_zestawu_wyboru) + "wariant"));
  EXPECT_EQ(wybory(), (std::vector<int64_t>{1, 2}));
  ASSERT_TRUE(zapamietaj_wybor(*m_db, trap));
  // The remembered set still holds 212/3 of the first list (a loaded set does not replace it).
  const auto inne = drugie_polaczenie();
  ASSERT_TRUE(inne);
  EXPECT_EQ(czytaj_wybor(*inne, klucz_wyboru_pamietanego),
            (wybor_rozliczenia{{"143204_2.0033.212/2", 1}, {"143204_2.0033.212/3", 1}, {"143204_2.0033.213", 2}}));
  if (na_serwerze() || !kit::io::find_program("sqlite3")) return;
  m_db.reset();
  const auto r = kit::io::run("sqlite3", {(m_dir / "p.kk5").string(), "select nazwa from opcje order by id"}, {}, true);
  EXPECT_EQ(r.out, "wzde_auto_save\nwzde_usersave_wariant\n");
}

TEST_F(wybor, named_sets_are_listed_and_replaced_only_when_asked) {
  lista({{10, "143204_2.0033.212/2", 2}});
  EXPECT_EQ(zapisz_zestaw_wyboru(*m_db, "", trap, false), wynik_zapisu_wyboru::pusta_nazwa);
  EXPECT_EQ(zapisz_zestaw_wyboru(*m_db, "pierwszy", trap, false), wynik_zapisu_wyboru::zapisano);
  ustaw_wybor(trap, {10}, 3);
  EXPECT_EQ(zapisz_zestaw_wyboru(*m_db, "pierwszy", trap, false), wynik_zapisu_wyboru::istnieje);
  const std::string klucz = std::string(prefiks_zestawu_wyboru) + "pierwszy";
  EXPECT_EQ(czytaj_wybor(*m_db, klucz), (wybor_rozliczenia{{"143204_2.0033.212/2", 2}}));
  EXPECT_EQ(zapisz_zestaw_wyboru(*m_db, "pierwszy", trap, true), wynik_zapisu_wyboru::zapisano);
  EXPECT_EQ(czytaj_wybor(*m_db, klucz), (wybor_rozliczenia{{"143204_2.0033.212/2", 3}}));
  EXPECT_EQ(zapisz_zestaw_wyboru(*m_db, "drugi_wariant", trap, false), wynik_zapisu_wyboru::zapisano);
  // An option whose name only matches the pattern's "_" wildcards is no set.
  ASSERT_TRUE(zapisz_wybor(*m_db, "wzdeXusersaveXobcy", {}));
  EXPECT_EQ(nazwy_zestawow_wyboru(*m_db), (std::vector<std::string>{"pierwszy", "drugi_wariant"}));
  // A set naming a parcel not in the list changes nothing else.
  zastosuj_wybor(trap, {{"143204_2.0033.999", 4}});
  EXPECT_EQ(wybory(), (std::vector<int64_t>{3}));
}

TEST_F(wybor, the_menu_changes_the_selected_rows_only) {
  const struct {
    const char* opis;
    std::vector<int64_t> zaznaczone;
    int polecenie;
    std::vector<int64_t> wynik;
  } przypadki[] = {
      {"no transitional lists in a selection of 1, 2 and 4", {1, 2, 4}, 5, {1, 3, 3, 4}},
      {"the register area for the selection", {2, 3}, 1, {1, 1, 1, 4}},
      {"division by subtraction for one row", {1}, 4, {4, 2, 3, 4}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    lista({{1, "a", 1}, {2, "b", 2}, {3, "c", 3}, {4, "d", 4}});
    ustaw_wybor(trap, p.zaznaczone, p.polecenie);
    EXPECT_EQ(wybory(), p.wynik);
  }
  lista({{1, "a", 2}, {2, "b", 2}, {3, "c", 1}});
  usun_wykazy_przejsciowe(trap);
  EXPECT_EQ(wybory(), (std::vector<int64_t>{3, 3, 1}));
}

TEST_F(wybor, parcels_chosen_2_or_3_get_a_transitional_copy) {
  lista({{10, "143204_2.0033.212/2", 2}, {11, "143204_2.0033.212/3", 3}, {12, "143204_2.0033.213", 1}});
  EXPECT_EQ(utworz_kopie_przejsciowe(trap), (std::vector<int64_t>{10, 11}));
  std::vector<std::string> wiersze;
  for (trap.first(); !trap.eof(); trap.next())
    wiersze.push_back(std::to_string(trap.as_int("id")) + " " + trap.as_text("idd") + " " +
                      std::to_string(trap.as_int("sort2")) + " " + trap.as_text("drp") + " " + trap.as_text("pew") +
                      " " + std::to_string(trap.as_int("corobic")));
  EXPECT_EQ(wiersze, (std::vector<std::string>{"10 143204_2.0033.212/2 1 4 1.23 2", "11 143204_2.0033.212/3 1 4 1.23 3",
                                               "12 143204_2.0033.213 1 2 1.23 1", "-10 143204_2.0033.212/2P 0 2 1.23 2",
                                               "-11 143204_2.0033.212/3P 0 2 1.23 3"}));
}

}  // namespace
