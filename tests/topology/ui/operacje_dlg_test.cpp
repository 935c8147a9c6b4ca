// The topology operation windows over a main map frame whose layers hold objects of a project:
// A and B taken from the map's selection, the result view, picking a piece, the save modes and
// what the window keeps after a save rebuilt the layers; the layer windows and their save; the
// frames name A and B, a parcel number shared by pieces is asked about, the join deletes B first.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>

#include "common/json_attr.h"
#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "support/test_support.h"
#include "topology/ui/operacje_dlg.h"

namespace gis = kit::gis;

namespace {

class OperacjeOkno : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    dira::opcje_sesji().ustaw_projekt(db.get());
    mapa = std::make_unique<dira::Tgis_frame>();
    mapa->init(db.get(), dira::tryb_mapy::glowna);
    mapa->resize(800, 600);
  }
  void TearDown() override {
    mapa.reset();
    dira::opcje_sesji().wyczysc();
  }
  gis::vector_layer* warstwa(const QString& nazwa) {
    if (auto* l = mapa->widgety().GIS->scene().get(nazwa)) return static_cast<gis::vector_layer*>(l);
    auto l = std::make_unique<gis::vector_layer>();
    l->name = nazwa;
    l->add_field("id_obj", gis::field_type::number, 10);
    return static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().add(std::move(l)));
  }
  /// An object of the project and its shape on the map.
  gis::shape* obiekt(const QString& klasa, const std::string& wkt) {
    auto s = gis::shape::from_wkt(wkt);
    auto r = db->new_record("Obj");
    r["Typ"] = klasa.toStdString();
    r["Attr"] = std::string("{}");
    dira::shp_to_obj(*s, r);
    const int64_t id = db->add("Obj", r);
    gis::shape* d = warstwa(klasa)->add_shape(*s, false);
    d->set_field("id_obj", kit::value{id});
    return d;
  }
  dira::kontekst_analiz k() {
    dira::kontekst_analiz c;
    c.projekt = [this] {
      dira::kontekst x;
      x.Database = db.get();
      return x;
    };
    c.mapa = [this] { return mapa.get(); };
    return c;
  }
  template <class D>
  D* okno(D* d) {
    d->komunikat = [this](const QString& t, bool) { komunikaty << t; };
    return d;
  }
  int64_t licz(const std::string& typ) {
    return dira::var_int(db->execute_list("select count(*) from Obj where Typ=?", {typ})->rows[0][0]);
  }

  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<dira::Tgis_frame> mapa;
  QStringList komunikaty;
};

/// One wheel step over a widget, at its centre.
void kolko(QWidget* w, bool w_dol) {
  const QPointF p(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(p, w->mapToGlobal(p), {}, {0, w_dol ? -120 : 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
}

/// A layer whose objects lie in sub-layers, as a service's feature types do.
class warstwa_z_podwarstwami : public gis::vector_layer {
 public:
  warstwa_z_podwarstwami() {
    for (const char* n : {"Budynki", "Drogi"}) {
      auto l = std::make_unique<gis::vector_layer>();
      l->name = n;
      pod.push_back(std::move(l));
    }
  }
  std::vector<gis::layer*> sub_layers() override { return {pod[0].get(), pod[1].get()}; }
  std::vector<std::unique_ptr<gis::vector_layer>> pod;
};

/// What a render of a view starts from: its layers with their shape counts.
std::string stan_widoku(gis::viewer* v) {
  std::string w;
  for (gis::layer* l : v->scene().layers())
    w += l->name.toStdString() + ":" +
         std::to_string(l->is_vector() ? static_cast<gis::vector_layer*>(l)->count() : 0) + ";";
  return w;
}

}  // namespace

TEST_F(OperacjeOkno, TrimTakesTheSelectionAndWritesThePickedPieceInPlace) {
  gis::shape* a = obiekt("Kontury", "POLYGON((0 0,0 10,10 10,10 0,0 0))");
  gis::shape* b = obiekt("Kontury", "POLYGON((4 -1,4 11,6 11,6 -1,4 -1))");
  const int64_t id_a = dira::int_or0(a->get_field("id_obj")), id_b = dira::int_or0(b->get_field("id_obj"));
  b->set_selected(true);
  a->set_selected(true);
  auto d = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), false)));
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  // Two selected in one layer: the lower uid is A.
  EXPECT_EQ(d->a.id, id_a);
  EXPECT_EQ(d->b.id, id_b);
  ASSERT_EQ(d->wynik().size(), 2u);
  EXPECT_TRUE(d->sprawdz_czy_sa_obiekty(true));

  // Mode "in place of A and delete B": nothing without a pick.
  d->cx_zapis->setCurrentIndex(static_cast<int>(dira::tryb_zapisu::w_miejsce_a_usun_b));
  d->btn_2Click();
  ASSERT_EQ(komunikaty.size(), 1);
  EXPECT_TRUE(komunikaty[0].startsWith("W wyniku przecięcia powstał więcej niż 1 obiekt."));
  EXPECT_EQ(licz("Kontury"), 2);

  // A click on the right piece picks it; a click on nothing keeps the pick.
  d->wybierz({8, 5});
  const int pick = d->wybrany();
  ASSERT_GE(pick, 0);
  EXPECT_GT(d->wynik()[static_cast<size_t>(pick)]->bounds().xmin, 5);
  d->wybierz({50, 50});
  EXPECT_EQ(d->wybrany(), pick);
  d->btn_2Click();
  EXPECT_EQ(komunikaty.back(), "Nowy obiekt(y) został zapisany.");
  // A holds the right piece, the left one is a new object, B is gone from the project and map.
  const auto sa = dira::obj_to_shp(*db->retrieve("Obj", id_a));
  EXPECT_NEAR(sa->bounds().xmin, 6, 1e-9);
  EXPECT_EQ(licz("Kontury"), 2);
  EXPECT_FALSE(db->retrieve("Obj", id_b));
  // The window forgets the deleted B and finds A on the rebuilt layer by its object.
  EXPECT_EQ(d->a.id, id_a);
  EXPECT_FALSE(d->b.wybrane());
  auto* l = static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().get(u"Kontury"));
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->find_first({.where = "id_obj=" + std::to_string(id_b)}));
  d->zaladuj_do_gis();
  EXPECT_FALSE(d->sprawdz_czy_sa_obiekty(false));
  EXPECT_TRUE(d->wynik().empty());
  // Saving with an input gone writes nothing.
  d->btn_2Click();
  EXPECT_EQ(licz("Kontury"), 2);
}

TEST_F(OperacjeOkno, TrimOfParcelsNamesAAndBAndAsksBeforeTwoParcelsShareANumber) {
  gis::shape* a = obiekt("EGB_DzialkaEwidencyjna", "POLYGON((0 0,0 10,10 10,10 0,0 0))");
  gis::shape* b = obiekt("EGB_DzialkaEwidencyjna", "POLYGON((4 -1,4 11,6 11,6 -1,4 -1))");
  const int64_t id_a = dira::int_or0(a->get_field("id_obj")), id_b = dira::int_or0(b->get_field("id_obj"));
  for (auto [id, nr] : {std::pair{id_a, "215"}, std::pair{id_b, "216"}}) {
    auto r = *db->retrieve("Obj", id);
    const std::string g = std::string("PL.PZGiK.179.EGiB_") + nr;
    r["GML_Id"] = g;
    r["Attr"] = std::string(R"({"idDzialki":"143204_2.0033.)") + nr + R"(","lokalnyId":")" + nr +
                R"(","przestrzenNazw":"PL.PZGiK.179.EGiB","identifier":"urn:pzgik:id:PL.PZGiK.179.EGiB:)" + nr +
                R"(:2021","EGB_DzialkaEwidencyjna#gml:id":")" + g + R"(_2021"})";
    ASSERT_TRUE(db->update("Obj", r));
  }
  a->set_selected(true);
  b->set_selected(true);
  auto d = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), false)));
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  QStringList tytuly;
  for (auto* g : d->findChildren<QGroupBox*>()) tytuly << g->title();
  EXPECT_TRUE(tytuly.contains(QString::fromUtf8("Obiekt A: działka 215 (143204_2.0033.215)"))) << tytuly.join('|').toStdString();
  EXPECT_TRUE(tytuly.contains(QString::fromUtf8("Obiekt B: działka 216 (143204_2.0033.216)"))) << tytuly.join('|').toStdString();
  EXPECT_EQ(d->cx_zapis->currentIndex(), static_cast<int>(dira::tryb_zapisu::w_miejsce_a));

  // Written in place of A, the other piece would be a second parcel 215: asked, and "No" writes nothing.
  QStringList pytania;
  bool tak = false;
  d->pytanie = [&](const QString& t) {
    pytania << t;
    return tak;
  };
  d->wybierz({8, 5});
  d->btn_2Click();
  ASSERT_EQ(pytania.size(), 1);
  EXPECT_TRUE(pytania[0].contains("\"143204_2.0033.215\"")) << pytania[0].toStdString();
  EXPECT_EQ(licz("EGB_DzialkaEwidencyjna"), 2);
  tak = true;
  // The parcel list, "Dane" and the extract hear of the parcels written, as after an undo.
  QList<QStringList> ogloszone;
  QObject::connect(mapa.get(), &dira::Tgis_frame::przywrocono, [&](const QStringList& k) { ogloszone << k; });
  d->btn_2Click();
  ASSERT_EQ(licz("EGB_DzialkaEwidencyjna"), 3);
  ASSERT_EQ(ogloszone.size(), 1);
  EXPECT_TRUE(ogloszone[0].contains("EGB_DzialkaEwidencyjna")) << ogloszone[0].join('|').toStdString();
  // The new piece has an identity of its own: row, national identifier and element id.
  const auto nowy = db->retrieve("Obj", "(typ='EGB_DzialkaEwidencyjna') and id not in (?,?)", {id_a, id_b});
  ASSERT_TRUE(nowy);
  const auto attr = dira::kol_json(*nowy, "Attr");
  const auto txt = [&](const char* n) { return dira::json_txt(n, attr ? &*attr : nullptr); };
  EXPECT_NE(dira::var_txt((*nowy)["GML_Id"]), "PL.PZGiK.179.EGiB_215");
  EXPECT_TRUE(dira::var_txt((*nowy)["GML_Id"]).starts_with("PL.PZGiK.179.EGiB_"));
  EXPECT_NE(txt("lokalnyId"), "215");
  EXPECT_EQ(txt("identifier"), "urn:pzgik:id:PL.PZGiK.179.EGiB:" + txt("lokalnyId") + ":" + txt("wersjaId"));
  EXPECT_TRUE(txt("EGB_DzialkaEwidencyjna#gml:id").starts_with(dira::var_txt((*nowy)["GML_Id"]) + "_"));

  // The join keeps no B beside the joined shape unless the user chose so.
  auto j = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), true)));
  j->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(j->cx_zapis->currentIndex(), static_cast<int>(dira::tryb_zapisu::w_miejsce_a_usun_b));
}

// Contours are named by the register's identifiers; an object without one by its class alone,
// never by the row number a surveyor cannot look up.
TEST_F(OperacjeOkno, FramesNameContoursByTheirIdentifiers) {
  gis::shape* poprzedni = nullptr;
  struct przypadek {
    const char* klasa;
    const char* attr;
    const char* tytul;
  };
  for (const auto& c :
       {przypadek{"EGB_KonturKlasyfikacyjny", R"({"idKonturu":"143204_2.0033.KL.545"})",
                  "EGB_KonturKlasyfikacyjny 143204_2.0033.KL.545"},
        przypadek{"EGB_KonturUzytkuGruntowego", R"({"idUzytku":"143204_2.0033.UG.12"})",
                  "EGB_KonturUzytkuGruntowego 143204_2.0033.UG.12"},
        przypadek{"Kontury", "{}", "Kontury"}}) {
    SCOPED_TRACE(c.klasa);
    if (poprzedni) poprzedni->set_selected(false);
    gis::shape* a = poprzedni = obiekt(c.klasa, "POLYGON((0 0,0 10,10 10,10 0,0 0))");
    auto r = *db->retrieve("Obj", dira::int_or0(a->get_field("id_obj")));
    r["Attr"] = std::string(c.attr);
    ASSERT_TRUE(db->update("Obj", r));
    a->set_selected(true);
    auto d = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), false)));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList tytuly;
    for (auto* g : d->findChildren<QGroupBox*>()) tytuly << g->title();
    EXPECT_TRUE(tytuly.contains(QString::fromUtf8("Obiekt A: ") + QString::fromUtf8(c.tytul)))
        << tytuly.join('|').toStdString();
  }
}

TEST_F(OperacjeOkno, JoinAndSwapFromObjectsOfTwoLayers) {
  gis::shape* a = obiekt("A", "POLYGON((0 0,0 10,10 10,10 0,0 0))");
  gis::shape* b = obiekt("B", "POLYGON((10 0,10 10,20 10,20 0,10 0))");
  a->set_selected(true);
  b->set_selected(true);
  auto d = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), true)));
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  // One from each layer, A from the layer met first in the map's list.
  const QString pierwsza = d->a.warstwa;
  EXPECT_EQ(QStringList({d->a.warstwa, d->b.warstwa}).join(',').size(), 3);
  EXPECT_NE(d->a.warstwa, d->b.warstwa);
  ASSERT_EQ(d->wynik().size(), 1u);
  EXPECT_NEAR(d->wynik()[0]->area(), 200, 1e-9);
  d->btn_zamienClick();
  EXPECT_EQ(d->b.warstwa, pierwsza);
  // Loading the map's selection: the first layer with a selection, its lowest uid.
  a->set_selected(false);
  d->btn_loadBClick();
  EXPECT_EQ(d->b.warstwa, "B");
  EXPECT_FALSE(komunikaty.contains("Obiekty nie stykają się ze sobą!"));
  // Written as a new object, deleting both.
  d->cx_zapis->setCurrentIndex(static_cast<int>(dira::tryb_zapisu::nowy_usun_oba));
  d->a = {"A", dira::int_or0(a->get_field("id_obj")), a->uid()};
  d->b = {"B", dira::int_or0(b->get_field("id_obj")), b->uid()};
  d->zaladuj_do_gis();
  d->btn_2Click();
  EXPECT_EQ(komunikaty.back(), "Nowy obiekt został zapisany.");
  EXPECT_EQ(licz("A"), 1);
  EXPECT_EQ(licz("B"), 0);
  EXPECT_FALSE(d->a.wybrane());
}

TEST_F(OperacjeOkno, CommonPartsOfTwoLayersAreWrittenToTheChosenLayer) {
  obiekt("A", "POLYGON((0 0,0 10,10 10,10 0,0 0))");
  obiekt("B", "POLYGON((-1 -1,-1 11,4 11,4 -1,-1 -1))");
  obiekt("B", "POLYGON((6 -1,6 11,11 11,11 -1,6 -1))");
  auto d = std::unique_ptr<dira::Ttopo_war_dlg>(okno(new dira::Ttopo_war_dlg(k(), true)));
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  // Layers offered, none chosen.
  EXPECT_GE(d->cx_f->findText("A"), 0);
  EXPECT_EQ(d->cx_f->currentIndex(), -1);
  d->cx_f->setCurrentIndex(d->cx_f->findText("A"));
  d->zaladuj_war(1);
  EXPECT_TRUE(d->wynik().empty());
  d->cx_f2->setCurrentIndex(d->cx_f2->findText("B"));
  d->zaladuj_war(2);
  ASSERT_EQ(d->wynik().size(), 2u);
  // Cancelling the chooser writes nothing.
  d->pytaj_warstwe = [] { return QString(); };
  d->btn_2Click();
  EXPECT_EQ(licz("Wspolne"), 0);
  d->pytaj_warstwe = [] { return QString("Wspolne"); };
  d->btn_2Click();
  EXPECT_EQ(licz("Wspolne"), 2);
  EXPECT_EQ(komunikaty.back(), "Zapisano nowych obiektów: 2.");
  EXPECT_TRUE(mapa->widgety().GIS->scene().get(u"Wspolne"));

  // The layer cut writes new objects of the cut layer's class only in the "new object" mode.
  auto c = std::unique_ptr<dira::Ttopo_war_dlg>(okno(new dira::Ttopo_war_dlg(k(), false)));
  c->setAttribute(Qt::WA_DeleteOnClose, false);
  c->cx_f->setCurrentIndex(c->cx_f->findText("A"));
  c->zaladuj_war(1);
  c->cx_f2->setCurrentIndex(c->cx_f2->findText("B"));
  c->zaladuj_war(2);
  ASSERT_EQ(c->wynik().size(), 2u);
  c->cx_zapis->setCurrentIndex(static_cast<int>(dira::tryb_zapisu::w_miejsce_a));
  c->btn_2Click();
  EXPECT_EQ(licz("A"), 1);
  c->cx_zapis->setCurrentIndex(static_cast<int>(dira::tryb_zapisu::nowy));
  c->btn_2Click();
  EXPECT_EQ(licz("A"), 3);
}

TEST_F(OperacjeOkno, WheelZoomsTheViewsAsEachWindowSays) {
  obiekt("A", "POLYGON((0 0,0 10,10 10,10 0,0 0))")->set_selected(true);
  obiekt("B", "POLYGON((4 -1,4 11,14 11,14 -1,4 -1))")->set_selected(true);
  enum rodzaj_t { przyciecie, laczenie, warstwy };
  enum miejsce_t { nad_gis1, nad_gis3, nad_oknem };
  struct przypadek {
    rodzaj_t rodzaj;
    int fokus;  // the view with the focus: 1..3, 0 none
    miejsce_t gdzie;
    bool w_dol;
    double z1, z2, z3;  // the zoom factor each view gets
  };
  const przypadek przypadki[] = {
      // The trim zooms its result view only: by the view's own wheel, or the other way round by
      // the window's while the view has the focus.
      {przyciecie, 0, nad_gis3, true, 1, 1, 0.4},
      {przyciecie, 0, nad_gis3, false, 1, 1, 2.5},
      {przyciecie, 0, nad_gis1, true, 1, 1, 1},
      {przyciecie, 3, nad_oknem, true, 1, 1, 2.5},
      {przyciecie, 1, nad_oknem, true, 1, 1, 1},
      // The join has no wheel of its own.
      {laczenie, 0, nad_gis3, true, 1, 1, 1},
      {laczenie, 3, nad_oknem, true, 1, 1, 1},
      // The layer windows zoom the focused view, whichever view the wheel is over.
      {warstwy, 1, nad_gis3, true, 0.4, 1, 1},
      {warstwy, 2, nad_gis1, false, 1, 2.5, 1},
      {warstwy, 0, nad_gis3, true, 1, 1, 1},
      {warstwy, 3, nad_oknem, false, 1, 1, 0.4},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(testing::Message() << c.rodzaj << " fokus " << c.fokus << " miejsce " << c.gdzie << " w dół " << c.w_dol);
    std::unique_ptr<dira::Ttopo_okno> d;
    if (c.rodzaj == warstwy) {
      auto* w = okno(new dira::Ttopo_war_dlg(k(), true));
      w->cx_f->setCurrentIndex(w->cx_f->findText("A"));
      w->zaladuj_war(1);
      w->cx_f2->setCurrentIndex(w->cx_f2->findText("B"));
      w->zaladuj_war(2);
      d.reset(w);
    } else {
      d.reset(okno(new dira::Ttopo_dlg(k(), c.rodzaj == laczenie)));
    }
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    ASSERT_FALSE(d->wynik().empty());
    kit::gis::viewer* v[] = {d->gis1, d->gis2, d->gis3};
    if (c.fokus > 0) v[c.fokus - 1]->setFocus();
    ASSERT_EQ(c.fokus > 0 ? v[c.fokus - 1] : nullptr, c.fokus > 0 ? d->focusWidget() : nullptr);
    const double przed[] = {v[0]->zoom(), v[1]->zoom(), v[2]->zoom()};
    kolko(c.gdzie == nad_gis1 ? static_cast<QWidget*>(d->gis1)
                              : c.gdzie == nad_gis3 ? static_cast<QWidget*>(d->gis3) : d.get(),
          c.w_dol);
    const double oczekiwane[] = {c.z1, c.z2, c.z3};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i]->zoom() / przed[i], oczekiwane[i], 1e-9) << "gis" << i + 1;
  }
}

TEST_F(OperacjeOkno, OnlyTrimAndLayerWindowsPickAPieceAndTakeTheFocusOnHover) {
  obiekt("A", "POLYGON((0 0,0 10,10 10,10 0,0 0))")->set_selected(true);
  obiekt("B", "POLYGON((10 0,10 10,20 10,20 0,10 0))")->set_selected(true);
  for (bool laczenie : {false, true}) {
    SCOPED_TRACE(laczenie);
    auto d = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), laczenie)));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    ASSERT_EQ(d->wynik().size(), 1u);
    d->gis1->setFocus();
    Q_EMIT d->gis3->mouse_move(nullptr, {15, 5});
    EXPECT_EQ(d->focusWidget() == d->gis3, !laczenie);
    EXPECT_EQ(d->wybrany(), -1);
    Q_EMIT d->gis3->mouse_up(nullptr, {15, 5});
    EXPECT_EQ(d->wybrany(), laczenie ? -1 : 0);
    // Over the first views the focus stays where it was.
    d->gis2->setFocus();
    Q_EMIT d->gis1->mouse_move(nullptr, {5, 5});
    EXPECT_EQ(d->focusWidget(), d->gis2);
  }
}

TEST_F(OperacjeOkno, TargetLayersListSubLayersAndLeaveOutHiddenOnes) {
  warstwa("Kontury");
  warstwa("Ukryta")->hide_from_legend = true;
  auto z = std::make_unique<warstwa_z_podwarstwami>();
  z->name = "WFS";
  mapa->widgety().GIS->scene().add(std::move(z));
  const QStringList w = dira::warstwy_celu(mapa.get());
  EXPECT_TRUE(w.contains("Kontury"));
  EXPECT_TRUE(w.contains("WFS|Budynki"));
  EXPECT_TRUE(w.contains("WFS|Drogi"));
  EXPECT_FALSE(w.contains("WFS"));
  EXPECT_FALSE(w.contains("Ukryta"));
  EXPECT_LT(w.indexOf("WFS|Budynki"), w.indexOf("WFS|Drogi"));
}

// A render reads the view's layers on its worker: one started while the window still fills
// them reads shapes and indexes as they are being changed.
TEST_F(OperacjeOkno, AViewIsRenderedOnlyOnceTheWindowHasFilledItsLayers) {
  obiekt("A", "POLYGON((0 0,0 10,10 10,10 0,0 0))")->set_selected(true);
  obiekt("B", "POLYGON((4 -1,4 11,14 11,14 -1,4 -1))")->set_selected(true);
  obiekt("B", "POLYGON((-1 -1,-1 11,2 11,2 -1,-1 -1))");
  using krok = std::function<void(dira::Ttopo_okno&)>;
  auto warstwa_ab = [](int typ) {
    return [typ](dira::Ttopo_okno& o) {
      auto& d = dynamic_cast<dira::Ttopo_war_dlg&>(o);
      QComboBox* c = typ == 1 ? d.cx_f : d.cx_f2;
      c->setCurrentIndex(c->findText(typ == 1 ? "A" : "B"));
      d.zaladuj_war(typ);
    };
  };
  auto obiekty = [](dira::Ttopo_okno& o) { dynamic_cast<dira::Ttopo_dlg&>(o).zaladuj_do_gis(); };
  auto zamiana = [](dira::Ttopo_okno& o) { dynamic_cast<dira::Ttopo_dlg&>(o).btn_zamienClick(); };
  auto wybor = [](dira::Ttopo_okno& o) { o.wybierz({12, 5}); };
  struct przypadek {
    const char* nazwa;
    std::function<dira::Ttopo_okno*()> okno;
    std::vector<krok> kroki;
  };
  const przypadek przypadki[] = {
      {"przycięcie", [&] { return new dira::Ttopo_dlg(k(), false); }, {obiekty, zamiana, wybor}},
      {"łączenie", [&] { return new dira::Ttopo_dlg(k(), true); }, {obiekty, zamiana}},
      {"części wspólne", [&] { return new dira::Ttopo_war_dlg(k(), true); }, {warstwa_ab(1), warstwa_ab(2)}},
      {"przecięcie warstw", [&] { return new dira::Ttopo_war_dlg(k(), false); }, {warstwa_ab(1), warstwa_ab(2)}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    auto d = std::unique_ptr<dira::Ttopo_okno>(okno(c.okno()));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    gis::viewer* v[] = {d->gis1, d->gis2, d->gis3};
    auto starty = std::make_shared<std::vector<std::pair<gis::viewer*, std::string>>>();
    for (gis::viewer* w : v)
      QObject::connect(w, &gis::viewer::busy, w, [starty, w](bool on) {
        if (on) starty->emplace_back(w, stan_widoku(w));
      });
    for (size_t i = 0; i < c.kroki.size(); ++i) {
      SCOPED_TRACE(i);
      for (gis::viewer* w : v) ASSERT_TRUE(w->wait_for_render());
      starty->clear();
      c.kroki[i](*d);
      for (const auto& [w, stan] : *starty) EXPECT_EQ(stan, stan_widoku(w)) << w->objectName().toStdString();
      for (gis::viewer* w : v) EXPECT_FALSE(w->locked()) << w->objectName().toStdString();
    }
    // The views were drawn and the result is there.
    EXPECT_TRUE(std::any_of(starty->begin(), starty->end(), [&](const auto& s) { return s.first == d->gis3; }));
    EXPECT_FALSE(d->wynik().empty());
  }
}

// Nothing selected on the map: the buttons say what is missing instead of doing nothing.
// A building wholly inside the land-use contour it stands on, trimmed by it: nothing is left
// of it, and the window says so when it reads them and again at "Zapisz wynik", storing
// nothing; swapped, the contour keeps a hole where the building stands.
TEST_F(OperacjeOkno, ATrimThatLeavesNothingSaysSoAndStoresNothing) {
  gis::shape* a = obiekt("Budynki", "POLYGON((4 4,4 6,6 6,6 4,4 4))");
  gis::shape* b = obiekt("Kontury", "POLYGON((0 0,0 10,10 10,10 0,0 0))");
  a->set_selected(true);
  b->set_selected(true);
  const QString nic = "Obiekt A leży w całości w obiekcie B - po przycięciu nic z niego nie zostaje. Nic nie zostało zapisane.";
  const int64_t budynek = dira::int_or0(a->get_field("id_obj"));
  auto d = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), false)));
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  ASSERT_TRUE(d->sprawdz_czy_sa_obiekty(false));
  // The contour as A: it keeps a hole where the building stands, and nothing is said.
  if (d->a.id == budynek) d->btn_zamienClick();
  ASSERT_NE(d->a.id, budynek);
  ASSERT_EQ(d->wynik().size(), 1u);
  EXPECT_NEAR(d->wynik()[0]->area(), 100 - 4, 1e-9);
  komunikaty.clear();
  // The building as A; the message comes with the views drawn again, not held on the
  // objects and the result read before.
  bool wstrzymane = true;
  d->komunikat = [&](const QString& t, bool) {
    komunikaty << t;
    wstrzymane = d->gis1->locked() || d->gis2->locked() || d->gis3->locked();
  };
  d->btn_zamienClick();
  EXPECT_FALSE(wstrzymane);
  ASSERT_EQ(d->a.id, budynek);
  EXPECT_TRUE(d->wynik().empty());
  ASSERT_EQ(komunikaty.size(), 1);
  EXPECT_EQ(komunikaty[0], nic);
  komunikaty.clear();
  d->btn_2Click();
  ASSERT_EQ(komunikaty.size(), 1);
  EXPECT_EQ(komunikaty[0], nic);
  EXPECT_EQ(licz("Budynki"), 1);
  EXPECT_EQ(licz("Kontury"), 1);
  const auto zostal = dira::obj_to_shp(*db->retrieve("Obj", budynek));
  ASSERT_TRUE(zostal);
  EXPECT_NEAR(zostal->area(), 4, 1e-9);
}

TEST_F(OperacjeOkno, ButtonsWithoutObjectsSayWhatIsMissing) {
  obiekt("Kontury", "POLYGON((0 0,0 10,10 10,10 0,0 0))");
  auto d = std::unique_ptr<dira::Ttopo_dlg>(okno(new dira::Ttopo_dlg(k(), false)));
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  ASSERT_FALSE(d->sprawdz_czy_sa_obiekty(false));
  const QString wczytaj = "Zaznacz obiekt na mapie i wczytaj go przyciskiem \"Wczytaj zaznaczony na mapie obiekt\".";
  const std::vector<std::pair<const char*, std::function<void()>>> przyciski = {
      {"A", [&] { d->btn_loadAClick(); }},
      {"B", [&] { d->btn_loadBClick(); }},
      {"zapis", [&] { d->btn_2Click(); }},
      {"zamiana", [&] { d->btn_zamienClick(); }}};
  for (const auto& [nazwa, klik] : przyciski) {
    SCOPED_TRACE(nazwa);
    komunikaty.clear();
    klik();
    ASSERT_EQ(komunikaty.size(), 1);
    EXPECT_EQ(komunikaty[0], wczytaj);
  }
  EXPECT_EQ(licz("Kontury"), 1);
}
