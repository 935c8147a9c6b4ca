// Parcel heads: the lengths written along the sides of parcels and other line and area objects.

#include "map/czolowki.h"

#include <gtest/gtest.h>

#include <numbers>

#include "common/konwersje.h"
#include "map/opcje_wpisy.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using V = std::vector<double>;
// Marks the start of a part in a coordinate array. Two numbers precede the coordinates, this
// marker and the kind of the part, so {M, 2, 0, 7} holds the values 0 and 7.
constexpr double M = 1e20;
constexpr double pi = std::numbers::pi;

// The angle grows clockwise from east and is kept between -pi/2 and pi/2 so that the text is never
// upside down. South-west would be 3pi/4 and loses a half turn to become -pi/4. Due south stays at
// pi/2, as both ends of the range are allowed.
TEST(Czolowki, TheHeadStandsAlongItsSideAndUpright) {
  const struct {
    const char* nazwa;
    double ax, ay, bx, by;  // easting, northing
    double kat;
  } przypadki[] = {
      {"northwards", 0, 0, 0, 10, -pi / 2},
      {"southwards", 0, 10, 0, 0, pi / 2},
      {"westwards turns to 0", 10, 0, 0, 0, 0},
      {"eastwards", 0, 0, 10, 0, 0},
      {"north-east", 0, 0, 10, 10, -pi / 4},
      {"south-west turns by a half", 10, 10, 0, 0, -pi / 4},
      {"north-west turns by a half", 10, 0, 0, 10, pi / 4},
  };
  for (const auto& c : przypadki)
    EXPECT_NEAR(dira::kat_czolowki(c.ax, c.ay, c.bx, c.by), c.kat, 1e-12) << c.nazwa;
}

TEST(Czolowki, OneHeadPerSideOfTheFirstPart) {
  dira::ustawienia_czolowek u;
  // Without the projection reduction the lengths are the plain distances between the points.
  u.redukcja_odwz = false;
  // A square of four corners stored with its closing point, one side of zero length inside it.
  const V x{M, 1, 0, 0, 0, 12.3456, 12.3456, 0};
  // The corners start (0,0), (0,0), (0,10), so the first side has no length and gets no head. The
  // four heads left belong to the sides of 10 and 12.3456.
  const V y{M, 1, 0, 0, 10, 10, 0, 0};
  const auto h = dira::czolowki_obiektu(x, y, u);
  ASSERT_EQ(h.size(), 4u);
  const char* teksty[] = {"-10.00-", "-12.35-", "-10.00-", "-12.35-"};
  for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h[i].tekst, teksty[i]) << i;
  // A head stands at the middle of its side, here between (0,0) and (0,10).
  EXPECT_DOUBLE_EQ(h[0].x, 0);
  EXPECT_DOUBLE_EQ(h[0].y, 5);
  EXPECT_DOUBLE_EQ(h[1].x, 12.3456 / 2);
  EXPECT_DOUBLE_EQ(h[1].y, 10);
  // The decimals asked for.
  u.miejsca = 0;
  EXPECT_EQ(dira::czolowki_obiektu(x, y, u)[1].tekst, "-12-");
  // A second part gets none.
  const V x2{M, 2, 0, 3, M, 2, 100, 200};
  const V y2{M, 2, 0, 4, M, 2, 100, 200};
  // Only the side from (0,0) to (3,4) counts, and its length is 5. The second part would have
  // added a longer one.
  const auto h2 = dira::czolowki_obiektu(x2, y2, u);
  ASSERT_EQ(h2.size(), 1u);
  EXPECT_EQ(h2[0].tekst, "-5-");
}

TEST(Czolowki, TheReductionIsThatOfTheGridWithoutHeightUnlessAsked) {
  dira::ustawienia_czolowek u;
  // The reduction depends on the coordinate system, so the code of the grid has to be set before
  // lengths are asked for.
  u.epsg = "2178";
  u.miejsca = 4;
  // 1 km along the northing, far from the zone's meridian, where the grid stretches lengths.
  const V x{M, 2, 5790000, 5791000};
  const V y{M, 2, 7430000, 7430000};
  // z is the length with the projection reduction alone, the yardstick for the height checks
  // below.
  const double bez = 1000, z = dira::czolowki_obiektu(x, y, u)[0].dlugosc;
  EXPECT_NE(z, bez);
  u.redukcja_npm = true;
  u.wysokosc_npm = 0;
  EXPECT_DOUBLE_EQ(dira::czolowki_obiektu(x, y, u)[0].dlugosc, z) << "height 0 is no height";
  u.wysokosc_npm = 300;
  EXPECT_NE(dira::czolowki_obiektu(x, y, u)[0].dlugosc, z);
  // The height of 300 and its switch are still set here, yet the length returns to exactly 1000.
  u.redukcja_odwz = false;
  EXPECT_DOUBLE_EQ(dira::czolowki_obiektu(x, y, u)[0].dlugosc, bez) << "the sea level goes with the projection only";
}

class WstawCzolowki : public dira::test::maly_projekt {
 protected:
  // Adds an object with the given coordinate arrays and returns its ID. X and Y need the same
  // markers at the same places, since points are read by pairing them.
  int64_t obiekt_xy(const std::string& typ, const V& x, const V& y) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  // The condition goes into the SQL as it stands, so "1" counts every row of Obj.
  int64_t liczba(const std::string& where) {
    return dira::var_int(m_db->execute_list("select count(*) from Obj where " + where)->rows[0][0]);
  }
};

// The heads are label rows of their layer, written as one undo group that takes them all back.
TEST_F(WstawCzolowki, TheRowsOfTheHeadsAndTheirUndo) {
  const int64_t dz = obiekt_xy("EGB_DzialkaEwidencyjna", {M, 1, 0, 0, 20, 20, 0}, {M, 1, 0, 30, 30, 0, 0});
  const int64_t linia = obiekt_xy("GES_PrzewodWodociagowy", {M, 2, 0, 0}, {M, 2, 0, 7});
  const int64_t pkt = punkt("EGB_PunktGraniczny", 1, 1);
  // An object without coordinates. It and the point have no sides, so they add no heads and do not
  // stop the others from getting theirs.
  const int64_t pusty = obiekt("EGB_DzialkaEwidencyjna");
  dira::ustawienia_czolowek u;
  u.redukcja_odwz = false;
  u.wysokosc = "2,5";
  u.kolor = 255;
  u.miejsca = 1;
  const auto w = dira::wstaw_czolowki(m_k, {pkt, dz, pusty, linia}, u);
  ASSERT_TRUE(w);
  // Four sides of the parcel and one of the line.
  EXPECT_EQ(w.liczba, 5);
  EXPECT_EQ(w.warstwa, "Etykieta_czolowki");
  const auto r = m_db->execute_list(
      "select Etykieta, Size, Kolor, Align, Angle, Visible, ifnull(Dira,0), X, Y from Obj where Typ='Etykieta_czolowki' "
      "order by ID");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 5u);
  const char* teksty[] = {"-30.0-", "-20.0-", "-30.0-", "-20.0-", "-7.0-"};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& w0 = r->rows[i];
    EXPECT_EQ(dira::var_txt(w0[0]), teksty[i]);
    // Size holds tenths of the height setting, and the decimal comma is accepted: "2,5" is written
    // as 25.
    EXPECT_EQ(dira::var_int(w0[1]), 25);
    EXPECT_EQ(dira::var_int(w0[2]), 255);
    EXPECT_EQ(dira::var_int(w0[3]), 2);
    EXPECT_EQ(dira::var_int(w0[5]), 1);
    // Outside an atlas sheet Dira is 0 or null, which the select reads alike.
    EXPECT_EQ(dira::var_int(w0[6]), 0);
  }
  auto pierwsza = wiersz("Obj", dira::var_int(m_db->execute_list("select min(ID) from Obj where Typ='Etykieta_czolowki'")->rows[0][0]));
  // A label is a single point: the marker, the kind 0 and one coordinate. The first side runs from
  // (0,0) to (0,30), so its middle is (0,15).
  EXPECT_EQ(dira::tablica_obj(pierwsza, "X"), (V{M, 0, 0}));
  EXPECT_EQ(dira::tablica_obj(pierwsza, "Y"), (V{M, 0, 15}));

  const auto g = m_db->execute_list("select distinct UndoGrupa, UndoNazwa from Undo");
  ASSERT_TRUE(g);
  // One distinct group for five inserted rows means that a single restore takes them all back.
  ASSERT_EQ(g->rows.size(), 1u);
  EXPECT_EQ(dira::var_txt(g->rows[0][1]), "Wstawienie czołówek");
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, dira::var_txt(g->rows[0][0])));
  EXPECT_EQ(liczba("Typ='Etykieta_czolowki'"), 0);
  EXPECT_EQ(liczba("1"), 4) << "the objects stay";
}

TEST_F(WstawCzolowki, OnAnAtlasSheetTheyAreTheSheets) {
  const int64_t dz = obiekt_xy("EGB_DzialkaEwidencyjna", {M, 1, 0, 0, 20, 0}, {M, 1, 0, 30, 30, 0});
  dira::ustawienia_czolowek u;
  u.warstwa = "Boki";
  // The last argument is the sheet. It adds _ATLAS to the layer name and is stored in Dira, so
  // heads of a sheet stay apart from those of the map.
  const auto w = dira::wstaw_czolowki(m_k, {dz}, u, 9);
  ASSERT_TRUE(w);
  EXPECT_EQ(w.warstwa, "Boki_ATLAS");
  // The ring is a triangle, hence three heads. Size 18 comes from the height of 1.8 left at its
  // default.
  EXPECT_EQ(liczba("Typ='Boki_ATLAS' and Dira=9 and Size=18"), 3);
}

TEST_F(WstawCzolowki, TheSettingsAreTheProjects) {
  // Nothing has been saved yet, so these are the defaults that reading falls back on.
  const auto d = dira::czytaj_ustawienia_czolowek(*m_k.opcje);
  EXPECT_EQ(d.wysokosc, "1.8");
  EXPECT_EQ(d.miejsca, 2);
  EXPECT_EQ(d.kolor, 0);
  EXPECT_TRUE(d.redukcja_odwz);
  EXPECT_EQ(d.wysokosc_npm, 0);
  EXPECT_EQ(d.warstwa, "Etykieta_czolowki");

  dira::ustawienia_czolowek u;
  u.wysokosc = "3,5";
  u.kolor = 0x00FF00;
  u.miejsca = 3;
  u.redukcja_odwz = false;
  u.wysokosc_npm = 212.345;
  ASSERT_TRUE(dira::zapisz_ustawienia_czolowek(*m_k.opcje, u));
  // The height above sea level is stored as text with two decimals, so what is read back is 212.35
  // and not the 212.345 that was set.
  EXPECT_EQ(m_k.opcje->czytaj(dira::opc::ety_txt_pm), "212.35");
  const auto z = dira::czytaj_ustawienia_czolowek(*m_k.opcje);
  // The text height is kept as typed, comma included, and becomes a number only when it is used.
  EXPECT_EQ(z.wysokosc, "3,5");
  EXPECT_EQ(z.kolor, 0x00FF00);
  EXPECT_EQ(z.miejsca, 3);
  EXPECT_FALSE(z.redukcja_odwz);
  EXPECT_DOUBLE_EQ(z.wysokosc_npm, 212.35);

  // A height that is zero or not a number is replaced on reading, although the option itself
  // accepts the text.
  for (const char* zla : {"0", "abc", "0,0"}) {
    ASSERT_TRUE(m_k.opcje->ustaw(dira::opc::ety_txt_h, zla));
    EXPECT_EQ(dira::czytaj_ustawienia_czolowek(*m_k.opcje).wysokosc, "1.8") << zla;
  }
}

}  // namespace
