// The map frame's 3D view: the buildings prepared at each switch-on, the bar's editors passed to
// the 3D view's settings, the drag modes, and the empty layer added to the map.

#include "map/ui/widok_3d.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolBar>

#include "common/konwersje.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/polecenia_ramki.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

using V = std::vector<double>;
constexpr double M = 1e20;
namespace gis = kit::gis;

class Widok3d : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opc_wczytaj(dira::opc_projekt);
  }
  void TearDown() override {
    dira::opc_wyczysc();
    maly_projekt::TearDown();
  }
  int64_t budynek(double e0, const std::string& attr) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_Budynek");
    r["Visible"] = true;
    r["Attr"] = attr;
    dira::ustaw_tablice_obj(r, "X", {M, 1, 0, 0, 8, 8, 0});
    dira::ustaw_tablice_obj(r, "Y", {M, 1, e0, e0 + 10, e0 + 10, e0, e0});
    return m_db->add("Obj", r);
  }
  void otworz() {
    f.resize(1000, 700);
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
  }
  std::vector<double> wysokosci() {
    std::vector<double> h;
    for (const auto& b : f.widgety().GIS->view_3d().blocks()) h.push_back(b.extrusion);
    std::sort(h.begin(), h.end());
    return h;
  }
  dira::Tgis_frame f;
};

TEST_F(Widok3d, EachSwitchOnPreparesTheBuildingsByTheirStoreys) {
  budynek(0, R"({"liczbaKondygnacjiNadziemnych":"4"})");
  const int64_t b = budynek(20, R"({"liczbaKondygnacjiNadziemnych":"brak"})");
  otworz();
  dira::widok_3d w(f);
  auto* GIS = f.widgety().GIS;
  EXPECT_FALSE(GIS->is_3d());
  w.btn_3dClick();
  EXPECT_TRUE(GIS->is_3d());
  EXPECT_FALSE(w.bar_3d->isHidden());
  EXPECT_EQ(wysokosci(), (V{3, 12}));
  const auto& s = GIS->view_3d().settings();
  EXPECT_TRUE(s.advanced_navigation);
  EXPECT_TRUE(s.show_vector_edges);
  EXPECT_EQ(s.shadows, 70);
  EXPECT_EQ(s.flood.transparency, 70);
  EXPECT_EQ(w.cx_3d_skalaz->value(), 100);
  // Off, and on again after the project changed: the buildings come anew from it.
  w.btn_3dClick();
  EXPECT_FALSE(GIS->is_3d());
  EXPECT_TRUE(w.bar_3d->isHidden());
  m_db->update_field("Obj", b, "Attr", std::string(R"({"liczbaKondygnacjiNadziemnych":"2"})"));
  w.btn_3dClick();
  EXPECT_EQ(wysokosci(), (V{6, 12}));
}

TEST_F(Widok3d, TheBarsEditorsGoStraightToTheView) {
  otworz();
  dira::widok_3d w(f);
  w.btn_3dClick();
  const auto& s = f.widgety().GIS->view_3d().settings();
  w.cx_3d_skalaz->setValue(250);
  EXPECT_DOUBLE_EQ(s.scale_z, 2.5);
  w.cx_3d_skalaz->setValue(0);
  EXPECT_DOUBLE_EQ(s.scale_z, 2.5) << "0 keeps the last scale";
  w.cx_3d_skalam->setValue(50);
  EXPECT_DOUBLE_EQ(s.scale_m, 0.5);
  w.cx_3d_base->setChecked(true);
  EXPECT_TRUE(s.base_plane.active);
  w.cx_3d_light->setChecked(true);
  EXPECT_TRUE(s.lights);
  // The level is kept while the flood is off, and shown with it when it is ticked.
  w.cx_3d_floodval->setValue(92.5);
  EXPECT_FALSE(s.flood.active);
  EXPECT_DOUBLE_EQ(s.flood.level, 92.5);
  w.cx_3d_flood->setChecked(true);
  EXPECT_TRUE(s.flood.active);
  EXPECT_DOUBLE_EQ(s.flood.level, 92.5);
  // The bar shows the view's values when it is switched on again.
  w.btn_3dClick();
  w.btn_3dClick();
  EXPECT_EQ(w.cx_3d_skalaz->value(), 250);
  EXPECT_EQ(w.cx_3d_skalam->value(), 50);
  EXPECT_TRUE(w.cx_3d_flood->isChecked());
}

TEST_F(Widok3d, TheDragModesActOnlyIn3d) {
  otworz();
  dira::widok_3d w(f);
  auto& v = f.widgety().GIS->view_3d();
  w.mnu_3d_dragClick();
  EXPECT_EQ(v.settings().mouse_mode, gis::mouse_mode_3d::camera_position) << "the plan changes nothing";
  w.btn_3dClick();
  w.mnu_3d_dragClick();
  EXPECT_EQ(v.settings().mouse_mode, gis::mouse_mode_3d::camera_xy);
  EXPECT_TRUE(w.mnu_3d_drag->isChecked());
  EXPECT_FALSE(w.mnu_3d_obrot->isChecked());
  w.mnu_3d_obrotClick();
  EXPECT_EQ(v.settings().mouse_mode, gis::mouse_mode_3d::camera_position);
}

TEST_F(Widok3d, AnEmptyLayerBecomesTheActiveOne) {
  otworz();
  ASSERT_TRUE(dira::dodaj_pusta_warstwe(f, QStringLiteral("Szkic")));
  auto* l = f.wektorowa("Szkic");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->z_order, 1);
  EXPECT_EQ(f.widgety().cx_akt_layer->currentText(), QStringLiteral("Szkic"));
  EXPECT_FALSE(dira::dodaj_pusta_warstwe(f, QString())) << "no name, no layer";
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from Obj")->rows[0][0]), 0) << "nothing stored";
  EXPECT_EQ(dira::msg_warstwa_istnieje(QStringLiteral("Szkic")), QStringLiteral("Warstwa \"Szkic\" istnieje!"));
}

}  // namespace
