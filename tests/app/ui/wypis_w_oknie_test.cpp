// The extract panel in the main window: it is registered into "Wypis", a parcel picked on the
// main map reaches it through the click road, and any other object leaves the extract.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>

#include "app/ui/mapa_glowna.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "model/opcje.h"
#include "common/session.h"
#include "gml/import_gml.h"
#include "registers/ui/info_dz_frame.h"
#include "support/czekanie.h"
#include "support/test_support.h"
#include "map/ui/narzedzia_wyboru.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"


namespace dira {
namespace {

TEST(WypisWOknie, AClickOnAParcelOfTheMapShowsItsExtract) {
  test::temp_dir dir;
  const std::array<std::string, 4> stare = {dir_user, dir_prog, dir_common, dir_dane};
  dir_user = dir.path().string() + "/";
  dir_prog = dir_common = dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  ustawienia_importu u;
  u.katalog_tmp = dir.path();
  u.katalog_tabel = dir_prog;
  mapa_importu_glowna mapa_importu("");
  uslugi_mapy_importu(u, &mapa_importu);
  ASSERT_TRUE(import_gml_do_projektu(test::shared_data("gml/county-2015/poprawiony.gml"), dir.path(), "powiat", u).ok);
  {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    Tmainfrm okno(k);
    okno.resize(1400, 900);
    okno.show();
    QApplication::processEvents();
    ASSERT_TRUE(okno.db_open(dir / "powiat.kk5", false));
    auto* wypis = okno.ramki().znajdz<Tinfo_dz_frame>("finfo_dz");
    ASSERT_TRUE(wypis);
    okno.panel("pnl_info_dz")->raise();
    QApplication::processEvents();
    auto* fgis = okno.ramki().znajdz<Tgis_frame>("fgis");
    ASSERT_TRUE(fgis);
    // Only the parcels' layer stays on, as a user would leave it to pick parcels (the layers
    // change between the viewer's lock and unlock: a render may be reading them).
    fgis->widgety().GIS->lock();
    for (auto* l : fgis->mapa().scena().layers()) l->active = l->name == "EGB_DzialkaEwidencyjna";
    fgis->widgety().GIS->unlock();
    auto* db = session().Database;
    auto dz = db->execute_list("select min(ID) from Obj where Typ='EGB_DzialkaEwidencyjna'");
    ASSERT_TRUE(dz && !dz->rows.empty());
    const int id = static_cast<int>(std::get<int64_t>(dz->rows[0][0]));
    // The screen point of a point inside that parcel, the map zoomed to the parcel.
    const kit::gis::shape* ksztalt = nullptr;
    for (auto* l : fgis->mapa().scena().layers())
      if (l->name == "EGB_DzialkaEwidencyjna")
        ksztalt = static_cast<kit::gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(id)});
    ASSERT_TRUE(ksztalt);
    fgis->widgety().GIS->set_visible_extent(ksztalt->bounds().grown(5));
    QApplication::processEvents();
    const QPointF p = fgis->widgety().GIS->map_to_screen(ksztalt->point_on_shape());
    const auto wskazany = fgis->narzedzia().znajdz<dira::narzedzia_wyboru>()->wybierz_w_punkcie(p);
    ASSERT_EQ(wskazany, id);
    // The pick itself took the click road to the extract (a busy panel takes it a moment later).
    EXPECT_TRUE(test::czekaj_az([&] { return wypis->dane().id == id && wypis->dokument().page_count() > 0; }));
    // A building picked leaves the parcel's extract on screen.
    auto bud = db->execute_list("select min(ID) from Obj where Typ='EGB_Budynek'");
    ASSERT_TRUE(bud && !bud->rows.empty());
    droga_klikniecia(fgis->panele(), {std::get<int64_t>(bud->rows[0][0]), QStringLiteral("EGB_Budynek")});
    test::zdarzenia_biezace();
    EXPECT_EQ(wypis->dane().id, id);
    okno.new_ui();
  }
  opcje_sesji().wyczysc();
  dir_user = stare[0];
  dir_prog = stare[1];
  dir_common = stare[2];
  dir_dane = stare[3];
  session().schemat = &kodek_obj::schemat_2015();
}

}  // namespace
}  // namespace dira
