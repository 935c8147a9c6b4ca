// The frame's editing tools as a user drives them: a vertex edit of a parcel saved with Enter
// moving the neighbour's vertex too, Esc dropping it, another tool asking first; the Delete key
// on a selected building with its label; the length readout while drawing.

#include "map/ui/edycja_mapy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <thread>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/ttxt_dlg.h"
#include "map/ui/narzedzia_klikniec.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/odczyty_obiektow.h"
#include "model/opcje.h"
#include "support/czekanie.h"

namespace {

namespace gis = kit::gis;
using V = std::vector<double>;
constexpr double M = 1e20;

class EdycjaMapy : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  int64_t ksztalt(const std::string& typ, const V& x, const V& y, const std::string& gml = "", const std::string& ref = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    if (!gml.empty()) r["GML_Id"] = gml;
    if (!ref.empty()) r["Ref"] = ref;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  void otworz() {
    f.resize(1000, 700);
    f.show();
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    f.widgety().GIS->set_visible_extent({-5, -5, 25, 15});
    f.zarejestruj({.pytanie = [this](const QString& q) {
      pytania << q;
      return odpowiedz;
    }});
  }
  void klawisz(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(f.widgety().GIS, &e);
  }
  gis::shape* shp(const char* warstwa, int64_t id) {
    auto* l = static_cast<gis::vector_layer*>(f.widgety().GIS->scene().get(QString::fromLatin1(warstwa)));
    return l ? l->find_first({.where = "id_obj=" + std::to_string(id)}) : nullptr;
  }
  dira::Tgis_frame f;
  QStringList pytania;
  bool odpowiedz = true;
};

TEST_F(EdycjaMapy, AVertexEditSavedWithEnterMovesTheSharedVertexOfTheNeighbour) {
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
  const int64_t b = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 10, 10, 20, 20, 10});
  // A symbol code: its redaction is drawn anew, which rebuilds the parcel's shape on the map.
  m_db->update_field("Obj", a, "Kod", std::string("EGBD03"));
  otworz();
  std::vector<QString> oferowane;
  f.edycja().wybor_warstw = [&](const std::vector<QString>& o) {
    oferowane = o;
    return o;
  };
  auto* sa = shp("EGB_DzialkaEwidencyjna", a);
  ASSERT_TRUE(sa);
  sa->set_selected(true);
  f.edycja().btn_edit_cornersClick();
  ASSERT_TRUE(f.edycja().edycja_wierzcholkow());
  EXPECT_TRUE(f.edycja().bar_edt->isVisibleTo(&f));
  EXPECT_TRUE(f.narzedzie().has(dira::Tgis_tool::gtObjEditCorners));
  // The user drags the corner (10 E, 10 N) to (11 E, 12 N) and presses Enter.
  f.widgety().GIS->edit().move_point(2, {11, 12});
  int edytory = 0;
  {
    auto p = f.powloka();  // the question stays lent
    p.edytuj_obiekt = [&](int64_t) { ++edytory; };
    f.zarejestruj(std::move(p));
  }
  klawisz(Qt::Key_Return);
  EXPECT_EQ(edytory, 0) << "a saved vertex edit opens no object editor";
  EXPECT_FALSE(f.edycja().edycja_wierzcholkow());
  EXPECT_FALSE(f.edycja().bar_edt->isVisibleTo(&f));
  EXPECT_TRUE(f.narzedzie().has(dira::Tgis_tool::gtSelect));
  EXPECT_EQ(oferowane, (std::vector<QString>{QStringLiteral("EGB_DzialkaEwidencyjna")}));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", a), "Y"), (V{M, 1, 0, 0, 11, 10, 0}));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", b), "Y"), (V{M, 1, 10, 11, 20, 20, 10}));
  // The map shows it: the neighbour's shape moved with its row.
  auto* sb = shp("EGB_DzialkaEwidencyjna", b);
  ASSERT_TRUE(sb);
  EXPECT_EQ(sb->get_point(0, 1), (gis::point{11, 12}));
}

TEST_F(EdycjaMapy, EscDropsTheEditAndAnotherToolAsksFirst) {
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
  otworz();
  const std::string przed = dira::var_txt(wiersz("Obj", a)["X"]);
  shp("EGB_DzialkaEwidencyjna", a)->set_selected(true);
  f.edycja().btn_edit_cornersClick();
  f.widgety().GIS->edit().move_point(2, {11, 12});
  klawisz(Qt::Key_Escape);
  EXPECT_FALSE(f.edycja().edycja_wierzcholkow());
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["X"]), przed);
  EXPECT_EQ(shp("EGB_DzialkaEwidencyjna", a)->get_point(0, 2), (gis::point{10, 10}));

  // Another tool during an edit with a change: the question, then the answer No keeps nothing
  // and the chosen tool is the one in force.
  shp("EGB_DzialkaEwidencyjna", a)->set_selected(true);
  f.edycja().btn_edit_cornersClick();
  f.widgety().GIS->edit().move_point(2, {11, 12});
  odpowiedz = false;
  f.widgety().btn_move->trigger();
  EXPECT_EQ(pytania.back(), QString::fromUtf8("Zapisać zmiany w edytowanym obiekcie?"));
  EXPECT_FALSE(f.edycja().edycja_wierzcholkow());
  EXPECT_TRUE(f.narzedzie().has(dira::Tgis_tool::gtObjMove));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["X"]), przed);
}

TEST_F(EdycjaMapy, TheDeleteKeyRemovesTheSelectedBuildingWithItsLabel) {
  const int64_t bud = ksztalt("EGB_Budynek", {M, 1, 2, 4, 4, 2, 2}, {M, 1, 2, 2, 4, 4, 2}, "PL.B.1");
  const int64_t et = ksztalt("Etykieta", {M, 0, 3}, {M, 0, 3}, "", "PL.B.1");
  otworz();
  QStringList przywrocone;
  QObject::connect(&f, &dira::Tgis_frame::przywrocono, [&](const QStringList& k) { przywrocone = k; });
  shp("EGB_Budynek", bud)->set_selected(true);
  odpowiedz = false;
  klawisz(Qt::Key_Delete);
  EXPECT_EQ(pytania.back(), QString::fromUtf8("Usunąć zaznaczone obiekty (1 szt.)?"));
  EXPECT_TRUE(m_db->retrieve("Obj", bud));
  odpowiedz = true;
  klawisz(Qt::Key_Delete);
  EXPECT_FALSE(m_db->retrieve("Obj", bud));
  EXPECT_FALSE(m_db->retrieve("Obj", et));
  EXPECT_FALSE(shp("EGB_Budynek", bud));
  EXPECT_FALSE(shp("Etykieta", et));
  EXPECT_TRUE(przywrocone.contains("EGB_Budynek"));
  // Nothing selected: no question.
  const auto n = pytania.size();
  klawisz(Qt::Key_Delete);
  EXPECT_EQ(pytania.size(), n);
}

// Another surveyor (a connection of their own) moves the parcel after this map read it: the
// vertex edit saved with Enter and the Delete key are refused with the message, the project
// keeps the other's change, and the map shows it in place of the edit put back.
TEST_F(EdycjaMapy, AnEditOverAnotherSurveyorsChangeIsPutBackAndTheMapShowsTheChange) {
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
  otworz();
  std::vector<std::string> komunikaty;
  dira::session().toast = [&](std::string_view t) { komunikaty.emplace_back(t); };
  const V inne{M, 1, 30, 30, 40, 40, 30};
  const auto inny_przesuwa = [&] {
    dira::test::po_milisekundach();  // stamps count milliseconds
    auto db2 = drugie_polaczenie();
    ASSERT_TRUE(db2);
    auto r = db2->retrieve("Obj", a);
    ASSERT_TRUE(r);
    dira::ustaw_tablice_obj(*r, "Y", inne);
    ASSERT_TRUE(db2->update("Obj", *r));
  };
  const std::string msg = dira::msg_obiekt_zmieniony_mapa;

  shp("EGB_DzialkaEwidencyjna", a)->set_selected(true);
  f.edycja().btn_edit_cornersClick();
  f.widgety().GIS->edit().move_point(2, {11, 12});
  inny_przesuwa();
  klawisz(Qt::Key_Return);
  ASSERT_EQ(komunikaty.size(), 1u);
  EXPECT_EQ(komunikaty.back(), msg);
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", a), "Y"), inne);
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", a), "X"), (V{M, 1, 0, 10, 10, 0, 0}));
  auto* s = shp("EGB_DzialkaEwidencyjna", a);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->get_point(0, 2), (gis::point{40, 10})) << "the other's corner, not the edit";

  // Moved once more by the other: Delete keeps the parcel, on the map as they left it.
  const V jeszcze{M, 1, 50, 50, 60, 60, 50};
  dira::test::po_milisekundach();
  {
    auto db2 = drugie_polaczenie();
    auto r = db2->retrieve("Obj", a);
    dira::ustaw_tablice_obj(*r, "Y", jeszcze);
    ASSERT_TRUE(db2->update("Obj", *r));
  }
  shp("EGB_DzialkaEwidencyjna", a)->set_selected(true);
  klawisz(Qt::Key_Delete);
  ASSERT_EQ(komunikaty.size(), 2u);
  EXPECT_EQ(komunikaty.back(), msg);
  EXPECT_TRUE(m_db->retrieve("Obj", a));
  s = shp("EGB_DzialkaEwidencyjna", a);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->get_point(0, 2), (gis::point{60, 10}));
  // Now the map holds what the project holds: the deletion goes through.
  s->set_selected(true);
  klawisz(Qt::Key_Delete);
  EXPECT_EQ(komunikaty.size(), 2u);
  EXPECT_FALSE(m_db->retrieve("Obj", a));
  EXPECT_FALSE(shp("EGB_DzialkaEwidencyjna", a));
  dira::session().toast = nullptr;
}

}  // namespace

namespace {

// The label dialog over another surveyor's change of the label: one stored before the double
// click is in the dialog and on the map, and the edit over it is stored; one stored while the
// dialog is open refuses the save with the message, the project keeps it and the map shows it.
TEST_F(EdycjaMapy, TheLabelDialogRefusesOnlyAChangeStoredWhileItIsOpen) {
  const struct {
    const char* nazwa;
    double x;               // the label's place (easting and northing)
    const char* przed;      // stored by the other before the double click ("" nothing)
    const char* w_trakcie;  // stored by the other while the dialog is open
    const char* w_oknie;    // what the dialog shows
    const char* w_projekcie;
    bool odmowa;
  } przypadki[] = {
      {"nikt inny", 2, "", "", "12/3", "nowy", false},
      {"inny zmienił przed otwarciem okna", 8, "12/3 inny", "", "12/3 inny", "nowy", false},
      {"inny zmienił przy otwartym oknie", 14, "", "12/3 inny", "12/3", "12/3 inny", true},
  };
  std::vector<int64_t> ids;
  for (const auto& c : przypadki) {
    ids.push_back(ksztalt("Etykieta", {M, 0, 3}, {M, 0, c.x}));
    ASSERT_TRUE(m_db->update_field("Obj", ids.back(), "Etykieta", std::string("12/3")));
  }
  otworz();
  std::vector<std::string> komunikaty;
  dira::session().toast = [&](std::string_view t) { komunikaty.emplace_back(t); };
  const auto inny_pisze = [&](int64_t id, const std::string& t) {
    dira::test::po_milisekundach();  // stamps count milliseconds
    auto db2 = drugie_polaczenie();
    ASSERT_TRUE(db2 && db2->update_field("Obj", id, "Etykieta", t));
  };
  for (size_t i = 0; i < std::size(przypadki); ++i) {
    const auto& c = przypadki[i];
    SCOPED_TRACE(c.nazwa);
    komunikaty.clear();
    if (*c.przed) inny_pisze(ids[i], c.przed);
    std::string w_oknie;
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<dira::Ttxt_dlg*>(QApplication::activeModalWidget());
      if (!d) return ADD_FAILURE() << "no label dialog";
      w_oknie = d->ed_txt->toPlainText().toStdString();
      if (*c.w_trakcie) inny_pisze(ids[i], c.w_trakcie);
      d->ed_txt->setPlainText(QStringLiteral("nowy"));
      d->accept();
    });
    EXPECT_TRUE(f.narzedzia().znajdz<dira::narzedzia_klikniec>()->etykieta_pod(f.widgety().GIS->map_to_screen({c.x, 3})));
    EXPECT_EQ(w_oknie, c.w_oknie);
    EXPECT_EQ(dira::var_txt(wiersz("Obj", ids[i])["Etykieta"]), c.w_projekcie);
    EXPECT_EQ(komunikaty, c.odmowa ? std::vector<std::string>{dira::msg_obiekt_zmieniony_mapa} : std::vector<std::string>{});
    auto* s = shp("Etykieta", ids[i]);
    ASSERT_TRUE(s);
    EXPECT_EQ(dira::var_txt(s->get_field("etykieta")), c.w_projekcie) << "the map shows what the project holds";
  }
  dira::session().toast = nullptr;
}

TEST_F(EdycjaMapy, TheLayerButtonsWantALayerChosenInTheLegend) {
  ksztalt("EGB_Budynek", {M, 1, 2, 4, 4, 2, 2}, {M, 1, 2, 2, 4, 4, 2});
  ksztalt("EGB_Budynek", {M, 1, 100, 104, 104, 100, 100}, {M, 1, 300, 300, 304, 304, 300});
  const int64_t et = ksztalt("Etykieta", {M, 0, 3}, {M, 0, 3});
  otworz();
  std::string komunikat;
  dira::session().toast = [&](std::string_view t) { komunikat = t; };
  f.widgety().GIS_ControlLegend1->set_selected_layer(nullptr);
  f.edycja().btn_layer_zoomClick();
  EXPECT_EQ(komunikat, "Proszę wskazać warstwę na liście warstw (z prawej strony okna mapy).");
  f.widgety().GIS_ControlLegend1->set_selected_layer(f.widgety().GIS->scene().get(u"EGB_Budynek"));
  f.edycja().btn_layer_zoomClick();
  const auto v = f.widgety().GIS->visible_extent();
  EXPECT_LE(v.xmin, 2);
  EXPECT_GE(v.xmax, 304);
  // Deleting the layer after the question: its objects leave the project, others stay.
  f.edycja().btn_leg_delClick();
  EXPECT_EQ(pytania.back(), QString::fromUtf8("Na pewno usunąć warstwę \"EGB_Budynek\"?"));
  EXPECT_FALSE(m_db->retrieve("Obj", "typ='EGB_Budynek'", {}));
  EXPECT_TRUE(m_db->retrieve("Obj", et));
  EXPECT_FALSE(f.widgety().GIS->scene().get(u"EGB_Budynek"));
  dira::session().toast = nullptr;
}

}  // namespace
