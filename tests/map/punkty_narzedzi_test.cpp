// The press snapping of the drawing and offsets tools, the stored survey point, the parcel of
// a click and the offsets of a point against a base line.

#include "map/punkty_narzedzi.h"

#include <gtest/gtest.h>

#include <numbers>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "map/mapa_projektu.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

namespace gis = kit::gis;
using V = std::vector<double>;
constexpr double M = 1e20;

class PunktyNarzedzi : public dira::test::maly_projekt {
 protected:
  int64_t ksztalt(const std::string& typ, const V& x, const V& y) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  gis::map m_map;
  dira::mapa_projektu m_mapa{m_map};
};

TEST_F(PunktyNarzedzi, APressSnapsToPointsThenVerticesThenOutlines) {
  // A 100 m parcel with its corner at the origin and a boundary point at (0 E, 50 N) on its side.
  ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 100, 100, 0, 0}, {M, 1, 0, 0, 100, 100, 0});
  ksztalt("EGB_PunktGraniczny", {M, 0, 50}, {M, 0, 0});
  m_mapa.wczytaj_mape(m_k, 0);
  const double d = 0.5;  // 5 px at 10 px per metre
  const struct {
    const char* nazwa;
    gis::point press;
    std::optional<gis::point> at;
    QColor kolor;
  } przypadki[] = {
      {"near the corner: the vertex", {0.3, 0.3}, gis::point{0, 0}, QColor(0, 0x80, 0)},
      {"near the side's middle: its nearest point", {100.3, 70}, gis::point{100, 70}, QColor(0, 0, 0xFF)},
      {"near the boundary point: the point first", {0.3, 50.2}, gis::point{0, 50}, QColor(0xFF, 0, 0)},
      {"inside the parcel, far from its outline: nothing", {50, 50}, std::nullopt, {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto s = dira::przyciagnij_nacisk(m_map, p.press, d, 500);
    ASSERT_EQ(s.has_value(), p.at.has_value());
    if (!s) continue;
    EXPECT_NEAR(s->p.x, p.at->x, 1e-9);
    EXPECT_NEAR(s->p.y, p.at->y, 1e-9);
    EXPECT_EQ(s->kolor, p.kolor);
  }
}

TEST_F(PunktyNarzedzi, ThePointToolStoresASurveyPointToTheCentimetre) {
  const int64_t id = dira::dodaj_punkt(m_k, {600000.1234, 500000.5678}, 112.5, 7);
  ASSERT_GT(id, 0);
  const auto o = wiersz("Obj", id);
  EXPECT_EQ(dira::var_txt(o["Typ"]), "Punkty");
  EXPECT_EQ(dira::tablica_obj(o, "X"), (V{M, 0, 500000.57}));
  EXPECT_EQ(dira::tablica_obj(o, "Y"), (V{M, 0, 600000.12}));
  EXPECT_EQ(dira::var_int(o["Dira"]), 7);
  auto a = kit::json::doc::parse(dira::var_txt(o["Attr"]));
  EXPECT_EQ(dira::json_txt("H", &*a), "112.5");
  EXPECT_EQ(dira::json_txt("Numer", &*a), "");
  EXPECT_TRUE(a->root().present("Data"));
  // Without a height no "H".
  auto b = kit::json::doc::parse(dira::var_txt(wiersz("Obj", dira::dodaj_punkt(m_k, {1, 2}, std::nullopt))["Attr"]));
  EXPECT_FALSE(b->root().present("H"));
}

TEST_F(PunktyNarzedzi, TheParcelOfAClickInTheProjectsSystem) {
  gis::shape s(gis::shape_type::polygon);
  for (const auto& p : {gis::point{637000, 486000}, {637020, 486000}, {637020, 486030}, {637000, 486000}}) s.add_point(p);
  const int64_t id = dira::zapisz_dzialke(m_k, s, "141201_1.0001.2/1", "2180");
  ASSERT_GT(id, 0);
  const auto o = wiersz("Obj", id);
  EXPECT_EQ(dira::tablica_obj(o, "Y")[2], 637000);
  auto a = kit::json::doc::parse(dira::var_txt(o["Attr"]));
  EXPECT_EQ(dira::json_txt("idDzialki", &*a), "141201_1.0001.2/1");
  EXPECT_TRUE(dira::var_txt(o["Dira"]).empty());
  // In zone 2000/7 the parcel is converted: its area stays within a square metre (scale of the zones).
  const int64_t id7 = dira::zapisz_dzialke(m_k, s, "x", "2178");
  ASSERT_GT(id7, 0);
  const auto s7 = dira::obj_to_shp(wiersz("Obj", id7));
  EXPECT_GT(dira::tablica_obj(wiersz("Obj", id7), "Y")[2], 7'000'000);
  EXPECT_NEAR(s7->area(), s.area(), 1);
}

TEST_F(PunktyNarzedzi, OffsetsOfAPointAgainstABaseLine) {
  // A = (0, 0), B = (0, 10), P = (3, 4) as (northing, easting).
  const auto d = dira::oblicz_domiar({0, 0}, {0, 10}, {3, 4});
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->s, 4);
  EXPECT_DOUBLE_EQ(d->o, -3);
  EXPECT_EQ(d->f, (gis::point{0, 4}));
  EXPECT_DOUBLE_EQ(d->kat, -std::numbers::pi / 2);
  EXPECT_EQ(d->just_s, 6);  // left of A->B gives 4; the azimuth of 100 grads swaps it
  EXPECT_TRUE(d->etykieta_o);
  EXPECT_FALSE(dira::oblicz_domiar({1, 1}, {1, 1}, {3, 4}));

  const int64_t linia = dira::zapisz_domiar(m_k, *d, {3, 4}, "");
  ASSERT_GT(linia, 0);
  const auto l = wiersz("Obj", linia);
  EXPECT_EQ(dira::var_txt(l["Typ"]), "Moje notatki");
  EXPECT_EQ(dira::tablica_obj(l, "X"), (V{M, 2, 0, 3}));
  EXPECT_EQ(dira::tablica_obj(l, "Y"), (V{M, 2, 4, 4}));
  auto t = m_db->execute_list("select etykieta, x, y, align from Obj where typ='Etykieta' order by id");
  ASSERT_EQ(t->rows.size(), 2u);
  EXPECT_EQ(dira::var_txt(t->rows[0][0]), "4.00");
  EXPECT_EQ(dira::var_txt(t->rows[1][0]), "3.00");
  auto e = m_db->retrieve("Obj", "etykieta='3.00'", {});
  EXPECT_EQ(dira::tablica_obj(*e, "X"), (V{M, 0, 1.5}));
  EXPECT_EQ(dira::tablica_obj(*e, "Y"), (V{M, 0, 4}));
  // Upper centre is stored as justification 2 ("UPCENTER"); middle right as 4 ("MIDDLERIGHT").
  EXPECT_EQ(dira::var_int((*e)["Align"]), 2);
  EXPECT_EQ(dira::var_int(m_db->retrieve("Obj", "etykieta='4.00'", {})->operator[]("Align")), 4);
}

}  // namespace
