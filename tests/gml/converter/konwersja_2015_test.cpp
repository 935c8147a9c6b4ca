// One stored object of a project read from 2015 data in its 2021 form, by the converter's rules.

#include <gtest/gtest.h>

#include "gml/konwersja_2015.h"
#include "model/obj_geometry.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const dira::tabele_konwersji& tabele() {
  static const auto t = dira::tabele_konwersji::zaladuj(fs::path(DIRA_SOURCE_DIR) / "data");
  EXPECT_TRUE(t.has_value());
  return *t;
}

TEST(konwersja_2015, classes_members_codes_and_references_take_their_2021_form) {
  struct przypadek {
    const char* nazwa;
    std::string typ, attr, links;
    std::vector<double> X;
    std::string typ21, attr21, links21;
  };
  const double m = dira::geom_marker;
  const przypadek przypadki[] = {
      {"a code with its conditions: class, a fixed value and a value of the dictionary", "GES_SlupIMaszt",
       R"({"rodzajSieci":"elektroenergetyczny","zrodlo":"pomiarNaOsnowe","idMaterialu":["P.1.2010.5","P.1.2011.6"],"poczatekWersjiObiektu":"2021-06-27T21:56:44"})",
       "", {m, 0, 5},
       "GES_UrzadzeniaSiecElektroenergetyczna",
       R"({"rodzajSieci":"elektroenergetyczny","zrodlo":"O","startWersjaObiekt":"2021-06-27T21:56:44","rodzajUrzadzenia":"m","numerOperatu":"P.1.2010.5, P.1.2011.6"})",
       ""},
      {"a class row: the point's 2015 codes through the dictionary", "EGB_PunktGraniczny",
       R"({"zrodloDanychZRD":"7","bladPolozeniaWzgledemOsnowy":"3","kodStabilizacji":"2"})", "", {m, 0, 5},
       "EGB_PunktGraniczny",
       R"({"zrodloDanychZRD":"7","bladPolozeniaWzgledemOsnowy":"3","rodzajStabilizacji":"2","sposobPozyskania":"2","spelnienieWarunkowDokl":"2"})",
       ""},
      {"a copied element keeps its nil reason; renamed members and references", "EGB_JednostkaEwidencyjna",
       R"({"powierzchniaEwidencyjna":"1.5","powierzchniaEwidencyjna#uom":"ha","punktGranicyJednostkiEwidencyjnej#nilReason":"unknown"})",
       R"({"podstawaPrawnaUtworzeniaWersjiObiektu":["PL.1_d"],"JRdlaBudynku":["PL.1_j"]})", {m, 1, 5, 6, 7},
       "EGB_JednostkaEwidencyjna",
       R"({"poleEwidencyjne":"1.5","poleEwidencyjne#uom":"ha","punktGranicyJednostkiEwidencyjnej#nilReason":"unknown","punktGranicyJednEwid#nilReason":"unknown"})",
       R"({"podstawaUtworzeniaWersjiObiektu":["PL.1_d"],"JRBdlaBudynku":["PL.1_j"]})"},
      {"a 2015 BDOT500 class by the code its kind gives", "BDZ_ObiektZwiazanyZKomunikacja",
       R"({"rodzajObKomun":"ogrodzenieTrwale","zrodlo":"inne"})", "", {m, 2, 1, 2},
       "OT_Ogrodzenia", R"({"rodzajObKomun":"ogrodzenieTrwale","zrodlo":"I","rodzajOgrodzenia":"o"})", ""},
  };
  dira::test::temp_dir dir;
  auto db = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
  ASSERT_TRUE(db);
  auto k = dira::konwersja_2015::dla_projektu(**db, tabele());
  ASSERT_TRUE(k) << k.error().text;
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    dira::obiekt_projektu o;
    o.typ = p.typ;
    o.attr = kit::json::doc::parse(p.attr);
    if (!p.links.empty()) o.links = kit::json::doc::parse(p.links);
    o.X = o.Y = p.X;
    EXPECT_TRUE(k->przenies(o));
    EXPECT_EQ(o.typ, p.typ21);
    EXPECT_EQ(o.attr->write(), p.attr21);
    EXPECT_EQ(o.links ? o.links->write() : std::string(), p.links21);
  }
}

// A gate's two points come in the opposite order in 2015.
TEST(konwersja_2015, a_gate_turns_its_two_points) {
  dira::test::temp_dir dir;
  auto db = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
  ASSERT_TRUE(db);
  auto k = dira::konwersja_2015::dla_projektu(**db, tabele());
  ASSERT_TRUE(k);
  const double m = dira::geom_marker;
  dira::obiekt_projektu o;
  o.typ = "BDZ_ObiektZwiazanyZKomunikacja";
  o.attr = kit::json::doc::parse(R"({"rodzajObKomun":"brama"})");
  o.X = {m, 2, 10, 20};
  o.Y = {m, 2, 30, 40};
  EXPECT_TRUE(k->przenies(o));
  EXPECT_EQ(o.typ, "OT_Ogrodzenia");
  EXPECT_EQ(o.X, (std::vector<double>{m, 2, 20, 10}));
  EXPECT_EQ(o.Y, (std::vector<double>{m, 2, 40, 30}));
}

}  // namespace
