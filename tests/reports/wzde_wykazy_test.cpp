// The last steps of a division's lists, each case in hectares and in square metres: the parcels
// scaled to the old one, the one square metre rule, the rounding to ares, the land uses of
// OFU_PROJ, the empty zero rows; then which lists stay and their numbers. The expected areas are
// decimal arithmetic counted by hand in hectares; the square metre texts are those hectares
// times 10000, converted digit by digit here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/dane_raportu.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_podzial.h"
#include "reports/wzde_wyrownanie.h"

namespace {

using namespace dira;

/// A hectare text ("0.54", "1.2345") in the list's unit: as it is, or whole square metres.
std::string w_jedn(const std::string& ha, jedn_wykazu j) {
  // An empty text stays empty in both units, and a hectare text comes back untouched, so its
  // number of decimals is kept: "1.23" and "1.2300" stay different expectations in hectares.
  if (ha.empty() || j == jedn_wykazu::ha) return ha;
  const auto kropka = ha.find('.');
  std::string calosc = ha.substr(0, kropka), ulamek = kropka == std::string::npos ? "" : ha.substr(kropka + 1);
  // Padding or cutting the fraction to four digits makes the joined text a count of square metres,
  // with no floating point involved: "0.54" gives "0" + "5400", so 5400, and "1.2345" gives 12345.
  // A text without a point gets "0000", so "2" is 20000. std::stoll then drops the leading zeros.
  ulamek.resize(4, '0');
  return std::to_string(std::stoll(calosc + ulamek));
}

// One row of the list as the case starts, with areas as hectare texts. An empty nr_dz marks a
// further land use of the new parcel above, so one parcel can span several rows.
struct wiersz {
  std::string pew, kl_pew, ofu, nr_dz, pew2, ofu2, kl_pew2, ofu_proj;
};
// The new parcels' side of a row, which is what the steps change. Expected values are written in
// hectares and converted before the comparison; the values read from the table are already in the
// list's unit.
struct wynik {
  std::string nr_dz, pew2, ofu2, kl_pew2;
  bool operator==(const wynik&) const = default;
};
// GoogleTest finds this overload through the argument's namespace and uses it to print a readable
// row when a comparison fails.
void PrintTo(const wynik& w, std::ostream* o) { *o << "{" << w.nr_dz << " " << w.pew2 << " " << w.ofu2 << " " << w.kl_pew2 << "}"; }

enum class krok { wyrownanie, jeden_m2, ary, tp, puste };

// The sums are given apart from the rows because they stand only on the last row, and a step may
// change which row that is.
struct przypadek {
  const char* opis;
  const char* idd;
  const char* drp;
  krok k;
  std::vector<wiersz> wiersze;
  std::string suma_pew, suma_pew2, suma_kl_pew2;  // on the last row
  std::vector<wynik> oczekiwane;
  std::string oczek_suma_pew2, oczek_suma_kl_pew2;  // on the last row after
};

// Builds a run with a single old parcel: one row in trap and its rows in t2, tied by the same id
// and idd. Both tables get their fields here, so they must arrive fresh.
void lista(kit::mem::table& trap, kit::mem::table& t2, const przypadek& p, jedn_wykazu j) {
  trap.define(pola_trap_wzde());
  trap.create();
  definiuj_trap2_wzde(t2);
  trap.append();
  trap.set("id", int64_t{7});
  trap.set("idd", std::string(p.idd));
  // The cases that round to ares carry drp "2", the others "1", so the precision belongs to the
  // old parcel and not to a row.
  trap.set("drp", std::string(p.drp));
  trap.set("corobic", int64_t{1});
  trap.post();
  for (size_t i = 0; i < p.wiersze.size(); ++i) {
    const auto& r = p.wiersze[i];
    t2.append();
    t2.set("id", int64_t{7});
    t2.set("idd", std::string(p.idd));
    t2.set("pew", w_jedn(r.pew, j));
    t2.set("kl_pew", w_jedn(r.kl_pew, j));
    t2.set("ofu", r.ofu);
    t2.set("nr_dz", r.nr_dz);
    t2.set("pew2", w_jedn(r.pew2, j));
    t2.set("ofu2", r.ofu2);
    t2.set("kl_pew2", w_jedn(r.kl_pew2, j));
    t2.set("ofu_proj", r.ofu_proj);
    // Sums go on the last row alone; the checks after the step look for them there too.
    if (i + 1 == p.wiersze.size()) {
      t2.set("suma_pew", w_jedn(p.suma_pew, j));
      t2.set("suma_pew2", w_jedn(p.suma_pew2, j));
      t2.set("suma_kl_pew2", w_jedn(p.suma_kl_pew2, j));
      // The old parcel's land uses are taken to add up to its area, so a case gives one figure for
      // both sums.
      t2.set("suma_kl_pew", w_jedn(p.suma_pew, j));
    }
    t2.post();
  }
}

TEST(WzdeWykazy, EachFinishingStepGivesTheListsAreasInHaAndM2) {
  // The first case by numbers: 5000 - 4999 leaves 1 m2, whose shares are 2500/4999 = 0.5001 and
  // 2499/4999 = 0.4999. They round to 1 and 0, giving 2501 and 2499. Cases that round to ares
  // expect two decimals in the rows, while a row a step leaves alone keeps its four.
  const std::vector<przypadek> tabela{
      {"0.2500 + 0.2499 of 0.5000: the new parcels scaled, 0.0001 to the larger", "146501_1.0001.5", "1",
       krok::wyrownanie,
       {{"0.5000", "", "", "1", "0.2500", "R", "0.2500", ""}, {"", "", "", "2", "0.2499", "R", "0.2499", ""}},
       "0.5000", "0.4999", "0.4999",
       {{"1", "0.2501", "R", "0.2501"}, {"2", "0.2499", "R", "0.2499"}}, "0.5000", "0.5000"},
      {"0.2500 + 0.2500 of 0.5000: nothing to scale", "146501_1.0001.5", "1", krok::wyrownanie,
       {{"0.5000", "", "", "1", "0.2500", "R", "0.2500", ""}, {"", "", "", "2", "0.2500", "R", "0.2500", ""}},
       "0.5000", "0.5000", "0.5000",
       {{"1", "0.2500", "R", "0.2500"}, {"2", "0.2500", "R", "0.2500"}}, "0.5000", "0.5000"},
      {"1 m2 rule: 1.2345 recomputed as 1.2346 keeps 1.2345", "146501_1.0001.5", "1", krok::jeden_m2,
       {{"1.2345", "1.2345", "R", "1", "1.2346", "R", "1.2346", ""}}, "1.2345", "1.2346", "1.2346",
       {{"1", "1.2345", "R", "1.2345"}}, "1.2345", "1.2345"},
      {"1 m2 rule: 1.2347 (2 m2 off) stays", "146501_1.0001.5", "1", krok::jeden_m2,
       {{"1.2345", "1.2345", "R", "1", "1.2347", "R", "1.2347", ""}}, "1.2345", "1.2347", "1.2347",
       {{"1", "1.2347", "R", "1.2347"}}, "1.2347", "1.2347"},
      {"1 m2 rule on a parcel to ares: 1.2301 is 1.23", "146501_1.0001.5", "2", krok::jeden_m2,
       {{"1.23", "1.23", "R", "1", "1.2301", "R", "1.2301", ""}}, "1.23", "1.2301", "1.2301",
       {{"1", "1.23", "R", "1.23"}}, "1.2300", "1.2300"},
      {"to ares: 0.12, 0.34, 0.53 of 1.00, the are left to 0.53", "146501_1.0001.5", "2", krok::ary,
       {{"1.00", "1.00", "R", "1", "0.1234", "R", "0.1234", ""},
        {"", "", "", "2", "0.3421", "R", "0.3421", ""},
        {"", "", "", "3", "0.5345", "R", "0.5345", ""}},
       "1.00", "1.0000", "1.0000",
       {{"1", "0.12", "R", "0.12"}, {"2", "0.34", "R", "0.34"}, {"3", "0.54", "R", "0.54"}}, "1.00", "1.00"},
      {"to ares: of two equal largest the first takes the are", "146501_1.0001.5", "2", krok::ary,
       {{"1.00", "1.00", "R", "1", "0.4540", "R", "0.4540", ""},
        {"", "", "", "2", "0.4540", "R", "0.4540", ""},
        {"", "", "", "3", "0.0920", "R", "0.0920", ""}},
       "1.00", "1.0000", "1.0000",
       {{"1", "0.46", "R", "0.46"}, {"2", "0.45", "R", "0.45"}, {"3", "0.09", "R", "0.09"}}, "1.00", "1.00"},
      {"to ares: half an are to even (0.1250 is 0.12, 0.1350 is 0.14)", "146501_1.0001.5", "2", krok::ary,
       {{"0.26", "0.26", "R", "1", "0.1250", "R", "0.1250", ""}, {"", "", "", "2", "0.1350", "R", "0.1350", ""}},
       "0.26", "0.2600", "0.2600", {{"1", "0.12", "R", "0.12"}, {"2", "0.14", "R", "0.14"}}, "0.26", "0.26"},
      {"to ares: a transitional list is left as it is", "146501_1.0001.5P", "2", krok::ary,
       {{"1.00", "1.00", "R", "1", "0.1234", "R", "0.1234", ""}}, "1.00", "0.1234", "0.1234",
       {{"1", "0.1234", "R", "0.1234"}}, "0.1234", "0.1234"},
      {"OFU_PROJ R: 0.1000 + 0.2000 + 0.0500 are one land use R of 0.3500, the next parcel moves up",
       "146501_1.0001.5", "1", krok::tp,
       {{"0.5000", "0.3000", "R", "1", "0.3500", "Ps", "0.1000", "R"},
        {"", "0.2000", "Ł", "", "", "Ł", "0.2000", "R"},
        {"", "", "", "", "", "B", "0.0500", "R"},
        {"", "", "", "2", "0.1500", "Ps", "0.1500", ""}},
       "0.5000", "0.5000", "0.5000", {{"1", "0.3500", "R", "0.3500"}, {"2", "0.1500", "Ps", "0.1500"}}, "0.5000",
       "0.5000"},
      {"OFU_PROJ of a transitional list: left as it is", "146501_1.0001.5P", "1", krok::tp,
       {{"0.5000", "0.5000", "R", "1", "0.5000", "Ps", "0.3000", "R"}, {"", "", "", "", "", "Ł", "0.2000", "R"}},
       "0.5000", "0.5000", "0.5000", {{"1", "0.5000", "Ps", "0.3000"}, {"", "", "Ł", "0.2000"}}, "0.5000", "0.5000"},
      {"a list of one row keeps its zero row", "146501_1.0001.5", "1", krok::puste,
       {{"", "", "", "", "", "", "0.0000", ""}}, "0.5000", "0.5000", "0.5000", {{"", "", "", "0.0000"}}, "0.5000",
       "0.5000"},
      {"the last two rows both empty zero rows: the sums stay on the row that is left", "146501_1.0001.5", "1",
       krok::puste,
       {{"0.5000", "0.5000", "R", "1", "0.5000", "R", "0.5000", ""},
        {"", "", "", "", "", "Ps", "0.0000", ""},
        {"", "", "", "", "", "", "0.0000", ""}},
       "0.5000", "0.5000", "0.5000", {{"1", "0.5000", "R", "0.5000"}}, "0.5000", "0.5000"},
  };
  // The same cases run in both units. In square metres "1.23" and "1.2300" both become 12300, so a
  // wrong number of decimals shows in the hectare pass only.
  for (const auto j : {jedn_wykazu::ha, jedn_wykazu::m2})
    for (const auto& p : tabela) {
      SCOPED_TRACE(std::string(p.opis) + (j == jedn_wykazu::ha ? " (ha)" : " (m2)"));
      // New tables for each case keep rows, sums and filters of one case out of the next.
      kit::mem::table trap, t2;
      lista(trap, t2, p, j);
      std::vector<opis_wyrownania> opisy;
      std::vector<std::string> ostrzezenia;
      switch (p.k) {
        // This case goes through the whole equalising of a run, driven by trap; the other cases
        // call their single step directly. The notes and warnings it collects are not compared
        // here.
        case krok::wyrownanie: wyrownaj_wykazy(trap, t2, {j, true, true, false, false}, opisy, ostrzezenia); break;
        case krok::jeden_m2: nie_zmieniaj_1m2(trap, t2, j); break;
        case krok::ary: zaokraglij_do_arow(trap, t2, j); break;
        case krok::tp: zmien_na_tp(trap, t2, j); break;
        case krok::puste: usun_puste_wiersze(trap, t2, j); break;
      }
      // A filter left on by a step would hide rows from the loop below, and the comparison would
      // then be made on part of the list.
      EXPECT_FALSE(t2.filtered());
      std::vector<wynik> jest, oczek;
      for (t2.first(); !t2.eof(); t2.next())
        jest.push_back({t2.as_text("nr_dz"), t2.as_text("pew2"), t2.as_text("ofu2"), t2.as_text("kl_pew2")});
      for (const auto& o : p.oczekiwane) oczek.push_back({o.nr_dz, w_jedn(o.pew2, j), o.ofu2, w_jedn(o.kl_pew2, j)});
      EXPECT_EQ(jest, oczek);
      // The sums are read from the current row, so the cursor must stand on the last one first;
      // without a row the case stops here.
      ASSERT_TRUE(t2.last());
      EXPECT_EQ(t2.as_text("suma_pew2"), w_jedn(p.oczek_suma_pew2, j));
      EXPECT_EQ(t2.as_text("suma_kl_pew2"), w_jedn(p.oczek_suma_kl_pew2, j));
      // The old parcel's sum must come through each step unchanged. Where trailing rows are
      // dropped, this also shows that it moved up to the row that is left.
      EXPECT_EQ(t2.as_text("suma_pew"), w_jedn(p.suma_pew, j));
    }
}

// Which lists a run prints: all, only the transitional ones, only the division ones (any other
// value as the last), the lists left numbered in trap's order.
TEST(WzdeWykazy, TheListScopeKeepsTheChosenKindAndNumbersIt) {
  // The last row of the table uses 7, a value outside 1 to 3, and expects the same lists and
  // numbers as 3. With 1 the lists stay unnumbered.
  const struct {
    int opcja;
    std::vector<std::string> zostaja;
    std::vector<std::string> lp;  // lp of each list's first row, in trap's order
  } tabela[] = {
      {1, {"0001.12", "0001.12P", "0001.13"}, {"", "", ""}},
      {2, {"0001.12P"}, {"1"}},
      {3, {"0001.12", "0001.13"}, {"1", "2"}},
      {7, {"0001.12", "0001.13"}, {"1", "2"}},
  };
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.opcja);
    stan_raportu s;
    s.trap.define(pola_trap_wzde());
    s.trap.create();
    // The index decides the order of every pass over trap: by idd, "0001.12P" falls between
    // "0001.12" and "0001.13", although it is appended last.
    s.trap.set_index_fields("idd");
    definiuj_trap2_wzde(s.trap2);
    int64_t id = 0;
    for (const char* idd : {"0001.12", "0001.13", "0001.12P"}) {
      ++id;
      s.trap.append();
      s.trap.set("id", id);
      s.trap.set("idd", std::string(idd));
      s.trap.post();
      // Two rows for each list make it visible that the number goes on the first row and not on
      // the second.
      for (int r = 0; r < 2; ++r) {
        s.trap2.append();
        s.trap2.set("id", id);
        s.trap2.set("idd", std::string(idd));
        s.trap2.post();
      }
    }
    zakres_wykazow(s, c.opcja);
    std::vector<std::string> idd, lp;
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) idd.push_back(s.trap.as_text("idd"));
    EXPECT_EQ(idd, c.zostaja);
    // The rows must go together with their list: for option 2 one list stays, so 2 of the 6 rows
    // are left.
    EXPECT_EQ(s.trap2.record_count(), static_cast<int>(2 * c.zostaja.size()));
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
      EXPECT_NE(std::find(c.zostaja.begin(), c.zostaja.end(), s.trap2.as_text("idd")), c.zostaja.end());
    // Walking trap and filtering trap2 to one list at a time collects the numbers in trap's order,
    // whatever order trap2 holds its rows in.
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
      const int64_t i = s.trap.as_int("id");
      s.trap2.set_filter("id=" + std::to_string(i));
      s.trap2.set_filtered(true);
      s.trap2.first();
      lp.push_back(s.trap2.as_text("lp"));
      s.trap2.next();
      EXPECT_EQ(s.trap2.as_text("lp"), "") << "only a list's first row is numbered";
      s.trap2.set_filtered(false);
    }
    EXPECT_EQ(lp, c.lp);
  }
}

}  // namespace
