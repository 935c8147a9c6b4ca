// The lists of changes for divisions over a project of the county's GML: the scopes, the new
// state of five parcels read from a small file, and each list's new parcels with their sums.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "model/teryt.h"
#include "kit/report/engine.h"
#include "reports/wzde_archiwum.h"
#include "reports/wzde_podzial.h"
#include "support/test_support.h"

namespace {

using namespace dira;

const std::string plik = std::string(DIRA_SOURCE_DIR) + "/tests/data/reports/wzde_stan_nowy_powiat.txt";
// Unit and precinct with the closing dot, so that O + "215" is a full parcel identifier as the
// Attr text of Obj holds it.
const std::string O = "143204_2.0033.";

// The county file is imported once for the whole suite and the tests share that one store. A test
// that changed Obj would change what the later ones see, so each keeps its results in a
// stan_raportu of its own.
class WzdePowiat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::temp_dir;
    auto s = kit::db::store::open(*dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    // The raw static pointer takes the store over from the unique_ptr; TearDownTestSuite has to
    // delete it.
    db = s->release();
    czysc_cache_nazw_wszystkie();
    ustawienia_importu u;
    u.katalog_tmp = dir->path();
    u.bez_redakcji = true;
    czytaj_gml(*db, test::shared_data("gml/county-2015/poprawiony.gml"), u, {});
  }
  // The store goes before the directory, as its open file p.kk5 lies there. The name caches are
  // cleared here as well as before the import, so that nothing cached for this project reaches
  // another suite.
  static void TearDownTestSuite() {
    delete db;
    delete dir;
    czysc_cache_nazw_wszystkie();
  }
  static kontekst k() {
    kontekst c;
    c.Database = db;
    return c;
  }
  // Searches the raw Attr text. The quotes around the whole identifier matter: without the closing
  // one, 215 would also match 215/1. Gives 0 when the query fails or finds nothing, which
  // wzde_podzial reads as no current parcel.
  static int64_t id(const std::string& nr) {
    auto r = db->execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' and attr like '%\"" + O + nr +
                              "\"%'");
    return r && !r->rows.empty() ? std::get<int64_t>(r->rows[0][0]) : 0;
  }
  /// Per old parcel: "new numbers with their areas = suma_pew suma_pew2".
  static std::map<std::string, std::string> listy(stan_raportu& s) {
    // trap has one row per old parcel and trap2 the rows of its list, joined by id. A trap2 row
    // whose id is not in trap falls under the empty key, so a stray row makes the comparison fail.
    std::map<int64_t, std::string> nr;
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) nr[s.trap.as_int("id")] = s.trap.as_text("nr_dz");
    std::map<std::string, std::string> w;
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
      auto& l = w[nr[s.trap2.as_int("id")]];
      // A new parcel's number is not on every row of its list, so blank ones are skipped and each
      // parcel is written once. The text grows in row order: sums standing before the last new
      // parcel would put the "=" in the middle.
      if (!s.trap2.as_text("nr_dz").empty()) l += s.trap2.as_text("nr_dz") + ":" + s.trap2.as_text("pew2") + " ";
      if (!s.trap2.as_text("suma_pew").empty())
        l += "= " + s.trap2.as_text("suma_pew") + " " + s.trap2.as_text("suma_pew2");
    }
    return w;
  }
  static inline test::temp_dir* dir = nullptr;
  static inline kit::db::store* db = nullptr;
};

TEST_F(WzdePowiat, FiveParcelsOfTheNewStateFile) {
  stan_raportu s;
  opcje_wzde_podzial o;
  // Scope 3 is given no parcels: the old ones come from the file's sections.
  o.zakres = 3;
  o.plik = plik;
  ASSERT_TRUE(wzde_podzial(k(), s, o, {}, 0).has_value());
  // One row for each new parcel: two each for 194, 212/2, 214/2 and 215, one for 214/5.
  EXPECT_EQ(s.trap3.record_count(), 9);
  // The sums of the new areas, checked apart: 0.19, 0.3, 0.1051, 0.1213, 0.0967 ha.
  EXPECT_EQ(listy(s), (std::map<std::string, std::string>{
                          {"194", "194/1:0.1500 194/2:0.1500 = 0.30 0.3000"},
                          {"212/2", "212/5:0.0500 212/6:0.0467 = 0.0967 0.0967"},
                          {"214/2", "214/7:0.0600 214/8:0.0451 = 0.1051 0.1051"},
                          {"214/5", "214/9:0.1213 = 0.1213 0.1213"},
                          {"215", "215/1:0.10 215/2:0.09 = 0.19 0.19"},
                      }));
  // Every line of a list names its parcel's land-register number and its new parcels.
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
    if (s.trap2.as_text("dz_dot") == "214/2") {
      EXPECT_EQ(s.trap2.as_text("dz_nowe_pow"), "214/7 o pow. 0.0600 ha, 214/8 o pow. 0.0451 ha");
      EXPECT_EQ(s.trap2.as_text("kw_all"), "WA1G/00000001/1");
    }
  // Printed by parcel number: 194 before 212/2 before 214/2 before 215.
  std::vector<std::string> kolejnosc;
  // The map that listy returns sorts its keys itself, so the order of the lists has to be checked
  // on trap.
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) kolejnosc.push_back(s.trap.as_text("nr_dz"));
  EXPECT_EQ(kolejnosc, (std::vector<std::string>{"194", "212/2", "214/2", "214/5", "215"}));
}

TEST_F(WzdePowiat, ScopesOfTheParcelList) {
  const auto d215 = id("215"), d194 = id("194");
  // A 0 here would turn the first case into one without a current parcel.
  ASSERT_GT(d215, 0);
  struct przypadek {
    const char* nazwa;
    int zakres;
    dzialki_listy d;
    std::vector<std::string> numery;  // empty with a message
  };
  const std::vector<przypadek> przypadki = {
      {"the current parcel alone, whatever is marked", 1, {d215, {d194}}, {"215"}},
      {"the marked parcels, one marked twice giving one list", 2, {d215, {d194, d215, d194}}, {"194", "215"}},
      {"nothing marked: no list", 2, {d215, {}}, {}},
      {"no current parcel is said, not read as every parcel", 1, {0, {d194}}, {}},
  };
  for (const auto& p : przypadki) {
    stan_raportu s;
    opcje_wzde_podzial o;
    o.zakres = p.zakres;
    const auto w = wzde_podzial(k(), s, o, p.d, 0);
    // Only scope 1 needs a current parcel. Scope 2 with nothing marked succeeds with an empty
    // trap, so the two outcomes are told apart here.
    if (p.zakres == 1 && p.d.biezaca == 0) {
      ASSERT_FALSE(w.has_value()) << p.nazwa;
      EXPECT_EQ(w.error(), "Brak bieżącej działki na liście działek.");
      continue;
    }
    ASSERT_TRUE(w.has_value()) << p.nazwa;
    std::vector<std::string> n;
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) n.push_back(s.trap.as_text("nr_dz"));
    EXPECT_EQ(n, p.numery) << p.nazwa;
    // Without a new state every list keeps its old state on the new side.
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
      EXPECT_EQ(s.trap2.as_text("ofu"), s.trap2.as_text("ofu2")) << p.nazwa;
  }
}

TEST_F(WzdePowiat, AMissingNewStateFileIsSaid) {
  stan_raportu s;
  opcje_wzde_podzial o;
  o.zakres = 1;
  o.plik = dir->path().string() + "/brak.txt";
  // The parcel is a real one, so the error can come only from the file; the message for a missing
  // current parcel would not hold the file's name.
  const auto w = wzde_podzial(k(), s, o, {id("215"), {}}, 0);
  ASSERT_FALSE(w.has_value());
  EXPECT_NE(w.error().find("brak.txt"), std::string::npos);
}

TEST_F(WzdePowiat, CombinedByLandRegisterNumberWhateverTheSort) {
  stan_raportu s;
  opcje_wzde_podzial o;
  o.zakres = 3;
  o.plik = plik;
  // A sort is asked for on purpose: with the last argument 2 the order by kw has to win over it.
  o.sort = 1;
  ASSERT_TRUE(wzde_podzial(k(), s, o, {}, 2).has_value());
  std::vector<std::string> kw;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) kw.push_back(s.trap.as_text("kw"));
  EXPECT_TRUE(std::is_sorted(kw.begin(), kw.end()));
  // An empty list counts as sorted too, so the number of lists is checked as well.
  EXPECT_EQ(kw.size(), 5u);
}

// Asked not to list parcels whose new state is their old one, the run drops them after the land
// uses and numbers the lists left from 1; the steps it tells of, in their order.
TEST_F(WzdePowiat, UnchangedParcelsGetNoListAndTheRestAreNumberedFromOne) {
  // Areas in square metres: 1000 + 900 = 1900 m2, the 0.19 ha of the old 215, now in two parcels.
  test::write_file(*dir / "215.txt", "[" + O + "215]\n215/1=1000;B;;;1000;a\n215/2=900;B;;;900;a\n");
  struct przypadek {
    const char* nazwa;
    bool takiesame;
    std::string plik;
    std::vector<std::string> listy;  // "number:lp" of each list left, in order
  };
  // The parcels are marked as 215, 194, 214/5 and come out by number. In the last case 215 gets 1,
  // not the 3 it has in the first, which shows that numbering follows the dropping.
  const std::vector<przypadek> przypadki = {
      {"not asked: every marked parcel", false, "", {"194:1", "214/5:2", "215:3"}},
      {"asked, no new state: nothing changed, no list", true, "", {}},
      {"asked, 215 divided: its list alone, number 1", true, (*dir / "215.txt").string(), {"215:1"}},
  };
  for (const auto& p : przypadki) {
    stan_raportu s;
    opcje_wzde_podzial o;
    o.zakres = 2;
    o.takiesame = p.takiesame;
    o.plik = p.plik;
    std::vector<std::string> etapy;
    przebieg_wzde b;
    b.etap = [&](const std::string& t, int) { etapy.push_back(t); };
    ASSERT_TRUE(wzde_podzial(k(), s, o, {0, {id("215"), id("194"), id("214/5")}}, 0, b).has_value()) << p.nazwa;
    std::vector<std::string> listy;
    // When all lists were dropped trap has no row to read, hence the check of the count.
    for (s.trap.first(); !s.trap.eof() && s.trap.record_count() > 0; s.trap.next()) {
      std::string lp;
      // The number is not repeated on every row of a list, so blank lp values are passed over.
      for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
        if (s.trap2.as_int("id") == s.trap.as_int("id") && !s.trap2.as_text("lp").empty()) lp = s.trap2.as_text("lp");
      listy.push_back(s.trap.as_text("nr_dz") + ":" + lp);
    }
    EXPECT_EQ(listy, p.listy) << p.nazwa;
    std::vector<std::string> oczekiwane = {"Przygotowanie danych - lista działek", "Przygotowanie danych - klasoużytki"};
    // The third step is told only when unchanged parcels are to be dropped, even if no list is
    // left after it.
    if (p.takiesame) oczekiwane.push_back("Kontrola WZDE - wykazy które uległy zmianie");
    EXPECT_EQ(etapy, oczekiwane) << p.nazwa;
  }
}

}  // namespace

namespace {

TEST(WzdeDruk, ParcelsOfOneNumberAndRegisterInTwoPrecinctsGetTwoPdfs) {
  using namespace dira;
  stan_raportu s;
  s.trap.define({{"id", kit::mem::ftype::int64, 0}, {"idd", kit::mem::ftype::text, 50}, {"kw", kit::mem::ftype::text, 70}});
  s.trap.create();
  for (const auto& [id, idd, kw] : {std::tuple{1, "143204_2.0033.129", "KW1/1"}, std::tuple{2, "143204_2.0034.129", "KW1/1"},
                                    std::tuple{3, "143204_2.0033.130", "KW1/1"}}) {
    s.trap.append();
    s.trap.set("id", int64_t{id});
    s.trap.set("idd", std::string(idd));
    s.trap.set("kw", std::string(kw));
    s.trap.post();
  }
  // No rows are added: the lists are counted by the rows of trap.
  s.trap2.define({{"id", kit::mem::ftype::int64, 0}, {"nr_dz", kit::mem::ftype::text, 50}});
  s.trap2.create();
  std::vector<std::string> pliki;
  druk_wykazow d;
  d.katalog_pdf = "/tmp/pdf";
  d.przygotuj = [](kit::report::prepared_document&) { return true; };
  // Only the name is kept and no PDF is written.
  d.zapisz_pdf = [&](const kit::report::prepared_document&, const std::filesystem::path& p) {
    pliki.push_back(p.filename().string());
    return true;
  };
  kit::report::prepared_document suma;
  EXPECT_EQ(drukuj_wykazy(kontekst{}, s, d, suma), 3);
  EXPECT_EQ(pliki, (std::vector<std::string>{"KW1_1_dz_129.pdf", "KW1_1_dz_129_2.pdf", "KW1_1_dz_130.pdf"}));
  // With no new parcels in trap2, the atlas gets one entry per list, under its old parcel.
  EXPECT_EQ(s.tatlas.record_count(), 3);
}

}  // namespace
