// The land-use class summaries: the county's sums per symbol against GDAL's 48 class objects,
// the owner filter against the subject's parcels (and none for a subject without parcels), and a
// small 2021 project for the scope rules, the sums, the numbering and the address column.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "common/konwersje.h"
#include "model/obiekty_podmiotu.h"
#include "reports/zestawienia_klu.h"

namespace {

using namespace dira;

// Both sides are added up as whole ten-thousandths of a hectare, 0.1234 ha being 1234, so the two
// maps can be compared exactly with no tolerance for floating-point sums.
TEST(zestawienia_klu_powiatu, sums_per_symbol_equal_the_class_objects_of_the_file) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin";
  const auto w = test::ogr_wiersze(test::powiat(),
                                   "select OFU, coalesce(OZU,''), coalesce(OZK,''), "
                                   "cast(round(powierzchniaEwidencyjnaKlasouzytku * 10000) as integer) from EGB_Klasouzytek");
  ASSERT_EQ(w.size(), 48u);
  std::map<std::string, int64_t> gdal;  // ten-thousandths of a hectare
  int64_t razem = 0;
  for (const auto& r : w) {
    // A missing value can arrive as the text "(null)"; left as it is, it would become part of the
    // key and match no symbol of the report.
    const auto pusty = [](const std::string& t) { return t == "(null)" ? std::string() : t; };
    // The key is built the way the report writes ozn: land use, a space, then OZU and OZK joined.
    // R, R, IIIa gives "R RIIIa", and a use without a class, such as dr, keeps the trailing space.
    gdal[r.at(0) + " " + pusty(r.at(1)) + pusty(r.at(2))] += std::stoll(r.at(3));
    razem += std::stoll(r.at(3));
  }
  stan_raportu s;
  auto& p = test::projekt_powiatu();
  // The precincts are loaded into s before a list is made, and the same s then serves both lists
  // of this test.
  zaladuj_obreby(p.k(), s);
  ASSERT_TRUE(zest_klasouzytkow(p.k(), s, {}));
  std::map<std::string, int64_t> nasze;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    // Checked before the assignment below, which would overwrite an earlier row of the same symbol
    // and hide the duplicate.
    EXPECT_FALSE(nasze.contains(s.trap.as_text("ozn"))) << "one row per symbol";
    // Rounded, not truncated: a product that lands just under a whole number would otherwise lose
    // one unit.
    nasze[s.trap.as_text("ozn")] = std::llround(s.trap.as_float("pow_ew") * 10000);
  }
  EXPECT_EQ(nasze, gdal);
  EXPECT_EQ(std::llround(s.suma_kl * 10000), razem);

  // The detailed list has the same classes, one row each, in parcel-number order.
  ASSERT_TRUE(zest_klasouzytkow_szczegolowe(p.k(), s, {}));
  // The table still held the summary when this list was made, so the exact count also shows that
  // its rows were replaced, not added to.
  EXPECT_EQ(s.trap.record_count(), 48);
  std::string poprzedni;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    // Equal keys pass, and the empty starting value lets the first row through.
    EXPECT_LE(poprzedni, s.trap.as_text("sort"));
    poprzedni = s.trap.as_text("sort");
    EXPECT_EQ(s.trap.as_text("iddz").rfind(s.trap.as_text("iddz").substr(0, 13), 0), 0u);
    EXPECT_FALSE(s.trap.as_text("obr").empty());
  }
}

TEST(zestawienia_klu_powiatu, an_owner_takes_the_parcels_he_owns_and_one_without_parcels_takes_none) {
  auto& p = test::projekt_powiatu();
  const auto k = p.k();
  // The first person who owns a parcel with classes.
  std::string wl;
  std::set<std::string> jego;
  const auto osoby = p.db().execute_list("select gml_id from obj where typ='EGB_OsobaFizyczna' order by id");
  ASSERT_TRUE(osoby);
  // The set is cleared for each person, so after the break it holds the parcels of the chosen one
  // alone. Shares in any role but owner are left out.
  for (const auto& r : osoby->rows) {
    jego.clear();
    for (const auto& o : obiekty_podmiotu(k, var_txt(r.at(0))))
      if (o.rodzaj == rodzaj_przedmiotu::dzialka && o.rola == rola_udzialu::wlasciciel) jego.insert(o.nr);
    if (!jego.empty()) {
      wl = var_txt(r.at(0));
      break;
    }
  }
  ASSERT_FALSE(wl.empty());
  stan_raportu s;
  zaladuj_obreby(k, s);
  ASSERT_TRUE(zest_klasouzytkow_szczegolowe(k, s, {.wlasciciel = wl}));
  std::set<std::string> w_raporcie;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) w_raporcie.insert(s.trap.as_text("iddz"));
  // The loop below would pass on an empty list, so there must be rows first.
  ASSERT_FALSE(w_raporcie.empty());
  // Only one direction is asked: a parcel without classes gives no row, so an owned parcel may be
  // absent from the list.
  for (const auto& idd : w_raporcie) EXPECT_TRUE(jego.contains(idd)) << idd;

  // As a holder only he holds nothing here, and a subject the project lacks owns nothing: no
  // parcel counts (the filter is not dropped).
  for (const zakres_klu& z : {zakres_klu{.wlasciciel = "PL.brak"}, zakres_klu{.wladajacy = "PL.brak"}}) {
    // s still holds the owner's rows from above, so zero rows and a zero sum also show that each
    // run starts afresh.
    ASSERT_TRUE(zest_klasouzytkow(k, s, z));
    EXPECT_EQ(s.trap.record_count(), 0);
    EXPECT_EQ(s.suma_kl, 0);
  }
}

class zestawienia_klu_male : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    // The parcels below carry their classes as numbered members (OFU_1, OZU_1 and so on), which is
    // how the 2021 schema keeps them.
    m_k.schemat = &kodek_obj::schemat_2021();
    // The only precinct object of the project: parcel 146501_1.0001.1 lies in it, while
    // 146501_1.0002.3 has no precinct object to match.
    obiekt("EGB_ObrebEwidencyjny", R"({"idObrebu":"146501_1.0001","nazwaWlasna":"Zaborów"})");
  }
  struct klasa {
    std::string ofu, ozu, ozk, pow;
  };
  // Adds a parcel and returns its id, which the selection cases need. Members are numbered from 1,
  // so klasy[0] becomes OFU_1. The texts go into the JSON unescaped and must hold no quotes or
  // backslashes. The register area is 0.5000 whatever the classes add up to.
  int64_t dzialka(const std::string& idd, const std::vector<klasa>& klasy) {
    std::string a = R"({"idDzialki":")" + idd + R"(","poleEwidencyjne":"0.5000","poleEwidencyjne#uom":"ha")";
    for (size_t i = 0; i < klasy.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      a += R"(,"OFU_)" + n + R"(":")" + klasy[i].ofu + R"(","OZU_)" + n + R"(":")" + klasy[i].ozu + R"(","OZK_)" + n +
           R"(":")" + klasy[i].ozk + R"(","powierzchnia_)" + n + R"(":")" + klasy[i].pow +
           R"(","powierzchnia#uom_)" + n + R"(":"ha")";
    }
    return obiekt("EGB_DzialkaEwidencyjna", a + "}");
  }
  stan_raportu s;
};

TEST_F(zestawienia_klu_male, the_scope_and_the_land_uses_choose_what_is_summed) {
  const int64_t d1 = dzialka("146501_1.0001.1", {{"R", "R", "IIIa", "0.1234"}, {"", "", "", "0.0100"}});
  const int64_t d2 = dzialka("146501_1.0001.2", {{"R", "R", "IIIa", "0.1234"}, {"dr", "", "", "0.0500"}});
  // B lies outside Zaborów, so asking for that precinct and that land use together must give
  // nothing.
  dzialka("146501_1.0002.3", {{"B", "R", "IVa", "0.3000"}});
  zaladuj_obreby(m_k, s);
  const struct {
    const char* opis;
    // An unset member does not restrict: no uzytki means every land use, and no zaznaczone the
    // whole project. A selection that is set but empty takes no parcel at all.
    zakres_klu z;
    std::vector<std::pair<std::string, double>> wiersze;
    double suma;
  } przypadki[] = {
      {"every class, an empty land use too",
       {},
       {{" ", 0.01}, {"R RIIIa", 0.2468}, {"dr ", 0.05}, {"B RIVa", 0.3}},  // a parcel's classes by their key
       0.6068},
      {"chosen land uses skip an empty one", {.uzytki = {"R", "dr"}}, {{"R RIIIa", 0.2468}, {"dr ", 0.05}}, 0.2968},
      {"the precinct", {.obreb = "Zaborów", .uzytki = {"B"}}, {}, 0},
      {"a precinct the project lacks", {.obreb = "Nieznany"}, {}, 0},
      {"the selection", {.zaznaczone = std::vector<int64_t>{d2}}, {{"R RIIIa", 0.1234}, {"dr ", 0.05}}, 0.1734},
      {"an empty selection", {.zaznaczone = std::vector<int64_t>{}}, {}, 0},
  };
  (void)d1;
  // The cases share one s, so a row or sum left over from the case before would show up as a
  // difference.
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    ASSERT_TRUE(zest_klasouzytkow(m_k, s, p.z));
    std::vector<std::pair<std::string, double>> w;
    for (s.trap.first(); !s.trap.eof(); s.trap.next())
      w.emplace_back(s.trap.as_text("ozn"), std::round(s.trap.as_float("pow_ew") * 10000) / 10000);
    // The order of the rows counts here too. Rounding to four places turns a sum such as 0.1234 +
    // 0.1234 into the same double as the literal 0.2468.
    EXPECT_EQ(w, p.wiersze);
    EXPECT_NEAR(s.suma_kl, p.suma, 1e-9);
  }
}

TEST_F(zestawienia_klu_male, the_detailed_list_numbers_one_to_eight_and_names_the_place) {
  std::vector<klasa> klasy;
  // Seventeen classes make two full rounds of eight and one more row, so lp must start again
  // twice. IVa and IVb alternate, and classes of the same symbol still get a row each.
  for (int i = 0; i < 17; ++i) klasy.push_back({"R", "R", "IV" + std::string(1, static_cast<char>('a' + i % 2)), "0.0100"});
  dzialka("146501_1.0001.7", klasy);
  zaladuj_obreby(m_k, s);
  ASSERT_TRUE(zest_klasouzytkow_szczegolowe(m_k, s, {.adr = true, .zdn = true}));
  ASSERT_EQ(s.trap.record_count(), 17);
  std::string lp;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) lp += s.trap.as_text("lp");
  EXPECT_EQ(lp, "12345678123456781");
  s.trap.first();
  // No address object exists in this project, so the column has the precinct's name, two spaces
  // and the class of the first row, i = 0 giving IVa.
  EXPECT_EQ(s.trap.as_text("adr"), "Zaborów  (RIVa)");
  EXPECT_EQ(s.trap.as_text("nrdz"), "7");
  EXPECT_EQ(s.trap.as_text("nr_obr"), "0001");
  // The parcel's own register area, not the 0.17 its classes add up to.
  EXPECT_EQ(s.trap.as_text("powdz"), "0.5000");
  EXPECT_NEAR(s.suma_kl, 0.17, 1e-9);
}

}  // namespace
