// The click tools of the map frame driven as a user drives them, offscreen: a text placed by a
// click, the labels of the objects under a click, offsets by three clicks, points by either
// button, a picture by two corners, a parcel of the parcel-location service (a server on
// 127.0.0.1), each taken back by the undo menu; the legend's order by Ctrl with the keypad's
// plus and minus; the web-service tools shown by the account's right.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

#include "common/konwersje.h"
#include "kit/net/local_server.h"
#include <QTreeWidget>

#include "kit/gis/ui/legend.h"
#include "map/ui/narzedzia_klikniec.h"
#include "map/ui/narzedzia_rysowania.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

using V = std::vector<double>;
using dira::Tgis_tool;

class NarzedziaKlikUi : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    m_dz = obiekt("EGB_DzialkaEwidencyjna", R"({"IdDzialki":"141201_1.0001.7"})", "", "PL.DZ.7");
    auto r = wiersz("Obj", m_dz);
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", {1e20, 1, 0, 0, 200, 200, 0});
    dira::ustaw_tablice_obj(r, "Y", {1e20, 1, 0, 300, 300, 0, 0});
    m_db->update("Obj", r);
    f.resize(1000, 700);
    f.show();
    f.style = {m_dir / "styl", std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "style", m_dir.path(), m_dir.path()};
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    f.widgety().GIS->set_visible_extent({0, 0, 300, 200});
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  dira::narzedzia_klikniec& klik() { return *f.narzedzia().znajdz<dira::narzedzia_klikniec>(); }
  dira::narzedzia_rysowania& rysowanie() { return *f.narzedzia().znajdz<dira::narzedzia_rysowania>(); }
  void klik(QPointF at, Qt::MouseButton b = Qt::LeftButton) {
    for (auto t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, at, f.widgety().GIS->mapToGlobal(at), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                    Qt::NoModifier);
      QCoreApplication::sendEvent(f.widgety().GIS, &e);
    }
  }
  QPointF ekran(double e, double n) { return f.widgety().GIS->map_to_screen({e, n}); }
  std::vector<kit::db::record> nowe_od(int64_t id) {
    std::vector<kit::db::record> w;
    auto k = m_db->fill_prepare("Obj", "id>?", {id});
    kit::db::record r;
    while (k.fill_one(r)) w.push_back(r);
    return w;
  }
  int64_t ostatni() { return dira::int_or0(m_db->execute_list("select max(ID) from Obj")->rows[0][0]); }
  QString cofnij() {
    Q_EMIT f.widgety().pop_undo->aboutToShow();
    if (f.widgety().pop_undo->actions().isEmpty()) return {};
    const QString t = f.widgety().pop_undo->actions().front()->text();
    f.widgety().pop_undo->actions().front()->trigger();
    return t;
  }
  dira::Tgis_frame f;
  int64_t m_dz = 0;
};

TEST_F(NarzedziaKlikUi, ATextAndTheLabelsOfTheObjectsUnderAClick) {
  // The text tool after its dialog: the text goes where the map is clicked, Esc ends the tool.
  klik().napis.txt = "Rów";
  klik().napis.h = 30;
  klik().napis.just = 6;
    ASSERT_TRUE(f.wybierz_narzedzie({Tgis_tool::gtText}));
  int64_t przed = ostatni();
  klik(ekran(100, 50));
  auto n = nowe_od(przed);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(dira::var_txt(n[0]["Typ"]), "Etykieta");
  EXPECT_EQ(dira::var_txt(n[0]["Etykieta"]), "Rów");
  EXPECT_NEAR(dira::tablica_obj(n[0], "Y")[2], 100, 0.5);
  ASSERT_TRUE(f.widgety().GIS->scene().get(u"Etykieta"));
  EXPECT_TRUE(static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"Etykieta"))
                  ->find_first({.where = "id_obj=" + std::to_string(n[0].id)}));
  EXPECT_EQ(cofnij(), QString::fromUtf8("Wstawienie tekstu"));
  EXPECT_FALSE(m_db->retrieve("Obj", n[0].id).has_value());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(f.widgety().GIS, &esc);
  EXPECT_TRUE(f.narzedzie().has(Tgis_tool::gtSelect));

  // The label tool labels the parcel under the click with its number.
  f.warstwy_do_etykiet() = "EGB_DzialkaEwidencyjna|";
    ASSERT_TRUE(f.wybierz_narzedzie({Tgis_tool::gtEtyk}));
  EXPECT_TRUE(f.widgety().btn_tool_etyk->isChecked());
  przed = ostatni();
  klik(ekran(150, 100));
  n = nowe_od(przed);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(dira::var_txt(n[0]["Etykieta"]), "7");
  EXPECT_EQ(dira::var_txt(n[0]["Ref"]), "PL.DZ.7");
  EXPECT_EQ(cofnij(), QString::fromUtf8("Wstawienie etykiet"));
}

TEST_F(NarzedziaKlikUi, OffsetsByThreeClicks) {
  f.widgety().btn_orto->trigger();
  EXPECT_TRUE(f.widgety().btn_orto->isChecked());
  EXPECT_FALSE(f.widgety().bar_orto->isHidden());
  // From the parcel's corners (0,0) and (300,0): the clicks snap to them.
  klik(ekran(0.5, 0.5));
  klik(ekran(299.5, 0.5));
  EXPECT_EQ(f.widgety().cx_orto_odx->text(), "0.00");
  EXPECT_EQ(f.widgety().cx_orto_doy->text(), "300.00");
  EXPECT_EQ(f.widgety().cx_orto_dox->text(), "0.00");
  // A point exactly typed, so the measures are exact: 120 along, 40 on the left.
  f.widgety().cx_orto_odx->setText("10");
  f.widgety().cx_orto_dox->setText("10");
  const int64_t przed = ostatni();
  klik(ekran(120, 50));
  const auto n = nowe_od(przed);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(dira::var_txt(n[0]["Typ"]), "Moje notatki");
  EXPECT_NEAR(dira::tablica_obj(n[0], "X")[2], 10, 1e-9);
  EXPECT_NEAR(std::stod(dira::var_txt(n[1]["Etykieta"])), 120, 0.5);
  EXPECT_NEAR(std::stod(dira::var_txt(n[2]["Etykieta"])), 40, 0.5);
  EXPECT_EQ(cofnij(), QString::fromUtf8("Domiar"));
  for (const auto& r : n) EXPECT_FALSE(m_db->retrieve("Obj", r.id).has_value());
  // "Nowe dane": the pair emptied, a drawing not stored dropped.
  auto* draw = dynamic_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"draw"));
  ASSERT_NE(draw, nullptr);
  const size_t w_draw = draw->count();
  draw->create_shape(kit::gis::shape_type::point)->add_point({50, 50});
  ASSERT_EQ(draw->count(), w_draw + 1);
  QAction* nowe = nullptr;
  for (QAction* a : f.widgety().bar_orto->actions())
    if (a->text() == QString::fromUtf8("Nowe dane")) nowe = a;
  ASSERT_NE(nowe, nullptr);
  nowe->trigger();
  for (auto* e : {f.widgety().cx_orto_odx, f.widgety().cx_orto_ody, f.widgety().cx_orto_dox, f.widgety().cx_orto_doy}) EXPECT_TRUE(e->text().isEmpty());
  EXPECT_EQ(draw->count(), w_draw);
  // Another tool hides the bar.
  f.widgety().btn_dodi_select->trigger();
  EXPECT_TRUE(f.widgety().bar_orto->isHidden());
}

TEST_F(NarzedziaKlikUi, PointsByEitherButtonAndAPicture) {
  f.widgety().btn_point->trigger();
  EXPECT_TRUE(f.widgety().btn_point->isChecked());
  const int64_t przed = ostatni();
  klik(ekran(50, 50));
  klik(ekran(60, 50), Qt::RightButton);  // the right button adds a point too, it does not pan
  auto n = nowe_od(przed);
  ASSERT_EQ(n.size(), 2u);
  for (const auto& r : n) EXPECT_EQ(dira::var_txt(r["Typ"]), "Punkty");
  ASSERT_TRUE(f.widgety().GIS->scene().get(u"Punkty"));
  EXPECT_EQ(cofnij(), QString::fromUtf8("Dodanie punktu"));


  // A picture twice as wide as high, placed by two corners: 100 wide, so 50 high.
  rysowanie().obraz = QImage(200, 100, QImage::Format_RGB32);
  rysowanie().obraz.fill(Qt::blue);
  rysowanie().plik_obrazu = "/tmp/szkic.png";
    ASSERT_TRUE(f.wybierz_narzedzie({Tgis_tool::gtImage}));
  klik(ekran(100, 150));
  klik(ekran(200, 120));
  const auto o = wiersz("Obj", ostatni());
  EXPECT_EQ(dira::var_txt(o["Kod"]), "GRAFIKA");
  const V x = dira::tablica_obj(o, "X");
  ASSERT_EQ(x.size(), 7u);
  EXPECT_NEAR(x[2], 150, 0.5);
  EXPECT_NEAR(x[2] - x[4], 50, 0.5);
  EXPECT_TRUE(m_db->retrieve("Dok", "(typ=2) and (idd=?)", {o.id}, "id").has_value());
  EXPECT_TRUE(f.narzedzie().has(Tgis_tool::gtSelect)) << "after a picture the select tool";
  EXPECT_TRUE(f.zaznaczone("EGB_DzialkaEwidencyjna").empty()) << "the placing click selects nothing under it";
  EXPECT_EQ(cofnij(), QString::fromUtf8("Wstawienie obrazu"));
}

TEST_F(NarzedziaKlikUi, TheLegendsOrderByCtrlAndTheKeypad) {
  auto* l = f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna");
  ASSERT_TRUE(l);
  l->z_order = 5;
  f.widgety().GIS_ControlLegend1->set_selected_layer(l);
  const auto klawisz = [&](int key, Qt::KeyboardModifiers m) {
    QKeyEvent e(QEvent::KeyRelease, key, m);
    QCoreApplication::sendEvent(f.widgety().GIS, &e);
  };
  klawisz(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(l->z_order, 4) << "one place up";
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "EGB_DzialkaEwidencyjna_zorder", 0), 4) << "kept in the project";
  // Without Ctrl, or with the main keyboard's minus, nothing moves.
  klawisz(Qt::Key_Minus, Qt::KeypadModifier);
  klawisz(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(l->z_order, 4);
  klawisz(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  klawisz(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(l->z_order, 6);
}

// A keystroke is a press and a release: over the map and in the legend it moves the layer one
// place (the press over the map and the release after it moved it twice).
TEST_F(NarzedziaKlikUi, AKeystrokeMovesTheLegendsLayerOnePlace) {
  auto* l = f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna");
  ASSERT_TRUE(l);
  l->z_order = 5;
  f.widgety().GIS_ControlLegend1->set_selected_layer(l);
  const auto nacisnij = [&](QObject* gdzie, int key) {
    for (auto t : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent e(t, key, Qt::ControlModifier | Qt::KeypadModifier);
      QCoreApplication::sendEvent(gdzie, &e);
    }
  };
  const struct {
    const char* gdzie;
    QObject* cel;
    int klawisz;
    int z_order;
  } przypadki[] = {
      {"over the map, up", f.widgety().GIS, Qt::Key_Plus, 4},
      {"over the map, down", f.widgety().GIS, Qt::Key_Minus, 5},
      {"in the legend, up", f.widgety().GIS_ControlLegend1->tree(), Qt::Key_Plus, 4},
      {"in the legend, down", f.widgety().GIS_ControlLegend1->tree(), Qt::Key_Minus, 5},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.gdzie);
    nacisnij(p.cel, p.klawisz);
    EXPECT_EQ(l->z_order, p.z_order);
  }
}

TEST_F(NarzedziaKlikUi, TheWebServiceToolsFollowTheRightAndStoreWhatTheServicesAnswer) {
  EXPECT_FALSE(f.widgety().mnu_usl_sieciowe->isVisible());
  klik().uslugi_sieciowe(true);
  EXPECT_TRUE(f.widgety().mnu_usl_sieciowe->isVisible());
  EXPECT_TRUE(f.widgety().mnu_us_uldk->isEnabled());

  dira::test::local_server srv;
  std::string xy;
  srv.server().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    xy = req.get_param_value("xy");
    res.set_content("0\n141201_1.0001.9|SRID=2180;POLYGON((500000 300000,500020 300000,500020 300030,500000 300030,"
                    "500000 300000))\n",
                    "text/plain");
  });
  srv.start();
  klik().adres_uldk = srv.url("/");
  f.widgety().mnu_us_uldk->trigger();
  EXPECT_TRUE(f.narzedzie().has(Tgis_tool::gtULDK));
  const int64_t przed = ostatni();
  klik(ekran(150, 100), Qt::RightButton);
  EXPECT_FALSE(xy.empty()) << "the service was asked";
  auto n = nowe_od(przed);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(dira::var_txt(n[0]["Typ"]), "EGB_DzialkaEwidencyjna");
  EXPECT_NE(dira::var_txt(n[0]["Attr"]).find("141201_1.0001.9"), std::string::npos);
  EXPECT_EQ(cofnij(), QString::fromUtf8("Działka z usługi ULDK"));

  klik().uslugi_sieciowe(false);
  EXPECT_FALSE(f.widgety().mnu_usl_sieciowe->isVisible());
  EXPECT_FALSE(f.widgety().mnu_us_pkt_wys->isEnabled());
}

}  // namespace
