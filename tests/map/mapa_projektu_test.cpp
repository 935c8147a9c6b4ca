/*
 * Checks that a map's layers are built from the rows of Obj and stay in step with them through
 * refreshes, reordering, undo, redo and painting. The tests add rows first and then call
 * wczytaj_mape, which sorts the objects into layers named after their types. Later changes go to
 * the database and reach the map through a refresh or through przywroc_grupe, which restores a
 * recorded group and updates the layers it touched. Options are session-wide state, so the fixture
 * loads them before a test and clears them after it.
 */
#include "map/mapa_projektu.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "map/cofnij_lista.h"
#include "map/warstwy_operacje.h"
#include "model/cofnij.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

namespace gis = kit::gis;
// In this file's arrays the number after this marker is 0 for a point, 1 for a closed ring and 2
// for a line.
constexpr double M = 1e20;

class MapaProjektu : public dira::test::maly_projekt {
 protected:
  // The base class must be set up first: the order file is written into its directory. A test that
  // needs another order overwrites that file before it loads the map.
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    // A smaller kolej puts a layer nearer the top, so these three come out as boundary points (5),
    // buildings (50), parcels (100).
    dira::test::write_file(m_dir / "kolej.SZ",
                           "[war1]\nnazwa=EGB_DzialkaEwidencyjna\nkolej=100\nkolor=255\n"
                           "[war2]\nnazwa=EGB_Budynek\nkolej=50\n[war3]\nnazwa=egb_punktgraniczny\nkolej=5\n");
    m_mapa.plik_kolejnosci = m_dir / "kolej.SZ";
  }
  // The options outlive the fixture object; left in place, one test's switches and saved layer
  // settings would leak into the next.
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  // Returns the new row's id. A dira of 0 puts the object on the main map, another value on the
  // sheet of that number.
  int64_t ksztalt(const std::string& typ, std::vector<double> x, std::vector<double> y, int dira = 0) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Dira"] = int64_t{dira};
    // The parameter dira does not hide the namespace here, because the lookup of a name before ::
    // skips variables.
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  // The ring is closed by repeating its first corner: for (0, 0) and side 10 it runs (0,0),
  // (0,10), (10,10), (10,0), (0,0).
  int64_t kwadrat(const std::string& typ, double x0, double y0, double a = 10) {
    return ksztalt(typ, {M, 1, x0, x0, x0 + a, x0 + a, x0}, {M, 1, y0, y0 + a, y0 + a, y0, y0});
  }
  std::vector<QString> nazwy() {
    std::vector<QString> r;
    for (auto* l : m_map.layers()) r.push_back(l->name);
    return r;
  }
  // The cast is unchecked, so n must name a vector layer; a null pointer stays null, which lets
  // tests assert on the result.
  gis::vector_layer* warstwa(const char* n) { return static_cast<gis::vector_layer*>(m_map.get(QString::fromLatin1(n))); }

  // Must stay declared before m_mapa, which is built on it and has to be destroyed first.
  gis::map m_map;
  dira::mapa_projektu m_mapa{m_map};
};

TEST_F(MapaProjektu, ObjectsOpenIntoLayersInTheOrderOfTheOrderFile) {
  kwadrat("EGB_DzialkaEwidencyjna", 0, 0);
  kwadrat("EGB_Budynek", 2, 2, 3);
  ksztalt("EGB_PunktGraniczny", {M, 0, 0}, {M, 0, 0});
  ksztalt("GES_PrzewodGazowy", {M, 2, 0, 10}, {M, 2, 0, 10});
  kwadrat("Grafika", 50, 50);
  // The layer is named by the part after the colon, so this object is looked for below as OT_Mur.
  ksztalt("OT_Budowle:OT_Mur", {M, 2, 1, 2}, {M, 2, 1, 2});
  const int64_t ukryty = kwadrat("EGB_Budynek", 30, 30, 3);
  m_db->update_field("Obj", ukryty, "Visible", false);
  kwadrat("RED_EGBB01", 0, 0);
  kwadrat("EGB_Budynek", 100, 100);  // atlas copy on sheet 7 is not loaded on the main map
  // The sheet copy is this building at (200, 200); the one at (100, 100) keeps Dira 0 and is
  // loaded.
  m_db->update_field("Obj", kwadrat("EGB_Budynek", 200, 200), "Dira", int64_t{7});

  m_mapa.wczytaj_mape(m_k, 0);

  // Top first: working layers, then Grafika (last made), then by the order file, then parcels.
  std::vector<QString> obiektowe;
  // Leaves out layers without a group, and three that have a group but hold none of the objects
  // added above.
  for (const auto& n : nazwy())
    if (m_mapa.grupa_warstwy(n) != "" && n != "Moje notatki" && n != "Etykieta" && n != "Ramka szablonu druku")
      obiektowe.push_back(n);
  const std::vector<QString> oczekiwane{"Grafika", "RED_EGBB01", "OT_Mur", "GES_PrzewodGazowy", "EGB_PunktGraniczny",
                                        "EGB_Budynek", "EGB_DzialkaEwidencyjna"};
  // RED_ layers are in no group for an ordinary account.
  std::vector<QString> bez_red;
  // The list read from the map has already lost its groupless layers, so the same name must go
  // from the expected one before they are compared.
  for (const auto& n : oczekiwane)
    if (n != "RED_EGBB01") bez_red.push_back(n);
  EXPECT_EQ(obiektowe, bez_red);
  EXPECT_TRUE(m_map.get(u"RED_EGBB01")->hide_from_legend);
  EXPECT_EQ(m_mapa.grupa_warstwy("OT_Mur"), dira::grupa_bdt);
  EXPECT_EQ(m_mapa.grupa_warstwy("GES_PrzewodGazowy"), dira::grupa_ges);
  EXPECT_EQ(warstwa("EGB_Budynek")->count(), 2u);  // the hidden one and the sheet copy stay out
  // find_field gives a negative index for a missing field: the parcel layer has grupa_rej, the
  // building layer does not.
  EXPECT_GE(warstwa("EGB_DzialkaEwidencyjna")->find_field("grupa_rej"), 0);
  EXPECT_LT(warstwa("EGB_Budynek")->find_field("grupa_rej"), 0);
  // The parcel layer takes its colour from the order file.
  EXPECT_EQ(warstwa("EGB_DzialkaEwidencyjna")->params().at(0).line.color.color(), 0xFFFF0000u);
  for (const char* n : {"select_p", "select_b", "l_tmp", "draw", "edtlayer"}) {
    ASSERT_TRUE(m_map.get(QString::fromLatin1(n))) << n;
    EXPECT_TRUE(m_map.get(QString::fromLatin1(n))->hide_from_legend);
  }
  // The default passed is false, so true can come only from an option stored during the load.
  EXPECT_TRUE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "fix_shape", false));
}

// A move takes the layer one place and the next move back brings it back; an undone delete
// leaves its layer where it was; the next load draws the moved layers where they were put.
TEST_F(MapaProjektu, LayersMoveOnePlaceAndStayThere) {
  dira::test::write_file(m_dir / "kolej.SZ",
                         "[war1]\nnazwa=EGB_A\nkolej=1\n[war2]\nnazwa=EGB_B\nkolej=2\n"
                         "[war3]\nnazwa=EGB_C\nkolej=3\n[war4]\nnazwa=EGB_D\nkolej=4\n");
  for (const char* n : {"EGB_D", "EGB_C", "EGB_B", "EGB_A"}) kwadrat(n, 0, 0);
  const int64_t c = kwadrat("EGB_C", 20, 20);
  m_mapa.wczytaj_mape(m_k, 0);
  const auto kolejnosc = [&] {
    std::vector<QString> r;
    for (const auto& n : nazwy())
      if (n.startsWith(QLatin1String("EGB_"))) r.push_back(n);
    return r;
  };
  using v = std::vector<QString>;
  ASSERT_EQ(kolejnosc(), (v{"EGB_A", "EGB_B", "EGB_C", "EGB_D"}));

  // The last argument is the direction, true for up. The call also takes the session's options,
  // where the new order has to be kept if it is to survive a reload.
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m_map, warstwa("EGB_B"), false), dira::wynik_kolejnosci::przesunieta);
  EXPECT_EQ(kolejnosc(), (v{"EGB_A", "EGB_C", "EGB_B", "EGB_D"}));
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m_map, warstwa("EGB_B"), true), dira::wynik_kolejnosci::przesunieta);
  EXPECT_EQ(kolejnosc(), (v{"EGB_A", "EGB_B", "EGB_C", "EGB_D"}));
  // The first layer has nowhere to go; the result says so and the order stays as it was for the
  // next move.
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m_map, warstwa("EGB_A"), true), dira::wynik_kolejnosci::na_gorze);
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m_map, warstwa("EGB_C"), true), dira::wynik_kolejnosci::przesunieta);
  EXPECT_EQ(kolejnosc(), (v{"EGB_A", "EGB_C", "EGB_B", "EGB_D"}));

  // An object deleted and its delete undone: the layer is refreshed where it is.
  dira::cofanie grupa;
  // The order matters: the group is started, the row is added to it while it still exists, the
  // group is written, and only then is the object deleted.
  ASSERT_NE(dira::undo_start(grupa, *m_db, "Usunięcie"), dira::wynik_cofania::niezapisana);
  ASSERT_TRUE(dira::undo_dodaj(grupa, *m_db, c));
  ASSERT_EQ(dira::undo_wyslij(grupa, m_db.get()), dira::wynik_cofania::zapisana);
  m_db->remove("Obj", c);
  m_mapa.refresh_layer("EGB_C", 0);
  EXPECT_EQ(warstwa("EGB_C")->count(), 1u);
  // The list runs from the newest group, so index 0 is the delete just recorded.
  dira::przywroc_grupe(m_mapa, dira::lista_cofnij(*m_db, dira::undo_cofnij, 0).at(0).id);
  EXPECT_EQ(warstwa("EGB_C")->count(), 2u);
  EXPECT_EQ(kolejnosc(), (v{"EGB_A", "EGB_C", "EGB_B", "EGB_D"}));

  // The order file still ranks EGB_B before EGB_C, so a reload that went by the file alone would
  // undo the move.
  m_mapa.wczytaj_mape(m_k, 0);
  EXPECT_EQ(kolejnosc(), (v{"EGB_A", "EGB_C", "EGB_B", "EGB_D"}));
}

TEST_F(MapaProjektu, SavedLayerOptionsAreAppliedOnLoad) {
  kwadrat("EGB_Budynek", 0, 0);
  // The keys are the layer's name with a suffix. They are set before the load because that is when
  // they are applied to the layer.
  dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "EGB_Budynek_active", 0);
  dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "EGB_Budynek_trans", 40);
  m_mapa.wczytaj_mape(m_k, 0);
  EXPECT_FALSE(warstwa("EGB_Budynek")->active);
  EXPECT_EQ(warstwa("EGB_Budynek")->opacity, 40);

  m_mapa.styl_wybrany("EGB_Budynek");  // only a style the user chose is stored
  m_mapa.save_opc(true, false, true);
  auto row = m_db->retrieve("Opcje", "nazwa=?", {std::string("styl_ttk_EGB_Budynek")});
  ASSERT_TRUE(row);
  m_mapa.save_opc(true, false, true);  // a second save updates the same row
  auto n = m_db->execute_list("select count(*) from opcje where nazwa like 'styl_ttk_EGB_Budynek'");
  EXPECT_EQ(std::get<int64_t>(n->rows[0][0]), 1);
  // With a default of true, false here means that the option was really stored.
  EXPECT_FALSE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "v_bdot", true));
}

TEST_F(MapaProjektu, RefreshingOneObjectChangesOnlyItsShape) {
  const int64_t a = kwadrat("EGB_Budynek", 0, 0);
  const int64_t b = kwadrat("EGB_Budynek", 20, 20);
  m_mapa.wczytaj_mape(m_k, 0);
  auto* l = warstwa("EGB_Budynek");
  // id_obj ties a shape to its row in Obj, while uid is the shape's own number within the layer.
  auto* sb = l->find_first({.where = "id_obj=" + std::to_string(b)});
  const int64_t uid_b = sb->uid();
  // The number and the text are kept, not the pointer, so the check after the refresh does not
  // depend on sb still being valid.
  const std::string wkt_b = sb->to_wkt();

  auto row = wiersz("Obj", a);
  dira::ustaw_tablice_obj(row, "X", {M, 1, 5, 5, 6, 5});
  dira::ustaw_tablice_obj(row, "Y", {M, 1, 5, 6, 6, 5});
  m_db->update("Obj", row, "x,y");
  // Called after the row is updated, since the new geometry is taken from the database. The
  // shape's west bound moves from 0 to 5.
  m_mapa.refresh_one_obj(a);

  EXPECT_EQ(l->count(), 2u);
  auto* sa = l->find_first({.where = "id_obj=" + std::to_string(a)});
  ASSERT_TRUE(sa);
  EXPECT_NEAR(sa->bounds().xmin, 5, 1e-12);
  EXPECT_EQ(l->get_shape(uid_b)->to_wkt(), wkt_b);  // the other shape is untouched

  // An object of a type without a layer makes its layer.
  const int64_t c = kwadrat("EGB_KonturUzytkuGruntowego", 0, 0);
  QString styled;
  // Set before the refresh, which has to call it with the name of the layer it has just made.
  m_mapa.styl_warstwy = [&](const QString& n) { styled = n; };
  m_mapa.refresh_one_obj(c);
  ASSERT_TRUE(warstwa("EGB_KonturUzytkuGruntowego"));
  EXPECT_EQ(styled, "EGB_KonturUzytkuGruntowego");
}

// The order and colour are changed on the layer itself, while a second building is added only in
// the database. Afterwards a count of 2 proves that the rows were read again, and the 17 and the
// green outline that the layer's settings survived it.
TEST_F(MapaProjektu, RefreshLayerKeepsZOrderAndColour) {
  kwadrat("EGB_Budynek", 0, 0);
  m_mapa.wczytaj_mape(m_k, 0);
  warstwa("EGB_Budynek")->z_order = 17;
  warstwa("EGB_Budynek")->params().at(0).area.outline_color.set_color(0xFF00FF00);
  kwadrat("EGB_Budynek", 50, 50);
  m_mapa.refresh_layer("EGB_Budynek", 0);
  EXPECT_EQ(warstwa("EGB_Budynek")->z_order, 17);
  EXPECT_EQ(warstwa("EGB_Budynek")->count(), 2u);
  EXPECT_EQ(warstwa("EGB_Budynek")->params().at(0).area.outline_color.color(), 0xFF00FF00u);
}

// Parcel 1 covers 0 to 10 both ways. 12/3 shares its side at y = 10 and 14 its side at x = 10, so
// both are listed and parcel 1 itself is not. 99 lies far off and gets an empty text.
TEST_F(MapaProjektu, NeighbouringParcels) {
  auto dz = [&](double x, double y, const char* et) {
    const int64_t id = kwadrat("EGB_DzialkaEwidencyjna", x, y);
    m_db->update_field("Obj", id, "Etykieta", std::string(et));
    return id;
  };
  const int64_t a = dz(0, 0, "1");
  dz(0, 10, "12/3");
  dz(10, 0, "14");
  const int64_t d = dz(100, 100, "99");
  m_mapa.wczytaj_mape(m_k, 0);
  EXPECT_EQ(m_mapa.get_dz_sas(a), "12/3, 14");
  EXPECT_EQ(m_mapa.get_dz_sas(d), "");
}

TEST_F(MapaProjektu, UndoRestoresTheExactGeometryAndRedoMovesItBack) {
  // Uneven values, compared later with plain equality: a restore that rounded the coordinates or
  // rebuilt the ring from another corner would fail.
  const std::vector<double> x0{M, 1, 0.123456789, 0, 10, 10, 0.123456789}, y0{M, 1, 0, 10.5, 10, 0, 0};
  const int64_t a = ksztalt("EGB_Budynek", x0, y0);
  const int64_t b = kwadrat("EGB_Budynek", 40, 40);
  m_mapa.wczytaj_mape(m_k, 0);

  dira::cofanie u;
  ASSERT_NE(dira::undo_start(u, *m_db, "Przesunięcie"), dira::wynik_cofania::niezapisana);
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, a));
  ASSERT_EQ(dira::undo_wyslij(u, m_db.get()), dira::wynik_cofania::zapisana);
  auto row = wiersz("Obj", a);
  dira::ustaw_tablice_obj(row, "X", {M, 1, 100, 100, 110, 100});
  dira::ustaw_tablice_obj(row, "Y", {M, 1, 100, 110, 110, 100});
  m_db->update("Obj", row, "x,y");
  // A deleted object comes back under a new id.
  ASSERT_NE(dira::undo_start(u, *m_db, "Usunięcie"), dira::wynik_cofania::niezapisana);
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, b));
  ASSERT_EQ(dira::undo_wyslij(u, m_db.get()), dira::wynik_cofania::zapisana);
  m_db->remove("Obj", b);

  auto lista = dira::lista_cofnij(*m_db, dira::undo_cofnij, 0);
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].nazwa, "Usunięcie");
  EXPECT_EQ(lista[1].nazwa, "Przesunięcie");

  // Undoes the older group while the newer one still stands, so groups need not be taken back in
  // order.
  auto warstwy = dira::przywroc_grupe(m_mapa, lista[1].id);
  EXPECT_EQ(warstwy, std::vector<std::string>{"EGB_Budynek"});
  auto po = wiersz("Obj", a);
  EXPECT_EQ(dira::tablica_obj(po, "X"), x0);
  EXPECT_EQ(dira::tablica_obj(po, "Y"), y0);
  // Undoing the move left an entry for redo; carrying that out puts the move back on the undo
  // list, which then holds 2 groups again.
  auto redo = dira::lista_cofnij(*m_db, dira::undo_ponow, 0);
  ASSERT_EQ(redo.size(), 1u);
  dira::przywroc_grupe(m_mapa, redo[0].id);
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", a), "X"), (std::vector<double>{M, 1, 100, 100, 110, 100}));
  EXPECT_EQ(dira::lista_cofnij(*m_db, dira::undo_cofnij, 0).size(), 2u);

  dira::przywroc_grupe(m_mapa, lista[0].id);
  EXPECT_FALSE(m_db->retrieve("Obj", b));
  auto n = m_db->execute_list("select count(*) from obj where typ='EGB_Budynek'");
  EXPECT_EQ(std::get<int64_t>(n->rows[0][0]), 2);
  // The redo of the move has been used up, and taking back a delete recorded this way leaves
  // nothing to redo.
  EXPECT_EQ(dira::lista_cofnij(*m_db, dira::undo_ponow, 0).size(), 0u);
  EXPECT_EQ(warstwa("EGB_Budynek")->count(), 2u);
  // Groups of the main map only.
  EXPECT_TRUE(dira::lista_cofnij(*m_db, dira::undo_cofnij, 3).empty());
}

// A group asked twice to watch a table's new rows (an operation's step calling it again) records
// each new row once: undo takes both new buildings away, redo brings both back, once each.
TEST_F(MapaProjektu, NewRowsWatchedTwiceAreRecordedOnce) {
  kwadrat("EGB_Budynek", 0, 0);
  m_mapa.wczytaj_mape(m_k, 0);
  int64_t c = 0, d = 0;
  {
    // The group is opened and closed inside the transaction, so the new rows and their undo
    // records are committed together.
    auto tx = m_db->db().begin();
    dira::grupa_cofania_wierszy g(*m_db, "Dwa razy");
    ASSERT_TRUE(g.od_teraz_nowe("Obj"));
    c = kwadrat("EGB_Budynek", 40, 40);
    // The building c already exists at this point: the second call must neither record it again
    // nor stop the watching, or d would be missed.
    ASSERT_TRUE(g.od_teraz_nowe("Obj"));
    d = kwadrat("EGB_Budynek", 80, 80);
    ASSERT_TRUE(g.zamknij());
    ASSERT_TRUE(tx.commit());
  }
  const auto budynki = [&] {
    return std::get<int64_t>(m_db->execute_list("select count(*) from obj where typ='EGB_Budynek'")->rows[0][0]);
  };
  // One record for c and one for d; the building made before the group has none. Undo therefore
  // takes the 3 buildings down to 1 and redo brings back 3.
  EXPECT_EQ(std::get<int64_t>(m_db->execute_list("select count(*) from Undo where UndoNazwa='Dwa razy'")->rows[0][0]), 2);
  auto lista = dira::lista_cofnij(*m_db, dira::undo_cofnij, 0);
  ASSERT_EQ(lista.size(), 1u);
  dira::przywroc_grupe(m_mapa, lista[0].id);
  EXPECT_EQ(budynki(), 1);
  auto redo = dira::lista_cofnij(*m_db, dira::undo_ponow, 0);
  ASSERT_EQ(redo.size(), 1u);
  dira::przywroc_grupe(m_mapa, redo[0].id);
  EXPECT_EQ(budynki(), 3);
  EXPECT_TRUE(m_db->retrieve("Obj", c));
  EXPECT_TRUE(m_db->retrieve("Obj", d));
}

// Unlike the undo_start groups, this kind keeps whole rows: a deleted object returns under its own
// id, and the undo itself can be redone.
TEST_F(MapaProjektu, GroupKeptRowForRowComesBackExactlyAndGoesAgainOnRedo) {
  const int64_t a = kwadrat("EGB_Budynek", 0, 0);
  const int64_t b = kwadrat("EGB_Budynek", 40, 40);
  m_mapa.wczytaj_mape(m_k, 0);
  const auto a0 = wiersz("Obj", a), b0 = wiersz("Obj", b);

  int64_t c = 0;
  {
    auto tx = m_db->db().begin();
    dira::grupa_cofania_wierszy g(*m_db, "Edycja");
    ASSERT_TRUE(g.od_teraz_nowe("Obj"));
    // przed has to come before the change, as it keeps the row as it stands at the call. New rows
    // have no earlier state and are covered by od_teraz_nowe instead.
    ASSERT_TRUE(g.przed("Obj", a));
    ASSERT_TRUE(g.przed("Obj", b));
    auto row = wiersz("Obj", a);
    dira::ustaw_tablice_obj(row, "X", {M, 1, 100, 100, 110, 100});
    m_db->update("Obj", row);
    m_db->remove("Obj", b);
    c = kwadrat("EGB_Budynek", 80, 80);
    ASSERT_TRUE(g.zamknij());
    ASSERT_TRUE(tx.commit());
  }
  // The state after the edit, which redo must reproduce column for column.
  const auto a1 = wiersz("Obj", a), c1 = wiersz("Obj", c);

  auto lista = dira::lista_cofnij(*m_db, dira::undo_cofnij, 0);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].nazwa, "Edycja");
  EXPECT_EQ(dira::przywroc_grupe(m_mapa, lista[0].id), std::vector<std::string>{"EGB_Budynek"});
  // Every column as it was, the modification stamp too; the deleted row under its own id.
  EXPECT_EQ(wiersz("Obj", a).v, a0.v);
  EXPECT_EQ(wiersz("Obj", b).v, b0.v);
  EXPECT_FALSE(m_db->retrieve("Obj", c));
  EXPECT_EQ(warstwa("EGB_Budynek")->count(), 2u);

  auto redo = dira::lista_cofnij(*m_db, dira::undo_ponow, 0);
  ASSERT_EQ(redo.size(), 1u);
  dira::przywroc_grupe(m_mapa, redo[0].id);
  EXPECT_EQ(wiersz("Obj", a).v, a1.v);
  EXPECT_EQ(wiersz("Obj", c).v, c1.v);
  EXPECT_FALSE(m_db->retrieve("Obj", b));
  // A redone group goes back on the undo list, so it can be undone once more.
  EXPECT_EQ(dira::lista_cofnij(*m_db, dira::undo_cofnij, 0).size(), 1u);
}

TEST_F(MapaProjektu, GreyDrawingSwitchesStoreTheirOptionAndPaintGrey) {
  kwadrat("EGB_Budynek", 0, 0);
  kwadrat("RED_EGPGS", 0, 0);
  m_mapa.wczytaj_mape(m_k, 0);
  EXPECT_TRUE(m_mapa.przelacz_szary(0));
  // Despite the NIE in its name, this option is true while the drawing is grey.
  EXPECT_TRUE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "egb_szaryNIE", false));
  EXPECT_FALSE(m_mapa.przelacz_szary(5));

  QImage img(10, 10, QImage::Format_ARGB32);
  // Declared after the image so that it is destroyed first; a painter must not outlive the device
  // it paints on.
  QPainter p(&img);
  gis::view_transform vt;
  // Works on a copy of the layer's first section, with a fill known beforehand. paint_shape
  // changes the section it is given, so the returned copy shows the colours used and the layer
  // keeps its own.
  auto paint = [&](const char* layer) {
    auto* l = warstwa(layer);
    gis::paint_ctx ctx{p, vt, *l};
    gis::section s = l->params().at(0);
    s.area.color.set_text("ARGB:FF123456");
    l->for_each([&](const gis::shape& sh) { m_mapa.paint_shape(ctx, sh, s); });
    return s;
  };
  auto b = paint("EGB_Budynek");
  EXPECT_EQ(b.area.color.text(), "ARGB:FF969696");
  EXPECT_EQ(b.line.color.text(), "ARGB:FF969696");
  auto r = paint("RED_EGPGS");
  EXPECT_EQ(r.area.color.text(), "ARGB:FF123456");  // boundary-point symbols keep their fill
  EXPECT_EQ(r.area.outline_color.text(), "ARGB:FF969696");

  m_mapa.przelacz_szary(0);
  EXPECT_FALSE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "egb_szaryNIE", true));
  // Switching back takes effect at the next painting, with no reload of the map.
  auto c = paint("EGB_Budynek");
  EXPECT_EQ(c.area.color.text(), "ARGB:FF123456");
}

// Both pipes have LineStyle 2, but only the first has Style set to 1. It alone gets the dashed
// pattern; the other stays solid, so LineStyle by itself is not enough.
TEST_F(MapaProjektu, OwnLookOfAnObject) {
  const int64_t id = ksztalt("GES_PrzewodGazowy", {M, 2, 0, 10}, {M, 2, 0, 10});
  m_db->update_field("Obj", id, "Style", int64_t{1});
  m_db->update_field("Obj", id, "LineStyle", int64_t{2});
  const int64_t plain = ksztalt("GES_PrzewodGazowy", {M, 2, 0, 10}, {M, 2, 5, 10});
  m_db->update_field("Obj", plain, "LineStyle", int64_t{2});
  m_mapa.wczytaj_mape(m_k, 0);
  auto* l = warstwa("GES_PrzewodGazowy");
  QImage img(10, 10, QImage::Format_ARGB32);
  QPainter p(&img);
  gis::view_transform vt;
  gis::paint_ctx ctx{p, vt, *l};
  for (auto [oid, style] : {std::pair{id, "CODE:&FOR(100%)LINE(57T)MOVE(57T 0)END()"}, std::pair{plain, "STOCK:SOLID"}}) {
    // A fresh copy for each pipe, so the style given to the first cannot carry over to the second.
    gis::section s = l->params().at(0);
    m_mapa.paint_shape(ctx, *l->find_first({.where = "id_obj=" + std::to_string(oid)}), s);
    EXPECT_EQ(s.line.style.text(), style);
  }
}

}  // namespace
