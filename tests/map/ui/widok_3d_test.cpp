// The map frame's 3D view: the buildings prepared at each switch-on, the bar's editors passed to
// the 3D view's settings, the drag modes, and the empty and raster layers added to the map.

#include "map/ui/widok_3d.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "common/konwersje.h"
#include "kit/gis/point_cloud.h"
#include "kit/gis/ui/legend.h"
#include "kit/gis/ui/viewer.h"
#include "map/mapa_projektu.h"
#include "map/ui/polecenia_ramki.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/chmura_las.h"
#include "support/komunikaty.h"
#include "support/test_support.h"

namespace {

using V = std::vector<double>;
constexpr double M = 1e20;
namespace gis = kit::gis;

using dira::test::komunikaty;

class Widok3d : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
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

// A name the map has, one just added or a project class's, is refused with the message and
// changes neither the layers nor the active one.
TEST_F(Widok3d, ANameTheMapHasIsRefusedWithTheMessage) {
  budynek(0, "");
  otworz();
  ASSERT_TRUE(f.mapa().scena().get(u"EGB_Budynek"));
  ASSERT_TRUE(dira::dodaj_pusta_warstwe(f, QStringLiteral("Szkic")));
  auto* akt = f.widgety().cx_akt_layer;
  for (const QString& n : {QStringLiteral("Szkic"), QStringLiteral("EGB_Budynek")}) {
    const auto ile = f.mapa().scena().layers().size();
    const QString byla = akt->currentText();
    komunikaty k;
    EXPECT_FALSE(dira::dodaj_pusta_warstwe(f, n)) << n.toStdString();
    EXPECT_EQ(k.teksty, QStringList{QString("Warstwa \"%1\" istnieje!").arg(n)});
    EXPECT_EQ(f.mapa().scena().layers().size(), ile) << n.toStdString();
    EXPECT_EQ(akt->currentText(), byla) << n.toStdString();
  }
}

// Raster files: a file that cannot be opened is said and the next one still added; the added one
// sits in "Rastry" below the classes, its path kept once in the project, and the next load of the
// map brings it back.
TEST_F(Widok3d, RasterFilesJoinTheGroupRastryAndComeBackWithTheProject) {
  otworz();
  // A 3 x 2 grid made into a georeferenced GeoTIFF, as an orthophoto sheet would come.
  const auto asc = m_dir / "siatka.asc";
  const auto tif = m_dir / "arkusz.tif";
  const auto zly = m_dir / "zly.tif";
  dira::test::write_file(asc, "ncols 3\nnrows 2\nxllcorner 600000\nyllcorner 400000\ncellsize 10\n"
                              "1 2 3\n4 5 6\n");
  dira::test::write_file(zly, "x");
  QProcess p;
  p.start("gdal_translate", {"-q", "-of", "GTiff", "-a_srs", "EPSG:2180", QString::fromStdString(asc.string()),
                             QString::fromStdString(tif.string())});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList pliki{QString::fromStdString(zly.string()), QString::fromStdString(tif.string())};
  {
    komunikaty k;
    EXPECT_EQ(dira::dodaj_warstwy_rastrowe(f, pliki), 1);
    ASSERT_EQ(k.teksty.size(), 1);
    EXPECT_TRUE(k.teksty[0].startsWith(QString::fromUtf8("Nie mogę otworzyć pliku! "))) << k.teksty[0].toStdString();
  }
  EXPECT_FALSE(f.widgety().GIS->locked());
  EXPECT_EQ(f.mapa().scena().get(u"zly.tif"), nullptr);
  auto* l = f.mapa().scena().get(u"arkusz.tif");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->kind(), gis::layer_kind::raster);
  EXPECT_EQ(l->z_order, 99998);
  EXPECT_EQ(f.mapa().grupa_warstwy("arkusz.tif"), dira::grupa_rastry);
  const std::string rastry = tif.string() + "|";
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "rastry", ""), rastry);

  // Added again: still one layer of that name, the path not repeated.
  const auto ile = f.mapa().scena().layers().size();
  EXPECT_EQ(dira::dodaj_warstwy_rastrowe(f, {QString::fromStdString(tif.string())}), 1);
  EXPECT_EQ(f.mapa().scena().layers().size(), ile);
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "rastry", ""), rastry);

  f.wczytaj_mape(m_db.get(), 0);
  l = f.mapa().scena().get(u"arkusz.tif");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->z_order, 99998);
}


// A laser scanning cloud: the layer named after the file, drawn below the rasters, listed in the
// legend among the layers of no group, with as many points as the file's header gives; a
// compressed or broken file is said and adds nothing.
TEST_F(Widok3d, ALasFileBecomesAPointLayerOfAllItsPoints) {
  otworz();
  const auto las = m_dir / "skan 1.las";
  // Three points of a survey in the work's system, the header's count written by hand as 3.
  dira::test::plik_las chmura{2, 1, 0, {0.01, 0.01, 0.01}, {600000, 400000, 0},
                              {{100, 200, 15000, 2}, {150, 250, 15100, 6}, {120, 230, 15050, 5}}, 3};
  dira::test::zapisz_las(las, chmura);
  {
    komunikaty k;
    EXPECT_TRUE(dira::dodaj_warstwe_las(f, QString::fromStdString(las.string())));
    EXPECT_TRUE(k.teksty.isEmpty()) << k.teksty.join('|').toStdString();
  }
  auto* l = dynamic_cast<gis::point_cloud_layer*>(f.mapa().scena().get(u"skan 1.las"));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->count(), 3u);
  EXPECT_EQ(l->z_order, 99999);
  EXPECT_EQ(f.mapa().grupa_warstwy("skan 1.las"), QString());
  EXPECT_EQ(l->bounds(), (gis::extent{600001.0, 400002.0, 600001.5, 400002.5}));
  auto* drzewo = f.widgety().GIS_ControlLegend1->findChild<QTreeWidget*>();
  ASSERT_TRUE(drzewo);
  EXPECT_FALSE(drzewo->findItems(QStringLiteral("skan 1.las"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

  const auto ile = f.mapa().scena().layers().size();
  const auto laz = m_dir / "skan 2.laz";
  chmura.format = 0x80 | 1;
  dira::test::zapisz_las(laz, chmura);
  const auto zly = m_dir / "skan 3.las";
  dira::test::write_file(zly, "LASF");
  for (const auto& p : {laz, zly}) {
    komunikaty k;
    EXPECT_FALSE(dira::dodaj_warstwe_las(f, QString::fromStdString(p.string())));
    ASSERT_EQ(k.teksty.size(), 1);
    EXPECT_TRUE(k.teksty[0].startsWith(QString::fromUtf8("Nie mogę otworzyć pliku! "))) << k.teksty[0].toStdString();
    EXPECT_EQ(f.mapa().scena().layers().size(), ile);
  }
}

// The command's place: the map menu's "Dodaj warstwę LAS/LAZ" beside the raster layers.
TEST_F(Widok3d, TheLasCommandStandsInTheMapMenu) {
  otworz();
  auto* a = f.findChild<QAction*>(QStringLiteral("mnu_add_las"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), QString::fromUtf8("Dodaj warstwę LAS/LAZ"));
}

}  // namespace
