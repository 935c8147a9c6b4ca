// "Podział działki" on a project of one square parcel of 1 ha with its four boundary points and
// a survey point: what the window loads (the pickers, the point labels, the parcel's area) with
// every object's work mark left as it was; a division shown with both areas; a recompute that
// finds none taking the shown division off, so that "Zapisz podział" has nothing to write; the
// line through a point without the second picker; the command without a shape clicked on the
// map; the parcel under the click taken whatever the pick took.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <map>

#include "common/kontekst.h"
#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/usluga_sceny.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"
#include "topology/opcje_wpisy.h"
#include "topology/ui/podzial_pow_dlg.h"

namespace gis = kit::gis;

namespace {

class PodzialPowOkno : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    dira::opcje_sesji().ustaw_projekt(db.get());
    // The corners south-west, south-east, north-east, north-west, each a boundary point.
    const std::vector<gis::point> rogi{{7500000, 5800000}, {7500100, 5800000}, {7500100, 5800100}, {7500000, 5800100}};
    std::string linki;
    for (size_t i = 0; i < rogi.size(); ++i) {
      const std::string gml = "PL.PZGIK.1.P" + std::to_string(i + 1);
      punkt("EGB_PunktGraniczny", "{\"idPunktu\":\"G" + std::to_string(i + 1) + "\"}", rogi[i], gml);
      linki += (linki.empty() ? "\"" : ",\"") + gml + "\"";
    }
    punkt("Punkty", "{\"Numer\":\"S1\"}", {7500050, 5800150}, "");
    gis::shape ks(gis::shape_type::polygon);
    ks.add_part();
    for (auto p : rogi) ks.add_point(p);
    ks.add_point(rogi[0]);
    auto o = db->new_record("Obj");
    o["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    o["Attr"] = std::string("{\"idDzialki\":\"146501_1.0001.7\"}");
    o["Links"] = "{\"punktGranicyDzialki\":[" + linki + "]}";
    dira::shp_to_obj(ks, o);
    ido = db->add("Obj", o);
    // A mark of the surveyor's on another object.
    auto inny = db->new_record("Obj");
    inny["Typ"] = std::string("EGB_Budynek");
    inny["Tag"] = int64_t{1};
    db->add("Obj", inny);
  }
  void TearDown() override { dira::opcje_sesji().wyczysc(); }
  void punkt(const char* typ, const std::string& attr, gis::point p, const std::string& gml) {
    auto o = db->new_record("Obj");
    o["Typ"] = std::string(typ);
    o["Attr"] = attr;
    if (!gml.empty()) o["GML_Id"] = gml;
    dira::ustaw_tablice_obj(o, "X", {1e20, 0, p.y});
    dira::ustaw_tablice_obj(o, "Y", {1e20, 0, p.x});
    db->add("Obj", o);
  }
  dira::kontekst_analiz k() {
    dira::kontekst_analiz c;
    c.projekt = [this] {
      dira::kontekst x;
      x.Database = db.get();
      x.opcje = &dira::opcje_sesji();
      return x;
    };
    c.komunikat = [this](const QString& t, bool) { toasty << t; };
    c.pokaz_dane = [this](int64_t id) { pokazane.push_back(id); };
    c.zaladuj_liste = [this](const std::string& panel) { przeladowane.push_back(panel); };
    return c;
  }
  std::string znaki() {
    std::string t;
    const auto t0 = db->execute_list("select id, coalesce(tag, 0) from Obj order by id");
    for (const auto& w : t0->rows)
      t += dira::var_txt(w[0]) + ":" + dira::var_txt(w[1]) + " ";
    return t;
  }
  static void wybierz(QComboBox* c, const QString& nr) {
    const int i = c->findText(nr);
    ASSERT_GE(i, 0) << nr.toStdString();
    c->setCurrentIndex(i);
  }
  bool warstwa(dira::Tpodzial_dz_dlg& d, const char16_t* nazwa) { return d.gis1->scene().get(nazwa) != nullptr; }

  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  int64_t ido = 0;
  QStringList toasty;
  std::vector<int64_t> pokazane;  ///< objects shown in the data panels
  std::vector<std::string> przeladowane;  ///< the window's lists asked to reload
};

}  // namespace

TEST_F(PodzialPowOkno, LoadsTheParcelItsPointsAndTheSurveyPointsLeavingEveryMarkAsItWas) {
  const std::string przed = znaki();
  dira::Tpodzial_dz_dlg d(k());
  d.ido = ido;
  d.zaladuj();
  EXPECT_EQ(d.windowTitle(), "Podział działki");
  EXPECT_EQ(d.lb_dz->text(), "Pow. działki: 1.0000 ha");
  QStringList nr;
  for (int i = 0; i < d.ed_p1->count(); ++i) nr << d.ed_p1->itemText(i);
  EXPECT_EQ(nr, (QStringList{"G1", "G2", "G3", "G4", "S1"}));
  EXPECT_EQ(d.ed_p1->currentIndex(), -1);
  // The vertices' labels: the boundary point at each, the closing vertex the first one's.
  auto* pkt = static_cast<gis::vector_layer*>(d.gis1->scene().get(u"pkt"));
  ASSERT_TRUE(pkt);
  std::vector<std::string> etykiety;
  pkt->for_each([&](const gis::shape& s) { etykiety.push_back(dira::var_txt(s.get_field("n"))); });
  EXPECT_EQ(etykiety, (std::vector<std::string>{"G1", "G2", "G3", "G4", "G1"}));
  EXPECT_TRUE(warstwa(d, u"dz"));
  EXPECT_EQ(znaki(), przed);
}

TEST_F(PodzialPowOkno, ARecomputeThatFindsNoDivisionLeavesNothingToSave) {
  dira::Tpodzial_dz_dlg d(k());
  int zapisy = 0;
  d.zapisz = [&](dira::Tpodzial_dz_dlg&) {
    ++zapisy;
    return false;
  };
  d.ido = ido;
  d.zaladuj();
  wybierz(d.ed_p1, "G1");
  wybierz(d.ed_p2, "G2");
  d.cx_pow->setValue(0.25);
  ASSERT_TRUE(d.wynik());
  EXPECT_EQ(d.lb_dz1->text(), "Działka 1: 0.2500 ha");
  EXPECT_EQ(d.lb_dz2->text(), "Działka 2: 0.7500 ha");
  EXPECT_TRUE(warstwa(d, u"p1") && warstwa(d, u"p2"));
  // Right of G1 -> G2 (eastwards along the south side) is the south.
  EXPECT_LT(d.wynik()->czesc1->bounds().ymax, 5800025.01);
  d.BitBtn1Click();
  EXPECT_EQ(zapisy, 1);

  d.cx_pow->setValue(1.5);  // larger than the parcel
  EXPECT_FALSE(d.wynik());
  EXPECT_FALSE(warstwa(d, u"p1") || warstwa(d, u"p2"));
  EXPECT_EQ(d.lb_dz1->text(), "Działka 1:");
  EXPECT_EQ(d.lb_dz2->text(), "Działka 2:");
  d.BitBtn1Click();
  EXPECT_EQ(zapisy, 1);
  EXPECT_EQ(toasty, QStringList{"Brak działek do zapisu!"});

  // Reversed, the area is the second part's.
  d.cx_pow->setValue(0.4);
  d.cx_odwr->setChecked(true);
  ASSERT_TRUE(d.wynik());
  EXPECT_EQ(d.lb_dz1->text(), "Działka 1: 0.6000 ha");
}

TEST_F(PodzialPowOkno, TheLineThroughAPointTakesThePointAlone) {
  dira::Tpodzial_dz_dlg d(k());
  d.ido = ido;
  d.zaladuj();
  d.cx_linia->setCurrentIndex(2);
  EXPECT_EQ(d.lb_1->text(), "punkt:");
  EXPECT_FALSE(d.ed_p2->isEnabled());
  wybierz(d.ed_p1, "G1");
  d.cx_pow->setValue(0.3);
  ASSERT_TRUE(d.wynik());
  EXPECT_NEAR(d.wynik()->pow1, 3000, 0.1);
  EXPECT_NEAR(d.wynik()->czesc1->area() + d.wynik()->czesc2->area(), 10000, 0.01);
  d.cx_linia->setCurrentIndex(0);
  EXPECT_TRUE(d.ed_p2->isEnabled());
  EXPECT_EQ(d.lb_1->text(), "do linii wyznaczonej przez punkty:");
}

TEST_F(PodzialPowOkno, TheCommandWithoutAShapeClickedOnTheMapSaysSoAndOpensNothing) {
  QMenuBar pasek;
  dira::rejestr_ramek r({.menu = &pasek});
  dira::dodaj_podzial_na_powierzchnie(r, k());
  auto* podzialy = pasek.findChild<QMenu*>("mnu_tools_podzialy");
  ASSERT_TRUE(podzialy);
  EXPECT_EQ(podzialy->title(), "Podziały/łączenie działek");
  QAction* a = nullptr;
  for (QAction* x : podzialy->actions())
    if (x->objectName() == "mnu_podziale_dz_na_pow") a = x;
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), "Podział na zadaną powierzchnię");
  EXPECT_TRUE(a->isEnabled());
  a->trigger();  // the context has no map, so no shape was clicked
  EXPECT_EQ(toasty, QStringList{"Zaznacz na mapie obiekt do podziału!"});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PodzialPowOkno, SavingWritesBothPartsAndTheTwoNewCornersAndClosesTheWindow) {
  dira::Tpodzial_dz_dlg d(k());
  d.ido = ido;
  d.zaladuj();
  wybierz(d.ed_p1, "G1");
  wybierz(d.ed_p2, "G2");
  d.cx_pow->setValue(0.25);
  ASSERT_TRUE(d.wynik());
  d.BitBtn1Click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_TRUE(toasty.isEmpty());
  const auto nowe = db->execute_list(
      "select jsonget(attr,'idDzialki') from Obj where typ='EGB_DzialkaEwidencyjna' order by id");
  std::vector<std::string> idd;
  for (const auto& w : nowe->rows) idd.push_back(dira::var_txt(w[0]));
  EXPECT_EQ(idd, (std::vector<std::string>{"146501_1.0001.PROJ1", "146501_1.0001.PROJ2"}));
  const auto druga = db->execute_list("select id from Obj where jsonget(attr,'idDzialki')='146501_1.0001.PROJ2'");
  EXPECT_EQ(pokazane, std::vector<int64_t>{dira::var_int(druga->rows.at(0).at(0))});
  // The line 25 m north of the south side meets the east and west sides: two new corners.
  const auto pkt = db->execute_list(
      "select jsonget(attr,'idPunktu') from Obj where typ='EGB_PunktGraniczny' and jsonget(attr,'idPunktu') like 'PROJ%' "
      "order by 1");
  EXPECT_EQ(pkt->rows.size(), 2u);
  // They are survey points too, so the points tab reloads once.
  const auto pomiarowe = db->execute_list("select count(*) from Obj where typ='Punkty' and jsonget(attr,'Numer') like 'PROJ%'");
  EXPECT_EQ(dira::var_int(pomiarowe->rows.at(0).at(0)), 2);
  EXPECT_EQ(przeladowane, std::vector<std::string>{"fpkt"});
  EXPECT_EQ(dira::opcje_sesji().czytaj(dira::opc::autonr_pkt), 2);
  EXPECT_EQ(dira::opcje_sesji().czytaj(dira::opc::autonr_dz), 2);
}

namespace {

/// A map of the fixture's parcel with a contour inside it and a precinct around it, on which
/// the test says what the last click picked.
struct MapaKlikniecia : dira::usluga_sceny {
  MapaKlikniecia() : dira::usluga_sceny(&m) {
    const auto kwadrat = [](gis::vector_layer& l, gis::point sw, double bok, int64_t id_obj) {
      auto* s = l.create_shape(gis::shape_type::polygon);
      s->add_part();
      for (gis::point p : {sw, gis::point{sw.x + bok, sw.y}, gis::point{sw.x + bok, sw.y + bok},
                           gis::point{sw.x, sw.y + bok}, sw})
        s->add_point(p);
      s->set_field("id_obj", kit::value{id_obj});
      return s;
    };
    for (const char* n : {"EGB_ObrebEwidencyjny", "EGB_DzialkaEwidencyjna", "EGB_KonturKlasyfikacyjny"}) {
      auto l = std::make_unique<gis::vector_layer>();
      l->name = n;
      l->add_field("id_obj", gis::field_type::number, 10);
      warstwy[n] = static_cast<gis::vector_layer*>(m.add(std::move(l)));
    }
    obreb = kwadrat(*warstwy["EGB_ObrebEwidencyjny"], {7499000, 5799000}, 3000, 9001);
    kontur = kwadrat(*warstwy["EGB_KonturKlasyfikacyjny"], {7500010, 5800010}, 30, 9002);
  }
  std::optional<dira::klikniety_ksztalt> klikniety() const override { return k; }
  void kliknij(const char* warstwa, const gis::shape* s, std::optional<gis::point> p) {
    k = dira::klikniety_ksztalt{warstwa, s->uid(), p};
  }
  gis::map m;
  std::map<std::string, gis::vector_layer*> warstwy;
  gis::shape *obreb = nullptr, *kontur = nullptr;
  std::optional<dira::klikniety_ksztalt> k;
};

}  // namespace

// A pick over a parcel may take its contour or its precinct: the division takes the parcel
// under the click, and a click with no parcel under it divides nothing.
TEST_F(PodzialPowOkno, TheDivisionTakesTheParcelUnderTheClickWhateverThePickTook) {
  MapaKlikniecia mapa;
  gis::shape* dz = nullptr;
  {
    const auto r = db->retrieve("Obj", ido);
    ASSERT_TRUE(r);
    dz = mapa.warstwy["EGB_DzialkaEwidencyjna"]->add_shape(*dira::obj_to_shp(*r), false);
    dz->set_field("id_obj", kit::value{ido});
  }
  struct przypadek {
    const char* nazwa;
    const char* warstwa;
    const gis::shape* klikniety;
    std::optional<gis::point> punkt;
    const gis::shape* dzialka;  ///< nullptr: no parcel
  };
  const przypadek przypadki[] = {
      {"the contour inside the parcel", "EGB_KonturKlasyfikacyjny", mapa.kontur, gis::point{7500020, 5800020}, dz},
      {"the precinct at a point of the parcel", "EGB_ObrebEwidencyjny", mapa.obreb, gis::point{7500090, 5800090}, dz},
      {"the parcel itself", "EGB_DzialkaEwidencyjna", dz, gis::point{7500050, 5800050}, dz},
      {"the precinct outside every parcel", "EGB_ObrebEwidencyjny", mapa.obreb, gis::point{7499500, 5799500}, nullptr},
      {"the contour, the click point not known", "EGB_KonturKlasyfikacyjny", mapa.kontur, std::nullopt, dz},
      {"the precinct, the click point not known", "EGB_ObrebEwidencyjny", mapa.obreb, std::nullopt, nullptr},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    mapa.kliknij(c.warstwa, c.klikniety, c.punkt);
    EXPECT_EQ(dira::dzialka_kliknieta(mapa), c.dzialka);
  }

  // Through the menu: the window opens on the parcel for a click on its contour; the precinct
  // outside the parcels opens nothing and says why.
  QMenuBar pasek;
  dira::rejestr_ramek r({.menu = &pasek});
  auto kk = k();
  kk.mapa = [&mapa] { return static_cast<dira::usluga_mapy*>(&mapa); };
  dira::dodaj_podzial_na_powierzchnie(r, kk);
  QAction* a = pasek.findChild<QAction*>("mnu_podziale_dz_na_pow");
  ASSERT_TRUE(a);
  int64_t otwarty = 0;
  QTimer zamknij;
  QObject::connect(&zamknij, &QTimer::timeout, [&] {
    if (auto* d = dynamic_cast<dira::Tpodzial_dz_dlg*>(QApplication::activeModalWidget())) {
      otwarty = d->ido;
      d->reject();
    }
  });
  zamknij.start(10);
  mapa.kliknij("EGB_KonturKlasyfikacyjny", mapa.kontur, gis::point{7500020, 5800020});
  a->trigger();
  EXPECT_EQ(otwarty, ido);
  EXPECT_TRUE(toasty.isEmpty());
  otwarty = 0;
  mapa.kliknij("EGB_ObrebEwidencyjny", mapa.obreb, gis::point{7499500, 5799500});
  a->trigger();
  EXPECT_EQ(otwarty, 0);
  EXPECT_EQ(toasty, QStringList{"W miejscu kliknięcia nie ma działki - wskaż na mapie działkę do podziału!"});
}
