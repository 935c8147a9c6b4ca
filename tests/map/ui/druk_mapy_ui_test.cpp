// The print dialogs: the scale and extent they open with, the title block they keep, and the
// cross grid dialog's count and insertion into the map.
#include "map/ui/druk_mapy_ui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <map>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>

#include "common/katalogi.h"
#include "map/siatka_krzyzy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "kit/report/ui/preview.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace {

namespace gis = kit::gis;

// Points the global session options and data folder at what these print tests need, then puts both
// back. The tests write their options straight into opcje_sesji(), which the dialogs read when
// they open and write on OK, so a value kept by one dialog is what the next one sees.
class DrukMapyUi : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    // dir_dane is a global shared by the whole test process, so its old value is kept here for
    // TearDown. It then points at the source tree, where szablony_wlasne looks for templates.
    m_dane = dira::dir_dane;
    dira::dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  }
  void TearDown() override {
    dira::dir_dane = m_dane;
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  std::string m_dane;
};

// Opens the dialog twice for template 5: first with no frame on the map, then with one. The OK of
// the first run is what the second is checked against.
TEST_F(DrukMapyUi, ScaleDialogOpensWithTheStoredChoicesAndKeepsTheTypedFields) {
  // 750 matches none of the scale buttons, so the dialog must show it through rb_inna and cx_inna.
  dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "skala_wyr", 750);
  dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "zakres_wyr", 1);
  dira::opcje_sesji().ustaw_str(dira::miejsce_opcji::projekt, "wykonawca", "Firma z opcji");
  auto tpl = kit::report::report_template::parse(R"(<report format="report" version="1" units="mm">
    <band kind="report-title" height="50">
      <text tag-text="Wykonawca" left="0" top="0" width="50" height="5">[wykonawca]</text>
      <text tag-text="Obręb" left="0" top="5" width="50" height="5">[obr] / [obr]</text>
    </band></report>)");
  ASSERT_TRUE(tpl);
  gis::map m;
  dira::zrodla_opisu z;
  z.wykonawca = "Firma z opcji";
  {
    // No frame of the template on the map: the current view, whatever zakres_wyr holds.
    dira::Tskala_wydr_dlg d(5, &*tpl, &m, z);
    EXPECT_TRUE(d.gb_1->rb_inna->isChecked());
    EXPECT_EQ(d.gb_1->cx_inna->value(), 750);
    EXPECT_FALSE(d.rb_ramka->isEnabled());
    EXPECT_TRUE(d.rb_centr->isChecked());
    // The template holds three placeholders in two texts. [obr] stands twice in one text, yet the
    // grid has a single row for it, so two rows in all.
    ASSERT_EQ(d.tdruk_grid->rowCount(), 2);
    EXPECT_EQ(d.tdruk_grid->item(0, 1)->text(), "Firma z opcji");
    d.tdruk_grid->item(0, 1)->setText("Jan Kowalski");
    d.gb_1->rb[2].second->setChecked(true);  // 1:500
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok);
  }
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "skala_wyr", 0), 500);
  // The stored 1 was replaced by 0, because rb_centr was the choice in force on OK. The default of
  // -1 tells a stored 0 from a missing key.
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "zakres_wyr", -1), 0);
  // What was typed comes back next time over the option.
  auto l = std::make_unique<gis::vector_layer>();
  l->name = dira::warstwa_ramek;
  l->add_field("id_sz", gis::field_type::number, 10);
  m.add(std::move(l));
  m.set_visible_extent({0, 0, 100, 100});
  // The frame carries the same id, 5, that both dialogs are given. That is what makes rb_ramka
  // available below.
  ASSERT_TRUE(dira::wstaw_ramke(m, 5, "A4", 190, 240, 500));
  // The first OK left 0 here, so 1 is written again for the dialog to open on the frame.
  dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "zakres_wyr", 1);
  dira::Tskala_wydr_dlg d(5, &*tpl, &m, z);
  // z still says "Firma z opcji", so this text can only come from what was typed in the first
  // dialog.
  EXPECT_EQ(d.tdruk_grid->item(0, 1)->text(), "Jan Kowalski");
  EXPECT_TRUE(d.rb_ramka->isEnabled());
  EXPECT_TRUE(d.rb_ramka->isChecked());
  // With the frame chosen the box around the scale buttons is switched off. The frame was put in
  // at its own scale, 500.
  EXPECT_FALSE(d.gb_1->parentWidget()->isEnabled());
}

TEST_F(DrukMapyUi, FrameDialogOffersTheProgramTemplatesAndKeepsItsChoice) {
  // No button stands for 0, so the dialog falls to rb_inna with 0 in its field.
  dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "skala_ramka", 0);
  dira::Tdruk_ramka_dlg d;
  EXPECT_TRUE(d.skala->rb_inna->isChecked());
  EXPECT_EQ(d.skala->cx_inna->value(), 0);
  ASSERT_EQ(d.cx_sz->count(), 2);
  EXPECT_EQ(d.cx_sz->currentIndex(), 0);
  d.cx_sz->setCurrentIndex(1);
  d.skala->rb[3].second->setChecked(true);  // 1:1000
  d.BitBtn1Click();
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "skala_ramka", 0), 1000);
  // The stored value is the template's id, -102, and not its place in the list, which is 1. The
  // second dialog has to find the place again from the id.
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "ramka_sz", 0), -102);
  dira::Tdruk_ramka_dlg d2;
  EXPECT_EQ(d2.cx_sz->currentIndex(), 1);
  EXPECT_EQ(d2.skala->skala(), 1000);
}

TEST_F(DrukMapyUi, CrossGridDialogCountsAndInsertsTheFirstGridSwitchedOn) {
  dira::Tgis_frame f;
  f.resize(800, 600);
  f.init(m_db.get(), dira::tryb_mapy::glowna);
  f.wczytaj_mape(m_db.get(), 0);
  f.widgety().GIS->scene().set_visible_extent({0, 0, 1000, 1000});
  dira::Tsiatka_dlg d(f);
  // The extent is read back from the scene and the expected counts are worked out from it, so they
  // hold even if the scene fits the requested square to the 800 x 600 frame.
  const gis::extent v = f.widgety().GIS->scene().visible_extent();
  d.cx_500->setChecked(true);
  d.cx_2000->setChecked(true);
  d.policz_ob();
  // The count covers both grids ticked, 500 and 2000 together, while each grid gets a layer of its
  // own on insertion.
  EXPECT_EQ(d.ile_ob, dira::ile_krzyzy(v, {500, 2000}));
  EXPECT_TRUE(d.lb_1->text().startsWith("Obiektów do wstawienia na mapę: " + QString::number(d.ile_ob)));
  EXPECT_FALSE(d.lb_1->text().contains("UWAGA"));
  d.BitBtn1Click();
  auto* l500 = f.widgety().GIS->scene().get(u"siatka_krzyzy_500");
  auto* l2000 = f.widgety().GIS->scene().get(u"siatka_krzyzy_2000");
  ASSERT_TRUE(l500 && l2000);
  // Both layers are made, but only the first grid in the list is switched on; the 2000 one waits
  // in the legend.
  EXPECT_TRUE(l500->active);
  EXPECT_FALSE(l2000->active);
  EXPECT_EQ(static_cast<gis::vector_layer*>(l500)->count(), static_cast<size_t>(dira::ile_krzyzy(v, {500}) + 2));
  EXPECT_EQ(l500->params().current().marker.style.stock(), "DIAGCROSS");
  // The map must be unlocked once the insertion ends, or it would stay locked for the user.
  EXPECT_FALSE(f.widgety().GIS->locked());
}

/// Answers the print's modal windows in turn: the description dialog (its template id noted,
/// confirmed) and the preview (whether its PDF export asks for settings noted, closed).
struct odpowiedzi_druku {
  // One entry for each dialog met, in the order they opened, so a test can compare whole runs.
  std::vector<int64_t> id_sz;
  std::vector<bool> ustawienia_pdf;
  // Must be called before the print starts, since a modal window blocks the caller and only its
  // event loop can run the timer. It tries again every 50 ms while no known window is up, goes on
  // waiting after the description dialog, and stops at the preview. Each print therefore needs its
  // own call, and the object must outlive it.
  void czekaj() {
    QTimer::singleShot(50, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* d = dynamic_cast<dira::Tskala_wydr_dlg*>(w)) {
        id_sz.push_back(d->id_sz);
        d->BitBtn1Click();
        czekaj();
      } else if (auto* p = w ? w->findChild<kit::report::preview*>("podglad_druku") : nullptr) {
        ustawienia_pdf.push_back(p->pdf_settings());
        static_cast<QDialog*>(w)->reject();
      } else {
        czekaj();
      }
    });
  }
};

// "Wydruk mapy" of a project whose data bring their administrative units: the title block's
// Województwo, Powiat and Gmina filled with the units of the project's TERYT code (names as the
// county file has them), the surveyor having typed none.
TEST_F(DrukMapyUi, TheTitleBlockTakesTheUnitsTheProjectsDataName) {
  // The codes nest: for the project's 143204_2, "14" is the województwo, "1432" the powiat and
  // "1432042" the gmina. The last is the project's code without its underscore.
  for (const auto& [typ, attr] : {std::pair{"AD_JednostkaAdministracyjna", R"({"idTERYT":"14","nazwa":"mazowieckie"})"},
                                  {"AD_JednostkaAdministracyjna", R"({"idTERYT":"1432","nazwa":"warszawski zachodni"})"},
                                  {"AD_JednostkaAdministracyjna", R"({"idTERYT":"1432042","nazwa":"Leszno"})"}}) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string(typ);
    r["Attr"] = std::string(attr);
    ASSERT_GT(m_db->add("Obj", r), 0);
  }
  ASSERT_TRUE(dira::opcje_sesji().ustaw(dira::opc::teryt, "143204_2"));
  // The program's A4 map template, as "Wydruk mapy" offers it.
  auto tpl = kit::report::report_template::load(std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "raporty" / "mapa_a4.rpt.xml");
  ASSERT_TRUE(tpl);
  gis::map m;
  dira::Tskala_wydr_dlg d(1, &*tpl, &m, dira::zrodla_projektu(m_db.get()));
  std::map<std::string, std::string> pola;
  // Keyed by field name. A field the template lacks reads as an empty string below, so the check
  // fails with a plain difference.
  for (const auto& p : d.tdruk) pola[p.ff] = p.tt;
  EXPECT_EQ(pola["woj"], "mazowieckie");
  EXPECT_EQ(pola["pow"], "warszawski zachodni");
  EXPECT_EQ(pola["gmi"], "Leszno");
}

// "Wydruk mapy" on the bar itself, not in its "»" extension, on a map panel as wide as the one of
// a 1680-pixel window (925 pixels).
TEST_F(DrukMapyUi, WydrukMapyIsOnTheBarOfTheMapPanelOfA1680PixelWindow) {
  dira::Tgis_frame f;
  f.resize(925, 600);
  f.init(m_db.get(), dira::tryb_mapy::glowna);
  f.wczytaj_mape(m_db.get(), 0);
  f.show();
  // The bar is laid out only once the window is shown and its events handled; before that, the
  // button's geometry and visibility mean nothing.
  QApplication::processEvents();
  auto* bar = f.widgety().bar_dodi;
  QAction* druk = nullptr;
  for (auto* a : bar->actions())
    if (a->text() == "Wydruk mapy") druk = a;
  ASSERT_TRUE(druk);
  ASSERT_TRUE(bar->widgetForAction(druk));
  // A button pushed into the extension is hidden, so being visible shows that it fitted.
  EXPECT_TRUE(bar->widgetForAction(druk)->isVisible());
  // The geometry is relative to the bar, so its right edge compares directly with the bar's width.
  const QRect r = bar->widgetForAction(druk)->geometry();
  EXPECT_LE(r.right(), bar->width()) << "drawn within the bar";
}

TEST_F(DrukMapyUi, FrxPrintsTheLastTemplateAgainWithoutItsFrameAndWithPdfSettings) {
  dira::Tgis_frame f;
  f.resize(800, 600);
  f.init(m_db.get(), dira::tryb_mapy::glowna);
  f.wczytaj_mape(m_db.get(), 0);
  f.widgety().GIS->scene().set_visible_extent({0, 0, 100, 100});
  dira::test::temp_dir dir;
  const std::string stary_dir_user = dira::dir_user;
  // An empty user folder makes the test start with no template printed, whatever earlier runs left
  // behind.
  dira::dir_user = dir.path().string() + "/";
  // Nothing printed yet: nothing to print again.
  EXPECT_FALSE(dira::jest_szablon_druku());
  EXPECT_FALSE(dira::drukuj_ponownie(f));
  const auto wlasne = dira::szablony_wlasne(dira::dir_dane);
  ASSERT_FALSE(wlasne.empty());
  odpowiedzi_druku o;
  o.czekaj();
  ASSERT_TRUE(dira::drukuj_mape(f, wlasne.front().id, wlasne.front().nazwa));
  o.czekaj();
  ASSERT_TRUE(dira::drukuj_ponownie(f));
  // The first print hands the dialog the template's id, the repeat hands it 0, so the repeat is
  // not tied to that template's frame on the map.
  EXPECT_EQ(o.id_sz, (std::vector<int64_t>{wlasne.front().id, 0}));
  EXPECT_EQ(o.ustawienia_pdf, (std::vector<bool>{false, true}));
  // Both prints must leave the map unlocked after their windows close.
  EXPECT_FALSE(f.widgety().GIS->locked());
  dira::dir_user = stary_dir_user;
}

}  // namespace
