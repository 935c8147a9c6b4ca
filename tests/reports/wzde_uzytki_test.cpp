// The lines of the lists of changes for divisions: the old parcels' land uses beside those of
// their new parcels read from the new-state text, the sums, the transitional state equalised
// and the transitional copies settled away with the lists numbered again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../model/helpers/maly_projekt.h"
#include "common/identyfikatory.h"
#include "common/sql_mem.h"
#include "model/rekordy.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_stan_nowy.h"
#include "reports/wzde_uzytki.h"

namespace {

using namespace dira;

const std::string P = "146501_1.0001.";

/// One line of trap2: "lp|nr|pew|old land use|area > nr_dz|pew2|new land use|area = sums".
std::vector<std::string> wiersze(kit::mem::table& t, int64_t id) {
  std::vector<std::string> w;
  for (t.first(); !t.eof(); t.next()) {
    if (t.as_int("id") != id) continue;
    auto c = [&](const char* f) { return t.as_text(f); };
    std::string s = c("lp") + "|" + c("pew") + "|" + c("ofu") + "/" + c("ozu") + "/" + c("ozk") + "|" + c("kl_pew") +
                    " > " + c("nr_dz") + "|" + c("pew2") + "|" + c("ofu2") + "/" + c("ozu2") + "/" + c("ozk2") + "|" +
                    c("kl_pew2");
    const std::string sumy = c("suma_pew") + " " + c("suma_kl_pew") + " " + c("suma_pew2") + " " + c("suma_kl_pew2");
    if (sumy != "   ") s += " = " + sumy;
    w.push_back(s);
  }
  return w;
}

class WzdeUzytki : public test::maly_projekt {
 protected:
  struct klasa {
    std::string ofu, ozu, ozk, pow;
  };

  void SetUp() override {
    maly_projekt::SetUp();
    m_k.schemat = &dira::kodek_obj::schemat_2021();
    tabele();
  }
  /// The three tables defined anew, empty.
  void tabele() {
    m_trap.close();
    m_trap.clear_definitions();
    std::vector<field_def_t> pola = pola_trap_wzde();
    pola.push_back({"sort", kit::mem::ftype::text, 70});
    m_trap.define(pola);
    m_trap.create();
    definiuj_trap2_wzde(m_trap2);
    definiuj_trap3_wzde(m_trap3);
  }
  using field_def_t = kit::mem::field_def;

  int64_t dzialka(const std::string& nr, const std::string& pew, const std::vector<klasa>& klasy,
                  const std::string& ofu_proj = "") {
    std::string a = R"({"idDzialki":")" + P + nr + R"(","poleEwidencyjne":")" + pew +
                    R"(","poleEwidencyjne#uom":"ha","informacjaODokladnReprezentacjiPola":"1")";
    if (!ofu_proj.empty()) a += R"(,"OFU_PROJ":")" + ofu_proj + R"(")";
    for (size_t i = 0; i < klasy.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      a += R"(,"OFU_)" + n + R"(":")" + klasy[i].ofu + R"(","OZU_)" + n + R"(":")" + klasy[i].ozu + R"(","OZK_)" +
           n + R"(":")" + klasy[i].ozk + R"(","powierzchnia_)" + n + R"(":")" + klasy[i].pow +
           R"(","powierzchnia#uom_)" + n + R"(":"ha")";
    }
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["GML_Id"] = "PL.PZGiK.1465.EGiB_dz" + nr;
    r["Visible"] = true;
    r["Attr"] = a + "}";
    return m_db->add("Obj", r);
  }

  /// A row of trap as the run leaves it before the land uses.
  void stary(int64_t id, const std::string& nr, const std::string& pow_ew, int corobic = 0, double zred = 0) {
    m_trap.append();
    m_trap.set("id", id);
    m_trap.set("idd", P + nr);
    m_trap.set("pow_ew", pow_ew);
    m_trap.set("drp", std::string("1"));
    m_trap.set("corobic", corobic);
    m_trap.set("pow_zred_m2", zred);
    m_trap.set("kw", std::string("OL1O/00000001/1"));
    m_trap.set("sort", klucz_sort_idd(P + nr));
    m_trap.post();
  }

  void uruchom(const std::string& stan_nowy, bool z_pliku = true) {
    czytaj_stan_nowy(stan_nowy, m_trap3, false);
    wczytaj_uzytki(m_k, m_trap, m_trap3, m_trap2, {z_pliku, false});
  }

  kit::mem::table m_trap, m_trap2, m_trap3;
};

TEST_F(WzdeUzytki, OldLandUsesBesideTheNewParcels) {
  struct przypadek {
    const char* nazwa;
    std::vector<klasa> stare;
    std::string stan_nowy;  // lines after the header of parcel 5
    std::vector<std::string> linie;
  };
  const std::vector<przypadek> przypadki = {
      {"IIIa finds no IIIa and takes the first free, IV then the one left; number and area on the first line",
       {{"R", "R", "IIIa", "0.3000"}, {"R", "R", "IV", "0.2000"}},
       "5/1=5000;R;R;IV;2500;R;R;V;2500",
       {"1|0.5000|R/R/IIIa|0.3000 > 5/1|0.5000|R/R/IV|0.2500",
        "||R/R/IV|0.2000 > ||R/R/V|0.2500 = 0.5000 0.5000 0.5000 0.5000"}},
      {"two new parcels: the second fills the free right sides, then lines of its own",
       // The register gives the old land uses in their order: B, Ps, R.
       {{"R", "R", "IIIa", "0.3000"}, {"Ps", "Ps", "III", "0.1000"}, {"B", "", "", "0.1001"}},
       "5/1,2001,R,R,IIIa,2001\n5/2=3000;R;R;IIIa;1000;Ps;Ps;III;1000;B;;;1000",
       {"1|0.5001|B//|0.1001 > 5/1|0.2001|R/R/IIIa|0.2001",
        "||Ps/Ps/III|0.1000 > 5/2|0.3000|B//|0.1000",
        "||R/R/IIIa|0.3000 > ||Ps/Ps/III|0.1000",
        "||//| > ||R/R/IIIa|0.1000 = 0.5001 0.5001 0.5001 0.5001"}},
      {"to the are on the new side: its areas and its sums in two decimals",
       {{"R", "R", "IIIa", "0.5000"}},
       "5/1=3000;R;R;IIIa;3000;a\n5/2=2000;R;R;IIIa;2000;a",
       {"1|0.5000|R/R/IIIa|0.5000 > 5/1|0.30|R/R/IIIa|0.30",
        "||//| > 5/2|0.20|R/R/IIIa|0.20 = 0.5000 0.5000 0.50 0.50"}},
      {"no new state: the same land uses and area on both sides",
       {{"R", "R", "IIIa", "0.3000"}, {"Ł", "Ł", "IV", "0.2000"}},
       "",
       {"1|0.5000|R/R/IIIa|0.3000 > 5|0.5000|R/R/IIIa|0.3000",
        "||Ł/Ł/IV|0.2000 > ||Ł/Ł/IV|0.2000 = 0.5000 0.5000 0.5000 0.5000"}},
  };
  for (const auto& p : przypadki) {
    SetUp();
    const auto id = dzialka("5", p.linie.size() == 4 ? "0.5001" : "0.5000", p.stare);
    stary(id, "5", p.linie.size() == 4 ? "0.5001" : "0.5000");
    uruchom(p.stan_nowy.empty() ? "" : "[" + P + "5]\n" + p.stan_nowy);
    EXPECT_EQ(wiersze(m_trap2, id), p.linie) << p.nazwa;
    TearDown();
  }
}

TEST_F(WzdeUzytki, TransitionalCopiesSettledAwayAndListsNumberedAgain) {
  const std::vector<klasa> k2 = {{"R", "R", "IIIa", "0.3000"}, {"R", "R", "IV", "0.2000"}};
  const auto a = dzialka("4", "0.5000", k2, "Bi");
  const auto b = dzialka("5", "0.5000", k2, "Bi");
  const auto c = dzialka("6", "0.5000", k2);
  stary(a, "4", "0.5000");
  stary(-b, "5P", "0.5000", 3);
  // The transitional state of 5 (its "5P" lines) is equalised to the reduced 5001.4 m2.
  stary(b, "5", "0.5000", 3, 5001.4);
  stary(c, "6", "0.5000");
  uruchom("[" + P + "5P]\n5/1=5000;R;R;IIIa;3000;R;R;IV;2000\n[" + P + "5]\n5/1=5001;R;R;IIIa;3001;R;R;IV;2000");
  EXPECT_EQ(m_trap.record_count(), 3);
  EXPECT_TRUE(wiersze(m_trap2, -b).empty());
  EXPECT_EQ(wiersze(m_trap2, a).front().substr(0, 2), "1|");
  EXPECT_EQ(wiersze(m_trap2, b),
            (std::vector<std::string>{"2|0.5000|R/R/IIIa|0.3001 > 5/1|0.5001|R/R/IIIa|0.3001",
                                      "||R/R/IV|0.2000 > ||R/R/IV|0.2000 = 0.5000 0.5001 0.5001 0.5001"}));
  EXPECT_EQ(wiersze(m_trap2, c).front().substr(0, 2), "3|");
  // A parcel without new state has its own planned land use on its lines; one with a new state
  // from the file, whose parcels are no objects, has none.
  for (m_trap2.first(); !m_trap2.eof(); m_trap2.next())
    EXPECT_EQ(m_trap2.as_text("ofu_proj"), m_trap2.as_int("id") == a ? "Bi" : "") << m_trap2.as_int("id");
}

// The step as the run takes it, a task over copies of the tables on a thread of its own with a
// connection of its own: the same lines as on the caller's thread, the transitional copy gone
// from the caller's trap too, its progress on the worker, and a project that cannot be opened
// again said with the tables left as they were.
TEST_F(WzdeUzytki, TheTaskFillsTheTablesFromAThreadOfItsOwn) {
  const std::vector<klasa> k2 = {{"R", "R", "IIIa", "0.3000"}, {"R", "R", "IV", "0.2000"}};
  std::vector<int64_t> ids;
  for (int i = 1; i <= 10; ++i) ids.push_back(dzialka(std::to_string(i), "0.5000", k2, i == 3 ? "Bi" : ""));
  const int64_t b = ids[4];
  const std::string stan = "[" + P + "5P]\n5/1=5000;R;R;IIIa;3000;R;R;IV;2000\n[" + P + "5]\n5/1=5001;R;R;IIIa;3001;R;R;IV;2000\n[" +
                           P + "7]\n7/1=2000;R;R;IIIa;2000\n7/2=3000;R;R;IIIa;1000;R;R;IV;2000";
  auto stare = [&] {
    for (int i = 1; i <= 10; ++i) {
      const int64_t id = ids[static_cast<size_t>(i - 1)];
      if (id == b) stary(-b, "5P", "0.5000", 3);
      stary(id, std::to_string(i), "0.5000", id == b ? 3 : 0, id == b ? 5001.4 : 0);
    }
    czytaj_stan_nowy(stan, m_trap3, false);
  };
  auto umieszczone = [&] {
    std::vector<int64_t> u;
    m_trap3.set_filtered(false);
    for (m_trap3.first(); !m_trap3.eof(); m_trap3.next()) u.push_back(m_trap3.as_int("bylo"));
    return u;
  };
  stare();
  wczytaj_uzytki(m_k, m_trap, m_trap3, m_trap2, {true, false});
  std::vector<std::vector<std::string>> tutaj;
  for (const int64_t id : ids) tutaj.push_back(wiersze(m_trap2, id));
  const auto bylo = umieszczone();

  tabele();
  stare();
  const auto watek = std::this_thread::get_id();
  std::atomic<int> kroki{0}, poza{0};
  std::mutex m;
  std::condition_variable cv;
  bool koniec = false, czekal = false;
  zadanie_uzytkow z;
  z.krok = [&] {
    ++kroki;
    if (std::this_thread::get_id() != watek) ++poza;
  };
  z.koniec = [&] {
    std::lock_guard l(m);
    koniec = true;
    cv.notify_all();
  };
  z.czekaj = [&] {
    std::unique_lock l(m);
    czekal = true;
    cv.wait(l, [&] { return koniec; });
  };
  ASSERT_TRUE(wczytaj_uzytki_zadanie(m_k, m_trap, m_trap3, m_trap2, {true, false}, z).has_value());
  EXPECT_TRUE(czekal);
  EXPECT_EQ(kroki.load(), 1);  // every 10 old parcels, the transitional copy among them
  EXPECT_EQ(poza.load(), 1);
  std::vector<std::vector<std::string>> w_tle;
  for (const int64_t id : ids) w_tle.push_back(wiersze(m_trap2, id));
  EXPECT_EQ(w_tle, tutaj);
  EXPECT_EQ(w_tle[6].front(), "7|0.5000|R/R/IIIa|0.3000 > 7/1|0.2000|R/R/IIIa|0.2000");
  EXPECT_TRUE(wiersze(m_trap2, -b).empty());
  EXPECT_EQ(m_trap.record_count(), 10);
  EXPECT_FALSE(m_trap.locate("id", {kit::value{-b}}));
  // What was placed is marked in the caller's trap3.
  EXPECT_EQ(umieszczone(), bylo);
  EXPECT_EQ(std::count(bylo.begin(), bylo.end(), 1), 7);

  // The project's file gone under the run: said, and nothing of the caller's tables changed.
  if (na_serwerze()) return;
  tabele();
  stare();
  const auto plik = m_db->db().file();
  std::filesystem::rename(plik, plik.string() + ".x");
  const auto w = wczytaj_uzytki_zadanie(m_k, m_trap, m_trap3, m_trap2, {true, false}, {});
  std::filesystem::rename(plik.string() + ".x", plik);
  ASSERT_FALSE(w.has_value());
  EXPECT_TRUE(w.error().starts_with("Nie można ponownie otworzyć projektu")) << w.error();
  EXPECT_EQ(m_trap2.record_count(), 0);
  EXPECT_EQ(m_trap.record_count(), 11);
}

TEST(WzdeWyrownanie, LandUsesFollowTheReducedArea) {
  struct przypadek {
    std::vector<double> pew;
    double zred;
    std::vector<double> wynik;
  };
  const std::vector<przypadek> przypadki = {
      {{3000, 2000}, 5001.4, {3001, 2000}},            // corrections 0.6 and 0.4
      {{1000, 1000, 1000}, 3001.6, {1000, 1001, 1001}},  // 1 m2 too many off the largest (the first)
      {{0, 0}, 5000, {0, 0}},                           // nothing to share in proportion
      {{2500, 2500}, 4998, {2499, 2499}},
  };
  for (const auto& p : przypadki) {
    kit::mem::table t;
    def_tab_uzytki(t);
    t.create();
    for (const double v : p.pew) {
      t.append();
      t.set("PEW", v);
      t.post();
    }
    wyrownaj_uzytki(t, p.zred);
    std::vector<double> w;
    for (t.first(); !t.eof(); t.next()) w.push_back(t.as_float("PEW"));
    EXPECT_EQ(w, p.wynik) << p.zred;
  }
}

}  // namespace
