// The settlement against a layer of new parcels on the county's project: five parcels cut into
// new ones on a layer of their own go through the whole run - matched with their old parcels,
// the proposed choices, the surveyor's choice, the transitional states, the land uses of the new
// parcels against the county's contours and the equalised lists whose areas add up. Beside it
// what stops the run: no layer, no coordinate system, a cancelled choice, and the new parcel no
// old parcel holds named to the surveyor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "analizy_wspolne.h"
#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "model/ksztalt_gis.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "model/teryt.h"
#include "reports/rozliczenie_uzytkow.h"
#include "reports/wzde_podzial.h"
#include "reports/wzde_stan_nowy.h"
#include "support/test_support.h"

namespace {

using namespace dira;

constexpr const char* warstwa = "NOWE_DZ";

class WzdeRozliczenie : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::temp_dir;
    auto s = kit::db::store::open(*dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = s->release();
    czysc_cache_nazw_wszystkie();
    ustawienia_importu u;
    u.katalog_tmp = dir->path();
    u.bez_redakcji = true;
    czytaj_gml(*db, test::shared_data("gml/county-2015/poprawiony.gml"), u, {});
    mapa = new test::mapa_z_projektu(*db);
  }
  static void TearDownTestSuite() {
    delete mapa;
    delete db;
    delete dir;
    czysc_cache_nazw_wszystkie();
  }
  void TearDown() override { ASSERT_TRUE(db->execute(std::string("delete from Obj where typ='") + warstwa + "'")); }
  static kontekst k() {
    kontekst c;
    c.Database = db;
    c.mapa = mapa;
    return c;
  }
  static opcje_wzde_podzial opcje() {
    opcje_wzde_podzial o;
    o.zakres = 4;
    o.war_nowe = warstwa;
    o.epsg = "2178";
    return o;
  }
  /// The parcel cut at the given fractions of its width (west to east) into new parcels of the
  /// layer, each numbered in "nr" only (no register identifier) or, for the settlement alone,
  /// without numbers; their object ids.
  static std::vector<int64_t> podziel(const kit::db::record& dz, const std::vector<double>& ciecia,
                                      bool numerowane = true) {
    const auto s = obj_to_shp(dz);
    const auto b = s->bounds();
    std::vector<double> e{b.xmin - 1};
    for (const double c : ciecia) e.push_back(b.xmin + c * (b.xmax - b.xmin));
    e.push_back(b.xmax + 1);
    std::vector<int64_t> out;
    kit::gis::topology topo;
    for (size_t i = 0; i + 1 < e.size(); ++i) {
      const auto pas = kit::gis::shape::from_wkt(
          "POLYGON((" + std::to_string(e[i]) + " " + std::to_string(b.ymin - 1) + "," + std::to_string(e[i + 1]) +
          " " + std::to_string(b.ymin - 1) + "," + std::to_string(e[i + 1]) + " " + std::to_string(b.ymax + 1) + "," +
          std::to_string(e[i]) + " " + std::to_string(b.ymax + 1) + "," + std::to_string(e[i]) + " " +
          std::to_string(b.ymin - 1) + "))");
      const auto kawalek = topo.combine(*s, *pas, kit::gis::combine_op::intersection);
      auto r = db->new_record("Obj");
      r["Typ"] = std::string(warstwa);
      // A number of the surveyor's own, not a register identifier: the run needs one for each.
      r["Attr"] = numerowane ? R"({"nr":"X)" + std::to_string(++numer) + R"("})" : std::string("{}");
      EXPECT_TRUE(shp_to_obj(*kawalek, r));
      out.push_back(db->add("Obj", r));
    }
    return out;
  }
  /// The county's current parcels of at least 1,500 m2 in id order.
  static std::vector<kit::db::record> dzialki() {
    std::vector<kit::db::record> out;
    auto c = db->fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
    kit::db::record r;
    while (c.fill_one(r))
      if (const auto s = obj_to_shp(r); s && s->area() >= 1500) out.push_back(r);
    return out;
  }
  static int64_t m2(const std::string& ha) { return std::llround(txt_float(ha) * 10000); }
  static inline int numer = 0;
  static inline test::temp_dir* dir = nullptr;
  static inline kit::db::store* db = nullptr;
  static inline test::mapa_z_projektu* mapa = nullptr;
};

TEST_F(WzdeRozliczenie, FiveCutParcelsSettleIntoListsThatAddUp) {
  const auto d = dzialki();
  ASSERT_GE(d.size(), 5u);
  // Four halved a little off the middle, the fifth with two strips of a tenth each on its east.
  for (int i = 0; i < 4; ++i) podziel(d[static_cast<size_t>(i)], {0.45});
  podziel(d[4], {0.8, 0.9});
  std::map<int64_t, int> proponowane;
  std::set<int64_t> podzielone;
  przebieg_wzde p;
  std::vector<std::string> ostrzezenia;
  p.ostrzezenie = [&](const std::string& t) { ostrzezenia.push_back(t); };
  int64_t bez_przejsciowego = 0;
  p.wybor = [&](kit::mem::table& trap) {
    for (trap.first(); !trap.eof(); trap.next()) {
      proponowane[trap.as_int("id")] = static_cast<int>(trap.as_int("corobic"));
      // The register area in m2 and the reduced one beside it, their difference rounded.
      EXPECT_EQ(trap.as_text("pow_ew_m2"), std::to_string(m2(trap.as_text("pew")))) << trap.as_text("idd");
      EXPECT_EQ(trap.as_float("dp"), static_cast<double>(m2(trap.as_text("pew"))) - std::round(trap.as_float("pow_zred_m2")));
    }
    // The surveyor keeps the proposals but for the first parcel reduced without a transitional list.
    for (trap.first(); !trap.eof(); trap.next())
      if (trap.as_int("corobic") == 2) {
        bez_przejsciowego = trap.as_int("id");
        trap.edit();
        trap.set("corobic", int64_t{3});
        trap.post();
        break;
      }
    return true;
  };
  stan_raportu s;
  const auto w = wzde_podzial(k(), s, opcje(), {}, 1, p);
  ASSERT_TRUE(w.has_value()) << w.error();
  EXPECT_TRUE(ostrzezenia.empty()) << ostrzezenia.front();

  // The five divided parcels, and no other, with the fifth divided by subtraction.
  ASSERT_EQ(proponowane.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(proponowane.contains(d[static_cast<size_t>(i)].id)) << i;
    EXPECT_EQ(proponowane[d[static_cast<size_t>(i)].id] == 4, i == 4) << i;
  }
  // Transitional copies stay only for the parcels still chosen 2.
  std::set<int64_t> kopie;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    const int64_t id = s.trap.as_int("id");
    if (id < 0) {
      kopie.insert(-id);
      EXPECT_TRUE(s.trap.as_text("idd").ends_with("P"));
      EXPECT_EQ(s.trap.as_int("sort2"), 0);
    } else {
      podzielone.insert(id);
    }
  }
  std::set<int64_t> z_dwojka;
  for (const auto& [id, c] : proponowane)
    if (c == 2 && id != bez_przejsciowego) z_dwojka.insert(id);
  EXPECT_EQ(kopie, z_dwojka);
  EXPECT_EQ(podzielone.size(), 5u);

  // Every list of an old parcel: the new parcels make up its area, each new parcel's land uses
  // make up the parcel, the new parcels are numbered X1, X2 ... across the run.
  std::set<std::string> numery;
  // Reduced without a transitional list: the copy went, the division starts from the reduced area.
  ASSERT_TRUE(s.trap.locate("id", {kit::value{bez_przejsciowego}}));
  {
    const int64_t zred = std::llround(s.trap.as_float("pow_zred_m2"));
    s.trap2.set_filter("id=" + std::to_string(bez_przejsciowego));
    s.trap2.set_filtered(true);
    s.trap2.last();
    EXPECT_EQ(m2(s.trap2.as_text("suma_pew")), zred);
  }
  // A transitional list moves its parcel to the reduced area, land uses settled on its shape;
  // its parcel's area is then "4" and the division lists start from that state.
  ASSERT_NE(bez_przejsciowego, 0);
  for (const int64_t id : kopie) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(s.trap.locate("id", {kit::value{id}}));
    EXPECT_EQ(s.trap.as_text("drp"), "4");
    const int64_t zred = std::llround(s.trap.as_float("pow_zred_m2"));
    s.trap2.set_filter("id=" + std::to_string(-id));
    s.trap2.set_filtered(true);
    ASSERT_GT(s.trap2.record_count(), 0);
    int64_t uzytki = 0;
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) uzytki += m2(s.trap2.as_text("kl_pew2"));
    s.trap2.last();
    EXPECT_EQ(m2(s.trap2.as_text("suma_pew2")), zred);
    EXPECT_EQ(uzytki, zred);
    s.trap2.set_filter("id=" + std::to_string(id));
    s.trap2.last();
    EXPECT_EQ(m2(s.trap2.as_text("suma_pew")), zred) << "the division list starts from the reduced area";
  }
  for (const int64_t id : podzielone) {
    SCOPED_TRACE(id);
    s.trap2.set_filter("id=" + std::to_string(id));
    s.trap2.set_filtered(true);
    ASSERT_GT(s.trap2.record_count(), 0);
    int64_t nowe = 0, uzytki = 0, uzytki_dzialki = 0, pole_dzialki = -1;
    std::vector<int64_t> pola;
    auto zamknij = [&] {
      if (pole_dzialki >= 0) EXPECT_EQ(uzytki_dzialki, pole_dzialki);
    };
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
      if (!s.trap2.as_text("pew2").empty()) {
        zamknij();
        pole_dzialki = m2(s.trap2.as_text("pew2"));
        pola.push_back(pole_dzialki);
        nowe += pole_dzialki;
        uzytki_dzialki = 0;
        numery.insert(s.trap2.as_text("nr_dz"));
      }
      uzytki_dzialki += m2(s.trap2.as_text("kl_pew2"));
      uzytki += m2(s.trap2.as_text("kl_pew2"));
    }
    zamknij();
    EXPECT_GT(uzytki, 0);
    s.trap2.last();
    const int64_t stara = m2(s.trap2.as_text("suma_pew"));
    EXPECT_EQ(nowe, stara);
    EXPECT_EQ(m2(s.trap2.as_text("suma_pew2")), stara);
    EXPECT_EQ(m2(s.trap2.as_text("suma_kl_pew2")), uzytki);
    if (id == d[4].id) {
      // Subtraction: the two strips keep their measured areas, the largest has the rest.
      ASSERT_EQ(pola.size(), 3u);
      EXPECT_EQ(pola[0], stara - pola[1] - pola[2]);
      EXPECT_GT(pola[0], 2 * (pola[1] + pola[2]));
    }
  }
  s.trap2.set_filtered(false);
  EXPECT_EQ(numery.size(), 11u);
  for (const auto& n : numery) EXPECT_TRUE(n.starts_with("X")) << n;
  EXPECT_TRUE(s.drukuj_wyrownanie);
  EXPECT_GT(s.trap4.record_count(), 0) << "the scaled parcels are noted";
}

// The new parcels of five county parcels settled against the file's 166 land-use and 74
// classification contours: each class of each new parcel as shapely's overlay of the file
// reduced by PROJ's areal scale, with the dialog's threshold, none, and for transitional copies.
TEST_F(WzdeRozliczenie, NewParcelsClassesEqualShapelysOverlayOfTheFile) {
  const std::filesystem::path python = kit::io::find_program("/usr/bin/python3").value_or("python3");
  if (kit::io::run(python, {"-c", "import shapely"}, std::chrono::minutes(1)).exit_code != 0 ||
      !kit::io::find_program("proj") || !kit::io::find_program("cs2cs"))
    GTEST_SKIP() << "python3-shapely, proj-bin";
  const auto d = dzialki();
  ASSERT_GE(d.size(), 5u);
  std::vector<std::vector<int64_t>> nowe;
  for (size_t i = 0; i < 4; ++i) nowe.push_back(podziel(d[i], {0.45}, false));
  nowe.push_back(podziel(d[4], {0.8, 0.9}, false));
  // nr_dz, ofu, ozu, ozk; the new parcel's own area under "="
  using klucz = std::tuple<std::string, std::string, std::string, std::string>;
  const struct {
    const char* opis;
    double prog;
    bool przejsciowe;
  } przypadki[] = {
      {"the dialog's threshold", 1.0, false},
      {"no threshold: every sliver counts", 0.0, false},
      {"a larger threshold", 25.0, false},
      {"transitional copies", 1.0, true},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    kit::mem::table t3;
    definiuj_trap3_wzde(t3);
    int bez_numeru = 0;
    std::string wkt;
    std::set<std::string> stare;
    for (size_t i = 0; i < nowe.size(); ++i) {
      const std::string idd = attr_po_id(db, d[i].id, "idDzialki") + (p.przejsciowe ? "P" : "");
      ASSERT_GT(idd.size(), 1u);
      stare.insert(idd);
      for (const int64_t id : nowe[i]) {
        const auto ks = mapa->obj_to_shp(*db->retrieve("Obj", id));
        ASSERT_TRUE(ks);
        EXPECT_EQ(rozlicz_uz(k(), *ks, id, idd, static_cast<int>(nowe[i].size()), {.prog_m2 = p.prog}, "2178",
                             bez_numeru, t3),
                  wynik_rozliczenia::dopisano);
        wkt += "X" + std::to_string(bez_numeru) + (p.przejsciowe ? "P" : "") + "\t" + ksztalt_gis(*ks)->to_wkt() + "\n";
      }
    }
    EXPECT_EQ(bez_numeru, 11) << "numberless new parcels count on through the run";
    std::map<klucz, int64_t> nasze;
    for (t3.first(); !t3.eof(); t3.next()) {
      EXPECT_TRUE(stare.contains(t3.as_text("idd"))) << t3.as_text("idd");
      nasze[{t3.as_text("nr_dz"), t3.as_text("ofu2"), t3.as_text("ozu2"), t3.as_text("ozk2")}] =
          std::llround(txt_float(t3.as_text("kl_pew2")));
      nasze[{t3.as_text("nr_dz"), "=", "", ""}] = std::llround(txt_float(t3.as_text("pew2")));
    }
    test::write_file(*dir / "nowe.txt", wkt);
    const auto r = kit::io::run(python,
                                {std::string(DIRA_SOURCE_DIR) + "/tests/reports/dane/uzytki_nowych.py",
                                 test::shared_data("gml/county-2015/poprawiony.gml").string(),
                                 (*dir / "nowe.txt").string(), liczba_txt(p.prog, 2)},
                                std::chrono::minutes(5), true);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::map<klucz, int64_t> shapely;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
      std::vector<std::string> c;
      std::istringstream li(l);
      for (std::string x; std::getline(li, x, '\t');) c.push_back(x);
      ASSERT_EQ(c.size(), 5u) << l;
      shapely[{c[0], c[1], c[2], c[3]}] = std::stoll(c[4]);
    }
    ASSERT_FALSE(shapely.empty());
    // The same parts rounded the same way: rows differ by a square metre only where a part's area
    // lies at a half, so the differences of all rows together stay within one.
    int64_t roznice = 0;
    std::set<klucz> wszystkie;
    for (const auto& [kl, v] : nasze) wszystkie.insert(kl);
    for (const auto& [kl, v] : shapely) wszystkie.insert(kl);
    for (const auto& kl : wszystkie) {
      SCOPED_TRACE(std::get<0>(kl) + " " + std::get<1>(kl) + " " + std::get<2>(kl) + std::get<3>(kl));
      // A row only one side has may be no more than the overlay's rounding noise along a shared
      // boundary: under half a square metre.
      if (!nasze.contains(kl)) EXPECT_EQ(shapely.at(kl), 0) << "missing";
      else if (!shapely.contains(kl)) EXPECT_EQ(nasze.at(kl), 0) << "not in the overlay";
      else EXPECT_NEAR(nasze.at(kl), shapely.at(kl), 1);
      if (nasze.contains(kl) && shapely.contains(kl)) roznice += std::abs(nasze.at(kl) - shapely.at(kl));
    }
    EXPECT_LE(roznice, 1);
  }
}

TEST_F(WzdeRozliczenie, WhatStopsTheRunAndANewParcelOutsideEveryOldOne) {
  const auto d = dzialki();
  ASSERT_FALSE(d.empty());
  struct przypadek {
    const char* opis;
    std::function<void(opcje_wzde_podzial&)> zmien;
    std::string blad;
  };
  const przypadek przypadki[] = {
      {"no layer chosen", [](opcje_wzde_podzial& o) { o.war_nowe.clear(); },
       "Proszę wskazać warstwę zawierającą granice nowych działek!"},
      {"a layer the map lacks", [](opcje_wzde_podzial& o) { o.war_nowe = "BRAK"; },
       "Proszę wskazać warstwę zawierającą granice nowych działek!"},
      {"no coordinate system", [](opcje_wzde_podzial& o) { o.epsg.clear(); },
       "Proszę wskazać układ odwzorowania mapy (menu \"Informacje\")."},
      {"no land-use contours", [](opcje_wzde_podzial& o) {
         o.nowe_uz_chk = true;
         o.nowe_uz = "BRAK";
       },
       msg_brak_konturow_uzytkow()},
      {"the choice cancelled", [](opcje_wzde_podzial&) {}, ""},
  };
  podziel(d[0], {0.5});
  // A new parcel far from every parcel.
  auto r = db->new_record("Obj");
  r["Typ"] = std::string(warstwa);
  r["Attr"] = std::string(R"({"nr":"DALEKO"})");
  ASSERT_TRUE(shp_to_obj(*kit::gis::shape::from_wkt("POLYGON((0 0,10 0,10 10,0 10,0 0))"), r));
  const int64_t daleko = db->add("Obj", r);
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    auto o = opcje();
    c.zmien(o);
    przebieg_wzde p;
    std::vector<std::string> ostrzezenia;
    int wyborow = 0;
    p.ostrzezenie = [&](const std::string& t) { ostrzezenia.push_back(t); };
    p.wybor = [&](kit::mem::table& trap) {
      ++wyborow;
      EXPECT_EQ(trap.record_count(), 1);
      return false;
    };
    stan_raportu s;
    const auto w = wzde_podzial(k(), s, o, {}, 1, p);
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error(), c.blad);
    EXPECT_EQ(wyborow, c.blad.empty() ? 1 : 0);
    if (c.blad.empty()) {
      ASSERT_EQ(ostrzezenia.size(), 1u);
      EXPECT_NE(ostrzezenia[0].find("obiekt " + std::to_string(daleko)), std::string::npos) << ostrzezenia[0];
    }
  }
}

}  // namespace

namespace {

// The marked parcels against the land-use contours: each parcel's own shape is its new state,
// its land uses adding up to it, and kept at its register area when asked.
TEST_F(WzdeRozliczenie, MarkedParcelsSettledAgainstTheContours) {
  const auto d = dzialki();
  ASSERT_GE(d.size(), 2u);
  for (const bool nie_zmieniaj : {false, true}) {
    SCOPED_TRACE(nie_zmieniaj);
    auto o = opcje();
    o.zakres = 2;
    o.war_nowe.clear();
    o.nowe_uz_chk = true;
    o.nie_zmieniaj_pow_dz = nie_zmieniaj;
    stan_raportu s;
    const auto w = wzde_podzial(k(), s, o, {0, {d[0].id, d[1].id}}, 1);
    ASSERT_TRUE(w.has_value()) << w.error();
    ASSERT_EQ(s.trap.record_count(), 2);
    EXPECT_GT(s.trap3.record_count(), 0);
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
      SCOPED_TRACE(s.trap.as_text("idd"));
      s.trap2.set_filter("id=" + std::to_string(s.trap.as_int("id")));
      s.trap2.set_filtered(true);
      int64_t nowa = 0, uzytki = 0;
      std::set<std::string> numery;
      for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
        nowa += m2(s.trap2.as_text("pew2"));
        uzytki += m2(s.trap2.as_text("kl_pew2"));
        if (!s.trap2.as_text("nr_dz").empty()) numery.insert(s.trap2.as_text("nr_dz"));
      }
      EXPECT_EQ(numery, std::set<std::string>{s.trap.as_text("nr_dz")});
      EXPECT_EQ(uzytki, nowa);
      s.trap2.last();
      if (nie_zmieniaj) EXPECT_EQ(nowa, m2(s.trap2.as_text("suma_pew")));
      s.trap2.set_filtered(false);
    }
  }
}

}  // namespace
