// The dialogs of the layers from the boundary points' codes on a real map frame: no criterion,
// the new layer's look, a rerun, the crossing scope without an object, the help address, and
// their tools-menu items.
#include "map/ui/warstwy_kryteriow_ui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "map/ui/opisy_rejestru_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

namespace gis = kit::gis;
using V = std::vector<double>;
// Opens the X and Y arrays of the objects below. A second number follows, 1 for the parcel's ring
// and 0 for a single point, and the coordinates start at the third element.
constexpr double M = 1e20;

// Holds a real frame over a project of one parcel and its four corners. The tests compare the
// shapes on the map, through warstwa, with the rows in the database, through ile.
class WarstwyKryteriowUi : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    // A 10 m square parcel with a boundary point at each corner: SPD 1 everywhere, one corner
    // with ISD 2 and STB 3 (a 2015 project: its stabilisation member).
    wiersz("EGB_DzialkaEwidencyjna", {M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0}, "{}");
    // Kept as text and turned into numbers by std::stod. Corner 0, at (0,0), is the one with the
    // differing codes, and the expected counts of 1 point and 2 sides depend on it.
    const char* rogi[][2] = {{"0", "0"}, {"10", "0"}, {"10", "10"}, {"0", "10"}};
    for (int i = 0; i < 4; ++i)
      wiersz("EGB_PunktGraniczny", {M, 0, std::stod(rogi[i][0])}, {M, 0, std::stod(rogi[i][1])},
             i == 0 ? R"({"sposobPozyskania":"1","spelnienieWarunkowDokl":"2","kodStabilizacji":"3"})"
                    : R"({"sposobPozyskania":"1","spelnienieWarunkowDokl":"1","kodStabilizacji":"1"})");
    // The objects are already stored at this point, so wczytaj_mape finds them when it loads the
    // project.
    f.resize(1000, 700);
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
  }
  // The session's options are shared by the whole process, so they are cleared or the next test
  // would start with this project's values.
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  // x and y must have the same length and the same two leading numbers. The counter makes GML_Id
  // unique, for example EGB_DzialkaEwidencyjna1 and then EGB_PunktGraniczny2.
  void wiersz(const std::string& typ, const V& x, const V& y, const std::string& attr) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Attr"] = attr;
    r["GML_Id"] = typ + std::to_string(++n);
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    m_db->add("Obj", r);
  }
  // Null both for a missing layer and for one that is not a vector layer, so a single check covers
  // the two cases.
  gis::vector_layer* warstwa(const QString& n) {
    auto* l = f.widgety().GIS->scene().get(n);
    return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
  }
  int64_t ile(const std::string& typ) {
    return dira::var_int(m_db->execute_list("select count(*) from obj where typ=?", {typ})->rows[0][0]);
  }
  int n = 0;
  dira::Tgis_frame f;
  QStringList informacje;
};

TEST_F(WarstwyKryteriowUi, the_points_dialog_asks_for_a_criterion_and_draws_its_layer_with_circles) {
  dira::Tpkt_gra_war_dlg d(f);
  d.informacja = [this](const QString& t) { informacje << t; };
  EXPECT_EQ(d.cx_isd1->currentIndex(), 0);
  EXPECT_EQ(d.cx_stb1->count(), 7);
  // The combo box keeps red in the low byte, while the style checked below has alpha first and
  // then red: 0x0000FF here is 0xFFFF0000 there.
  EXPECT_EQ(d.cx_kolor->kolor(), 0x0000FF);
  // With each criterion at its first item there is nothing to filter by, so the dialog reports it
  // and leaves ok false.
  d.BitBtn1Click();
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(informacje, QStringList{"Brak kryteriów!"});

  d.cx_spd1->setCurrentIndex(1);
  // The second pass is the rerun. Shapes and rows must stay at 4; if the earlier result were kept,
  // they would grow to 8.
  for (int i = 0; i < 2; ++i) {
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.nazwa_war, "SPD1");
    auto* l = warstwa("SPD1");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->count(), 4u);
    EXPECT_EQ(l->z_order, 1);
    const auto& s = l->params().last();
    EXPECT_EQ(s.marker.style.stock(), "CIRCLE");
    EXPECT_EQ(s.marker.color.color(), 0xFFFF0000u);  // red, opaque
    // punkty_size unset: 12, in tenths of a point.
    EXPECT_EQ(s.marker.size.text(), "SIZE:120 twips");
    EXPECT_EQ(ile("SPD1"), 4);
  }
  // Going back to the first item takes SPD out of both the filter and the name. ISD 2 and STB 3
  // are then joined as ISD2STB3, and only the corner at (0,0) carries them.
  d.cx_spd1->setCurrentIndex(0);
  d.cx_isd1->setCurrentIndex(2);
  d.cx_stb1->setCurrentIndex(3);
  d.BitBtn1Click();
  EXPECT_EQ(d.nazwa_war, "ISD2STB3");
  EXPECT_EQ(ile("ISD2STB3"), 1);
  // A lock left behind by one of the four runs, the refused one included, would show here.
  EXPECT_FALSE(f.widgety().GIS->locked());
}

TEST_F(WarstwyKryteriowUi, the_boundary_dialog_draws_its_criterions_layer_and_needs_an_object_to_cross) {
  dira::Tgranice_dlg d(f, "https://pomoc.example/");
  d.informacja = [this](const QString& t) { informacje << t; };
  EXPECT_EQ(d.cx_1->count(), 7);
  EXPECT_EQ(d.cx_1->currentIndex(), 0);  // granice_kat unset
  EXPECT_TRUE(d.rb_all->isChecked());
  EXPECT_EQ(d.adres_pomocy(), "https://pomoc.example/oznaczenie-granic-dzialek");
  // An empty base must give an empty address, not a bare page name.
  EXPECT_EQ(dira::Tgranice_dlg(f, "").adres_pomocy(), "");

  // Nothing is selected on the map, so the crossing scope has no object to work with. The run must
  // stop before it creates the layer.
  d.rb_przec->setChecked(true);
  d.BitBtn1Click();
  EXPECT_FALSE(d.ok);
  ASSERT_EQ(informacje.size(), 1);
  EXPECT_TRUE(informacje[0].startsWith("Przed uruchomieniem tej opcji zaznacz na mapie obiekt"));
  EXPECT_FALSE(warstwa("SPDustalony"));

  d.rb_all->setChecked(true);
  d.cx_1->setCurrentIndex(5);  // SPD ustalony: all four sides
  d.BitBtn1Click();
  EXPECT_TRUE(d.ok);
  auto* l = warstwa("SPDustalony");
  ASSERT_TRUE(l);
  // One shape for each side of the parcel, not one closed outline.
  EXPECT_EQ(l->count(), 4u);
  EXPECT_EQ(l->z_order, 1);
  const auto& s = l->params().last();
  EXPECT_EQ(s.line.style.text(), "CODE:&MOVE(10% 60T)LINE(80%)GOTO(0%)MOVE(10% -60T)LINE(80%)");
  EXPECT_EQ(s.line.color.color(), 0xFFFF0000u);
  EXPECT_EQ(s.line.width.text(), "SIZE:10 twips");
  // ISD 2 at (0,0): its two sides only.
  d.cx_1->setCurrentIndex(6);
  // A side is taken when one of its ends has ISD 2. The corner (0,0) ends the sides to (10,0) and
  // to (0,10), while the two sides meeting at (10,10) have ISD 1 at both ends, which gives 2.
  d.BitBtn1Click();
  EXPECT_EQ(ile("SPDustalonyiISDniespełnia"), 2);
}

TEST_F(WarstwyKryteriowUi, the_tools_menu_opens_both_dialogs) {
  QMenu narzedzia("Narzędzia");
  int brak = 0;
  // The getter returns no frame, as when no project is open, so each of the two items must call
  // the fallback instead of building its dialog.
  dira::dodaj_warstwy_kryteriow(&narzedzia, [] { return static_cast<dira::Tgis_frame*>(nullptr); }, [&] { ++brak; },
                                "");
  QStringList nazwy;
  for (auto* a : narzedzia.actions()) nazwy << a->text();
  EXPECT_EQ(nazwy, (QStringList{"Utwórz warstwę z oznaczeniem granic działek (ISD, SPD)",
                                "Utwórz warstwę z punktami granicznymi spełniającymi kryteria (ISD, SPD, STB)"}));
  // Without a project the window's message.
  for (auto* a : narzedzia.actions()) a->trigger();
  EXPECT_EQ(brak, 2);
}

}  // namespace
