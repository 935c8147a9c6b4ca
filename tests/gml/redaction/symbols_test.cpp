// The symbol table and the placement of its symbols at point objects.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gml/redakcja_symbole.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "map/symbole_wkt.h"
#include "model/aliasy_symboli.h"
#include "redaction_fixture.h"

namespace dira::test {
namespace {

std::string definicje(std::initializer_list<std::array<const char*, 3>> wiersze) {
  std::string t;
  for (const auto& w : wiersze) t += std::string(w[0]) + "\r\n" + w[1] + "\r\n" + w[2] + "\r\n";
  return t;
}

std::vector<std::string> kody(const tabela_symboli& t) {
  std::vector<std::string> k;
  for (const auto& w : t.wiersze()) k.push_back(w.kod);
  return k;
}

TEST(TabelaSymboli, RowsOfAProjectOfEachSchema) {
  const std::string tekst = definicje({{"EGBP04_2a", "LINESTRING(0 0,1 1)", ""},
                                       {"SUUS22_1b", "", "POLYGON((0 0,1 0,1 1,0 0))"},
                                       {"SUUS25", "LINESTRING(0 0,0 1)", ""},
                                       {"BUBS04", "LINESTRING(1 1,2 2)", "POLYGON((0 0,1 0,0 1,0 0))"},
                                       {"XYZ", "LINESTRING(5 5,6 6)", ""}});
  struct przypadek {
    const char* nazwa;
    bool gml2021;
    std::vector<std::string> kody;
  };
  const przypadek przypadki[] = {
      {"2015", false, {"EGBP04_2a", "EGBP04_02a", "SUUS22_1b", "SUUS22_01b", "SUUS25", "BUBS04", "XYZ"}},
      {"2021",
       true,
       {"SUWW", "SUWU", "SUKU", "SUKW", "SUEU", "SUGW", "SUGU", "SUCW", "SUCU", "SUTU", "SUSU", "SUNU", "OTDI",
        "OTZI", "OTWI", "SUPWP", "OTSZ"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto t = wczytaj_symbole(tekst, dira::kodek_obj(p.gml2021));
    EXPECT_EQ(kody(t), p.kody);
  }
  const auto t21 = wczytaj_symbole(tekst, dira::kodek_obj(true));
  ASSERT_TRUE(t21.znajdz("OTSZ"));
  EXPECT_EQ(t21.znajdz("OTSZ")->wkt, "LINESTRING(1 1,2 2)");
  EXPECT_EQ(t21.znajdz("OTSZ")->wktp, "POLYGON((0 0,1 0,0 1,0 0))");
  EXPECT_FALSE(t21.znajdz("XYZ"));
  EXPECT_FALSE(t21.znajdz("OTOB"));  // no KTOK02 on the server
}

TEST(TabelaSymboli, TwoRowsOfOneCodeFindTheFirst) {
  const auto t = wczytaj_symbole(definicje({{"SUUS25", "LINESTRING(0 0,0 1)", ""},
                                            {"SUUS15_01", "LINESTRING(9 9,8 8)", ""}}),
                                 dira::kodek_obj(true));
  ASSERT_TRUE(t.znajdz("OTZI"));
  EXPECT_EQ(t.znajdz("OTZI")->wkt, "LINESTRING(0 0,0 1)");
}

TEST(TabelaSymboli, MissingOrShortTexts) {
  EXPECT_TRUE(wczytaj_symbole("", dira::kodek_obj(false)).empty());
  const auto t = wczytaj_symbole("ABC\r\nLINESTRING(0 0,1 1)", dira::kodek_obj(false));
  ASSERT_TRUE(t.znajdz("ABC"));
  EXPECT_EQ(t.znajdz("ABC")->wktp, "");
  auto opc = kit::json::doc::parse(R"({"x":1,"symb":"A\r\n\r\n"})");
  ASSERT_TRUE(opc);
  EXPECT_EQ(symbole_z_opc(opc->root()), "A\r\n\r\n");
  auto bez = kit::json::doc::parse(R"({"x":1})");
  EXPECT_EQ(symbole_z_opc(bez->root()), "");
  EXPECT_EQ(symbole_z_opc(std::nullopt), "");
}

TEST(GrupySymbolu, GroupsPairsAndSeparators) {
  const auto g = grupy_symbolu("LINESTRING(0 0,1 1),LINESTRING(1 0, 0 1)");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_TRUE(g[0].separator);
  EXPECT_FALSE(g[1].separator);  // ")" ends the text
  ASSERT_EQ(g[1].punkty.size(), 2u);
  EXPECT_EQ(g[1].punkty[0].y, 1);  // easting first
  EXPECT_EQ(g[1].punkty[0].x, 0);
  EXPECT_EQ(g[1].punkty[1].x, 1);
  EXPECT_TRUE(grupy_symbolu("").empty());
  EXPECT_TRUE(grupy_symbolu("POINT()")[0].punkty.empty());
  EXPECT_EQ(grupy_symbolu("POLYGON((-0.5 0.25,1e-1 2))")[0].punkty[0].x, 0.25);
}

using Symbole = RedakcjaTest;

ustawienia_redakcji z_symbolami(std::string tekst, bool gml2021 = false) {
  ustawienia_redakcji u;
  u.schemat = &kodek_obj::dla(gml2021);
  u.definicje_symboli = [tekst] { return tekst; };
  return u;
}

TEST_F(Symbole, OutlineTurnedByTheObjectsAngle) {
  const int64_t id = dodaj({.kod = "ABC", .g = punkt(100, 200), .kolor = 9, .angle = std::numbers::pi / 2});
  uruchom(z_symbolami(definicje({{"ABC", "LINESTRING(0 0,1 0)", ""}})));
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].typ, "RED_ABC");
  EXPECT_EQ(r[0].kod, "ABC");
  EXPECT_EQ(r[0].kolor, 9);
  EXPECT_EQ(r[0].redakcja, id);
  ASSERT_EQ(r[0].x.size(), 4u);
  EXPECT_EQ(r[0].x[1], 2);
  // 1 m along +Y turned by pi/2 is 1 m along -X.
  EXPECT_NEAR(r[0].x[3], 99, 1e-12);
  EXPECT_NEAR(r[0].y[3], 200, 1e-12);
  EXPECT_EQ(r[0].xp, (wsp{1e20, 0, 100}));
  EXPECT_EQ(r[0].yp, (wsp{1e20, 0, 200}));
  EXPECT_EQ(redakcja_zrodla(id), 0);
}

TEST_F(Symbole, TwoGroupsMakeOnePartedLineAndObjectsOfOneCodeTurnEachByItsOwnAngle) {
  dodaj({.kod = "ABC", .g = punkt(0, 0)});
  dodaj({.kod = "ABC", .g = punkt(10, 10), .angle = std::numbers::pi});
  uruchom(z_symbolami(definicje({{"ABC", "LINESTRING(0 0,1 1),LINESTRING(1 0,0 1)", ""}})));
  const auto r = red();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].x, (wsp{1e20, 2, 0, 1, 1e20, 9, 0, 1}));
  EXPECT_EQ(r[0].y, (wsp{1e20, 2, 0, 1, 1e20, 9, 1, 0}));
  ASSERT_EQ(r[1].x.size(), 8u);
  EXPECT_NEAR(r[1].x[3], 9, 1e-12);
  EXPECT_NEAR(r[1].y[3], 9, 1e-12);
  EXPECT_NEAR(r[1].x[6], 10, 1e-12);
  EXPECT_NEAR(r[1].y[6], 9, 1e-12);
}

TEST_F(Symbole, MultiPointConnectingLinesOutlinesAndRings) {
  // SUPP in a 2021 project takes the definition of SUUS15_01.
  const int64_t id = dodaj({.kod = "SUPP", .g = {{1e20, 0, 0, 1e20, 0, 10, 1e20, 0, 20},
                                                 {1e20, 0, 0, 1e20, 0, 0, 1e20, 0, 5}}});
  uruchom(z_symbolami(definicje({{"SUUS15_01", "LINESTRING(0 0,1 0)", "POLYGON((0 0,1 0,1 1,0 0))"}}), true));
  const auto r = red();
  ASSERT_EQ(r.size(), 3u + 3u + 3u);
  const wsp p1x{1e20, 2, 0, 10}, p2x{1e20, 2, 0, 20}, p3x{1e20, 2, 20, 10};
  EXPECT_EQ(r[0].x, p1x);
  EXPECT_EQ(r[1].x, p2x);
  EXPECT_EQ(r[2].x, p3x);
  EXPECT_TRUE(r[0].xp.empty());
  // The outlines at every point, then the rings at every point.
  const double kotwice[] = {0, 10, 20};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[3 + i].x[1], 2);
    EXPECT_EQ(r[3 + i].xp, (wsp{1e20, 0, kotwice[i]}));
    EXPECT_EQ(r[6 + i].x[1], 1);
    EXPECT_EQ(r[6 + i].xp, (wsp{1e20, 0, kotwice[i]}));
  }
  for (const auto& s : r) EXPECT_EQ(s.redakcja, id);
}

TEST_F(Symbole, CentrePointHandsItsSourceTheFirstPart) {
  // A 2021 OTSZ area gets a centre point (Tag = the area); the point then gets BUBS04's symbol.
  const int64_t obszar_id = dodaj({.kod = "OTSZ", .g = obszar({{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}})});
  uruchom(z_symbolami(definicje({{"BUBS04", "LINESTRING(0 0,1 0)", "POLYGON((0 0,1 0,1 1,0 0))"}}), true));
  const auto r = red();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].tag, obszar_id);
  EXPECT_EQ(r[0].redakcja, obszar_id);  // marked with the object it was drawn for
  EXPECT_EQ(r[1].redakcja, obszar_id);
  EXPECT_EQ(r[2].redakcja, r[0].id);
  EXPECT_EQ(redakcja_zrodla(obszar_id), 0);
}

TEST_F(Symbole, WhatIsDrawnAndWhatIsMarked) {
  const int64_t linia_id = dodaj({.kod = "ABC", .g = linia({{0, 0}, {1, 1}})});
  const int64_t punkty = dodaj({.typ = "Punkty", .kod = "ABC", .g = punkt(1, 1)});
  const int64_t slup = dodaj({.typ = "GES_SlupIMaszt", .kod = "SUSM06", .g = punkt(1, 1)});
  const int64_t bez_symbolu = dodaj({.kod = "QQQ", .g = punkt(1, 1)});
  uruchom(z_symbolami(definicje({{"ABC", "LINESTRING(0 0,1 0)", ""}, {"SUSM06", "LINESTRING(0 0,1 0)", ""}})));
  EXPECT_TRUE(red().empty());
  EXPECT_EQ(redakcja_zrodla(linia_id), 0);
  EXPECT_EQ(redakcja_zrodla(punkty), 0);
  EXPECT_EQ(redakcja_zrodla(slup), 0);
  EXPECT_FALSE(redakcja_zrodla(bez_symbolu));
}

TEST_F(Symbole, OnlyTheCodeToRedact) {
  const int64_t s = dodaj({.typ = "EGB_PunktGraniczny", .kod = "EGPGS", .g = punkt(1, 1)});
  const int64_t n = dodaj({.typ = "EGB_PunktGraniczny", .kod = "OTDD", .g = punkt(2, 2)});
  auto u = z_symbolami(definicje({{"SUUS15_01", "LINESTRING(0 0,1 0)", ""}}), true);
  u.kod_do_redakcji = "EGPGS";
  uruchom(u);
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].redakcja, s);
  EXPECT_FALSE(redakcja_zrodla(n));
}

TEST_F(Symbole, ProgressOverTheCodes) {
  dodaj({.kod = "A", .g = punkt(1, 1)});
  dodaj({.kod = "B", .g = punkt(1, 1)});
  dodaj({.kod = "C", .g = punkt(1, 1)});
  std::vector<std::pair<int, int>> postep;
  auto u = z_symbolami("");
  u.postep = [&](int p, int m) { postep.push_back({p, m}); };
  uruchom(u);
  EXPECT_EQ(postep, (std::vector<std::pair<int, int>>{{0, 2}, {0, 2}, {1, 2}, {2, 2}}));
}

}  // namespace
}  // namespace dira::test

namespace dira::test {
namespace {

// One table of 2021 aliases: the map's symbol of one object and the map redaction give every
// 2021 code the same definition.
TEST(AliasySymboli, TheMapAndTheRedactionReadOneTable) {
  std::string tekst;
  int n = 0;
  for (const auto& a : aliasy_symboli_2021())
    tekst += std::string(a.kod_2015) + "\r\nLINESTRING(0 0," + std::to_string(++n) + " 0)\r\n\r\n";
  const auto redakcja = wczytaj_symbole(tekst, dira::kodek_obj(true));
  kit::mem::table mapa;
  symbole_wczytaj(mapa, tekst, dira::kodek_obj(true));
  mapa.set_index_name("");
  std::vector<std::pair<std::string, std::string>> z_mapy, z_redakcji;
  for (bool ok = mapa.first(); ok; ok = mapa.next()) z_mapy.emplace_back(mapa.as_text("kod"), mapa.as_text("wkt"));
  for (const auto& w : redakcja.wiersze()) {
    kit::mem::table jeden;
    symbole_wczytaj(jeden, std::string(w.kod) + "\r\n" + w.wkt + "\r\n\r\n", dira::kodek_obj(false));
    z_redakcji.emplace_back(w.kod, jeden.first() ? jeden.as_text("wkt") : std::string());
  }
  EXPECT_EQ(z_mapy, z_redakcji);
  // The table as it stands: 64 codes, OTZI under two 2015 codes, the lines of poles with "_P".
  EXPECT_EQ(z_redakcji.size(), 64u);
  EXPECT_EQ(std::count_if(z_redakcji.begin(), z_redakcji.end(), [](const auto& p) { return p.first == "OTZI"; }), 2);
  ASSERT_NE(redakcja.znajdz("SUEPN_P"), nullptr);
  EXPECT_EQ(redakcja.znajdz("SUEPN_P")->wkt, redakcja.znajdz("SUEPN")->wkt);
  // A search finds OTZI's first row, the one of SUUS25.
  EXPECT_EQ(redakcja.znajdz("OTZI")->wkt, redakcja.znajdz("SUWW")->wkt);
}

}  // namespace
}  // namespace dira::test
