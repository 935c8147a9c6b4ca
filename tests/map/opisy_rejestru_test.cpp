// Label layers built from register data (parcels and boundary points) and the strokes over old
// parcel numbers: texts, places, ranges, replacing a layer and its undo.

#include "map/opisy_rejestru.h"

#include <gtest/gtest.h>

#include <map>

#include "common/konwersje.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using V = std::vector<double>;
constexpr double M = 1e20;

/// The main map's layers as a test gives them.
struct mapa_testowa : dira::mapa_warstwy {
  std::map<std::string, std::vector<dira::ksztalt_warstwy>> warstwy;
  std::optional<std::vector<dira::ksztalt_warstwy>> w_zasiegu(std::string_view layer,
                                                              const dira::zasieg_mapy& b) override {
    const auto it = warstwy.find(std::string(layer));
    if (it == warstwy.end()) return std::nullopt;
    std::vector<dira::ksztalt_warstwy> r;
    for (const auto& s : it->second) {
      double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
      for (const auto& c : s.ksztalt.czesci)
        for (const auto& p : c) {
          xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
          ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
        }
      if (xmin <= b.xmax && b.xmin <= xmax && ymin <= b.ymax && b.ymin <= ymax) r.push_back(s);
    }
    return r;
  }
};

/// A square polygon (easting x0, northing y0, side a) with the point the map gives inside it.
dira::ksztalt_warstwy kwadrat(int64_t id, double x0, double y0, double a) {
  dira::ksztalt_warstwy k;
  k.id_obj = id;
  k.ksztalt.czesci.push_back({{x0, y0}, {x0 + a, y0}, {x0 + a, y0 + a}, {x0, y0 + a}, {x0, y0}});
  k.ksztalt.punkt_na_ksztalcie = dira::punkt_mapy{x0 + a / 2, y0 + a / 2};
  return k;
}
dira::ksztalt_warstwy prostokat(int64_t id, double x0, double y0, double x1, double y1) {
  dira::ksztalt_warstwy k;
  k.id_obj = id;
  k.ksztalt.czesci.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
  return k;
}

class OpisyRejestru : public dira::test::maly_projekt {
 protected:
  /// An object with attributes and, when given, a point (northing x, easting y).
  int64_t dodaj(const std::string& typ, const std::string& attr, const std::string& gml_id,
                std::optional<std::pair<double, double>> p = std::nullopt, const std::string& links = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = attr;
    r["GML_Id"] = gml_id;
    if (!links.empty()) r["Links"] = links;
    if (p) {
      dira::ustaw_tablice_obj(r, "X", {M, 0, p->first});
      dira::ustaw_tablice_obj(r, "Y", {M, 0, p->second});
    }
    return m_db->add("Obj", r);
  }
  /// The rows of a layer: text by Ref.
  std::map<std::string, std::string> teksty(const std::string& warstwa) {
    std::map<std::string, std::string> t;
    const auto r = m_db->execute_list("select ref, etykieta from obj where typ=? order by id", {warstwa});
    for (const auto& w : r->rows) t[dira::var_txt(w[0])] = dira::var_txt(w[1]);
    return t;
  }
  int64_t ile(const std::string& warstwa) {
    return dira::var_int(m_db->execute_list("select count(*) from obj where typ=?", {warstwa})->rows[0][0]);
  }

  void dzialki() {
    d1 = dodaj("EGB_DzialkaEwidencyjna",
               R"({"idDzialki":"141201_1.0001.123/4","powierzchniaEwidencyjna":"0.1234","powWyrownana":"0.1230",)"
               R"("numerKW":"KR1P/00012345/6","numerElektronicznejKW":"KR1P/00099999/1"})",
               "PL.DZ.1");
    d2 = dodaj("EGB_DzialkaEwidencyjna", R"({"idDzialki":"141201_1.0001.5","numerKW":"KR1P/00000005/5"})",
               "PL.DZ.2");
    d3 = dodaj("EGB_DzialkaEwidencyjna", R"({"idDzialki":"141201_1.0002.7"})", "PL.DZ.3");
    // No shape on the map.
    d4 = dodaj("EGB_DzialkaEwidencyjna", R"({"idDzialki":"141201_1.0001.9"})", "PL.DZ.4");
    mapa.warstwy["EGB_DzialkaEwidencyjna"] = {kwadrat(d1, 0, 0, 10), kwadrat(d2, 10, 0, 10),
                                              kwadrat(d3, 0, 10, 10)};
  }

  mapa_testowa mapa;
  int64_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
};

TEST(NumerWPostaci, FormsOfAnIdentifier) {
  const struct {
    const char* id;
    int postac;
    const char* wynik;
  } przypadki[] = {
      {"141201_1.0001.123/4", 1, "141201_1.0001.123/4"},
      {"141201_1.0001.123/4", 2, "0001.123/4"},
      {"141201_1.0001.123/4", 3, "123/4"},
      {"141201_1.0001.123/4", 0, "123/4"},  // none chosen: the number alone
      {"141201_1.0001.AR_2.17", 2, "AR_2.17"},
      {"0001.123/4", 2, "0001.123/4"},  // fewer dots than asked: whole
      {"123", 1, "123"},
      {"123", 2, "123"},
      {"123", 3, "123"},
      {"", 3, ""},
  };
  for (const auto& p : przypadki) EXPECT_EQ(dira::numer_w_postaci(p.id, p.postac), p.wynik) << p.id << " " << p.postac;
}

TEST(RozmiarTekstu, TheTypedHeightBecomesTenthsOfAMillimetre) {
  const struct {
    const char* tekst;
    int64_t size;
    const char* poprawiony;
  } przypadki[] = {
      {"2,5", 25, "2.5"}, {"1.8", 18, "1.8"}, {"abc", 18, "abc"}, {"0", 18, "0"},   {"", 18, ""},
      {"2.25", 22, "2.25"},  // a half goes to the even tenth
      {"2.35", 24, "2.35"}, {" 3.5 ", 35, " 3.5 "}, {"-2", 18, "-2"}, {"2.5mm", 18, "2.5mm"},
      {"1,5,0", 18, "1.5,0"},  // only the first comma is a decimal point
  };
  for (const auto& p : przypadki) {
    std::string t = p.tekst;
    EXPECT_EQ(dira::rozmiar_tekstu(t), p.size) << p.tekst;
    EXPECT_EQ(t, p.poprawiony);
  }
}

TEST_F(OpisyRejestru, EveryParcelWithAShapeGetsItsLabelCentredInsideIt) {
  dzialki();
  dira::opis_dzialek u;
  u.warstwa = "Etykieta_nr_dz";
  u.postac = 3;
  u.wysokosc = "2,5";
  u.kolor = 255;
  const auto w = dira::opisz_dzialki(m_k, mapa, u);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.etykiet, 3);
  const auto r = m_db->retrieve("Obj", "(typ=?) and (ref=?)", {std::string("Etykieta_nr_dz"), std::string("PL.DZ.1")});
  ASSERT_TRUE(r);
  EXPECT_EQ(dira::var_txt((*r)["Etykieta"]), "123/4");
  // The point inside the shape, northing first.
  EXPECT_EQ(dira::tablica_obj(*r, "X"), (V{M, 0, 5}));
  EXPECT_EQ(dira::tablica_obj(*r, "Y"), (V{M, 0, 5}));
  EXPECT_EQ(dira::var_int((*r)["Align"]), 5);
  EXPECT_EQ(dira::var_int((*r)["Size"]), 25);
  EXPECT_EQ(dira::var_int((*r)["Kolor"]), 255);
  EXPECT_EQ(dira::var_int((*r)["Dira"]), 0);
  EXPECT_TRUE(dira::var_int((*r)["Visible"]) != 0);
  // The parcel without a shape has none.
  EXPECT_EQ(teksty("Etykieta_nr_dz").count("PL.DZ.4"), 0u);
}

TEST_F(OpisyRejestru, TheChosenItemsMakeTheLinesOfAParcelLabel) {
  dzialki();
  const struct {
    bool numer, pow_ew, pow_wyr, kw;
    int postac;
    const char *dz1, *dz2;
  } przypadki[] = {
      {true, true, false, false, 2, "0001.123/4<BR>pow. ew.: 0.1234", "0001.5<BR>pow. ew.: "},
      {false, false, true, false, 1, "pow. wyr.: 0.1230", "pow. wyr.: "},
      {false, false, false, true, 1, "KW: KR1P/00099999/1; KR1P/00012345/6", "KW: KR1P/00000005/5"},
      {true, false, false, true, 1, "141201_1.0001.123/4<BR>KW: KR1P/00099999/1; KR1P/00012345/6",
       "141201_1.0001.5<BR>KW: KR1P/00000005/5"},
      {false, false, false, false, 1, "", ""},
  };
  for (const auto& p : przypadki) {
    dira::opis_dzialek u;
    u.warstwa = "Opis";
    u.numer = p.numer, u.pow_ew = p.pow_ew, u.pow_wyr = p.pow_wyr, u.kw = p.kw, u.postac = p.postac;
    u.zastap = true;
    ASSERT_TRUE(dira::opisz_dzialki(m_k, mapa, u).ok);
    const auto t = teksty("Opis");
    EXPECT_EQ(t.at("PL.DZ.1"), p.dz1);
    EXPECT_EQ(t.at("PL.DZ.2"), p.dz2);
  }
  // Neither KW number: the line still stands.
  dira::opis_dzialek u;
  u.warstwa = "Opis";
  u.numer = false, u.kw = true, u.zastap = true;
  ASSERT_TRUE(dira::opisz_dzialki(m_k, mapa, u).ok);
  EXPECT_EQ(teksty("Opis").at("PL.DZ.3"), "KW: ");
}

TEST_F(OpisyRejestru, TheRangeChoosesTheParcels) {
  dzialki();
  using Z = dira::zakres_opisu;
  const struct {
    Z zakres;
    std::string obreb;
    std::vector<int64_t> zaznaczone;
    std::optional<std::vector<std::string>> lista;
    std::vector<std::string> oczekiwane;
  } przypadki[] = {
      {Z::obreb, "141201_1.0001", {}, {}, {"PL.DZ.1", "PL.DZ.2"}},
      {Z::obreb, "141201_1.0002", {}, {}, {"PL.DZ.3"}},
      {Z::obreb, "", {}, {}, {}},  // no precinct chosen: nothing
      {Z::zaznaczone, "", {d2, d4}, {}, {"PL.DZ.2"}},
      {Z::lista_adresowa, "", {}, std::vector<std::string>{"141201_1.0001.123/4, 141201_1.0002.7", "141201_1.0009.1"},
       {"PL.DZ.1", "PL.DZ.3"}},
      {Z::lista_adresowa, "", {}, std::nullopt, {}},  // the list is not open
  };
  for (const auto& p : przypadki) {
    dira::opis_dzialek u;
    u.warstwa = "Opis";
    u.zakres = p.zakres, u.obreb = p.obreb, u.zaznaczone = p.zaznaczone, u.lista_adresowa = p.lista;
    u.zastap = true;
    const auto w = dira::opisz_dzialki(m_k, mapa, u);
    ASSERT_TRUE(w.ok);
    std::vector<std::string> refs;
    for (const auto& [ref, t] : teksty("Opis")) refs.push_back(ref);
    EXPECT_EQ(refs, p.oczekiwane) << static_cast<int>(p.zakres) << " " << p.obreb;
  }
}

TEST_F(OpisyRejestru, InsideAShapeChosenOnTheMapOnlyTheOverlapsAreLabelled) {
  dzialki();
  // Covers the east half of parcel 1 and the west half of parcel 2, and touches parcel 3 at
  // its lower edge only.
  dira::opis_dzialek u;
  u.warstwa = "Opis";
  u.zakres = dira::zakres_opisu::obreb;  // the range has no effect
  u.obreb = "141201_1.0002";
  u.obszar = prostokat(0, 5, 2, 15, 10).ksztalt;
  auto w = dira::opisz_dzialki(m_k, mapa, u);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.etykiet, 2);
  for (const auto& [ref, xmin, xmax] : {std::tuple{"PL.DZ.1", 5.0, 10.0}, {"PL.DZ.2", 10.0, 15.0}}) {
    const auto r = m_db->retrieve("Obj", "(typ='Opis') and (ref=?)", {std::string(ref)});
    ASSERT_TRUE(r) << ref;
    const double e = dira::tablica_obj(*r, "Y")[2], n = dira::tablica_obj(*r, "X")[2];
    EXPECT_GT(e, xmin) << ref;
    EXPECT_LT(e, xmax) << ref;
    EXPECT_GT(n, 2) << ref;
    EXPECT_LT(n, 10) << ref;
  }
  // A shape of 1 m² or less marks nothing.
  u.obszar = prostokat(0, 5, 2, 6, 3).ksztalt;
  u.zastap = true;
  w = dira::opisz_dzialki(m_k, mapa, u);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.etykiet, 0);
  EXPECT_EQ(ile("Opis"), 0);
}

TEST_F(OpisyRejestru, AReplacedLayerGoesInTheSameUndoGroupAsTheNewLabels) {
  dzialki();
  const int64_t stary = dodaj("Opis", "{}", "", std::pair{1.0, 1.0});
  dira::opis_dzialek u;
  u.warstwa = "Opis";
  // Not replaced (the layer was not on the map): the old rows stay beside the new.
  auto w = dira::opisz_dzialki(m_k, mapa, u);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(ile("Opis"), 4);
  u.zastap = true;
  w = dira::opisz_dzialki(m_k, mapa, u);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.usunietych, 4);
  EXPECT_EQ(ile("Opis"), 3);
  EXPECT_FALSE(m_db->retrieve("Obj", stary));
  // Undo: the four rows back, the three new ones gone.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(ile("Opis"), 4);
  EXPECT_TRUE(m_db->retrieve("Obj", stary));
}

TEST_F(OpisyRejestru, WithoutAProjectOrAParcelLayerNothingIsWritten) {
  dzialki();
  dira::opis_dzialek u;
  u.warstwa = "Opis";
  EXPECT_FALSE(dira::opisz_dzialki(dira::kontekst{}, mapa, u).ok);
  u.warstwa_dzialek = "Brak";
  const auto w = dira::opisz_dzialki(m_k, mapa, u);
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.etykiet, 0);
  EXPECT_EQ(ile("Opis"), 0);
  dira::opis_punktow p;
  p.warstwa = "Pkt";
  EXPECT_FALSE(dira::opisz_punkty(dira::kontekst{}, mapa, p).ok);
  EXPECT_EQ(dira::opisz_punkty(m_k, mapa, p).etykiet, 0);  // no point layer on the map
}

// ---------------------------------------------------------------- boundary points

class OpisyPunktow : public OpisyRejestru {
 protected:
  void SetUp() override {
    OpisyRejestru::SetUp();
    // A 2015 project: SPD from zrodloDanychZRD, ISD from bladPolozeniaWzgledemOsnowy.
    p1 = dodaj("EGB_PunktGraniczny",
               R"({"idPunktu":"141201_1.0001.1001","zrodloDanychZRD":"3","bladPolozeniaWzgledemOsnowy":"1",)"
               R"("kodStabilizacji":"2","dodatkoweInformacje":"kamień"})",
               "PL.P.1", std::pair{100.0, 200.0});
    p2 = dodaj("EGB_PunktGraniczny", R"({"idPunktu":"141201_1.0001.1002","bladPolozeniaWzgledemOsnowy":"4"})",
               "PL.P.2", std::pair{110.0, 200.0});
    p3 = dodaj("EGB_PunktGraniczny", R"({"idPunktu":"141201_1.0002.1003"})", "PL.P.3", std::pair{120.0, 200.0});
    dz = dodaj("EGB_DzialkaEwidencyjna", R"({"idDzialki":"141201_1.0001.5"})", "PL.DZ.5", std::nullopt,
               R"({"punktGranicyDzialki":["PL.P.1","PL.P.2"]})");
    mapa.warstwy["EGB_DzialkaEwidencyjna"] = {};
    mapa.warstwy["EGB_PunktGraniczny"] = {};
  }
  int64_t p1 = 0, p2 = 0, p3 = 0, dz = 0;
};

TEST_F(OpisyPunktow, ThePointsAreLabelledAtTheirOwnCoordinates) {
  dira::opis_punktow u;
  u.warstwa = "Etykieta_nr_pkt";
  u.postac = 3;
  u.spd = u.isd = u.stb = u.dodatkowe = true;
  u.align = 9;
  const auto w = dira::opisz_punkty(m_k, mapa, u);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.etykiet, 3);
  const auto t = teksty("Etykieta_nr_pkt");
  EXPECT_EQ(t.at("PL.P.1"), "1001<BR>SPD: 1<BR>ISD: 1<BR>STB: 2<BR>kamień");
  // Empty codes leave their captions; empty additional information no line at all.
  EXPECT_EQ(t.at("PL.P.2"), "1002<BR>SPD: <BR>ISD: 2<BR>STB: ");
  const auto r = m_db->retrieve("Obj", "(typ='Etykieta_nr_pkt') and (ref='PL.P.1')", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(dira::tablica_obj(*r, "X"), (V{M, 0, 100}));
  EXPECT_EQ(dira::tablica_obj(*r, "Y"), (V{M, 0, 200}));
  EXPECT_EQ(dira::var_int((*r)["Align"]), 9);
  EXPECT_EQ(dira::var_int((*r)["Size"]), 18);
}

TEST_F(OpisyPunktow, FiltersAndRangesChooseThePoints) {
  using Z = dira::zakres_opisu;
  const struct {
    Z zakres;
    std::optional<int> isd, spd;
    std::vector<int64_t> zaznaczone;
    std::vector<std::string> oczekiwane;
  } przypadki[] = {
      {Z::wszystkie, 2, std::nullopt, {}, {"PL.P.2"}},  // an empty ISD is left out
      {Z::wszystkie, 1, std::nullopt, {}, {"PL.P.1"}},
      {Z::wszystkie, std::nullopt, 1, {}, {"PL.P.1"}},
      {Z::wszystkie, std::nullopt, 2, {}, {}},
      {Z::zaznaczone, std::nullopt, std::nullopt, {dz}, {"PL.P.1", "PL.P.2"}},
      {Z::zaznaczone, std::nullopt, std::nullopt, {}, {}},
  };
  for (const auto& p : przypadki) {
    dira::opis_punktow u;
    u.warstwa = "Pkt";
    u.zakres = p.zakres, u.tylko_isd = p.isd, u.tylko_spd = p.spd, u.zaznaczone = p.zaznaczone;
    u.zastap = true;
    ASSERT_TRUE(dira::opisz_punkty(m_k, mapa, u).ok);
    std::vector<std::string> refs;
    for (const auto& [ref, t] : teksty("Pkt")) refs.push_back(ref);
    EXPECT_EQ(refs, p.oczekiwane);
  }
  // With every item off each kept point still gets its (empty) label.
  dira::opis_punktow u;
  u.warstwa = "Pkt";
  u.numer = false;
  u.zastap = true;
  ASSERT_TRUE(dira::opisz_punkty(m_k, mapa, u).ok);
  EXPECT_EQ(teksty("Pkt").at("PL.P.3"), "");
  EXPECT_EQ(ile("Pkt"), 3);
}

// ---------------------------------------------------------------- strokes

TEST(KreskaEtykiety, TheStrokeCrossesTheFirstLineOfTheLabel) {
  const struct {
    const char* tekst;
    int64_t size;
    int align;
    double w;
    double x1, y1, x2, y2;
  } przypadki[] = {
      // One line, Size 18, scale 1: H 1.8, W 5 × 0.54.
      {"123/4", 18, 1, 1, 100.45, 200, 100.9, 202.7},
      {"123/4", 18, 5, 1, 99.55, 198.65, 100, 201.35},
      {"123/4", 18, 9, 1, 98.65, 200, 99.1, 197.3},
      // A second line (by "<BR>" or a carriage return) makes it taller, not wider.
      {"12<BR>pow. ew.: 0.1", 18, 1, 1, 100.675, 200, 101.35, 201.08},
      {"12\r\npow. ew.: 0.1", 18, 1, 1, 100.675, 200, 101.35, 201.08},
      // Scale 1.15: k = 1.3, W grows by w.
      {"ł7", 20, 3, 1.15, 100.575, 200, 101.15, 198.62},
  };
  for (const auto& p : przypadki) {
    const auto k = dira::kreska_etykiety(p.tekst, p.size, p.align, 100, 200, p.w);
    ASSERT_TRUE(k) << p.tekst;
    EXPECT_NEAR(k->x1, p.x1, 1e-9) << p.tekst << " " << p.align;
    EXPECT_NEAR(k->y1, p.y1, 1e-9) << p.tekst << " " << p.align;
    EXPECT_NEAR(k->x2, p.x2, 1e-9) << p.tekst << " " << p.align;
    EXPECT_NEAR(k->y2, p.y2, 1e-9) << p.tekst << " " << p.align;
  }
  EXPECT_FALSE(dira::kreska_etykiety("1", 18, 0, 0, 0, 1));
  EXPECT_FALSE(dira::kreska_etykiety("1", 18, 10, 0, 0, 1));
}

TEST_F(OpisyRejestru, OldParcelsThatNewOnesLieInGetTheirNumbersStruckThrough) {
  m_k.opcje_usera.wsp_etykiet = 1;
  dzialki();
  // Labels of parcels 1 and 2 (the first row with a text counts), none of parcel 3.
  auto etykieta = [&](const std::string& ref, double x, double y, const std::string& t) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("Etykieta");
    r["Ref"] = ref;
    r["Etykieta"] = t;
    r["Size"] = int64_t{18};
    r["Align"] = int64_t{1};
    dira::ustaw_tablice_obj(r, "X", {M, 0, x});
    dira::ustaw_tablice_obj(r, "Y", {M, 0, y});
    return m_db->add("Obj", r);
  };
  dodaj("Odnosnik", "{}", "", std::pair{0.0, 0.0}, "");
  m_db->execute("update obj set ref='PL.DZ.1' where typ='Odnosnik'");  // no text: not the label
  etykieta("PL.DZ.1", 5, 5, "123/4");
  etykieta("PL.DZ.2", 5, 15, "5");
  // New parcels: parcel 1 divided in two (each touches parcels 2 and 3 along an edge only);
  // one mostly inside parcel 2, sticking out to the north; one of 0.4 m² inside parcel 2; one
  // in parcel 3, which has no label.
  mapa.warstwy["Nowe"] = {prostokat(0, 0, 0, 5, 10), prostokat(0, 5, 0, 10, 10), prostokat(0, 11, 1, 19, 10.5),
                          prostokat(0, 12, 1, 13, 1.4), prostokat(0, 1, 11, 9, 19)};
  const auto w = dira::przekresl_numery(m_k, mapa, "Nowe", dira::warstwa_przekreslen, false);
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(w.etykiet, 3);
  const auto t = m_db->execute_list("select ref, x, y from obj where typ=? order by id",
                                    {std::string(dira::warstwa_przekreslen)});
  ASSERT_EQ(t->rows.size(), 3u);
  EXPECT_EQ(dira::var_txt(t->rows[0][0]), "PL.DZ.1");
  EXPECT_EQ(dira::var_txt(t->rows[1][0]), "PL.DZ.1");
  EXPECT_EQ(dira::var_txt(t->rows[2][0]), "PL.DZ.2");
  auto r = m_db->retrieve("Obj", "(typ=?) order by id", {std::string(dira::warstwa_przekreslen)});
  ASSERT_TRUE(r);
  const auto x = dira::tablica_obj(*r, "X"), y = dira::tablica_obj(*r, "Y");
  ASSERT_EQ(x.size(), 4u);
  EXPECT_EQ(x[1], 2);
  EXPECT_NEAR(x[2], 5.45, 1e-9);
  EXPECT_NEAR(x[3], 5.9, 1e-9);
  EXPECT_NEAR(y[2], 5, 1e-9);
  EXPECT_NEAR(y[3], 5 + 5 * 0.54, 1e-9);

  // Made again over the old layer: the old strokes go (one undo group), the new are the same.
  const auto w2 = dira::przekresl_numery(m_k, mapa, "Nowe", dira::warstwa_przekreslen, true);
  ASSERT_TRUE(w2.ok);
  EXPECT_EQ(w2.usunietych, 3);
  EXPECT_EQ(ile(std::string(dira::warstwa_przekreslen)), 3);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w2.grupa));
  EXPECT_EQ(ile(std::string(dira::warstwa_przekreslen)), 3);

  // Without the layer of new parcels: nothing.
  const auto w3 = dira::przekresl_numery(m_k, mapa, "Brak", "Inne", false);
  EXPECT_TRUE(w3.ok);
  EXPECT_EQ(w3.etykiet, 0);
}

}  // namespace
