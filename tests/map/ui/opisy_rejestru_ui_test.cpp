// The label-layer dialogs on a real map frame: the replacement question, the layer's look after
// the run, the check before labels inside a chosen shape, and the tools-menu items.
#include "map/ui/opisy_rejestru_ui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>

#include "common/konwersje.h"
#include "common/session.h"
#include "kit/gis/layer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

namespace gis = kit::gis;
using V = std::vector<double>;
// The X and Y arrays in these tests begin with M and a second number, 1 for the rings and 0 for
// the single points; the coordinates start at index 2.
constexpr double M = 1e20;

// Fixture for the label dialogs. SetUp loads only the options: a test first writes its objects
// with wiersz_obj or dzialki, then calls otworz, so that the map is loaded with them. The dialogs
// are never shown; the tests set their controls, call BitBtn1Click and look at ok, the map layer
// and the Obj table.
class OpisyRejestruUi : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  // Writes one visible Obj row. Empty gml, ref and etykieta leave their columns unset, while attr
  // is written even when empty; Size and Align go in only together with a label text.
  int64_t wiersz_obj(const std::string& typ, const V& x, const V& y, const std::string& attr, const std::string& gml,
                     const std::string& ref = "", const std::string& etykieta = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Attr"] = attr;
    if (!gml.empty()) r["GML_Id"] = gml;
    if (!ref.empty()) r["Ref"] = ref;
    if (!etykieta.empty()) {
      r["Etykieta"] = etykieta;
      r["Size"] = int64_t{18};
      r["Align"] = int64_t{1};
    }
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  /// Two parcels side by side (10 m squares, the first at the origin).
  void dzialki() {
    // The label tests rely on two things here: the parcel number is the last piece of idDzialki
    // (123/4 and 5), and the GML id is what a label's Ref points to.
    wiersz_obj("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0},
               R"({"idDzialki":"141201_1.0001.123/4"})", "PL.DZ.1");
    wiersz_obj("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 10, 10, 20, 20, 10},
               R"({"idDzialki":"141201_1.0001.5"})", "PL.DZ.2");
  }
  void otworz() {
    f.resize(1000, 700);
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    // The extent's first axis is the objects' Y and its second their X: the parcels take 0 to 20
    // by 0 to 10, which leaves a margin of 5 on each side.
    f.widgety().GIS->set_visible_extent({-5, -5, 25, 15});
  }
  // Gives null both for a missing layer and for one that is not a vector layer, so the cast is
  // made only after is_vector has agreed.
  gis::vector_layer* warstwa(const QString& n) {
    auto* l = f.widgety().GIS->scene().get(n);
    return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
  }
  // Counts rows in the database, not shapes on the layer, so it also shows rows left behind by a
  // layer that was replaced.
  int64_t ile(const std::string& typ) {
    return dira::var_int(m_db->execute_list("select count(*) from obj where typ=?", {typ})->rows[0][0]);
  }
  template <class D>
  void odpowiedzi(D& d) {
    // The lambda reads odpowiedz when the question is asked, so a test can change the answer
    // between dialogs; the questions pile up in pytania across them.
    d.pytanie = [this](const QString& t) {
      pytania << t;
      return odpowiedz;
    };
  }

  dira::Tgis_frame f;
  dira::uslugi_opisow u;
  QStringList pytania;
  bool odpowiedz = true;
};

// Three runs against one layer name: the first finds no layer and asks nothing, the second is
// refused, the third is allowed to replace it.
TEST_F(OpisyRejestruUi, ParcelLabelsReplaceTheirLayerOnlyWhenTheUserAgrees) {
  dzialki();
  otworz();
  {
    dira::Tetykiety_dz_dlg d(f, u);
    EXPECT_EQ(d.cx_f->currentText(), "EGB_DzialkaEwidencyjna");
    EXPECT_EQ(d.ed_w->text(), "Etykieta_nr_dz");
    d.rb_nr3->setChecked(true);
    // A decimal comma is accepted and turned into a point; 2.5 is then stored in Size as 25, ten
    // times the chosen height.
    d.cx_size->setCurrentText("2,5");
    odpowiedzi(d);
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok);
    EXPECT_TRUE(pytania.isEmpty());
    EXPECT_EQ(d.cx_size->currentText(), "2.5");
  }
  auto* l = warstwa("Etykieta_nr_dz");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->count(), 2u);
  EXPECT_EQ(l->z_order, 1);
  const auto& s = l->params().last();
  EXPECT_EQ(s.labels.field, "etykieta");
  EXPECT_FALSE(s.labels.allocator);
  // The height follows Size: 10 units are 1 mm on paper at 1:500, half a metre on the ground.
  // (The session's label scale is 1 here.)
  ASSERT_EQ(dira::session().opcje_usera.wsp_etykiet, 1.0);
  // One unit of Size is 0.1 mm on paper, which is 50 mm on the ground at 1:500, so the label with
  // Size 25 stands 1.25 m high.
  EXPECT_EQ(s.labels.font_size.text(), "FIELD:rozmiar:50.00 mm");
  EXPECT_EQ(s.labels.position.text(), "FIELD:just");
  EXPECT_EQ(s.marker.style.stock(), "DIAGCROSS");
  // A lock left behind by the run would keep the map from repainting.
  EXPECT_FALSE(f.widgety().GIS->locked());
  const auto r = m_db->retrieve("Obj", "(typ='Etykieta_nr_dz') and (ref='PL.DZ.1')", {});
  ASSERT_TRUE(r);
  // The id 141201_1.0001.123/4 gives 123/4 with rb_nr3: the part after the last dot, with the
  // slash kept.
  EXPECT_EQ(dira::var_txt((*r)["Etykieta"]), "123/4");
  EXPECT_EQ(dira::var_int((*r)["Size"]), 25);

  // The layer is on the map: "No" keeps it and the dialog open.
  odpowiedz = false;
  {
    dira::Tetykiety_dz_dlg d(f, u);
    odpowiedzi(d);
    d.cx_id->setChecked(false);
    d.BitBtn1Click();
    EXPECT_FALSE(d.ok);
  }
  // The first run asked nothing, so the one entry here belongs to the refused run.
  ASSERT_EQ(pytania.size(), 1);
  EXPECT_EQ(pytania[0], "Warstwa \"Etykieta_nr_dz\" jest już w projekcie - chcesz ją usunąć?");
  EXPECT_EQ(dira::var_txt(m_db->retrieve("Obj", "(typ='Etykieta_nr_dz') and (ref='PL.DZ.1')", {})->operator[](
                "Etykieta")),
            "123/4");
  // "Yes": the layer made anew, as dynamic labels of 14 pixels.
  odpowiedz = true;
  {
    dira::Tetykiety_dz_dlg d(f, u);
    odpowiedzi(d);
    d.rb_f2->setChecked(true);
    d.cx_f_roz->setValue(14);
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok);
  }
  // Two rows and not four: the old labels are gone from the database too, not just from the map.
  EXPECT_EQ(ile("Etykieta_nr_dz"), 2);
  l = warstwa("Etykieta_nr_dz");
  ASSERT_TRUE(l);
  // The allocator tells the two kinds apart: off for the labels of the first run, on for dynamic
  // ones, whose size is in screen pixels and comes from cx_f_roz.
  EXPECT_TRUE(l->params().last().labels.allocator);
  EXPECT_EQ(l->params().last().labels.font_size.text(), "SIZE:14 px");
}

// One dialog is used for both attempts, which also shows that a refused run leaves it fit for
// another.
TEST_F(OpisyRejestruUi, LabelsInsideAChosenShapeNeedAClosedShapeSelectedOnTheMap) {
  dzialki();
  otworz();
  dira::Tetykiety_dz_dlg d(f, u);
  QStringList info;
  d.informacja = [&](const QString& t) { info << t; };
  d.rb_f1->setChecked(true);
  d.cx_poz_ob->setChecked(true);
  // Nothing is selected on the map, so the run has to stop before it writes a row.
  d.BitBtn1Click();
  EXPECT_FALSE(d.ok);
  ASSERT_EQ(info.size(), 1);
  EXPECT_EQ(info[0],
            "Wybranie opcji \"etykiety wstaw w zakresie wybranego na mapie obiektu\" wymaga aby na mapie "
            "zaznaczony był wcześniej obiekt zamknięty!");
  EXPECT_EQ(ile("Etykieta_nr_dz"), 0);
  // Dynamic labels do not look at the option.
  d.rb_f2->setChecked(true);
  // The option is still checked and the selection still empty, yet the labels are made.
  d.BitBtn1Click();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(ile("Etykieta_nr_dz"), 2);
}

TEST_F(OpisyRejestruUi, PointLabelsTakeThePositionAndTheOffset) {
  dzialki();
  wiersz_obj("EGB_PunktGraniczny", {M, 0, 0}, {M, 0, 0}, R"({"idPunktu":"141201_1.0001.1"})", "PL.P.1");
  wiersz_obj("EGB_PunktGraniczny", {M, 0, 10}, {M, 0, 10}, R"({"idPunktu":"141201_1.0001.2"})", "PL.P.2");
  otworz();
  dira::Tetykiety_pkt_dlg d(f, u);
  EXPECT_EQ(d.ed_w->text(), "Etykieta_nr_pkt");
  EXPECT_TRUE(d.polozenie[0]->isChecked());
  // The stored Align is the button's index plus one: index 8 here is read back as 9 below.
  d.polozenie[8]->setChecked(true);  // "dole"
  d.cx_ods->setValue(5);
  d.rb_nr3->setChecked(true);
  d.BitBtn1Click();
  EXPECT_TRUE(d.ok);
  const auto t = m_db->execute_list("select etykieta, align from obj where typ='Etykieta_nr_pkt' order by id");
  ASSERT_EQ(t->rows.size(), 2u);
  // The point's number is cut from its id like a parcel's: 141201_1.0001.1 gives 1.
  EXPECT_EQ(dira::var_txt(t->rows[0][0]), "1");
  EXPECT_EQ(dira::var_int(t->rows[1][1]), 9);
  auto* l = warstwa("Etykieta_nr_pkt");
  ASSERT_TRUE(l);
  // The offset reaches the layer as the width of the label's outline, 5 in the dialog and 50 twips
  // here, with the outline's style set to CLEAR.
  EXPECT_EQ(l->params().last().labels.outline_width.text(), "SIZE:50 twips");
  EXPECT_EQ(l->params().last().labels.outline_style.stock(), "CLEAR");
}

TEST_F(OpisyRejestruUi, TheStrokesGetTheirLayerInTheChosenColour) {
  dzialki();
  // The label to strike out: its Ref names the first parcel and it lies on that parcel's edge at X
  // 0, Y 5, where the two new parcels meet.
  wiersz_obj("Etykieta", {M, 0, 5}, {M, 0, 5}, "", "", "PL.DZ.1", "123/4");
  // The first parcel divided in two.
  wiersz_obj("Nowe", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 5, 5, 0}, "", "");
  // Together with the row before it this covers the first parcel: Y from 0 to 5 and from 5 to 10.
  wiersz_obj("Nowe", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 5, 5, 10, 10, 5}, "", "");
  otworz();
  dira::Tetykiety_dz_przekresl_dlg d(f);
  EXPECT_EQ(d.ed_w->text(), "Przekreslenia_nr_dz");
  // The colour number keeps red in its lowest byte, so 255 is pure red; in Qt's QRgb order the
  // same number would be blue, hence the check against qRgb(255, 0, 0) below.
  EXPECT_EQ(d.cx_kolor->kolor(), 255);
  d.cx_f->setCurrentText("Nowe");
  d.BitBtn1Click();
  EXPECT_TRUE(d.ok);
  auto* l = warstwa("Przekreslenia_nr_dz");
  ASSERT_TRUE(l);
  // Both shapes come from the single label row above.
  EXPECT_EQ(l->count(), 2u);
  EXPECT_EQ(l->params().last().line.width.text(), "SIZE:20 twips");
  EXPECT_EQ(l->params().last().line.color.color(), qRgb(255, 0, 0));
  EXPECT_FALSE(l->cached_paint);
  EXPECT_FALSE(f.widgety().GIS->locked());
}

TEST_F(OpisyRejestruUi, TheToolsMenuGetsTheItemsAndWithoutAProjectSaysSo) {
  QMenu narzedzia;
  auto* istniejace = narzedzia.addMenu("Wstawianie opisów/etykiet do obiektów mapy");
  istniejace->setObjectName("mnu_wstaw_etykiety");
  int brak = 0;
  // The frame handed over was never opened with otworz, so it has no project and the items
  // triggered below have to end in brak_projektu.
  u.mapa = [this] { return &f; };
  u.brak_projektu = [&] { ++brak; };
  dira::dodaj_opisy_rejestru(&narzedzia, u);
  // The submenu another item made is used, not a second one.
  EXPECT_EQ(narzedzia.findChildren<QMenu*>().size(), 1);
  auto* dz = istniejace->findChild<QAction*>("mnu_make_layer_nr_dz");
  auto* pkt = istniejace->findChild<QAction*>("mnu_make_layer_pkt");
  ASSERT_TRUE(dz && pkt);
  auto* przekr = narzedzia.findChild<QAction*>("mnu_make_war_przekr");
  ASSERT_TRUE(przekr);
  EXPECT_EQ(przekr->text(), "Utwórz warstwę z przekreśleniami numerów działek");
  // Visibility is settled when the menu is about to open. The menu is never shown here, so the
  // signal is sent by hand, and again after the rights change.
  Q_EMIT narzedzia.aboutToShow();
  EXPECT_FALSE(przekr->isVisible());
  f.ustaw_prawa({.serwis = true});
  Q_EMIT narzedzia.aboutToShow();
  EXPECT_TRUE(przekr->isVisible());
  // No project on the map: the window's message, no dialog.
  dz->trigger();
  pkt->trigger();
  przekr->trigger();
  // One call for each of the three items triggered.
  EXPECT_EQ(brak, 3);
}

}  // namespace
