/*
 * Checks the helpers that decide by a layer's name or number how it is treated: working layer or
 * not, line style, atlas or plain layer, reduced name, and the scale stored with an atlas sheet.
 * The first tests call pure functions or build a map by hand, so they need no project. The last
 * two run on the small project of the SkalaObj fixture, where rows go into "Obj" first and are
 * then read back by id or loaded into a map.
 */
#include "map_service/warstwy_pomoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/gis/map.h"
#include "model/atlas.h"
#include "map/mapa_projektu.h"
#include "map/narzedzia.h"
#include "map_service/usluga_sceny.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

TEST(WarstwyPomoc, WorkingLayers) {
  const struct {
    const char* name;
    bool working;
  } cases[] = {{"Moje notatki", true}, {"DRAW", true}, {"Ramka szablonu druku", true}, {"Punkty", false},
               {"select_bx", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dira::war_systemowa(c.name), c.working);
  }
}

TEST(WarstwyPomoc, LineStylesByNumber) {
  // Numbers without a pattern of their own, zero and negative ones included, fall back to the
  // solid line.
  for (int n : {0, 1, 10, -3}) EXPECT_EQ(dira::linia_styl_kod(n), "STOCK:SOLID") << n;
  EXPECT_EQ(dira::linia_styl_kod(2), "CODE:&FOR(100%)LINE(57T)MOVE(57T 0)END()");
  EXPECT_EQ(dira::linia_styl_kod(6), "CODE:&LINE(100%)GOTO(100%)DRAW(-140T 60T)GOTO(100%)DRAW(-140T -60T)");
}

TEST(GisTool, BitsAreFixed) {
  using dira::Tgis_tool;
  // The set's value is a bit mask: 0x400000 is bit 22, and the three selection tools below fill
  // bits 0 to 2, 1 + 2 + 4 = 7.
  EXPECT_EQ(dira::Tgis_tool_set({Tgis_tool::gtEtyk}).value(), 0x400000u);
  EXPECT_EQ(dira::Tgis_tool_set({Tgis_tool::gtSelect, Tgis_tool::gtSelectRect, Tgis_tool::gtSelectEll}).value(), 0x7u);
}

TEST(WarstwyPomoc, AtlasesAndPickableLayers) {
  kit::gis::map m;
  auto add = [&](const char* name, bool hidden) {
    auto l = std::make_unique<kit::gis::vector_layer>();
    l->name = name;
    l->hide_from_legend = hidden;
    m.add(std::move(l));
  };
  add("ATLAS_a", false);
  add("ATLAS_x", true);
  add("atlas_y", false);
  add("EGB_Budynek", false);
  dira::usluga_sceny mapa(&m);
  auto atlasy = dira::atlasy_lista(mapa);
  // Only "ATLAS_a" counts: "ATLAS_x" is hidden from the legend, and "atlas_y" fails because the
  // prefix is case-sensitive. The name comes back without its prefix.
  ASSERT_EQ(atlasy.size(), 1u);
  EXPECT_EQ(atlasy[0], "a");
  auto wybor = dira::warstwy_do_wyboru(mapa);
  EXPECT_EQ(wybor.size(), 3u);
}

TEST(WarstwyPomoc, ReducedNames) {
  // This name also ends in "_ATLAS", so cutting only the shorter suffix would leave
  // "EGB_DzialkaEwidencyjna_Z".
  EXPECT_EQ(dira::nazwa_zredukowana("EGB_DzialkaEwidencyjna_Z_ATLAS"), "EGB_DzialkaEwidencyjna");
  EXPECT_EQ(dira::nazwa_zredukowana("EGB_DzialkaEwidencyjna_ATLAS"), "EGB_DzialkaEwidencyjna");
  EXPECT_EQ(dira::nazwa_zredukowana("Punkty"), "Punkty");
}

class SkalaObj : public dira::test::maly_projekt {};

TEST_F(SkalaObj, ScaleOfAnAtlasSheet) {
  const int64_t a = obiekt("ATLAS_x", R"({"Skala":"1000"})");
  const int64_t b = obiekt("ATLAS_x", R"({"Skala":"1 000"})");
  const int64_t c = obiekt("ATLAS_x", R"({"Inne":"1"})");
  EXPECT_EQ(dira::skala_obj(m_db.get(), a), 1000);
  // A space inside the number makes it unreadable, so the result is 500, as for a missing "Skala"
  // or an id with no row.
  EXPECT_EQ(dira::skala_obj(m_db.get(), b), 500);
  EXPECT_EQ(dira::skala_obj(m_db.get(), c), 500);
  EXPECT_EQ(dira::skala_obj(m_db.get(), 99999), 500);
}

// A project's map loaded again gives back its atlases under their own names, a template's name
// with its scale ("1:500") too, which the layer naming by a type's part after ":" took for a
// prefix: "Atlas A4 1:500 ..." came back as a layer "500 ..." and left the Atlas tab. A prefixed
// type still names its layer by its part after ":".
TEST_F(SkalaObj, TheAtlasesOfAReloadedMapKeepTheirNamesWithAColon) {
  const auto dodaj = [&](const std::string& typ, double x) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["X"] = kit::db::encode(std::vector<double>{1e20, 0, x});
    r["Y"] = kit::db::encode(std::vector<double>{1e20, 0, x});
    // ASSERT_GT needs a function returning void, and a failure leaves only this lambda, not the
    // test.
    ASSERT_GT(m_db->add("Obj", r), 0);
  };
  dodaj(dira::typ_atlasu("Atlas A4 1:500 (szczegół 1:1000)"), 10);
  dodaj(dira::typ_atlasu("Gmina"), 20);
  dodaj("egb:Linie", 30);
  kit::gis::map m;
  dira::mapa_projektu mp(m);
  mp.wczytaj_mape(m_k, 0);
  std::vector<std::string> atlasy;
  dira::usluga_sceny mapa(&m);
  for (const auto& a : dira::atlasy_lista(mapa)) atlasy.push_back(a.toStdString());
  // Sorted because the order of the list is not under test.
  std::sort(atlasy.begin(), atlasy.end());
  EXPECT_EQ(atlasy, (std::vector<std::string>{"Atlas A4 1:500 (szczegół 1:1000)", "Gmina"}));
  EXPECT_NE(m.get(u"Linie"), nullptr);
}

}  // namespace
