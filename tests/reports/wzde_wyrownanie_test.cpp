// Equalised areas of a division's list, each case in hectares and in square metres: the land
// uses of a new parcel, the largest new parcel by subtraction (and its land uses), and the new
// parcels scaled to the old one. The expected areas are exact decimal arithmetic with ties to
// even, so that half a square metre is where a wrong rounding shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/konwersje.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_wyrownanie.h"

namespace {

using namespace dira;

/// A row of one old parcel's group; areas in whole square metres, -1 for an empty text.
struct w {
  // -1 and 0 are different inputs: -1 gives an empty text, as on a further land use row of the
  // same new parcel, while 0 is a parcel whose area is written as zero.
  int64_t pew2 = -1;
  std::string nr_dz;
  std::string ofu2, ozu2, ozk2;
  int64_t kl_pew2 = -1;
  std::string ofu;
  int64_t kl_pew = -1;
};

// Negative stands for "no text"; the rest goes through tekst_wykazu, so the input has the same
// format the code under test writes.
std::string t(int64_t m2, jedn_wykazu j) { return m2 < 0 ? "" : tekst_wykazu(m2, j); }

/// The group as trap2 rows of the old parcel "146501_1.0001.5"; `a` its area on the last row.
void grupa(kit::mem::table& t2, const std::vector<w>& wiersze, int64_t a, jedn_wykazu j) {
  // The table is defined anew, so a case needs its own t2. The rows get an idd but no id, since
  // the functions called on such a group take one old parcel's rows and no trap.
  definiuj_trap2_wzde(t2);
  for (size_t i = 0; i < wiersze.size(); ++i) {
    const auto& r = wiersze[i];
    t2.append();
    t2.set("idd", std::string("146501_1.0001.5"));
    t2.set("pew2", t(r.pew2, j));
    t2.set("nr_dz", r.nr_dz);
    t2.set("ofu2", r.ofu2);
    t2.set("ozu2", r.ozu2);
    t2.set("ozk2", r.ozk2);
    t2.set("kl_pew2", t(r.kl_pew2, j));
    t2.set("ofu", r.ofu);
    t2.set("kl_pew", t(r.kl_pew, j));
    if (i + 1 == wiersze.size()) t2.set("suma_pew", t(a, j));
    t2.post();
  }
}

// Reads the whole column in table order and leaves the cursor past the end, so a caller that needs
// a certain row has to move there itself.
std::vector<std::string> kolumna(kit::mem::table& t2, const char* pole) {
  std::vector<std::string> out;
  for (t2.first(); !t2.eof(); t2.next()) out.push_back(t2.as_text(pole));
  return out;
}

// Sums stand on the group's last row, so this moves the cursor there.
std::string suma(kit::mem::table& t2, const char* pole) {
  t2.last();
  return t2.as_text(pole);
}

constexpr jedn_wykazu jednostki[] = {jedn_wykazu::ha, jedn_wykazu::m2};
const char* nazwa(jedn_wykazu j) { return j == jedn_wykazu::ha ? "ha" : "m2"; }

TEST(wzde_wyrownanie, area_texts_read_and_write_in_whole_square_metres) {
  EXPECT_EQ(m2_wykazu("0.3001", jedn_wykazu::ha), 3001);
  // Two decimals are ares: "1.23" is 123 ares, 12300 m2. An empty text reads as 0, so reading does
  // not keep the difference between empty and zero.
  EXPECT_EQ(m2_wykazu("1.23", jedn_wykazu::ha), 12300);
  EXPECT_EQ(m2_wykazu("", jedn_wykazu::ha), 0);
  EXPECT_EQ(m2_wykazu("3001", jedn_wykazu::m2), 3001);
  EXPECT_EQ(tekst_wykazu(3001, jedn_wykazu::ha), "0.3001");
  EXPECT_EQ(tekst_wykazu(3001, jedn_wykazu::m2), "3001");
  // To the are, ties to even: 12350 m2 is 1.24 ha, 12250 m2 1.22 ha.
  EXPECT_EQ(tekst_wykazu(12350, jedn_wykazu::ha, true), "1.24");
  EXPECT_EQ(tekst_wykazu(12250, jedn_wykazu::ha, true), "1.22");
  // Rounding to the are in square metres still writes whole square metres: 122.5 ares go to the
  // even 122, written "12200".
  EXPECT_EQ(tekst_wykazu(12250, jedn_wykazu::m2, true), "12200");
}

TEST(wzde_wyrownanie, land_uses_add_up_to_their_new_parcel) {
  // In the first case 5000 - 4999 leaves 1 m2, shared 0.60 and 0.40, so 1 and 0. In the second 6 -
  // 4 leaves 2, shared 1.5 and 0.5, so 2 and 0. In the third both halves go to 0, and the metre
  // still missing goes to the first row. The number of notes equals the number of land uses whose
  // area changed: 8000 and 4250 becoming 8000 and 4300 give one.
  const struct {
    const char* opis;
    std::vector<w> wiersze;
    bool ary;
    std::vector<int64_t> wynik;  // kl_pew2 of every row, m2
    int64_t suma;
    size_t opisow;
  } przypadki[] = {
      {"0.3000 and 0.1999 of 0.5000: 0.6 of a step rounds up, 0.4 down",
       {{5000, "1", "R", "R", "IIIa", 3000}, {-1, "", "Ps", "", "", 1999}}, false, {3001, 1999}, 5000, 1},
      {"1.5 m2 to even 2, 0.5 to even 0", {{6, "1", "R", "", "", 3}, {-1, "", "Ps", "", "", 1}}, false, {5, 1}, 6, 1},
      {"two halves to 0 and the step to the first of equal largest",
       {{3, "1", "R", "", "", 1}, {-1, "", "Ps", "", "", 1}}, false, {2, 1}, 3, 1},
      {"a land use of nothing takes no share", {{100, "1", "R", "", "", 0}, {-1, "", "Ps", "", "", 50}}, false, {0, 100}, 100, 1},
      {"land uses of nothing: the whole area to the first", {{100, "1", "R", "", "", 0}, {-1, "", "Ps", "", "", 0}}, false,
       {100, 0}, 100, 1},
      {"a parcel of nothing: its land use is written as nothing", {{0, "1", "R", "", "", 10}}, false, {0}, 0, 1},
      {"to the are for the largest parcel only",
       {{12300, "1", "R", "", "", 8000}, {-1, "", "Ps", "", "", 4250}, {1000, "2", "R", "", "", 600}, {-1, "", "Ps", "", "", 400}},
       true, {8000, 4300, 600, 400}, 13300, 1},
      {"no new parcel: nothing", {{-1, "", "R", "", "", 10}}, false, {10}, 0, 0},
  };
  for (const auto j : jednostki)
    for (const auto& p : przypadki) {
      SCOPED_TRACE(std::string(p.opis) + " in " + nazwa(j));
      kit::mem::table t2;
      // The old parcel's area is passed as 0 because the land uses are fitted to the pew2 of their
      // own new parcel, not to the old one.
      grupa(t2, p.wiersze, 0, j);
      std::vector<opis_wyrownania> opisy;
      // The result is the land use total over the new parcels: 12300 + 1000 = 13300 in the are
      // case. A group without a new parcel returns 0, although its row keeps its 10 m2.
      EXPECT_EQ(wyrownaj_uzytki(t2, j, p.ary, opisy), p.suma);
      std::vector<std::string> oczekiwane;
      for (size_t i = 0; i < p.wynik.size(); ++i) {
        // In the one are case the largest parcel takes up the first two rows. Those are expected
        // as "0.80" and "0.43", the smaller parcel's still as "0.0600" and "0.0400". A new are
        // case with another layout would need this condition changed.
        const bool ary_tu = p.ary && i < 2;
        oczekiwane.push_back(tekst_wykazu(p.wynik[i], j, ary_tu));
      }
      EXPECT_EQ(kolumna(t2, "kl_pew2"), oczekiwane);
      EXPECT_EQ(opisy.size(), p.opisow);
      // The sum cell is compared only for a total above zero; the cases that return 0 make no
      // claim about it.
      if (p.suma > 0) EXPECT_EQ(suma(t2, "suma_kl_pew2"), tekst_wykazu(p.suma, j, p.ary));
    }
  // The note of the corrected land use, in the list's unit.
  for (const auto j : jednostki) {
    kit::mem::table t2;
    // Taken from the first case, where R goes from 3000 to 3001 and Ps stays at 1999, so exactly
    // one note is expected. Its land use is ofu2, ozu2 and ozk2 joined by spaces.
    grupa(t2, przypadki[0].wiersze, 0, j);
    std::vector<opis_wyrownania> opisy;
    wyrownaj_uzytki(t2, j, false, opisy);
    const std::string liczby = j == jedn_wykazu::ha ? "0.3000; poprawka: 0.0001; pow. wyrównana: 0.3001"
                                                    : "3000; poprawka: 1; pow. wyrównana: 3001";
    EXPECT_EQ(opisy, (std::vector<opis_wyrownania>{
                         {"146501_1.0001.5", "Działka: 1; użytek: R R IIIa; pow. zred.: " + liczby}}));
  }
}

TEST(wzde_wyrownanie, the_largest_takes_the_rest_when_the_others_are_a_third_at_most) {
  // For 6990, 2000 and 1000 of 10000 the others make 3000, under a third, so the largest becomes
  // 10000 - 3000 = 7000 whatever was measured. Exactly a third, 3000 of 9000, still passes; 4000
  // of 10000 does not. In the are case 3333 counts as 3300, giving 12300 - 3300 = 9000, but the
  // row keeps 3333, so the returned sum is 12333. A sum of -1 marks a case without subtraction.
  const struct {
    const char* opis;
    std::vector<int64_t> nowe;  // measured new parcels
    int64_t a;
    bool ary;
    wynik_odjecia wynik;
    std::vector<int64_t> pew2;  // after
    int64_t suma;
  } przypadki[] = {
      {"0.6990, 0.2000, 0.1000 of 1.0000", {6990, 2000, 1000}, 10000, false, wynik_odjecia::odjeto, {7000, 2000, 1000}, 10000},
      {"the others exactly a third", {6000, 2000, 1000}, 9000, false, wynik_odjecia::odjeto, {6000, 2000, 1000}, 9000},
      {"the others above a third", {6000, 2500, 1500}, 10000, false, wynik_odjecia::ponad_tercje, {6000, 2500, 1500}, -1},
      {"a single new parcel", {9990}, 10000, false, wynik_odjecia::odjeto, {10000}, 10000},
      {"the first of two equal largest", {3000, 3000}, 10000, false, wynik_odjecia::odjeto, {7000, 3000}, 10000},
      // 1.23 less the others' 0.3333 taken to the are 0.33.
      {"to the are: 1.23 - 0.33", {8800, 3333}, 12300, true, wynik_odjecia::odjeto, {9000, 3333}, 12333},
  };
  for (const auto j : jednostki)
    for (const auto& p : przypadki) {
      SCOPED_TRACE(std::string(p.opis) + " in " + nazwa(j));
      std::vector<w> wiersze;
      for (size_t i = 0; i < p.nowe.size(); ++i) wiersze.push_back({p.nowe[i], std::to_string(i + 1), "R", "", "", p.nowe[i]});
      kit::mem::table t2;
      // A check changes nothing.
      grupa(t2, wiersze, p.a, j);
      std::vector<opis_wyrownania> opisy;
      // -1 cannot be a sum, so it shows whether the function wrote its output argument.
      int64_t n = -1;
      // With zastosuj off the call returns the verdict alone: the areas stay as measured and n
      // stays untouched.
      EXPECT_EQ(pow_dz_przez_odjecie(t2, {.j = j, .ary = p.ary, .zastosuj = false}, opisy, n), p.wynik);
      std::vector<std::string> zmierzone;
      for (const auto v : p.nowe) zmierzone.push_back(tekst_wykazu(v, j));
      EXPECT_EQ(kolumna(t2, "pew2"), zmierzone);
      EXPECT_EQ(n, -1);

      // The second call works on the same table, which is possible because the check before it
      // left the rows as they were.
      EXPECT_EQ(pow_dz_przez_odjecie(t2, {.j = j, .ary = p.ary}, opisy, n), p.wynik);
      std::vector<std::string> po;
      for (size_t i = 0; i < p.pew2.size(); ++i) {
        // The row that took the rest is recognised by its changed area, and only that one is
        // expected to the are: 9000 as "0.90", next to 3333 as "0.3333". An are case whose largest
        // parcel keeps its area would not be recognised this way.
        const bool largest = p.wynik == wynik_odjecia::odjeto && p.pew2[i] != p.nowe[i];
        po.push_back(tekst_wykazu(p.pew2[i], j, p.ary && largest));
      }
      EXPECT_EQ(kolumna(t2, "pew2"), po);
      if (p.suma >= 0) {
        EXPECT_EQ(n, p.suma);
        EXPECT_EQ(suma(t2, "suma_pew2"), tekst_wykazu(p.suma, j, p.ary));
      } else {
        // A refused subtraction leaves n alone, so a caller has to look at the returned verdict
        // before using it.
        EXPECT_EQ(n, -1);
      }
    }
  EXPECT_EQ(msg_ponad_tercje("146501_1.0001.5"),
            "Działka 146501_1.0001.5 ma ustawione rozliczenie 33%, ale suma nowych działek jest większa niż 1/3. "
            "Zmień rodzaj rozliczenia dla tej działki!");
}

TEST(wzde_wyrownanie, the_largest_parcels_land_uses_by_subtraction_drop_its_earlier_notes) {
  for (const auto j : jednostki) {
    SCOPED_TRACE(nazwa(j));
    // The old parcel R 0.6000 and S 0.4000; the other new parcel R 0.1000; a class N the old
    // parcel lacked keeps its measured area.
    const std::vector<w> wiersze = {{9000, "1", "R", "", "", 5100, "R", 6000},
                                    {-1, "", "S", "", "", 3850, "S", 4000},
                                    {-1, "", "N", "", "", 50},
                                    {1000, "2", "R", "", "", 1000}};
    // The new parcel 1 has three land use rows and parcel 2 one; the old parcel's own land uses
    // stand beside them in the same rows, paired here by order only.
    kit::mem::table t2;
    grupa(t2, wiersze, 10000, j);
    // The first and third notes name the same new parcel number under different old parcels, so
    // dropping by number alone, or by old parcel alone, would remove too much.
    std::vector<opis_wyrownania> opisy = {{"146501_1.0001.5", "Działka: 1; użytek: R  ; pow. zred.: ..."},
                                          {"146501_1.0001.5", "Działka: 2; użytek: R  ; pow. zred.: ..."},
                                          {"146501_1.0001.6", "Działka: 1; użytek: R  ; pow. zred.: ..."}};
    int64_t n = 0;
    ASSERT_EQ(pow_dz_przez_odjecie(t2, {.j = j, .uzytki = true}, opisy, n), wynik_odjecia::odjeto);
    // R is 6000 - 1000 = 5000. S has nothing to subtract, so it takes the old 4000 in place of the
    // measured 3850.
    EXPECT_EQ(kolumna(t2, "kl_pew2"),
              (std::vector<std::string>{t(5000, j), t(4000, j), t(50, j), t(1000, j)}));
    std::vector<int64_t> odjete;
    for (t2.first(); !t2.eof(); t2.next()) odjete.push_back(t2.as_int("bylo_odjecie_uz"));
    // The flag marks the rows whose area came from subtraction; N, kept as measured, and the other
    // parcel's row stay 0.
    EXPECT_EQ(odjete, (std::vector<int64_t>{1, 1, 0, 0}));
    // 5000 + 4000 + 50 + 1000 = 10050: the sum is of what the rows hold, so the kept N takes it 50
    // m2 above the old parcel.
    EXPECT_EQ(suma(t2, "suma_kl_pew2"), t(10050, j));
    // Only the note of parcel 1 under this old parcel goes, since its land uses no longer come
    // from scaling, and the subtraction adds no note of its own.
    EXPECT_EQ(opisy.size(), 2u);
    EXPECT_TRUE(opisy[0].opis.starts_with("Działka: 2;"));
    EXPECT_EQ(opisy[1].idd, "146501_1.0001.6");
  }
}

TEST(wzde_wyrownanie, new_parcels_scale_to_the_old_one_a_square_metre_at_a_time) {
  // In the first case the areas sum to 10002, so 2 m2 must go. Three corrections of -1 take 3, and
  // the metre given back leaves 3336 as it was; that is why two notes are expected and not three.
  const struct {
    const char* opis;
    std::vector<int64_t> nowe;
    int64_t a;
    std::vector<int64_t> wynik;
    size_t opisow;
  } przypadki[] = {
      // Each -0.6665 rounds to -1: 0.9999, and the step back goes to the largest.
      {"0.3333, 0.3333, 0.3336 of 1.0000", {3333, 3333, 3336}, 10000, {3332, 3332, 3336}, 2},
      // Halves round to even 0 and the step goes to the first of two equal largest.
      {"5 and 5 of 11", {5, 5}, 11, {6, 5}, 1},
      {"already equal", {4000, 6000}, 10000, {4000, 6000}, 0},
      {"a single row is left alone", {900}, 1000, {900}, 0},
  };
  for (const auto j : jednostki)
    for (const auto& p : przypadki) {
      SCOPED_TRACE(std::string(p.opis) + " in " + nazwa(j));
      std::vector<w> wiersze;
      for (size_t i = 0; i < p.nowe.size(); ++i) wiersze.push_back({p.nowe[i], std::to_string(i + 1), "R", "", "", p.nowe[i]});
      kit::mem::table t2;
      grupa(t2, wiersze, p.a, j);
      std::vector<opis_wyrownania> opisy;
      // The returned sum is that of the areas after the call, also where nothing was scaled: the
      // single row returns its own 900 and not the old parcel's 1000.
      int64_t oczek_suma = 0;
      std::vector<std::string> po;
      for (const auto v : p.wynik) {
        po.push_back(tekst_wykazu(v, j));
        oczek_suma += v;
      }
      EXPECT_EQ(wyrownaj_pow_dzialek(t2, j, opisy), oczek_suma);
      EXPECT_EQ(kolumna(t2, "pew2"), po);
      EXPECT_EQ(opisy.size(), p.opisow);
    }
  kit::mem::table t2;
  // The members left out keep their defaults, so these rows have empty land use texts: the scaling
  // needs pew2 and the old area only.
  grupa(t2, {{3333, "1"}, {3333, "2"}, {3336, "3"}}, 10000, jedn_wykazu::ha);
  std::vector<opis_wyrownania> opisy;
  wyrownaj_pow_dzialek(t2, jedn_wykazu::ha, opisy);
  ASSERT_FALSE(opisy.empty());
  // The correction is written with its sign, and unlike the land use note this one names the
  // parcel alone.
  EXPECT_EQ(opisy[0].opis, "Działka: 1; pow. zred.: 0.3333; poprawka: -0.0001; pow. wyrównana: 0.3332");
  EXPECT_EQ(suma(t2, "suma_pew2"), "1.0000");
}

}  // namespace

// A run's lists equalised together: the subtraction where it is chosen and fits, a warning and
// scaling where it does not, a transitional list's parcel never scaled, and a last empty zero
// row dropped with its sums moved up.
TEST(wzde_wyrownanie, the_lists_of_a_run_each_as_its_choice_and_kind_ask) {
  for (const auto j : {jedn_wykazu::ha, jedn_wykazu::m2}) {
    SCOPED_TRACE(j == jedn_wykazu::ha ? "ha" : "m2");
    kit::mem::table trap, t2;
    trap.define(pola_trap_wzde());
    trap.create();
    definiuj_trap2_wzde(t2);
    // id, idd, corobic; per old parcel its new parcels (area, land use area) and its area.
    const struct {
      // The transitional list has a negative id and an idd ending in "P", the same form
      // utworz_kopie_przejsciowe gives its copies.
      int64_t id;
      const char* idd;
      int corobic;
      std::vector<std::pair<int64_t, int64_t>> nowe;
      int64_t a;
    } listy[] = {
        {1, "A", 4, {{8000, 8000}, {1500, 1500}}, 10000},
        {-2, "BP", 2, {{9990, 9980}}, 10000},
        {3, "C", 4, {{5990, 5990}, {3990, 3990}}, 10000},
    };
    // Each list is one trap row, which carries the choice, and its t2 rows under the same id and
    // idd.
    for (const auto& l : listy) {
      trap.append();
      trap.set("id", l.id);
      trap.set("idd", std::string(l.idd));
      trap.set("corobic", int64_t{l.corobic});
      trap.set("drp", std::string("1"));
      trap.post();
      for (size_t i = 0; i < l.nowe.size(); ++i) {
        t2.append();
        t2.set("id", l.id);
        t2.set("idd", std::string(l.idd));
        t2.set("nr_dz", "X" + std::to_string(i + 1));
        t2.set("pew2", tekst_wykazu(l.nowe[i].first, j));
        t2.set("ofu2", std::string("R"));
        t2.set("kl_pew2", tekst_wykazu(l.nowe[i].second, j));
        if (i + 1 == l.nowe.size()) t2.set("suma_pew", tekst_wykazu(l.a, j));
        t2.post();
      }
    }
    std::vector<opis_wyrownania> opisy;
    std::vector<std::string> ostrzezenia;
    // The flags are given by position and are all bool, so reordering the members of that
    // structure would change this call's meaning without an error.
    wyrownaj_wykazy(trap, t2, {j, true, true, true, false}, opisy, ostrzezenia);
    // C's smaller parcel has 3990 m2, above a third of 10000, so it is the one that warns. A's
    // 1500 fits, and BP did not choose the subtraction.
    EXPECT_EQ(ostrzezenia, std::vector<std::string>{msg_ponad_tercje("C")});
    std::map<std::string, std::vector<int64_t>> pola, uzytki;
    for (t2.first(); !t2.eof(); t2.next()) {
      pola[t2.as_text("idd")].push_back(m2_wykazu(t2.as_text("pew2"), j));
      uzytki[t2.as_text("idd")].push_back(m2_wykazu(t2.as_text("kl_pew2"), j));
    }
    // 10000 - 1500 = 8500, and the land use of that parcel follows it.
    EXPECT_EQ(pola["A"], (std::vector<int64_t>{8500, 1500})) << "the largest holds the rest";
    EXPECT_EQ(uzytki["A"], (std::vector<int64_t>{8500, 1500}));
    EXPECT_EQ(pola["BP"], (std::vector<int64_t>{9990})) << "a transitional list is not scaled";
    // The parcel stays 10 m2 short of the old one, but its land use still goes from 9980 to 9990:
    // land uses are fitted to their new parcel in a transitional list too.
    EXPECT_EQ(uzytki["BP"], (std::vector<int64_t>{9990}));
    // 20 m2 in proportion: 12.004 and 7.996.
    EXPECT_EQ(pola["C"], (std::vector<int64_t>{6002, 3998}));
    // The land uses are fitted after the parcels are scaled; in the other order they would still
    // add up to the measured 5990 and 3990.
    EXPECT_EQ(uzytki["C"], (std::vector<int64_t>{6002, 3998}));
    EXPECT_FALSE(t2.filtered());
  }

  // An empty zero row at a list's end goes, its sums to the row before; a list of one row stays.
  kit::mem::table trap, t2;
  trap.define(pola_trap_wzde());
  trap.create();
  definiuj_trap2_wzde(t2);
  for (const int64_t id : {1, 2}) {
    trap.append();
    trap.set("id", id);
    trap.set("idd", std::string(id == 1 ? "D" : "E"));
    trap.set("corobic", int64_t{1});
    trap.post();
  }
  // One land use and area fill both the old and the new side of the row; sumy is set for the last
  // row of a list.
  auto wiersz = [&](int64_t id, const char* pew, const char* pew2, const char* ofu, const char* kl, bool sumy) {
    t2.append();
    t2.set("id", id);
    t2.set("idd", std::string(id == 1 ? "D" : "E"));
    t2.set("pew", std::string(pew));
    t2.set("pew2", std::string(pew2));
    t2.set("ofu", std::string(ofu));
    t2.set("ofu2", std::string(ofu));
    t2.set("kl_pew", std::string(kl));
    t2.set("kl_pew2", std::string(kl));
    if (sumy)
      for (const char* f : {"suma_pew", "suma_kl_pew", "suma_pew2", "suma_kl_pew2"}) t2.set(f, std::string("1.0000"));
    t2.post();
  };
  wiersz(1, "1.0000", "1.0000", "R", "1.0000", false);
  wiersz(1, "", "", "", "0.0000", true);
  wiersz(2, "", "", "", "0.00", true);
  std::vector<opis_wyrownania> opisy;
  std::vector<std::string> ostrzezenia;
  // With the four flags off nothing is equalised, so what changes in the table is the dropping of
  // empty rows.
  wyrownaj_wykazy(trap, t2, {jedn_wykazu::ha, false, false, false, false}, opisy, ostrzezenia);
  // Three rows become two: D loses its second row, while E's only row stays although it is just as
  // empty, so the list does not vanish.
  ASSERT_EQ(t2.record_count(), 2);
  t2.first();
  EXPECT_EQ(t2.as_text("idd"), "D");
  // The first row was written without sums, so finding them here shows that they were moved up
  // from the dropped row.
  EXPECT_EQ(t2.as_text("suma_pew"), "1.0000");
  EXPECT_EQ(t2.as_text("suma_kl_pew2"), "1.0000");
  t2.next();
  EXPECT_EQ(t2.as_text("idd"), "E");
}
