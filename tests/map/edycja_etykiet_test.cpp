// A label edited by a double click: what the dialog's values store and show again, and the
// leader line made, laid anew and deleted with it.

#include "map/edycja_etykiet.h"

#include <gtest/gtest.h>

#include <numbers>

#include "common/konwersje.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using V = std::vector<double>;
constexpr double M = 1e20;

class EdycjaEtykiet : public dira::test::maly_projekt {
 protected:
  int64_t etykieta(double x, double y, const std::string& tekst, int align, int size, const std::string& ref = "",
                   const std::string& typ = "Etykieta") {
    const int64_t id = punkt(typ, x, y);
    auto r = wiersz("Obj", id);
    r["Etykieta"] = tekst;
    r["Align"] = int64_t{align};
    r["Size"] = int64_t{size};
    if (!ref.empty()) r["Ref"] = ref;
    EXPECT_TRUE(m_db->update("Obj", r));
    return id;
  }
  int64_t liczba(const std::string& where) {
    return dira::var_int(m_db->execute_list("select count(*) from Obj where " + where)->rows[0][0]);
  }
};

// What the dialog shows, typed again unchanged, stores what was there: the round trip of the
// height on the main map and on an atlas sheet, and of the angle.
TEST_F(EdycjaEtykiet, TheDialogsValuesRoundTrip) {
  const struct {
    const char* nazwa;
    const char* wpisane;  // the height as typed
    double stopnie;       // the angle as typed
    double skala;         // the map's scale
    int64_t size;         // stored
    double angle;         // stored
  } przypadki[] = {
      {"main map", "2.5", 0, 500, 25, 0},
      {"atlas sheet 1:1000", "2.5", 0, 1000, 50, 0},
      {"atlas sheet 1:2000, decimal comma", "1,8", 0, 2000, 72, 0},
      {"quarter turn", "2.5", 90, 500, 25, std::numbers::pi / 2},
      {"no number is 1.8 mm", "abc", -45, 500, 18, -std::numbers::pi / 4},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const int64_t id = etykieta(100, 200, "12/3", 5, 18);
    auto e = dira::czytaj_etykiete_mapy(m_k, id, c.skala);
    ASSERT_TRUE(e);
    e->size = dira::wysokosc_etykiety(c.wpisane);
    e->angle = c.stopnie * std::numbers::pi / 180;
    e->align = 8;
    e->kolor = 255;
    e->etykieta = "12/4";
    ASSERT_TRUE(dira::zapisz_etykiete_mapy(m_k, *e, c.skala, c.skala > 500 ? 7 : 0));
    const auto r = wiersz("Obj", id);
    EXPECT_EQ(dira::var_int(r["Size"]), c.size);
    EXPECT_NEAR(dira::var_float(r["Angle"]), c.angle, 1e-12);
    EXPECT_EQ(dira::var_int(r["Align"]), 8);
    EXPECT_EQ(dira::var_int(r["Kolor"]), 255);
    EXPECT_EQ(dira::var_txt(r["Etykieta"]), "12/4");
    // Reopened, the dialog shows what was typed.
    const auto znow = dira::czytaj_etykiete_mapy(m_k, id, c.skala);
    ASSERT_TRUE(znow);
    EXPECT_EQ(dira::wysokosc_txt(znow->size), dira::wysokosc_txt(dira::wysokosc_etykiety(c.wpisane)));
    EXPECT_NEAR(znow->angle * 180 / std::numbers::pi, c.stopnie, 1e-9);
    EXPECT_FALSE(znow->odn);
  }
}

// A label of a boundary point: ticked, the leader starts at the point and ends at the label's
// box (k = 1.15, 1.8 mm, ten characters: 6.21 m long, 1.410667 below a label anchored at its
// lower right corner); edited again it keeps its anchor and follows the box; unticked it is
// deleted; undone, every step comes back.
TEST_F(EdycjaEtykiet, TheLeaderLineIsMadeFromThePointLaidAnewAndDeleted) {
  m_k.opcje_usera.wsp_etykiet = 1.15;
  punkt("EGB_PunktGraniczny", 5000, 6000, "PL.PZGIK.1_pkt1");
  const int64_t id = etykieta(5003, 6004, "1234567890", 1, 18, "PL.PZGIK.1_pkt1");

  auto e = *dira::czytaj_etykiete_mapy(m_k, id);
  EXPECT_FALSE(e.odn);
  e.odn = true;
  const auto w1 = dira::zapisz_etykiete_mapy(m_k, e);
  ASSERT_TRUE(w1);
  EXPECT_EQ(w1.odnosnik, dira::zmiana_odnosnika::utworzony);
  auto o = wiersz("Obj", w1.id_odnosnika);
  EXPECT_EQ(dira::var_txt(o["Typ"]), "Odnosnik");
  EXPECT_EQ(dira::var_int(o["Redakcja"]), id);
  EXPECT_EQ(dira::var_txt(o["Ref"]), "PL.PZGIK.1_pkt1");
  // Anchor 1: the leader runs along the underline from the label's point.
  auto x = dira::tablica_obj(o, "X"), y = dira::tablica_obj(o, "Y");
  ASSERT_EQ(x.size(), 5u);
  EXPECT_EQ(x[2], 5000);
  EXPECT_EQ(y[2], 6000);
  EXPECT_NEAR(x[3], 5003, 1e-9);
  EXPECT_NEAR(y[3], 6004, 1e-9);
  EXPECT_NEAR(x[4], 5003, 1e-9);
  EXPECT_NEAR(y[4], 6004 + 6.21, 1e-9);
  EXPECT_TRUE(dira::czytaj_etykiete_mapy(m_k, id)->odn);

  // Anchored at the lower right the box's underline lies the text's height lower.
  e.align = 7;
  const auto w2 = dira::zapisz_etykiete_mapy(m_k, e);
  ASSERT_TRUE(w2);
  EXPECT_EQ(w2.odnosnik, dira::zmiana_odnosnika::przeliczony);
  EXPECT_EQ(w2.id_odnosnika, w1.id_odnosnika);
  o = wiersz("Obj", w1.id_odnosnika);
  x = dira::tablica_obj(o, "X");
  y = dira::tablica_obj(o, "Y");
  ASSERT_EQ(x.size(), 5u);
  EXPECT_EQ(x[2], 5000) << "the anchor stays";
  EXPECT_NEAR(x[3], 5003 - 1.410667, 1e-6);
  EXPECT_NEAR(y[4], 6004 + 6.21, 1e-9);
  EXPECT_EQ(liczba("typ='Odnosnik'"), 1);

  e.odn = false;
  const auto w3 = dira::zapisz_etykiete_mapy(m_k, e);
  ASSERT_TRUE(w3);
  EXPECT_EQ(w3.odnosnik, dira::zmiana_odnosnika::usuniety);
  EXPECT_EQ(liczba("typ='Odnosnik'"), 0);
  EXPECT_FALSE(dira::czytaj_etykiete_mapy(m_k, id)->odn);

  // The three edits are three undo groups; the newest first brings the leader back.
  const auto grupy = m_db->execute_list("select UndoGrupa from Undo group by UndoGrupa order by max(ID) desc");
  ASSERT_TRUE(grupy);
  ASSERT_EQ(grupy->rows.size(), 3u);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, dira::var_txt(grupy->rows[0][0])));
  EXPECT_EQ(liczba("typ='Odnosnik'"), 1);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, dira::var_txt(grupy->rows[1][0])));
  EXPECT_EQ(dira::var_int(wiersz("Obj", id)["Align"]), 1);
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", w1.id_odnosnika), "X")[3], 5003);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, dira::var_txt(grupy->rows[2][0])));
  EXPECT_EQ(liczba("typ='Odnosnik'"), 0);
}

// A label of a line, or one that names nothing, leads from its own point; an atlas sheet's
// leader is of the sheet's class and on the sheet.
TEST_F(EdycjaEtykiet, ALeaderOfNoPointStartsAtTheLabel) {
  auto l = m_db->new_record("Obj");
  l["Typ"] = std::string("GES_PrzewodWodociagowy");
  l["GML_Id"] = std::string("g_linia");
  dira::ustaw_tablice_obj(l, "X", {M, 2, 0, 10});
  dira::ustaw_tablice_obj(l, "Y", {M, 2, 0, 10});
  ASSERT_GT(m_db->add("Obj", l), 0);
  const struct {
    const char* nazwa;
    const char* ref;
    int dodi;
    const char* typ;
  } przypadki[] = {
      {"line", "g_linia", 0, "Odnosnik"},
      {"missing object", "g_nie_ma", 0, "Odnosnik"},
      {"no reference, atlas sheet", "", 12, "Odnosnik_ATLAS"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const int64_t id = etykieta(30, 40, "w110", 6, 18, c.ref);
    auto e = *dira::czytaj_etykiete_mapy(m_k, id);
    e.odn = true;
    const auto w = dira::zapisz_etykiete_mapy(m_k, e, c.dodi ? 1000 : 500, c.dodi);
    ASSERT_TRUE(w);
    const auto o = wiersz("Obj", w.id_odnosnika);
    EXPECT_EQ(dira::var_txt(o["Typ"]), c.typ);
    EXPECT_EQ(dira::int_or0(o["Dira"]), c.dodi);
    const auto x = dira::tablica_obj(o, "X"), y = dira::tablica_obj(o, "Y");
    ASSERT_GE(x.size(), 3u);
    EXPECT_EQ(x[2], 30);
    EXPECT_EQ(y[2], 40);
  }
}

TEST(EtykietaDoEdycji, ADoubleClickEditsLabelsAndPointsThatShowOne) {
  using T = kit::gis::shape_type;
  const struct {
    const char* warstwa;
    T typ;
    const char* etykieta;
    bool edycja;
  } przypadki[] = {
      {"Etykieta", T::point, "", true},
      {"Etykieta_ATLAS", T::point, "12", true},
      {"Etykieta_czolowki", T::point, "-12.35-", true},
      {"EGB_PunktGraniczny", T::point, "5", true},
      {"EGB_PunktGraniczny", T::point, "", false},
      {"EGB_DzialkaEwidencyjna", T::polygon, "12/3", false},
      {"Odnosnik", T::line, "", false},
  };
  for (const auto& c : przypadki)
    EXPECT_EQ(dira::etykieta_do_edycji(c.warstwa, c.typ, c.etykieta), c.edycja) << c.warstwa << " " << c.etykieta;
}

TEST_F(EdycjaEtykiet, ALabelThatIsGoneWritesNothing) {
  dira::etykieta_edycji e;
  e.id = 999;
  e.odn = true;
  EXPECT_FALSE(dira::zapisz_etykiete_mapy(m_k, e));
  EXPECT_EQ(liczba("1"), 0);
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from Undo")->rows[0][0]), 0);
}

}  // namespace
