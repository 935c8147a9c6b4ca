// The layer panel of the map frame over a small project: the legend's copy of a layer, the
// drawing order from the right-click menu, the move of selected objects to another layer
// (undone by the map's undo), the style bar after a click, and the dialogs' small rules.

#include "map/ui/warstwy_panel.h"

#include <gtest/gtest.h>


#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QListWidget>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <utility>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/tgis_war_dlg.h"
#include "kit/gis/sources.h"
#include "kit/net/local_server.h"
#include "support/test_support.h"
#include "map/cofnij_lista.h"
#include "exchange/ui/polecenia_wymiany.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

constexpr double M = 1e20;

class PanelWarstw : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  int64_t kwadrat(const std::string& typ, double x0, double y0) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", {M, 1, x0, x0, x0 + 10, x0 + 10, x0});
    dira::ustaw_tablice_obj(r, "Y", {M, 1, y0, y0 + 10, y0 + 10, y0, y0});
    return m_db->add("Obj", r);
  }
  void otworz(dira::Tgis_frame& f) {
    f.resize(1000, 700);
    f.style = {m_dir / "styl", std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "style", m_dir.path(), m_dir.path()};
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
  }
  size_t ile(const char* typ) {
    return m_db->execute_list("select id from Obj where typ=?", {std::string(typ)})->rows.size();
  }
};

TEST_F(PanelWarstw, CopyOrderAndMoveThroughTheLegend) {
  const int64_t b1 = kwadrat("EGB_Budynek", 2, 2);
  kwadrat("EGB_Budynek", 30, 30);
  kwadrat("EGB_DzialkaEwidencyjna", 0, 0);
  dira::Tgis_frame f;
  otworz(f);
  auto* p = dira::panel_warstw(f);
  ASSERT_TRUE(p);
  QStringList info;
  p->info = [&](const QString& t) { info << t; };
  p->nazwa = [](const QString&, const QString&, const QString& w) { return std::optional<QString>(w); };
  f.zarejestruj({.pytanie = [](const QString&) { return true; }});

  // Nothing chosen in the legend: the list is asked for.
  p->mnu_leg_kopiaClick();
  ASSERT_EQ(info.size(), 1);
  EXPECT_EQ(info[0], QString::fromUtf8("Proszę wskazać warstwę na liście warstw."));

  auto* bud = f.widgety().GIS->scene().get(u"EGB_Budynek");
  f.widgety().GIS_ControlLegend1->set_selected_layer(bud);
  p->mnu_leg_kopiaClick();
  EXPECT_EQ(ile("EGB_Budynek_kopia"), 2u);
  ASSERT_TRUE(f.widgety().GIS->scene().get(u"EGB_Budynek_kopia"));
  // The same name again is refused with the name in the message.
  p->mnu_leg_kopiaClick();
  EXPECT_EQ(info.back(), QString::fromUtf8("Nazwa warstwy \"EGB_Budynek_kopia\" jest już używana. Wybierz inną nazwę."));
  EXPECT_EQ(ile("EGB_Budynek_kopia"), 2u);

  // The order: down is stored, up stops at the top.
  f.widgety().GIS->scene().set_z_order(bud, 2);
  p->mnu_leg_przes_goraClick();
  EXPECT_EQ(bud->z_order, 1);
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "EGB_Budynek_zorder", 0), 1);
  p->mnu_leg_przes_w_dolClick();
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "EGB_Budynek_zorder", 0), 2);
  // Ctrl with the keypad's plus over the map moves the layer and leaves the zoom.
  const double zoom = f.widgety().GIS->zoom();
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  QCoreApplication::sendEvent(f.widgety().GIS, &plus);
  EXPECT_EQ(bud->z_order, 1);
  EXPECT_DOUBLE_EQ(f.widgety().GIS->zoom(), zoom);

  // One building moved onto the parcel layer; the map's undo takes it back.
  auto* v = static_cast<kit::gis::vector_layer*>(bud);
  v->for_each([&](const kit::gis::shape& s) {
    if (dira::var_int(s.get_field("id_obj")) == b1) const_cast<kit::gis::shape&>(s).set_selected(true);
  });
  p->wybor = [](const QString&, const QStringList& l, int) {
    EXPECT_TRUE(l.contains("EGB_DzialkaEwidencyjna"));
    return std::optional<QString>("EGB_DzialkaEwidencyjna");
  };
  p->zmiana_warstwy_obiektu(false);
  EXPECT_EQ(dira::var_txt(wiersz("Obj", b1)["Typ"]), "EGB_DzialkaEwidencyjna");
  EXPECT_EQ(v->count(), 1u);
  EXPECT_EQ(static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna"))->count(), 2u);
  const auto lista = dira::lista_cofnij(*m_db, dira::undo_cofnij, 0);
  ASSERT_FALSE(lista.empty());
  EXPECT_EQ(lista[0].nazwa, "Zmiana warstwy obiektów");
  dira::przywroc_grupe(f.mapa(), lista[0].id);
  EXPECT_EQ(dira::var_txt(wiersz("Obj", b1)["Typ"]), "EGB_Budynek");
}

// Two buildings selected, one deleted meanwhile by another surveyor: the other is moved, the
// deleted one leaves the map, and the surveyor is told how many were skipped.
// The legend's order at the project's closing is the order it opens with: a layer moved, a
// layer made during the session (on top) and the layers never moved keep their places.
TEST_F(PanelWarstw, TheLegendOpensInTheOrderItWasClosedIn) {
  for (const char* typ : {"EGB_Budynek", "EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego", "Warstwa A", "Warstwa B"})
    kwadrat(typ, 0, 0);
  const auto porzadek = [](dira::Tgis_frame& f) {
    QStringList n;
    for (auto* l : f.widgety().GIS->scene().layers())
      if (l->is_vector() && (l->name.startsWith("EGB_") || l->name.startsWith("Warstwa") || l->name.startsWith("Dz")))
        n << l->name;
    return n.join(" | ").toStdString();
  };
  std::string przy_zamknieciu;
  {
    dira::Tgis_frame f;
    otworz(f);
    auto* p = dira::panel_warstw(f);
    ASSERT_TRUE(p);
    ASSERT_EQ(porzadek(f), "Warstwa B | Warstwa A | EGB_KonturUzytkuGruntowego | EGB_DzialkaEwidencyjna | EGB_Budynek");
    f.widgety().GIS_ControlLegend1->set_selected_layer(f.widgety().GIS->scene().get(u"Warstwa B"));
    p->mnu_leg_przes_w_dolClick();
    p->mnu_leg_przes_w_dolClick();
    // A class the session makes (a division's new parcels on a layer of their own) comes on top.
    kwadrat("Działki projektowane", 0, 0);
    f.refresh_layer("Działki projektowane", 0);
    przy_zamknieciu = porzadek(f);
    EXPECT_EQ(przy_zamknieciu,
              "Działki projektowane | Warstwa A | EGB_KonturUzytkuGruntowego | Warstwa B | EGB_DzialkaEwidencyjna | EGB_Budynek");
    f.save_opc();
  }
  dira::Tgis_frame g;
  otworz(g);
  EXPECT_EQ(porzadek(g), przy_zamknieciu);
}

TEST_F(PanelWarstw, AMoveSkipsWhatAnotherSurveyorDeletedAndSaysHowMany) {
  const int64_t b1 = kwadrat("EGB_Budynek", 2, 2), b2 = kwadrat("EGB_Budynek", 30, 30);
  dira::Tgis_frame f;
  otworz(f);
  auto* p = dira::panel_warstw(f);
  ASSERT_TRUE(p);
  f.zarejestruj({.pytanie = [](const QString&) { return true; }});
  p->wybor = [](const QString&, const QStringList&, int) { return std::optional<QString>("EGB_DzialkaEwidencyjna"); };
  std::vector<std::string> komunikaty;
  dira::session().toast = [&](std::string_view t) { komunikaty.emplace_back(t); };
  auto* bud = static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_Budynek"));
  ASSERT_TRUE(bud);
  bud->for_each([](const kit::gis::shape& s) { const_cast<kit::gis::shape&>(s).set_selected(true); });
  ASSERT_TRUE(drugie_polaczenie()->remove("Obj", b2));

  p->zmiana_warstwy_obiektu(false);
  dira::session().toast = nullptr;
  // The project has no TERYT number: the new identity's message comes first.
  EXPECT_EQ(komunikaty, (std::vector<std::string>{"BRAK NUMERU TERYT!",
                                                  "Pominięto obiekty usunięte w międzyczasie przez innego użytkownika: 1."}));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", b1)["Typ"]), "EGB_DzialkaEwidencyjna");
  EXPECT_FALSE(m_db->retrieve("Obj", b2).has_value());
  EXPECT_EQ(bud->count(), 0u) << "the moved building left its layer, the deleted one the map";
  auto* dz = static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(dz);
  EXPECT_EQ(dz->count(), 1u);

  // Both gone: nothing to move, the same message with their number, nothing written.
  const int64_t b3 = kwadrat("EGB_Budynek", 50, 50), b4 = kwadrat("EGB_Budynek", 70, 70);
  f.wczytaj_mape(m_db.get(), 0);
  bud = static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_Budynek"));
  ASSERT_TRUE(bud);
  bud->for_each([](const kit::gis::shape& s) { const_cast<kit::gis::shape&>(s).set_selected(true); });
  {
    auto db2 = drugie_polaczenie();
    ASSERT_TRUE(db2->remove("Obj", b3));
    ASSERT_TRUE(db2->remove("Obj", b4));
  }
  const size_t undo = m_db->execute_list("select id from Undo")->rows.size();
  komunikaty.clear();
  dira::session().toast = [&](std::string_view t) { komunikaty.emplace_back(t); };
  p->zmiana_warstwy_obiektu(false);
  dira::session().toast = nullptr;
  EXPECT_EQ(komunikaty, (std::vector<std::string>{"Pominięto obiekty usunięte w międzyczasie przez innego użytkownika: 2."}));
  EXPECT_EQ(bud->count(), 0u);
  EXPECT_EQ(m_db->execute_list("select id from Undo")->rows.size(), undo);
}

TEST_F(PanelWarstw, TheListSwitchAndTheStyleBar) {
  const int64_t dz = kwadrat("EGB_DzialkaEwidencyjna", 0, 0);
  dira::Tgis_frame f;
  otworz(f);
  auto* p = dira::panel_warstw(f);
  ASSERT_TRUE(p);
  p->mnu_lay_hide->setChecked(false);
  p->mnu_lay_hideClick();
  EXPECT_TRUE(f.widgety().Panel1->isHidden());
  p->info = [](const QString&) {};
  // A command that needs a layer shows the list again.
  p->mnu_leg_znacznikiClick();
  EXPECT_FALSE(f.widgety().Panel1->isHidden());
  EXPECT_TRUE(p->mnu_lay_hide->isChecked());

  // A click on the parcel loads the bar: its layer's look, the editors off.
  auto* l = static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(l);
  int64_t uid = 0;
  l->for_each([&](const kit::gis::shape& s) { uid = s.uid(); });
  f.ustaw_klikniety(dira::Tgis_frame::klikniety_ksztalt{l->name, uid});
  p->read_style(dz);
  EXPECT_TRUE(p->cx_styl->isChecked());
  EXPECT_FALSE(p->cx_size->isEnabled());
  EXPECT_EQ(p->cx_line_style->currentIndex(), 0);
  // Unticking it with the parcel selected gives the parcel its own look.
  l->get_shape(uid)->set_selected(true);
  p->cx_size->setEditText("0.50");
  p->cx_styl->setChecked(false);
  EXPECT_TRUE(p->cx_size->isEnabled());
  EXPECT_FALSE(p->cx_text_h->isEnabled());
  EXPECT_EQ(dira::var_int(wiersz("Obj", dz)["Style"]), 1);
  EXPECT_EQ(dira::var_int(wiersz("Obj", dz)["Size"]), 28);
}

// "Zarządzanie stylami" of the style menu opens the layer panel's style manager; no other party
// takes the entry over while the panel serves it.
TEST_F(PanelWarstw, TheStyleManagerIsThePanelsAndNoOneElseReplacesIt) {
  dira::Tgis_frame f;
  otworz(f);
  ASSERT_TRUE(dira::panel_warstw(f));
  EXPECT_TRUE(static_cast<bool>(f.menedzer_stylow()));
  QObject obcy;
  bool wywolany = false;
  EXPECT_FALSE(f.menedzer_stylow().zarejestruj(&obcy, [&wywolany] { wywolany = true; }));
  EXPECT_FALSE(f.menedzer_stylow().wyrejestruj(&obcy));
  EXPECT_TRUE(static_cast<bool>(f.menedzer_stylow()));
  EXPECT_FALSE(wywolany);
}

TEST_F(PanelWarstw, TheServiceAccountsSeeTheirEntriesAndCaption) {
  kwadrat("EGB_Budynek", 0, 0);
  kwadrat("EGB_Budynek", 20, 0);
  dira::Tgis_frame f;
  otworz(f);
  auto* p = dira::panel_warstw(f);
  ASSERT_TRUE(p);
  QAction* kafelki = nullptr;
  for (QAction* a : p->mnu_dodi_menu->actions())
    if (a->objectName() == "mnu_tile") kafelki = a;
  ASSERT_TRUE(kafelki);
  auto* bud = f.widgety().GIS->scene().get(u"EGB_Budynek");
  ASSERT_TRUE(bud);
  f.window()->setWindowTitle("DIRA");

  // Without a server no right: the entry hidden, the caption left alone.
  EXPECT_FALSE(f.prawa().serwis);
  Q_EMIT p->mnu_dodi_menu->aboutToShow();
  EXPECT_FALSE(kafelki->isVisible());
  Q_EMIT f.widgety().GIS_ControlLegend1->layer_selected(bud);
  EXPECT_EQ(f.window()->windowTitle(), "DIRA");

  // A plain service account sees the entry, only the main one gets the caption.
  f.ustaw_prawa({.serwis = true});
  Q_EMIT p->mnu_dodi_menu->aboutToShow();
  EXPECT_TRUE(kafelki->isVisible());
  Q_EMIT f.widgety().GIS_ControlLegend1->layer_selected(bud);
  EXPECT_EQ(f.window()->windowTitle(), "DIRA");
  f.ustaw_prawa({.serwis = true, .serwis_glowny = true});
  Q_EMIT f.widgety().GIS_ControlLegend1->layer_selected(nullptr);
  EXPECT_EQ(f.window()->windowTitle(), "DIRA");
  Q_EMIT f.widgety().GIS_ControlLegend1->layer_selected(bud);
  EXPECT_EQ(f.window()->windowTitle(), QStringLiteral("no top zorder: %1 items: 2").arg(bud->z_order));
  bud->topmost = true;
  Q_EMIT f.widgety().GIS_ControlLegend1->layer_selected(bud);
  EXPECT_TRUE(f.window()->windowTitle().startsWith("topmost zorder: "));
}

TEST_F(PanelWarstw, TheArchiveChangeListTestIsForTheServiceAccountsOnly) {
  kwadrat("EGB_Budynek", 0, 0);
  dira::Tgis_frame f;
  otworz(f);
  auto* p = dira::panel_warstw(f);
  ASSERT_TRUE(p);
  QAction* test = nullptr;
  for (QAction* a : p->mnu_dodi_menu->actions())
    if (a->objectName() == "mnu_test_wzde_arch") test = a;
  ASSERT_TRUE(test);
  EXPECT_EQ(test->text(), "Test WZDE arch");
  int uruchomienia = 0;
  f.test_wzde_arch().zarejestruj(&f, [&] { ++uruchomienia; });
  for (bool serwis : {false, true, false}) {
    f.ustaw_prawa({.serwis = serwis});
    Q_EMIT p->mnu_dodi_menu->aboutToShow();
    EXPECT_EQ(test->isVisible(), serwis);
  }
  test->trigger();
  EXPECT_EQ(uruchomienia, 1);
}

// A WFS service's feature type copied as a layer: the features the service answered (a recorded
// answer on 127.0.0.1) become project objects where they were, through both copy commands.
TEST_F(PanelWarstw, AWfsFeatureTypeIsCopiedIntoTheProject) {
  kwadrat("EGB_Budynek", 0, 0);
  dira::test::local_server srv;
  srv.server().Get("/wfs", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(dira::test::read_file(std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/kit/gis/wfs/osnowa_all.xml"),
                    "text/xml");
  });
  srv.start();
  dira::Tgis_frame f;
  otworz(f);
  // The service's features go into the project through the layer import, as the shell registers it.
  dira::dodaj_kopie_warstw_uslug(f, &f);
  auto* p = dira::panel_warstw(f);
  ASSERT_TRUE(p);
  QStringList info;
  p->info = [&](const QString& t) { info << t; };
  auto wfs = kit::gis::wfs_layer(QString::fromStdString(srv.url("/wfs")), "ms:osnowa_poz");
  ASSERT_TRUE(wfs->load({636600, 483400, 636800, 483600}, kit::gis::coord_system::by_epsg(2180)))
      << wfs->last_error().toStdString();
  auto* sub = static_cast<kit::gis::vector_layer*>(wfs->sub_layers().at(0));
  ASSERT_EQ(sub->count(), 3u);
  const auto zakres = sub->bounds();
  f.widgety().GIS->scene().add(std::move(wfs));
  f.widgety().GIS_ControlLegend1->refresh();

  const auto jak_wfs = [&](const char* typ) {
    EXPECT_EQ(ile(typ), 3u) << typ;
    auto* l = f.widgety().GIS->scene().get(QString::fromUtf8(typ));
    ASSERT_TRUE(l && l->is_vector()) << typ;
    EXPECT_EQ(static_cast<kit::gis::vector_layer*>(l)->count(), 3u) << typ;
    const auto b = l->bounds();
    EXPECT_NEAR(b.xmin, zakres.xmin, 0.005) << typ;
    EXPECT_NEAR(b.ymin, zakres.ymin, 0.005) << typ;
    EXPECT_NEAR(b.xmax, zakres.xmax, 0.005) << typ;
    EXPECT_NEAR(b.ymax, zakres.ymax, 0.005) << typ;
  };
  // The chooser offers the service's type beside the project's layers.
  p->wybor = [](const QString&, const QStringList& l, int) {
    EXPECT_TRUE(l.contains("EGB_Budynek"));
    EXPECT_TRUE(l.contains("ms:osnowa_poz"));
    return std::optional<QString>("ms:osnowa_poz");
  };
  p->nazwa = [](const QString&, const QString&, const QString&) { return std::optional<QString>("Osnowa_z_uslugi"); };
  // Without the layer import registered on the map nothing is stored, and the user is told.
  ASSERT_TRUE(f.kopia_warstwy_uslugi().wyrejestruj(&f));
  p->mnu_layer_make_copyClick();
  EXPECT_EQ(ile("Osnowa_z_uslugi"), 0u);
  EXPECT_EQ(info, QStringList{QString::fromUtf8("Nie udało się zapisać kopii warstwy w projekcie.")});
  info.clear();
  dira::dodaj_kopie_warstw_uslug(f, &f);
  p->mnu_layer_make_copyClick();
  jak_wfs("Osnowa_z_uslugi");
  // The legend's copy of the sub-layer chosen in it.
  f.widgety().GIS_ControlLegend1->set_selected_layer(sub);
  ASSERT_EQ(f.widgety().GIS_ControlLegend1->selected_layer(), sub);
  p->nazwa = [](const QString&, const QString&, const QString& w) { return std::optional<QString>(w); };
  p->mnu_leg_kopiaClick();
  jak_wfs("ms:osnowa_poz_kopia");
  EXPECT_TRUE(info.isEmpty()) << info.join("; ").toStdString();
  // A project layer is still copied from its stored objects.
  p->wybor = [](const QString&, const QStringList&, int) { return std::optional<QString>("EGB_Budynek"); };
  p->nazwa = [](const QString&, const QString&, const QString&) { return std::optional<QString>("Bud2"); };
  p->mnu_layer_make_copyClick();
  EXPECT_EQ(ile("Bud2"), 1u);
}

TEST(PanelWarstwReguly, SmallRulesOfTheDialogs) {
  EXPECT_EQ(dira::szerokosc_listy(20, 1920), 256);
  EXPECT_EQ(dira::szerokosc_listy(700, 1920), 256);
  EXPECT_EQ(dira::szerokosc_listy(640, 1920), 640);
  struct {
    const char* t;
    int kod;
  } kody[] = {{"1992 (EPSG: 2180)", 2180}, {"EPSG: 2100", 2100}, {"brak", 0}, {"EPSG: abc", 0}};
  for (const auto& k : kody) EXPECT_EQ(dira::Tlayer_ust_dlg::epsg_z_tekstu(k.t), k.kod) << k.t;
  struct {
    const char* n;
    int zbior;
  } zbiory[] = {{"EGB_Budynek", 1}, {"RED_EGBD01", 1}, {"OT_Drzewa", 2}, {"BDZ_Budowla", 2}, {"RED_OTxx", 2},
                {"GES_Rzedna", 3},  {"RED_SUW01", 3},  {"Moje notatki", 0}};
  for (const auto& z : zbiory) EXPECT_EQ(dira::zbior_danych(z.n), z.zbior) << z.n;

  // A layer in 2180 opens with its item; one in 2100 gets an item of its own, kept by OK.
  kit::gis::vector_layer l;
  l.cs = *kit::gis::coord_system::by_epsg(2180);
  dira::Tlayer_ust_dlg d1(&l);
  EXPECT_EQ(d1.cx_u->currentText(), "1992 (EPSG: 2180)");
  l.cs = *kit::gis::coord_system::by_epsg(2100);
  dira::Tlayer_ust_dlg d2(&l);
  EXPECT_EQ(d2.cx_u->currentText(), "EPSG: 2100");
  d2.BitBtn1Click();
  EXPECT_EQ(l.cs.epsg(), 2100);
  dira::Tlayer_ust_dlg d3(&l);
  d3.cx_u->setCurrentIndex(0);
  d3.BitBtn1Click();
  EXPECT_EQ(l.cs.epsg(), 0);

  dira::Tgis_war_dlg w("", {"A", "B"}, 1, true);
  QString odp;
  w.ostrzezenie = [&](const QString& t) { odp = t; };
  EXPECT_EQ(w.wybrana(), "B");
  EXPECT_FALSE(w.dodaj_warstwe("A"));
  EXPECT_EQ(odp, QString::fromUtf8("Warstwa \"A\" jest już na liście!"));
  EXPECT_TRUE(w.dodaj_warstwe("C"));
  EXPECT_EQ(w.wybrana(), "C");
}

}  // namespace

namespace {
// A drop-down made as a widget on a bar is left out of the bar's overflow list, so on a narrow map
// panel its menu cannot be reached: every drop-down of the map's bars is the bar's action that
// carries its menu.
TEST_F(PanelWarstw, TheBarsDropDownsStayReachableOnANarrowPanel) {
  dira::Tgis_frame f;
  otworz(f);
  auto* p = dira::panel_warstw(f);
  ASSERT_TRUE(p);
  std::map<std::pair<QToolBar*, QString>, QMenu*> menu_akcji;
  int rozwijane = 0;
  for (QToolBar* bar : {f.widgety().bar_dodi, f.widgety().bar_narz, p->bar_leg, p->bar_style}) {
    ASSERT_TRUE(bar);
    for (auto* b : bar->findChildren<QToolButton*>()) {
      // The bar's own overflow arrow is the one button with a menu of its own.
      if (!b->menu() || b->objectName() == "qt_toolbar_ext_button") continue;
      ASSERT_TRUE(b->defaultAction()) << b->text().toStdString();
      EXPECT_EQ(b->defaultAction()->menu(), b->menu()) << b->text().toStdString();
      EXPECT_TRUE(bar->actions().contains(b->defaultAction())) << b->text().toStdString();
    }
    for (auto* a : bar->actions())
      if (a->menu()) {
        ++rozwijane;
        menu_akcji[{bar, a->text()}] = a->menu();
      }
  }
  EXPECT_GE(rozwijane, 6);
  EXPECT_EQ((menu_akcji[{f.widgety().bar_dodi, "Menu"}]), p->mnu_dodi_menu);
  EXPECT_EQ((menu_akcji[{p->bar_leg, "Menu"}]), p->pop_menu_leg);
  EXPECT_EQ((menu_akcji[{p->bar_style, "Stylizacja mapy"}]), f.widgety().pop_styl);
  EXPECT_EQ((menu_akcji[{p->bar_leg, "Dodaj"}]), p->pop_layer);
  for (const char* n : {"Podkład", "Style", "Wydruk mapy"}) EXPECT_TRUE(menu_akcji.count({f.widgety().bar_dodi, n})) << n;
}
}  // namespace
