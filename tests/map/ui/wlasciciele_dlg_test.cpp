// The owners' layer dialog on a map frame over a small register project: OK builds the layer
// on the map with its look, a layer of that name is replaced only after "Tak", the text file
// button writes the file and keeps the dialog open, and the two menu items reach the dialog or
// the no-project message.

#include "map/ui/wlasciciele_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "kit/gis/map.h"
#include "kit/io/text.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/ui/warstwy_panel.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/registers/projekt_testowy.h"
#include "support/sesja_testowa.h"

namespace {

// Drives the owners' layer dialog by calling its button handlers directly, with its question,
// message and file-name callbacks replaced by lambdas so that the test supplies the answers. The
// fixture gives two register objects square outlines before the frame loads the map. The tests
// then compare two places that must agree: the label rows in the Obj table and the vector layer in
// the frame's scene. The session options are global and point at the fixture's database, so they
// are set before the map loads and cleared before the project goes.
constexpr double M = 1e20;

class WlascicieleDlg : public testing::Test {
 protected:
  // The order matters: the squares are stored before wczytaj_mape reads the objects, and the
  // options get their database before the project's section is read from it.
  void SetUp() override {
    const std::string pr = dira::test::projekt_testowy::prec;
    kwadrat("PL.D." + pr + ".12", 1000, 500);
    kwadrat("PL.D." + pr + ".123", 1000, 600);
    dira::opcje_sesji().ustaw_projekt(&p.db());
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    f.resize(1000, 700);
    f.style = {p.folder() / "styl", std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "style", p.folder(), p.folder()};
    f.init(&p.db(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(&p.db(), 0);
  }
  // The options outlive the fixture and hold a pointer to p's database, so they are cleared here,
  // before the members are destroyed.
  void TearDown() override { dira::opcje_sesji().wyczysc(); }
  // Changes a row the register project already has. The ring closes on its first point: x0 = 1000,
  // y0 = 500 gives (1000,500), (1000,510), (1010,510), (1010,500), (1000,500). A failed ASSERT
  // leaves only this helper, and the test body is then skipped because the failure came during
  // SetUp.
  void kwadrat(const std::string& gml_id, double x0, double y0) {
    auto r = p.db().retrieve("Obj", p.id(gml_id));
    ASSERT_TRUE(r);
    (*r)["Visible"] = true;
    dira::ustaw_tablice_obj(*r, "X", {M, 1, x0, x0, x0 + 10, x0 + 10, x0});
    dira::ustaw_tablice_obj(*r, "Y", {M, 1, y0, y0 + 10, y0 + 10, y0, y0});
    ASSERT_TRUE(p.db().update("Obj", *r, "visible,x,y"));
  }
  // Ordering by id makes the expected lists depend on the order of insertion; a NULL label would
  // throw from std::get.
  std::vector<std::string> etykiety(const char* typ) {
    std::vector<std::string> r;
    const auto wiersze = p.db().execute_list("select etykieta from obj where typ=? order by id", {std::string(typ)});
    for (const auto& w : wiersze->rows)
      r.push_back(std::get<std::string>(w[0]));
    return r;
  }
  // Returns null both for a missing layer and for one that is not a vector layer, so the cast is
  // reached only after the kind is checked.
  kit::gis::vector_layer* warstwa(const char* n) {
    auto* l = f.widgety().GIS->scene().get(QString::fromUtf8(n));
    return l && l->is_vector() ? static_cast<kit::gis::vector_layer*>(l) : nullptr;
  }

  // Declaration order is part of the set-up: s is built from p, and f, which is given p's
  // database, is destroyed first.
  dira::test::projekt_testowy p;
  dira::test::sesja_testowa s{p.k()};
  dira::Tgis_frame f;
};

TEST_F(WlascicieleDlg, OkBuildsTheLayerAndAsksBeforeReplacingIt) {
  int pytania = 0;
  bool odpowiedz = false;
  // The lambdas capture the counter and the answer by reference, so changing odpowiedz later also
  // changes what an already created dialog is told.
  const auto dialog = [&](const char* szablon) {
    auto d = std::make_unique<dira::Texp_wlasc_dxf_dlg>(f, nullptr);
    d->pytanie = [&](const QString& t) {
      ++pytania;
      EXPECT_EQ(t, QString::fromUtf8("Warstwa \"Etykieta_osoby\" jest już w projekcie - chcesz ją usunąć?"));
      return odpowiedz;
    };
    d->komunikat = [](const QString& t) { ADD_FAILURE() << t.toStdString(); };
    d->rb_f2->setChecked(true);
    d->cxm1->setPlainText(QString::fromUtf8(szablon));
    return d;
  };
  auto d = dialog("[numer dz.]");
  EXPECT_EQ(d->ed_w->text(), "Etykieta_osoby");
  d->BitBtn1Click();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(pytania, 0);
  EXPECT_EQ(etykiety("Etykieta_osoby"), (std::vector<std::string>{"12", "123"}));
  auto* l = warstwa("Etykieta_osoby");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->count(), 2u);
  EXPECT_EQ(l->z_order, 1);
  EXPECT_EQ(l->params().last().labels.field, "etykieta");
  EXPECT_FALSE(f.widgety().GIS->locked());

  // "Nie" keeps the dialog open and the layer as it was.
  auto d2 = dialog("[numer KW]");
  // Same layer name as before but another template, so an unwanted replacement would show in the
  // labels.
  d2->BitBtn1Click();
  EXPECT_EQ(pytania, 1);
  EXPECT_NE(d2->result(), QDialog::Accepted);
  EXPECT_EQ(etykiety("Etykieta_osoby"), (std::vector<std::string>{"12", "123"}));
  // "Tak" replaces it, on the project and on the map.
  odpowiedz = true;
  d2->BitBtn1Click();
  EXPECT_EQ(d2->result(), QDialog::Accepted);
  // Two rows, not four: the old labels are gone and not merely joined by the new ones.
  EXPECT_EQ(etykiety("Etykieta_osoby"), (std::vector<std::string>{"WA4M/00123456/4", "GD1W/00090409/1"}));
  ASSERT_TRUE(warstwa("Etykieta_osoby"));
  EXPECT_EQ(warstwa("Etykieta_osoby")->count(), 2u);
}

TEST_F(WlascicieleDlg, TheTextFileButtonWritesTheFileAndStoresNoLayer) {
  const dira::test::temp_dir dir;
  dira::Texp_wlasc_dxf_dlg d(f, nullptr);
  int pliki = 0;
  d.plik_txt = [&] {
    ++pliki;
    return QString::fromStdString((dir / "opisy.txt").string());
  };
  // With only the number left ticked, each object gives one line and its "---" separator, hence
  // four lines for two objects.
  for (auto* cx : {d.cx_wl, d.cx_wd, d.cx_kw}) cx->setChecked(false);
  d.cx_nr->setChecked(true);
  d.btn_txtClick();
  EXPECT_EQ(pliki, 1);
  EXPECT_EQ(kit::io::read_lines(dir / "opisy.txt"), (std::vector<std::string>{"12", "---", "123", "---"}));
  EXPECT_TRUE(etykiety("Etykieta_osoby").empty());
  EXPECT_FALSE(warstwa("Etykieta_osoby"));
  // A cancelled file dialog writes nothing.
  d.plik_txt = [] { return QString(); };
  // The empty string stands for the cancelled choice, and make_osoby reports it as false.
  EXPECT_FALSE(d.make_osoby(true));
}

TEST_F(WlascicieleDlg, TheMenuItemsReachTheDialogOrSayThereIsNoProject) {
  auto* panel = dira::panel_warstw(f);
  ASSERT_TRUE(panel);
  QAction* w_mapie = nullptr;
  for (auto* a : panel->pop_layer->actions())
    if (a->objectName() == "mnu_layer_osoby") w_mapie = a;
  ASSERT_TRUE(w_mapie);
  EXPECT_EQ(w_mapie->text(), QString::fromUtf8("Utwórz warstwę z danymi właścicieli"));

  // The sub-menu is made once and found again by its name.
  QMenu narzedzia;
  auto* inna = narzedzia.addMenu("Wstawianie opisów/etykiet do obiektów mapy");
  inna->setObjectName("mnu_wstaw_etykiety");
  int brak = 0;
  dira::dodaj_warstwe_osob_menu(&narzedzia, {[] { return nullptr; }, [&] { ++brak; }, {}});
  ASSERT_EQ(narzedzia.findChildren<QMenu*>().size(), 1);
  ASSERT_EQ(inna->actions().size(), 1);
  EXPECT_EQ(inna->actions()[0]->objectName(), "mnu_war_osoby");
  // Another item's sub-menu of that caption is found too.
  QMenu narzedzia2;
  auto* cudza = narzedzia2.addMenu("Wstawianie opisów/etykiet do obiektów mapy");
  cudza->setObjectName("mnu_tools_etyk");
  // The object name differs this time, so only the caption can lead to the existing sub-menu.
  dira::dodaj_warstwe_osob_menu(&narzedzia2, {[] { return nullptr; }, [&] { ++brak; }, {}});
  EXPECT_EQ(narzedzia2.findChildren<QMenu*>().size(), 1);
  EXPECT_EQ(cudza->actions().size(), 1);
  inna->actions()[0]->trigger();  // no map frame: the no-project message
  EXPECT_EQ(brak, 1);
  // The frame still has its map loaded; clearing the session's database is enough to make the
  // panel's item report no project.
  dira::session().Database = nullptr;
  int brak_mapy = 0;
  f.zarejestruj({.brak_projektu = [&] { ++brak_mapy; }});
  w_mapie->trigger();
  EXPECT_EQ(brak_mapy, 1);
}

}  // namespace
