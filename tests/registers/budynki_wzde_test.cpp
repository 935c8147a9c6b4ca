// "WZDE dla budynków" on the county's project and a later state of it made by a Python edit
// (tests/registers/dane/wzde_budynkow.py): the records equal what that script reads from the
// file with sqlite3 alone, for both sources and every choice of the two switches; the project
// is only read. The vertex lists compared line by line, the report's variables.
#include "registers/budynki_wzde.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "model/geometria_obj.h"
#include "tests/registers/wzde_budynkow_projekt.h"

namespace {

using namespace dira;
class WzdeBudynkow : public test::wzde_budynkow_projekt {};

TEST_F(WzdeBudynkow, RecordsEqualThoseReadFromTheFileForEveryChoice) {
  const struct {
    bool archiwum, zmiany, tylko;
    size_t rekordy;  ///< how many the edit leaves to print
  } przypadki[] = {
      // the archive: 8 buildings archived, the new one of the program not
      {true, false, false, 8},
      // the same ring from another vertex and a vertex moved by 4 mm are no change
      {true, true, false, 6},
      {true, false, true, 8},
      {true, true, true, 6},
      // every building of the list against its copy: all 14 (13 of the county and the new one)
      {false, false, false, 14},
      {false, true, false, 6},
      {false, true, true, 6},
  };
  const auto ids = budynki();
  ASSERT_EQ(ids.size(), 14u);
  const std::string przed = p.zrzut("Obj") + p.zrzut("ArchObj");
  for (const auto& c : przypadki) {
    SCOPED_TRACE(testing::Message() << "archiwum " << c.archiwum << " zmiany " << c.zmiany << " tylko " << c.tylko);
    const opcje_wzde_budynkow o{.archiwum = c.archiwum,
                                .klasa_nowa = "BUD_NOWE",
                                .tylko_zmienione_budynki = c.zmiany,
                                .tylko_zmienione_wartosci = c.tylko};
    std::vector<std::string> wynik;
    for (const auto& r : rekordy_wzde_budynkow(p.k(), o, ids)) wynik.push_back(test::linia_wzde(r));
    const auto w = oczekiwane(c.archiwum, c.zmiany, c.tylko);
    EXPECT_EQ(w.size(), c.rekordy);
    EXPECT_EQ(wynik, w);
  }
  // Nothing was added for the run, nothing changed.
  EXPECT_EQ(p.zrzut("Obj") + p.zrzut("ArchObj"), przed);
}

TEST_F(WzdeBudynkow, TheArchiveGivesOneRecordPerBuildingAndItsStates) {
  const auto r = rekordy_wzde_budynkow(p.k(), {}, {});
  ASSERT_EQ(r.size(), 8u);
  // Changed twice: the state read from GML beside the current one.
  const auto dwa = std::ranges::find_if(r, [](const auto& x) { return x.nowy.dob == "przebudowa"; });
  ASSERT_NE(dwa, r.end());
  EXPECT_EQ(dwa->stary.dob, "");
  EXPECT_EQ(dwa->stary.lkp, "0");
  EXPECT_EQ(dwa->nowy.lkp, "1");
  // Removed after the renewal and in the state read from GML: no new state.
  EXPECT_EQ(std::ranges::count_if(r, [](const auto& x) { return x.nowy.idb.empty() && !x.stary.idb.empty(); }), 2);
  // The county's 2015 addresses (ulica, miejscowosc) and the commune.
  EXPECT_EQ(r.front().adr, "ŚRODKOWA 3; Zaborów");
  EXPECT_EQ(r.front().gmi, "Leszno");
  EXPECT_EQ(r.front().stary.pez, "144");
  EXPECT_EQ(r.front().nowy.pez, "151");
  // The digit form of the kind: a building of kind "m" is "110".
  const auto c = rekordy_wzde_budynkow(p.k(), {.kst_cyfra = true}, {});
  EXPECT_EQ(c.front().nowy.fuz, "110");
}

TEST(WzdeBudynkowWartosci, TheReportsVariables) {
  test::projekt_gml p({test::powiat()});
  rekord_wzde_budynku nowy;
  const auto t0 = p.db().execute_list("select id from Obj where typ='EGB_Budynek' order by id");
  nowy.id = std::get<int64_t>(t0->rows[0][0]);
  nowy.nowy.idb = "143204_2.0033.213/2.1_BUD";
  nowy.nowa_dz = "143204_2.0033.9/1, 143204_2.0033.9/2";
  nowy.kw = "WA1M/00012345/6";
  kit::mem::table t;
  wypelnij_wzde_budynkow(t, {nowy});
  const opcje_raportu_budynku o{.opcja = [](std::string_view n) { return "opcja " + std::string(n); },
                                .pole_uzytkownika = [](std::string_view n) { return "pole " + std::string(n); },
                                .data = "19.12.2026"};
  const struct {
    const char* nazwa;
    bool archiwum;
    std::optional<std::string> wartosc;
  } przypadki[] = {
      // a building new in the new state: the unit and precinct of its new id
      {"id_jedn_ew", false, "143204_2"},
      {"id_obreb", false, "143204_2.0033"},
      {"obreb", false, "Zaborów"},
      {"nr_kw", false, "WA1M/00012345/6"},
      {"idd2_nowa_dz", false, "143204_2.0033.9/1, 143204_2.0033.9/2"},
      {"info_nr_pracy", false, "opcja nr_pracy"},
      {"sporzadzil", false, "opcja sporzadzajacy"},
      {"inf_u_telefon", false, "pole telefon"},
      {"data", false, "19.12.2026"},
      {"dane_powZabudowy", false, "144"},
      // the archive's row id names no object of the project
      {"dane_powZabudowy", true, ""},
      {"idb_n", false, "143204_2.0033.213/2.1_BUD"},
      {"idb", false, ""},
      {"nieznana", false, std::nullopt},
  };
  for (const auto& c : przypadki) EXPECT_EQ(wartosc_wzde_budynku(p.k(), t, o, c.archiwum, c.nazwa), c.wartosc) << c.nazwa;
}

// The old state's KW numbers: its own, else its parcels' each once, a number that ends another
// one still its own; its unit by its link; parcels in their link order, a missing one left out.
TEST(WzdeBudynkowWartosci, TheKwNumbersOfTheParcelsTheUnitAndTheParcels) {
  test::projekt_gml p({test::powiat()});
  const auto dodaj = [&](const std::string& typ, const std::string& gml_id, const std::string& attr,
                         const std::string& links = "") {
    auto r = p.db().new_record("Obj");
    r["Typ"] = typ;
    r["GML_Id"] = gml_id;
    r["Attr"] = attr;
    if (!links.empty()) r["Links"] = links;
    return p.db().add("Obj", r);
  };
  dodaj("EGB_DzialkaEwidencyjna", "T.D1", R"({"idDzialki":"T.1","numerKW":"WA1M/00000001/10"})");
  dodaj("EGB_DzialkaEwidencyjna", "T.D2", R"({"idDzialki":"T.2","numerKW":"WA1M/00000001/1"})");
  dodaj("EGB_DzialkaEwidencyjna", "T.D3", R"({"idDzialki":"T.3","numerKW":"WA1M/00000001/1"})");
  dodaj("EGB_JednostkaRejestrowaBudynkow", "T.J", R"({"idJednostkiRejestrowej":"T.B7"})");
  const std::string linki = R"({"dzialkaZabudowanaBudynkiem":["T.D1","T.brak","T.D2","T.D3"],"JRdlaBudynku":["T.J"]})";
  const int64_t bez_kw = dodaj("EGB_Budynek", "T.B1", R"({"idBudynku":"T.1.1_BUD"})", linki);
  const int64_t z_kw = dodaj("EGB_Budynek", "T.B2", R"({"idBudynku":"T.1.2_BUD","numerKW":"OL1O/00000002/2"})", linki);
  const auto w = rekordy_wzde_budynkow(p.k(), {.archiwum = false, .klasa_nowa = "BUD_NOWE"}, {bez_kw, z_kw});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].kw, "WA1M/00000001/10, WA1M/00000001/1");
  EXPECT_EQ(w[1].kw, "OL1O/00000002/2");
  for (const auto& r : w) {
    EXPECT_EQ(r.stary.idd, "T.1, T.2, T.3");
    EXPECT_EQ(r.jr_bud, "T.B7");
    EXPECT_EQ(r.nowy.idb, "") << "no object of the new class";
  }
}

TEST(WzdeBudynkowWierzcholki, VerticesCompareWholeToTheCentimetre) {
  const auto lista = [](std::vector<std::pair<double, double>> v) {
    std::vector<double> x{1, 0}, y{0, 0};  // the arrays' header
    for (auto [a, b] : v) {
      x.push_back(a);
      y.push_back(b);
    }
    return geometria_budynku(x, y);
  };
  const auto kwadrat = lista({{1, 2}, {5, 2}, {5, 6}, {1, 6}, {1, 2}});
  const struct {
    const char* opis;
    std::vector<std::pair<double, double>> nowy;
    bool te_same;
  } przypadki[] = {
      {"the same", {{1, 2}, {5, 2}, {5, 6}, {1, 6}, {1, 2}}, true},
      {"from another vertex", {{5, 6}, {1, 6}, {1, 2}, {5, 2}, {5, 6}}, true},
      {"the other way round", {{1, 2}, {1, 6}, {5, 6}, {5, 2}, {1, 2}}, true},
      {"without the closing vertex", {{1, 2}, {5, 2}, {5, 6}, {1, 6}}, true},
      {"moved by 4 mm", {{1.004, 2}, {5, 2}, {5, 6}, {1, 6}, {1.004, 2}}, true},
      {"moved by 6 mm", {{1.006, 2}, {5, 2}, {5, 6}, {1, 6}, {1.006, 2}}, false},
      // "1.00 2.00" is a part of "11.00 2.00": another vertex all the same
      {"a line within another", {{11, 2}, {5, 2}, {5, 6}, {1, 6}, {11, 2}}, false},
      {"a vertex more", {{1, 2}, {5, 2}, {5, 4}, {5, 6}, {1, 6}, {1, 2}}, false},
      {"a vertex less", {{1, 2}, {5, 2}, {5, 6}, {1, 2}}, false},
  };
  for (const auto& c : przypadki) EXPECT_EQ(te_same_wierzcholki(kwadrat, lista(c.nowy)), c.te_same) << c.opis;
}

TEST(WzdeBudynkowWartosci, UsableAreaOfNonSeparatedPremisesInEitherSchema) {
  test::projekt_gml p({test::powiat()});
  const struct {
    bool gml2021;
    const char* czlon;
    const char* pun;
  } przypadki[] = {
      {false, "lacznaPowUzytkLokaliNiewyodrebnionych", "12.35"},
      {true, "lacznaPowUzytkowaLokaliNiewyodrebnionych", "12.35"},
      {true, "lacznaPowUzytkLokaliNiewyodrebnionych", ""},
  };
  for (const auto& c : przypadki) {
    auto r = p.db().new_record("Obj");
    r["Typ"] = std::string("EGB_Budynek");
    r["Attr"] = std::string(R"({")") + c.czlon + R"(":"12.346","idBudynku":"x"})";
    const int64_t id = p.db().add("Obj", r);
    kontekst k = p.k();
    k.schemat = &kodek_obj::dla(c.gml2021);
    const auto w = rekordy_wzde_budynkow(k, {.archiwum = false, .klasa_nowa = "BUD_NOWE"}, {id});
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].stary.pun, c.pun) << c.gml2021 << " " << c.czlon;
    p.db().remove("Obj", id);
  }
}

// The new-parcel analysis on a slanted building: two new parcels share it, a third overlaps it by
// less than the threshold, a part of it lies outside the new parcels on a current parcel (named)
// while another current parcel under it is covered by a new one (not named); its covered area as
// shapely computes it.
TEST(WzdeBudynkowNoweDzialki, TheNewParcelsUnderABuildingAndThePartsOutsideThem) {
  test::projekt_gml p({test::powiat()});
  using wielokat = std::vector<std::pair<double, double>>;
  const auto obiekt = [&](const std::string& attr) {
    auto r = p.db().new_record("Obj");
    r["Typ"] = std::string("nowe_dzialki");
    r["Attr"] = attr;
    return p.db().add("Obj", r);
  };
  std::vector<std::unique_ptr<kit::gis::shape>> ksztalty;
  const auto ksztalt = [&](int64_t id, const wielokat& w) {
    auto s = std::make_unique<kit::gis::shape>(kit::gis::shape_type::polygon);
    for (auto [x, y] : w) s->add_point({x, y});
    ksztalty.push_back(std::move(s));
    return ksztalt_budynku{id, ksztalty.back().get()};
  };
  const wielokat budynek = {{0, 0}, {10, 2}, {9, 12}, {-1, 10}, {0, 0}};
  const wielokat n1 = {{-5, -5}, {4, -5}, {4.5, 20}, {-5, 20}, {-5, -5}};
  const wielokat n2 = {{4, -5}, {20, -5}, {20, 7}, {4.2, 7}, {4, -5}};
  const wielokat n3 = {{9.3, 6}, {30, 6}, {30, 6.5}, {9.3, 6.5}, {9.3, 6}};  // a sliver under 0.49 m2
  // the current parcels: D.2 holds the part right of x 5 above y 7, which no new parcel covers
  const wielokat d1 = {{-10, -10}, {30, -10}, {30, 7}, {5, 7}, {5, 30}, {-10, 30}, {-10, -10}};
  const wielokat d2 = {{5, 7}, {30, 7}, {30, 30}, {5, 30}, {5, 7}};
  const int64_t b = 1;
  const std::vector<ksztalt_budynku> budynki = {ksztalt(b, budynek)};
  const std::vector<ksztalt_budynku> nowe = {ksztalt(obiekt(R"({"idDzialki":"N.1"})"), n1),
                                             ksztalt(obiekt(R"({"idDzialki":"","nr":"N.2"})"), n2),
                                             ksztalt(obiekt(R"({"nr":"N.3"})"), n3)};
  const std::vector<ksztalt_budynku> dzialki = {ksztalt(obiekt(R"({"idDzialki":"D.1"})"), d1),
                                                ksztalt(obiekt(R"({"idDzialki":"D.2"})"), d2)};
  kit::gis::topology topo;
  const auto w = budynki_na_nowych_dzialkach(p.k(), topo, budynki, nowe, dzialki);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w.at(b).nowa_dz, "N.1, N.2, D.2");

  const auto py = [](const wielokat& w) {
    std::string s = "Polygon([";
    for (auto [x, y] : w) s += "(" + std::to_string(x) + "," + std::to_string(y) + "),";
    return s + "])";
  };
  const std::string skrypt = "from shapely.geometry import Polygon\nb=" + py(budynek) +
                             "\nprint('%.6f' % sum(a for a in (b.intersection(" + py(n1) + ").area, b.intersection(" +
                             py(n2) + ").area, b.intersection(" + py(n3) + ").area) if a > 0.49))";
  const std::string pole = test::uruchom_wzde("/usr/bin/python3 -c \"" + skrypt + "\"");
  ASSERT_FALSE(pole.empty());
  EXPECT_NEAR(w.at(b).pow_przec, std::stod(pole), 0.01);

  // The building report's rule: a building whose covered area differs from its own by more
  // than 0.4 m² names the current parcels too; its own area beside.
  const auto r = budynki_na_nowych_dzialkach(p.k(), topo, budynki, nowe, dzialki, false);
  EXPECT_EQ(r.at(b).nowa_dz, "N.1, N.2, D.2");
  EXPECT_NEAR(r.at(b).pow_bud, 102, 1e-9);  // the shoelace area of (0,0) (10,2) (9,12) (-1,10)
  // Wholly on the new parcels: no current parcel; no new parcel under it: left out.
  const auto caly = budynki_na_nowych_dzialkach(p.k(), topo, {ksztalt(2, {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}})},
                                                nowe, dzialki);
  EXPECT_EQ(caly.at(2).nowa_dz, "N.1");
  EXPECT_TRUE(budynki_na_nowych_dzialkach(p.k(), topo, {ksztalt(3, {{50, 50}, {53, 50}, {53, 53}, {50, 53}, {50, 50}})},
                                          nowe, dzialki)
                  .empty());
}

}  // namespace
