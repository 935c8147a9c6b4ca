// The data of the panel "Budynki i lokale": the premises of a building and the buildings of a
// parcel matched by whole GML ids (an id that begins another's takes none of the other's), the
// overlap that puts a building on a parcel, the building id file in CP1250 read back by iconv,
// and "Usuń lokal" coming back whole with its undo group and leaving its archive copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "kit/gis/map.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "map/cofnij_lista.h"
#include "map/mapa_projektu.h"
#include "model/registers/projekt_testowy.h"
#include "registers/budynki_lista.h"
#include "registers/budynki_panel.h"
#include "registers/dzialki_operacje.h"
#include "support/test_support.h"

namespace {

using namespace dira;

std::vector<std::string> kolumna(kit::mem::table& t, const char* pole) {
  std::vector<std::string> out;
  for (t.first(); !t.eof(); t.next()) out.push_back(t.as_text(pole));
  return out;
}

std::vector<std::string> gml_wierszy(kit::mem::table& tbud, const std::vector<int64_t>& ids) {
  std::vector<std::string> out;
  for (const int64_t id : ids)
    if (tbud.locate("id", {kit::value(id)})) out.push_back(tbud.as_text("gml_id"));
  return out;
}

TEST(BudynkiPanelu, PremisesAndParcelLinksAreMatchedByWholeIds) {
  test::projekt_testowy p;
  const std::string pr = test::projekt_testowy::prec;
  // A building whose GML id begins with B1's own, with a premises of its own.
  p.dodaj("EGB_Budynek", "B12", R"({"idBudynku":")" + pr + R"(.12.12"})", R"({"dzialkaZabudowana":["PL.D.)" + pr + R"(.1234"]})");
  p.dodaj("EGB_LokalSamodzielny", "L12", R"({"idLokalu":")" + pr + R"(.12.12.1"})", R"({"budynekZWyodrebnionymLokalem":["B12"]})");

  kit::mem::table tbud, tlok;
  ASSERT_TRUE(zaladuj_budynki_panelu(p.k(), tbud));
  EXPECT_EQ(kolumna(tbud, "gml_id"), (std::vector<std::string>{"B1", "B12", "B2"})) << "ordered by idb_sort";
  ASSERT_TRUE(tbud.locate("gml_id", {kit::value(std::string("B1"))}));
  EXPECT_EQ(tbud.as_text("funkcja"), "110") << "the kind by KŚT in a 2021 project";
  EXPECT_EQ(tbud.as_text("adres"), "Tros Kwiatowa 5; Tros Kwiatowa 7");

  struct przypadek {
    const char* budynek;
    std::vector<std::string> lokale;
  };
  for (const auto& c : {przypadek{"B1", {pr + ".12.1.3", pr + ".12.1.10"}}, przypadek{"B12", {pr + ".12.12.1"}},
                        przypadek{"B2", {}}}) {
    SCOPED_TRACE(c.budynek);
    ASSERT_TRUE(zaladuj_lokale_budynku(p.k(), tlok, c.budynek));
    EXPECT_EQ(kolumna(tlok, "idl"), c.lokale);
  }

  // Parcel .12 is the beginning of .123 and .1234: each names its own buildings only.
  struct dzialki {
    std::set<std::string> gml;
    std::vector<std::string> budynki;
  };
  for (const auto& c : {dzialki{{"PL.D." + pr + ".12"}, {"B1"}},
                        dzialki{{"PL.D." + pr + ".123"}, {"B1", "B2"}},
                        dzialki{{"PL.D." + pr + ".1234"}, {"B12"}},
                        dzialki{{"PL.D." + pr + ".1"}, {}},
                        dzialki{{"PL.D." + pr + ".12", "PL.D." + pr + ".1234"}, {"B1", "B12"}}}) {
    SCOPED_TRACE(*c.gml.begin());
    EXPECT_EQ(gml_wierszy(tbud, budynki_dzialek(tbud, c.gml)), c.budynki);
  }
  EXPECT_EQ(gml_wierszy(tbud, budynki_z_lokalami(p.k(), tbud)), (std::vector<std::string>{"B1", "B12"}));
}

// The list order of buildings and premises, one row a case in the order the lists show them: the
// key is the id past the precinct (buildings from the 10th character, premises from the 15th),
// each dot a run of zeros as long as 24 (34) less the id's length, at most 6 (18), so a short
// building id keeps no numeric order ("9.1" after "12.1") and one of 24 characters or more just
// loses its dots.
TEST(BudynkiPanelu, TheListsFollowTheSortKeysOfTheIds) {
  struct przypadek {
    const char* klasa;
    std::string id, klucz;
  };
  const std::string pr = test::projekt_testowy::prec;  // 280608_5.0017, the test project's B1 and B2 its own
  const std::vector<przypadek> przypadki = {
      {"EGB_Budynek", "280608_5", ""},
      {"EGB_Budynek", pr + ".12.1", "0017000000120000001"},
      {"EGB_Budynek", pr + ".9.1", "001700000090000001"},
      {"EGB_Budynek", pr + ".123.2", "001700000123000002"},
      {"EGB_Budynek", "143204_2.0033.9.1_BUD", "003300090001_BUD"},
      {"EGB_Budynek", "143204_2.0033.12.1_BUD", "00330012001_BUD"},
      {"EGB_Budynek", "143204_2.0033.123.45_BUD", "003312345_BUD"},
      {"EGB_Budynek", "143204_2.0033.213/2.1_BUD", "0033213/21_BUD"},
      {"EGB_LokalSamodzielny", pr, ""},
      {"EGB_LokalSamodzielny", pr + ".12.1.2", "12000000000000001000000000000002"},
      {"EGB_LokalSamodzielny", pr + ".12.1.3", "12000000000000001000000000000003"},
      {"EGB_LokalSamodzielny", pr + ".12.1.10", "1200000000000001000000000000010"},
      {"EGB_LokalSamodzielny", pr + ".12.1.10A", "12000000000000100000000000010A"},
      {"EGB_LokalSamodzielny", pr + ".123.2.1", "1230000000000000200000000000001"},
  };
  test::projekt_testowy p;
  std::vector<std::string> budynki, lokale;
  int n = 0;
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.id);
    const bool budynek = c.klasa == klasa_budynku;
    EXPECT_EQ(budynek ? klucz_sort_budynku(c.id) : klucz_sort_lokalu(c.id), c.klucz);
    (budynek ? budynki : lokale).push_back(c.id);
    // B1 and B2 and the premises L1 and L2 of B1 are the project's own already.
    if (p.db().execute_list("select id from obj where jsonget(attr,'" + std::string(budynek ? "idBudynku" : "idLokalu") +
                            "')=?", {kit::value(c.id)})->rows.empty())
      p.dodaj(c.klasa, "X" + std::to_string(++n), R"({")" + std::string(budynek ? "idBudynku" : "idLokalu") + R"(":")" + c.id + R"("})",
              budynek ? "" : R"({"budynekZWyodrebnionymLokalem":["B1"]})");
  }
  kit::mem::table tbud, tlok;
  ASSERT_TRUE(zaladuj_budynki_panelu(p.k(), tbud));
  EXPECT_EQ(kolumna(tbud, "idb"), budynki);
  ASSERT_TRUE(zaladuj_lokale_budynku(p.k(), tlok, "B1"));
  EXPECT_EQ(kolumna(tlok, "idl"), lokale);
  std::vector<std::string> klucze;
  for (const auto& c : przypadki) klucze.push_back(c.klucz);
  auto z_list = kolumna(tbud, "idb_sort");
  for (const auto& k : kolumna(tlok, "idl_sort")) z_list.push_back(k);
  EXPECT_EQ(z_list, klucze) << "the lists carry the keys they are ordered by";
}

std::unique_ptr<kit::gis::shape> prostokat(double x0, double y0, double x1, double y1) {
  auto s = std::make_unique<kit::gis::shape>(kit::gis::shape_type::polygon);
  s->add_part();
  for (const kit::gis::point p : {kit::gis::point{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) s->add_point(p);
  return s;
}

TEST(BudynkiPanelu, ABuildingStandsOnAParcelItCoversByMoreThanHalfASquareMetre) {
  // A 10 x 10 m building at the origin; each parcel east of x = 10 reaches back over it by a strip
  // of 10 m times its width.
  const auto budynek = prostokat(0, 0, 10, 10);
  struct przypadek {
    const char* opis;
    double od_x;
    bool stoi;
  };
  const przypadek przypadki[] = {{"covers it whole", -1, true},
                                 {"0.6 m² over it", 9.94, true},
                                 {"0.4 m² over it", 9.96, false},
                                 {"a shared edge only", 10, false},
                                 {"beside it", 12, false}};
  kit::gis::topology topo;
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    const auto d = prostokat(c.od_x, 0, 30, 10);
    const auto w = dzialki_pod_budynkiem(topo, *budynek, {{7, d.get()}});
    EXPECT_EQ(w, c.stoi ? std::vector<int64_t>{7} : std::vector<int64_t>{});
  }
  // Two parcels parted at x = 5: the building stands on both, in the order given.
  const auto a = prostokat(-5, -5, 5, 15), b = prostokat(5, -5, 20, 15);
  EXPECT_EQ(dzialki_pod_budynkiem(topo, *budynek, {{2, b.get()}, {1, a.get()}}), (std::vector<int64_t>{2, 1}));
}

TEST(BudynkiPanelu, TheBuildingIdFileIsCp1250WithCrLfInTheListsOrder) {
  kit::mem::table t;
  def_tab_budynki_panelu(t);
  for (const char* idb : {"141201_1.0001.105_BUD", "141201_1.0001.1234_BUD", "141201_1.0001.Ść"}) {
    t.append();
    t.set("idb", std::string(idb));
    t.post();
  }
  test::temp_dir dir;
  const auto plik = dir / "idb.txt";
  ASSERT_TRUE(zapisz_idb(plik, t));
  const std::string surowe = test::read_file(plik);
  EXPECT_EQ(surowe.find("\xc5\x9a"), std::string::npos) << "no UTF-8 in the file";
  const std::string cmd = "iconv -f cp1250 -t utf-8 '" + plik.string() + "'";
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(f), 0);
  }
  EXPECT_EQ(out, "141201_1.0001.105_BUD\r\n141201_1.0001.1234_BUD\r\n141201_1.0001.Ść\r\n");
}

TEST(BudynkiPanelu, DeletingAPremisesTakesAnUndoGroupAndAnArchiveCopy) {
  test::projekt_testowy p;
  // A premises of a 2021 project with its version: the one the archive keeps.
  const int64_t l1 = p.dodaj("EGB_LokalSamodzielny", "L3",
                             R"({"idLokalu":"280608_5.0017.12.1.4","startWersjaObiekt":"2020-01-01T00:00:00",)"
                             R"("wersjaId":"2020-01-01T00:00:00"})",
                             R"({"budynekZWyodrebnionymLokalem":["B1"]})");
  ASSERT_TRUE(p.db().update_field("Obj", l1, "zGML", int64_t{0}));
  const auto obj = [&] { return p.db().execute_list("select id, typ, gml_id, attr, links from obj order by id")->rows; };
  const auto licz = [&](const char* sql) { return std::get<int64_t>(p.db().execute_list(sql)->rows[0][0]); };
  const auto przed = obj();
  const auto archiwum = licz("select count(*) from archobj");

  const auto w = usun_obiekty(p.db(), {l1}, klasa_lokalu, nazwa_usuniecia_lokalu, dira::kodek_obj(true), true);
  EXPECT_TRUE(w.zapisano);
  EXPECT_EQ(w.zmienione, 1);
  EXPECT_EQ(p.id("L3"), 0);
  EXPECT_GT(p.id("L2"), 0) << "the building's other premises stays";
  EXPECT_EQ(licz("select count(*) from archobj where gml_id='L3'"), 1) << "its last version archived";
  EXPECT_EQ(licz("select count(*) from archobj"), archiwum + 1);

  kit::gis::map scena;
  mapa_projektu mapa(scena);
  mapa.db_map = &p.db();
  const auto lista = lista_cofnij(p.db(), undo_cofnij, 0);
  ASSERT_FALSE(lista.empty());
  EXPECT_EQ(lista.front().nazwa.rfind(std::string(nazwa_usuniecia_lokalu), 0), 0u) << lista.front().nazwa;
  przywroc_grupe(mapa, lista.front().id);
  EXPECT_EQ(obj(), przed) << "the premises back as it was, its id too";
}

}  // namespace
