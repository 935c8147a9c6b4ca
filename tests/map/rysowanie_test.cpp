// New objects drawn on the map: the rows a finished drawing and a placed text become.

#include "map/rysowanie.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using V = std::vector<double>;
using P = std::vector<kit::gis::point>;
constexpr double M = 1e20;
using dira::Tgis_tool;

class Rysowanie : public dira::test::maly_projekt {};

TEST_F(Rysowanie, TheRowsOfDrawings) {
  const struct {
    const char* nazwa;
    Tgis_tool t;
    P punkty;
    dira::styl_rysowania s;
    const char* typ;
    V x, y;
    int64_t style, linestyle, size, kolor;
  } przypadki[] = {
      // A ring not closed gets its first point again; the empty boxes give their defaults.
      {"wielobok", Tgis_tool::gtPoly, {{0, 0}, {10, 0}, {10, 5}}, {}, "Moje notatki",
       {M, 1, 0, 0, 5, 0}, {M, 1, 0, 10, 10, 0}, 1, 1, 10, 0},
      {"prostokąt", Tgis_tool::gtRect, dira::prostokat({0, 0}, {4, 3}) , {"EGB_Budynek", "3", "0.5", "255"}, "EGB_Budynek",
       {M, 1, 0, 0, 3, 3, 0}, {M, 1, 0, 4, 4, 0, 0}, 1, 3, 28, 255},
      {"linia na przekreśleniach", Tgis_tool::gtLine, {{1, 2}, {3, 4}}, {"Przekreslenia", "0", "", "-5"}, "Przekreslenia",
       {M, 2, 2, 4}, {M, 2, 1, 3}, 0, 1, 10, 0},
      // One already closed stays as drawn.
      {"zamknięty wielobok", Tgis_tool::gtPoly, {{0, 0}, {10, 0}, {10, 5}, {0, 0}}, {}, "Moje notatki",
       {M, 1, 0, 0, 5, 0}, {M, 1, 0, 10, 10, 0}, 1, 1, 10, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const auto przed = m_db->execute_list("select count(*) from Obj")->rows[0][0];
    const auto w = dira::zapisz_rysunek(m_k, c.t, c.punkty, c.s);
    const bool rejestrowa = std::string_view(c.typ).starts_with("EGB_");
    // A register object is prepared for the object editor, which stores it after its checks.
    ASSERT_EQ(w.do_edytora.has_value(), rejestrowa);
    if (rejestrowa) {
      EXPECT_EQ(w.id, 0);
      EXPECT_TRUE(m_db->execute_list("select count(*) from Obj")->rows[0][0] == przed) << "nothing stored";
    } else {
      ASSERT_GT(w.id, 0);
    }
    auto r = rejestrowa ? *w.do_edytora : wiersz("Obj", w.id);
    EXPECT_EQ(dira::var_txt(r["Typ"]), c.typ);
    EXPECT_EQ(dira::tablica_obj(r, "X"), c.x);
    EXPECT_EQ(dira::tablica_obj(r, "Y"), c.y);
    EXPECT_EQ(dira::var_int(r["Style"]), c.style);
    EXPECT_EQ(dira::var_int(r["LineStyle"]), c.linestyle);
    EXPECT_EQ(dira::var_int(r["Size"]), c.size);
    EXPECT_EQ(dira::var_int(r["Kolor"]), c.kolor);
    // The identity of a register object is the editor's to give when it stores it.
    EXPECT_EQ(dira::var_txt(r["GML_Id"]), "");
    EXPECT_EQ(dira::var_txt(r["Attr"]), "{}");
    EXPECT_TRUE(dira::var_int(r["Visible"]));
  }
  // On an atlas sheet: its notes layer and its number.
  const auto a = dira::zapisz_rysunek(m_k, Tgis_tool::gtLine, {{0, 0}, {1, 1}}, {}, 4);
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a.id)["Typ"]), "Moje notatki_ATLAS");
  EXPECT_EQ(dira::var_int(wiersz("Obj", a.id)["Dira"]), 4);
}

TEST_F(Rysowanie, ADrawingCrossingItselfIsRefused) {
  const auto n = m_db->execute_list("select count(*) from Obj")->rows[0][0];
  const auto w = dira::zapisz_rysunek(m_k, Tgis_tool::gtPoly, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {});
  EXPECT_EQ(w.id, 0);
  EXPECT_TRUE(w.bledna_topologia);
  // A rectangle is not checked, and two points make no polygon.
  EXPECT_EQ(dira::zapisz_rysunek(m_k, Tgis_tool::gtPoly, {{0, 0}, {10, 10}}, {}).id, 0);
  EXPECT_TRUE(m_db->execute_list("select count(*) from Obj")->rows[0][0] == n);
}

TEST_F(Rysowanie, AFreeTextKeepsAHeightOfNought) {
  dira::napis_t n;
  n.txt = "Rów";
  n.h = 0;
  n.kolor = 255;
  n.just = 6;
  const int64_t id = dira::wstaw_tekst(m_k, n, {500, 300});
  auto r = wiersz("Obj", id);
  EXPECT_EQ(dira::var_txt(r["Typ"]), "Etykieta");
  EXPECT_EQ(dira::var_int(r["Size"]), 0);
  EXPECT_EQ(dira::var_int(r["Align"]), 6);
  EXPECT_EQ(dira::var_txt(r["Etykieta"]), "Rów");
  EXPECT_EQ(dira::tablica_obj(r, "X"), (V{M, 0, 300}));
  EXPECT_EQ(dira::tablica_obj(r, "Y"), (V{M, 0, 500}));
}

}  // namespace
