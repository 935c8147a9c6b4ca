// The adjacency windows over a main map frame holding layers made here: what the choosers offer,
// the rows and their shapes, the list narrowed to the view, "Zapisz" and "Dira" on the main map,
// and the tolerance kept in the project.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <memory>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"
#include "topology/ui/analizy_dlg.h"

namespace gis = kit::gis;

namespace {

std::vector<gis::point> prostokat(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

class Analizy : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    dira::opcje_sesji().ustaw_projekt(db.get());
    mapa = std::make_unique<dira::Tgis_frame>();
    mapa->init(db.get(), dira::tryb_mapy::glowna);
    mapa->resize(800, 600);
    auto& sc = mapa->widgety().GIS->scene();
    sc.remove(u"EGB_DzialkaEwidencyjna");
    // Land-use contours: 1 and 2 overlap by 1 x 10 m; eight around a gap make one hole.
    auto* k = warstwa("EGB_KonturUzytkuGruntowego");
    dodaj(*k, 1, prostokat(0, 0, 10, 10));
    dodaj(*k, 2, prostokat(9, 0, 20, 10));
    dodaj(*k, 3, prostokat(0, 10, 10, 20));
    dodaj(*k, 4, prostokat(10, 15, 20, 20));
    dodaj(*k, 5, prostokat(20, 0, 30, 20));
    dodaj(*k, 6, prostokat(10, 10, 12, 15));
    dodaj(*k, 7, prostokat(18, 10, 20, 15));
    dodaj(*k, 8, prostokat(12, 14, 18, 15));
    dodaj(*k, 9, prostokat(12, 10, 18, 11));
    // Parcels: one square with the extra vertex (15, 0) on its bottom side.
    auto* d = warstwa("EGB_DzialkaEwidencyjna");
    dodaj(*d, 11, {{0, 0}, {0, 20}, {30, 20}, {30, 0}, {15, 0}, {0, 0}});
    auto* u = warstwa("EGB_Budynek");
    // A building below the parcel, and one above with its own extra vertex (10, 20).
    dodaj(*u, 21, prostokat(0, -10, 30, 0));
    dodaj(*u, 22, {{0, 20}, {0, 30}, {30, 30}, {30, 20}, {10, 20}, {0, 20}});
    warstwa("RED_EGB_DzialkaEwidencyjna");
    warstwa("Moje notatki");
  }
  void TearDown() override {
    mapa.reset();
    dira::opcje_sesji().wyczysc();
  }

  gis::vector_layer* warstwa(const QString& nazwa) {
    auto l = std::make_unique<gis::vector_layer>();
    l->name = nazwa;
    l->add_field("id_obj", gis::field_type::number, 10);
    return static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().add(std::move(l)));
  }
  static void dodaj(gis::vector_layer& l, int64_t id, const std::vector<gis::point>& r) {
    auto* s = l.create_shape(gis::shape_type::polygon);
    for (auto p : r) s->add_point(p);
    s->set_field("id_obj", kit::value{id});
  }

  dira::kontekst_analiz k() {
    dira::kontekst_analiz c;
    c.projekt = [this] {
      dira::kontekst x;
      x.Database = db.get();
      return x;
    };
    c.mapa = [this] { return mapa.get(); };
    c.pokaz_dane = [this](int64_t id) { pokazane.push_back(id); };
    c.komunikat = [this](const QString& t, bool blad) { komunikaty.emplace_back(t, blad); };
    return c;
  }

  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<dira::Tgis_frame> mapa;
  std::vector<int64_t> pokazane;
  std::vector<std::pair<QString, bool>> komunikaty;
};

QStringList pozycje(QComboBox* c) {
  QStringList r;
  for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
  return r;
}

}  // namespace

TEST_F(Analizy, TheChoosersOfferTheMapsOwnLayers) {
  auto* d = new dira::Tana_topo_dz_uz_dlg(k());
  const QStringList w = pozycje(d->cx_f);
  EXPECT_TRUE(w.contains("EGB_KonturUzytkuGruntowego"));
  EXPECT_TRUE(w.contains("EGB_Budynek"));
  EXPECT_FALSE(w.contains("RED_EGB_DzialkaEwidencyjna"));
  EXPECT_FALSE(w.contains("Moje notatki"));
  EXPECT_EQ(d->cx_f->currentText(), "EGB_DzialkaEwidencyjna");
  delete d;

  auto* p = new dira::Tana_pkt_na_lini_dlg(k());
  EXPECT_EQ(pozycje(p->cx_f2), pozycje(p->cx_f));
  EXPECT_EQ(p->cx_f2->currentIndex(), -1);
  delete p;
}

TEST_F(Analizy, OverlapsThenHolesEachWithItsShapeAndTheListFollowsTheView) {
  auto* d = new dira::Tana_topo_dz_uz_dlg(k());
  d->resize(682, 490);
  d->cx_f->setCurrentText("EGB_KonturUzytkuGruntowego");
  d->btn_1Click();
  const auto w = d->wiersze();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].first, 0);
  EXPECT_EQ(w[1].first, 1);
  ASSERT_TRUE(d->ksztalt_wiersza(w[0].second));
  EXPECT_NEAR(d->ksztalt_wiersza(w[0].second)->area(), 10, 1e-9);
  EXPECT_NEAR(d->ksztalt_wiersza(w[1].second)->area(), 6 * 3, 1e-9);
  // The view: "_p", the analysed layer and the parcels beside it.
  QStringList warstwy;
  for (auto* l : d->gis1->scene().layers()) warstwy << l->name;
  EXPECT_EQ(warstwy.size(), 3);
  EXPECT_TRUE(warstwy.contains("_p") && warstwy.contains("EGB_DzialkaEwidencyjna"));

  // The view moved far away lists nothing; back over the hole it lists the hole, still focused.
  d->ustaw_wiersz(w[1].second);
  d->gis1->set_visible_extent({1000, 1000, 1010, 1010});
  QCoreApplication::processEvents();
  EXPECT_TRUE(d->wiersze().empty());
  d->gis1->set_visible_extent({13, 11.5, 17, 13.5});
  QCoreApplication::processEvents();
  ASSERT_EQ(d->wiersze().size(), 1u);
  EXPECT_EQ(d->wiersz_biezacy(), w[1].second);

  // "Zapisz" stores the hole as an object of the analysed layer.
  d->btn_save_obClick();
  auto r = db->execute_list("select Typ, Attr, GML_Id from Obj");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 1u);
  EXPECT_EQ(kit::to_text(r->rows[0][0]), "EGB_KonturUzytkuGruntowego");
  // No attributes but the new identity's.
  EXPECT_NE(kit::to_text(r->rows[0][1]).find("\"lokalnyId\""), std::string::npos);
  EXPECT_EQ(kit::to_text(r->rows[0][1]).find("Kod"), std::string::npos);
  EXPECT_FALSE(kit::to_text(r->rows[0][2]).empty());
  ASSERT_EQ(komunikaty.size(), 1u);
  EXPECT_EQ(komunikaty[0], std::make_pair(QString("Obiekt zapisany!"), false));
  delete d;
}

TEST_F(Analizy, PointsOnBordersDiraAndTheToleranceOption) {
  dira::opcje_sesji().ustaw_str(dira::miejsce_opcji::projekt, "ana_max_odl_pkt", "0.250");
  auto* p = new dira::Tana_pkt_na_lini_dlg(k());
  EXPECT_DOUBLE_EQ(p->cx_odl->value(), 0.25);
  p->cx_f->setCurrentText("EGB_DzialkaEwidencyjna");
  p->cx_f2->setCurrentText("EGB_Budynek");
  p->show();
  QCoreApplication::processEvents();
  p->btn_1Click();
  const auto w = p->wiersze();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].first, 0);
  EXPECT_EQ(w[1].first, 1);
  // The first row is the focused one: the parcel's vertex the building lacks.
  EXPECT_EQ(p->wiersz_biezacy(), w[0].second);
  EXPECT_EQ(p->tt1.as_text("war"), "EGB_Budynek");
  EXPECT_EQ(p->tt1.as_int("id2"), 21);

  p->btn_dodiClick();
  EXPECT_EQ(pokazane, (std::vector<int64_t>{21}));
  EXPECT_EQ(mapa->ostatni_obiekt(), 21);
  auto* bud = static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().get(u"EGB_Budynek"));
  EXPECT_EQ(bud->selected_uids().size(), 1u);

  p->cx_odl->setValue(0.1);
  p->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "ana_max_odl_pkt", ""), "0.100");
}

TEST_F(Analizy, TheMenuOpensANewWindowAtEveryClick) {
  QWidget okno;
  QMenu menu(&okno);
  dira::dodaj_analizy_przylegania(&menu, k());
  ASSERT_EQ(menu.actions().size(), 2);
  menu.actions()[1]->trigger();
  menu.actions()[1]->trigger();
  EXPECT_EQ(okno.findChildren<dira::Tana_topo_dz_uz_dlg*>().size(), 2);
  for (auto* d : okno.findChildren<dira::Tana_okno*>()) delete d;
}
