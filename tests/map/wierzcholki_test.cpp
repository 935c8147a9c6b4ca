// Vertex editing: the changes an edit records, the layers offered for a shared vertex, and the
// save that moves the vertex in the neighbouring parcel too - checked with GEOS for the common
// boundary - and that one undo takes back exactly; boundary points of added and removed
// vertices of a parcel.

#include "map/wierzcholki.h"

#include <gtest/gtest.h>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "map/mapa_projektu.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "support/odmowa_zapisu.h"

namespace {

namespace gis = kit::gis;
using V = std::vector<double>;
constexpr double M = 1e20;
const QString dzialki = QStringLiteral("EGB_DzialkaEwidencyjna");

class Wierzcholki : public dira::test::maly_projekt {
 protected:
  int64_t ksztalt(const std::string& typ, const V& x, const V& y, const std::string& attr = "{}") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Attr"] = attr;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  gis::vector_layer* warstwa(const QString& n) { return static_cast<gis::vector_layer*>(m_map.get(n)); }
  gis::shape* shp(const QString& n, int64_t id) {
    auto* l = warstwa(n);
    return l ? l->find_first({.where = "id_obj=" + std::to_string(id)}) : nullptr;
  }
  /// The outline of a polygon row as a line.
  std::unique_ptr<gis::shape> obrys(int64_t id) {
    auto s = dira::obj_to_shp(wiersz("Obj", id));
    auto l = std::make_unique<gis::shape>(gis::shape_type::line);
    for (int i = 0; i < s->part_size(0); ++i) l->add_point(s->get_point(0, i));
    return l;
  }
  /// Rows as stored, every column, for an exact comparison.
  std::string stan(std::initializer_list<int64_t> ids) {
    std::string out;
    for (const int64_t id : ids) {
      auto r = m_db->execute_list("select quote(X), quote(Y), quote(Xp), quote(Yp), ifnull(Attr,''), ifnull(Links,''), "
                                  "ifnull(Redakcja,'') from Obj where id=?",
                                  {id});
      for (const auto& row : r->rows)
        for (const auto& c : row) out += dira::var_txt(c) + "|";
      out += "\n";
    }
    return out;
  }

  gis::map m_map;
  dira::mapa_projektu m_mapa{m_map};
};

TEST_F(Wierzcholki, AMovedSharedVertexKeepsTheCommonBoundaryAndOneUndoRestoresAll) {
  // Two parcels side by side (x northings, y eastings): A west of easting 10, B east of it.
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
  const int64_t b = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 10, 10, 20, 20, 10});
  // The boundary point at the common corner (10 N, 10 E) and its survey point.
  const int64_t pg = ksztalt("EGB_PunktGraniczny", {M, 0, 10}, {M, 0, 10}, R"({"idPunktu":"P1"})");
  const int64_t sp = ksztalt("Punkty", {M, 0, 10}, {M, 0, 10}, R"({"Numer":"P1"})");
  // A building far away, a hidden layer's line on the corner: neither is offered.
  const int64_t bud = ksztalt("EGB_Budynek", {M, 1, 2, 4, 4, 2, 2}, {M, 1, 2, 2, 4, 4, 2});
  ksztalt("Moje notatki", {M, 2, 10, 0}, {M, 2, 10, 0});
  m_mapa.wczytaj_mape(m_k, 0);
  warstwa(QStringLiteral("Moje notatki"))->hide_from_legend = true;

  gis::topology t;
  auto wspolna = [&] { return t.combine(*obrys(a), *obrys(b), gis::combine_op::intersection); };
  {
    auto w = wspolna();
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->length(), 10, 1e-9);
  }
  const std::string przed = stan({a, b, pg, sp, bud});

  // The editor drags A's vertex 2 (10 E, 10 N) to (11 E, 12 N), in two steps of one drag.
  auto* sa = shp(dzialki, a);
  ASSERT_TRUE(sa);
  std::vector<gis::point> pts;
  for (int i = 0; i < sa->part_size(0) - 1; ++i) pts.push_back(sa->get_point(0, i));
  ASSERT_EQ(pts[2], (gis::point{10, 10}));
  dira::zmiany_punktow z;
  z.zapamietaj(0, 2, {10.5, 11}, pts, sa->uid(), dzialki);
  pts[2] = {10.5, 11};
  z.zapamietaj(0, 2, {11, 12}, pts, sa->uid(), dzialki);
  ASSERT_EQ(z.lista().size(), 1u);
  EXPECT_EQ(z.lista()[0].pold, (gis::point{10, 10}));
  EXPECT_EQ(z.lista()[0].pnew, (gis::point{11, 12}));
  sa->set_point(0, 2, {11, 12});  // the editor's end of the edit

  std::vector<QString> oferowane;
  const auto w = dira::zapisz_edycje_wierzcholkow(m_k, m_map, dzialki, sa->uid(), z.lista(),
                                                  [&](const std::vector<QString>& o) {
                                                    oferowane = o;
                                                    return o;
                                                  });
  ASSERT_TRUE(w.zapisane);
  // The survey point, the boundary point and the neighbour stand there, in the map's order; the
  // edited parcel itself, the hidden layer and the building are not offered.
  EXPECT_EQ(oferowane,
            (std::vector<QString>{QStringLiteral("Punkty"), QStringLiteral("EGB_PunktGraniczny"), dzialki}));
  {
    SCOPED_TRACE("after the move");
    auto w2 = wspolna();
    ASSERT_TRUE(w2);
    // One common line from (10 E, 0 N) to (11 E, 12 N), the same in both parcels.
    EXPECT_NEAR(w2->length(), std::hypot(1.0, 12.0), 1e-9);
    EXPECT_TRUE(dira::obj_to_shp(wiersz("Obj", a))->relate(*dira::obj_to_shp(wiersz("Obj", b)), "FF2F11212"));
  }
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", b), "Y"), (V{M, 1, 10, 11, 20, 20, 10}));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", b), "X"), (V{M, 1, 0, 12, 10, 0, 0}));
  // The boundary point moved and keeps where it stood first; its survey point follows.
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", pg), "X"), (V{M, 0, 12}));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", pg), "Xp"), (V{M, 0, 10}));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", sp), "Y"), (V{M, 0, 11}));
  auto attr = kit::json::doc::parse(dira::var_txt(wiersz("Obj", sp)["Attr"]));
  EXPECT_EQ(dira::json_txt("KAT", &*attr), "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");

  // One undo group: its restore puts every row back as it was, to the last bit.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(stan({a, b, pg, sp, bud}), przed);
  // And the restore of the restore redoes it.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", b), "X"), (V{M, 1, 0, 12, 10, 0, 0}));
}

TEST_F(Wierzcholki, NoLayerChosenOrAMoveTakenBackMovesNothingElse) {
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
  const int64_t b = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 10, 10, 20, 20, 10});
  m_mapa.wczytaj_mape(m_k, 0);
  auto* sa = shp(dzialki, a);
  const std::vector<gis::point> pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  const std::string b_przed = stan({b});
  for (const bool cofniety : {false, true}) {
    SCOPED_TRACE(cofniety ? "taken back" : "no layer chosen");
    dira::zmiany_punktow z;
    z.zapamietaj(0, 2, {11, 12}, pts, sa->uid(), dzialki);
    sa->set_point(0, 2, cofniety ? gis::point{10, 10} : gis::point{11, 12});
    int pytania = 0;
    const auto w = dira::zapisz_edycje_wierzcholkow(m_k, m_map, dzialki, sa->uid(), z.lista(),
                                                    [&](const std::vector<QString>&) {
                                                      ++pytania;
                                                      return std::vector<QString>{};
                                                    });
    EXPECT_TRUE(w.zapisane);
    EXPECT_EQ(pytania, cofniety ? 0 : 1);
    EXPECT_EQ(stan({b}), b_przed);
  }
}

// A write that fails half way rolls the save back, and the map with it: the neighbours that
// had already moved on the map stand where the project still has them.
TEST_F(Wierzcholki, AFailedSaveLeavesTheNeighboursWhereTheProjectHasThem) {
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
  const int64_t b = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 10, 10, 20, 20, 10});
  const int64_t bud = ksztalt("EGB_Budynek", {M, 1, 10, 14, 14, 10, 10}, {M, 1, 10, 10, 14, 14, 10});
  m_mapa.wczytaj_mape(m_k, 0);
  const auto wkt = [&](const QString& n, int64_t id) { return shp(n, id)->to_wkt(); };
  const std::string b_mapa = wkt(dzialki, b), bud_mapa = wkt(QStringLiteral("EGB_Budynek"), bud);
  const std::string przed = stan({a, b, bud});
  // The building's row cannot be written: the save fails after the parcel B moved.
  ASSERT_TRUE(dira::test::odmow_zapisu(m_db->db(), {"zablokuj", "update", "Obj", "zablokowany", "ID", std::to_string(bud)}))
      << m_db->db().last_error();

  auto* sa = shp(dzialki, a);
  const std::vector<gis::point> pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  dira::zmiany_punktow z;
  z.zapamietaj(0, 2, {11, 12}, pts, sa->uid(), dzialki);
  sa->set_point(0, 2, {11, 12});
  const auto w = dira::zapisz_edycje_wierzcholkow(m_k, m_map, dzialki, sa->uid(), z.lista(),
                                                  [](const std::vector<QString>& o) { return o; });
  EXPECT_FALSE(w.zapisane);
  EXPECT_TRUE(w.zmienione.empty());
  EXPECT_EQ(stan({a, b, bud}), przed);
  EXPECT_EQ(wkt(dzialki, b), b_mapa);
  EXPECT_EQ(wkt(QStringLiteral("EGB_Budynek"), bud), bud_mapa);
}

TEST_F(Wierzcholki, TheRecordKeepsEveryChangeWithoutACap) {
  std::vector<gis::point> pts;
  for (int i = 0; i < 300; ++i) pts.push_back({double(i), 0});
  dira::zmiany_punktow z;
  // 300 distinct vertices moved: each keeps its own entry (no entry overwritten after 128).
  for (int i = 0; i < 300; ++i) z.zapamietaj(0, i, {double(i), 5}, pts, 1, QStringLiteral("Moje notatki"));
  ASSERT_EQ(z.lista().size(), 300u);
  EXPECT_EQ(z.lista()[200].pold, (gis::point{200, 0}));
  EXPECT_EQ(z.lista()[299].pnew, (gis::point{299, 5}));
  // Additions and removals count only for parcels; a locate is no change.
  z.zapamietaj(1, 1, {0.5, 0}, pts, 1, QStringLiteral("Moje notatki"));
  z.zapamietaj(3, 1, {1, 0}, pts, 1, dzialki);
  EXPECT_EQ(z.lista().size(), 300u);
  z.zapamietaj(1, 1, {0.5, 0}, pts, 1, dzialki);
  z.zapamietaj(2, 4, {4, 0}, pts, 1, dzialki);
  ASSERT_EQ(z.lista().size(), 302u);
  EXPECT_EQ(z.lista()[300].typ, dira::rodzaj_zmiany_punktu::dodanie);
  EXPECT_EQ(z.lista()[300].l1, (gis::point{0, 0}));
  EXPECT_EQ(z.lista()[300].l2, (gis::point{1, 0}));
  EXPECT_EQ(z.lista()[301].typ, dira::rodzaj_zmiany_punktu::usuniecie);
  EXPECT_EQ(z.lista()[301].l1, (gis::point{3, 0}));
  EXPECT_EQ(z.lista()[301].l2, (gis::point{5, 0}));
}

TEST_F(Wierzcholki, OneVertexToTheCentimetre) {
  // 12.336 and 12.344 are both 12.34; 12.346 is 12.35.
  ksztalt("EGB_Budynek", {M, 1, 0, 12.336, 12.336, 0, 0}, {M, 1, 0, 0, 12.336, 12.336, 0});
  ksztalt("RED_EGBB01", {M, 1, 0, 12.344, 12.344, 0, 0}, {M, 1, 0, 0, 12.344, 12.344, 0});
  m_mapa.wczytaj_mape(m_k, 0);
  EXPECT_EQ(dira::warstwy_z_punktem(m_map, {12.344, 12.344}, dzialki, 1),
            (std::vector<QString>{QStringLiteral("EGB_Budynek")}));
  EXPECT_TRUE(dira::warstwy_z_punktem(m_map, {12.346, 12.346}, dzialki, 1).empty());
}

TEST_F(Wierzcholki, AVertexAddedToAParcelGetsABoundaryPointAndARemovedOneLosesItsLink) {
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
  // A survey point with stabilisation 4 on the side, where a vertex is added.
  ksztalt("Punkty", {M, 0, 5}, {M, 0, 0}, R"({"Numer":"77","STB":"4","SPD":"1"})");
  // The corner (10 N, 10 E) has a linked boundary point; its vertex goes.
  auto r = m_db->new_record("Obj");
  r["Typ"] = std::string("EGB_PunktGraniczny");
  r["GML_Id"] = std::string("PL.PG.1");
  r["Attr"] = std::string(R"({"idPunktu":"12","numerOperatuTechnicznego":"P.1.2024"})");
  dira::ustaw_tablice_obj(r, "X", {M, 0, 10});
  dira::ustaw_tablice_obj(r, "Y", {M, 0, 10});
  const int64_t pg = m_db->add("Obj", r);
  m_db->update_field("Obj", a, "Links", std::string(R"({"punktGranicyDzialki":["PL.PG.0","PL.PG.1"]})"));
  m_mapa.wczytaj_mape(m_k, 0);
  auto* sa = shp(dzialki, a);
  std::vector<gis::point> pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  dira::zmiany_punktow z;
  z.zapamietaj(1, 1, {0, 5}, pts, sa->uid(), dzialki);  // on the west side, between (0,0) and (0,10)
  pts.insert(pts.begin() + 1, {0, 5});
  z.zapamietaj(2, 3, {10, 10}, pts, sa->uid(), dzialki);
  sa->reset();
  for (const auto& p : {gis::point{0, 0}, {0, 5}, {0, 10}, {10, 0}, {0, 0}}) sa->add_point(p);

  const auto w = dira::zapisz_edycje_wierzcholkow(m_k, m_map, dzialki, sa->uid(), z.lista(), {});
  ASSERT_TRUE(w.zapisane);
  // The new boundary point takes the survey point's data (a 2015 project's code).
  auto nowy = m_db->retrieve("Obj", "(typ='EGB_PunktGraniczny') and (id<>?)", {pg});
  ASSERT_TRUE(nowy);
  EXPECT_EQ(dira::var_txt((*nowy)["Kod"]), "EGBP04_02");
  auto na = kit::json::doc::parse(dira::var_txt((*nowy)["Attr"]));
  EXPECT_EQ(dira::json_txt("idPunktu", &*na), "77");
  EXPECT_EQ(dira::tablica_obj(*nowy, "X"), (V{M, 0, 5}));
  // The removed corner's point stays, unlinked; a survey point marks it as removed.
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["Links"]), R"({"punktGranicyDzialki":["PL.PG.0"]})");
  EXPECT_TRUE(m_db->retrieve("Obj", pg));
  auto usuniety = m_db->retrieve("Obj", "(typ='Punkty') and (jsonget(attr,'Numer')='12')", {});
  ASSERT_TRUE(usuniety);
  auto ua = kit::json::doc::parse(dira::var_txt((*usuniety)["Attr"]));
  EXPECT_EQ(dira::json_txt("KAT", &*ua), "Punkty usunięte z zasobu");
  EXPECT_EQ(dira::json_txt("Operat", &*ua), "P.1.2024");
  // The undo removes what the save added.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_FALSE(m_db->retrieve("Obj", "(typ='EGB_PunktGraniczny') and (id<>?)", {pg}));
  EXPECT_FALSE(m_db->retrieve("Obj", "(typ='Punkty') and (jsonget(attr,'Numer')='12')", {}));
}

}  // namespace
