// The point reports' data: each survey point beside the register's boundary point of its number
// (an identifier equal to it or ending in "." and it), within 10 m, the categories the options
// dialog ticks, and the categories met for a grouped layout. Expected values are hand counts.
#include <gtest/gtest.h>

#include "model/geometria_obj.h"
#include "points/punkty_fixture.h"
#include "points/punkty_raporty.h"
#include "points/punkty_tabela.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;

class RaportyPunktow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = p.db();
    test::dodaj_punkt(db, R"({"idPunktu":"D.143204_2.0033.1128"})", 1000, 2000, "EGB_PunktGraniczny");
    test::dodaj_punkt(db, R"({"idPunktu":"A.77"})", 3000, 2000, "EGB_PunktGraniczny");
    test::dodaj_punkt(db, R"({"idPunktu":"B.5","spelnienieWarunkowDokl":"1"})", 4000, 2000, "EGB_PunktGraniczny");
    const auto pkt = [&](const char* nr, const char* kat, double x, double y) {
      test::dodaj_punkt(db, std::string(R"({"Numer":")") + nr + R"(","KAT":")" + kat + R"("})", x, y);
    };
    pkt("D.143204_2.0033.1128", "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych", 1000, 2000);
    pkt("1128", "", 1005, 2000);
    pkt("28", "Punkty niepodlegające modyfikacji", 1000, 2000);
    pkt("77", "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych", 3012, 2000);
    pkt("B.5", "Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych", 4000.5, 2000);
  }
  kontekst k() { return test::kontekst_projektu(p, true); }
  bool wiersz(const std::string& nr) { return trap.locate("nr", {nr}); }

  test::projekt_gml p{{}};
  kit::mem::table trap, trap2;
};

TEST_F(RaportyPunktow, a_point_takes_the_boundary_point_of_its_number_within_ten_metres) {
  opcje_raportu_pkt o;
  o.wszystkie = true;
  const auto d = zbierz_dane_raportu(k(), trap, trap2, o, nullptr);
  ASSERT_EQ(trap.record_count(), 5);
  struct przypadek {
    const char* nr;
    const char* id_dot;    // "" when the previous state is empty
    double dl;             // -1: none
  };
  const przypadek przypadki[] = {
      {"D.143204_2.0033.1128", "D.143204_2.0033.1128", 0},  // its own number, 0 m
      {"1128", "D.143204_2.0033.1128", 5},                  // the last part of the identifier, 5 m
      {"28", "28", -1},                                     // "28" is not "...1128": its own state
      {"77", "", -1},                                       // A.77 is 12 m away: none
      {"B.5", "", -1},                                      // a new point shows no previous state
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nr);
    ASSERT_TRUE(wiersz(c.nr));
    EXPECT_EQ(trap.as_text("id_dot"), c.id_dot);
    if (c.dl < 0) EXPECT_TRUE(trap.is_null("dl"));
    else EXPECT_NEAR(trap.as_float("dl"), c.dl, 1e-9);
  }
  ASSERT_TRUE(wiersz("28"));
  EXPECT_EQ(trap.as_float("x_dot"), 1000);  // standing for itself
  ASSERT_TRUE(wiersz("77"));
  EXPECT_TRUE(trap.is_null("x_dot"));
  ASSERT_TRUE(wiersz("1128"));
  EXPECT_EQ(trap.as_text("nr_nowy"), "1128");
  // The full identifier's precinct, once.
  EXPECT_EQ(d.rap_teryt, "143204_2.0033;");
}

TEST_F(RaportyPunktow, the_ticked_categories_stay_and_a_grouped_layout_lists_those_met) {
  struct przypadek {
    std::optional<std::set<std::string>> kategorie;
    int wierszy;
  };
  const przypadek przypadki[] = {
      {std::nullopt, 5},
      {std::set<std::string>{}, 0},
      {std::set<std::string>{"Punkty zmodyfikowane w ramach realizacji prac geodezyjnych"}, 2},
      {std::set<std::string>{std::string(kategoria_pusta)}, 1},
  };
  for (const auto& c : przypadki) {
    opcje_raportu_pkt o;
    o.wszystkie = true;
    o.kategorie = c.kategorie;
    zbierz_dane_raportu(k(), trap, trap2, o, nullptr);
    EXPECT_EQ(trap.record_count(), c.wierszy);
  }
  opcje_raportu_pkt o;
  o.wszystkie = true;
  o.ui = "2";
  o.uzywa_dot = true;
  zbierz_dane_raportu(k(), trap, trap2, o, nullptr);
  std::vector<std::string> kat;
  for (bool ok = trap2.first(); ok && !trap2.eof(); ok = trap2.next()) kat.push_back(trap2.as_text("kat"));
  // In the points' order (by their sort key), the empty category as "".
  EXPECT_EQ(kat.size(), 4u);
  EXPECT_NE(std::find(kat.begin(), kat.end(), ""), kat.end());
  // With previous states printed, the new point keeps none.
  ASSERT_TRUE(wiersz("B.5"));
  EXPECT_TRUE(trap.is_null("x_dot"));
  EXPECT_EQ(trap.as_text("id_dot"), "");
  EXPECT_EQ(*zmienna_raportu_pkt(k(), trap, 3, "", "status"), "nowy");
  EXPECT_EQ(*zmienna_raportu_pkt(k(), trap, 3, "", "lp"), "3");
  // The user's own project fields by their whole name; a name no field has, or no fields at
  // all, print nothing rather than the variable.
  const auto pola = [](std::string_view n) { return n == "Nr zlecenia" ? std::string("Z/17/2026") : std::string(); };
  EXPECT_EQ(*zmienna_raportu_pkt(k(), trap, 3, "", "inf_u_Nr zlecenia", pola), "Z/17/2026");
  EXPECT_EQ(*zmienna_raportu_pkt(k(), trap, 3, "", "inf_u_Nr", pola), "");
  EXPECT_EQ(*zmienna_raportu_pkt(k(), trap, 3, "", "inf_u_Nr zlecenia"), "");
}

}  // namespace
