#include "map/ui/tgis_frame.h"

#include <gtest/gtest.h>

#include "common/helpers2/maly_projekt.h"
#include "common/opcje.h"
#include "map/geometria_obj.h"

namespace {

constexpr double M = 1e20;

class TgisFrame : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opc_wczytaj(dira::opc_projekt);
  }
  void TearDown() override {
    dira::opc_wyczysc();
    maly_projekt::TearDown();
  }
  int64_t kwadrat(const std::string& typ, double x0, double y0) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", {M, 1, x0, x0, x0 + 10, x0 + 10, x0});
    dira::ustaw_tablice_obj(r, "Y", {M, 1, y0, y0 + 10, y0 + 10, y0, y0});
    return m_db->add("Obj", r);
  }
};

TEST_F(TgisFrame, LoadsStylesAndServesTheHelpers) {
  const int64_t dz = kwadrat("EGB_DzialkaEwidencyjna", 0, 0);
  kwadrat("EGB_Budynek", 2, 2);
  dira::Tgis_frame f;
  f.resize(800, 600);
  f.style = {m_dir / "styl", std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "style", m_dir.path(), m_dir.path()};
  f.init(m_db.get(), 0);
  EXPECT_EQ(dira::mapa(), static_cast<dira::mapa_uslugi*>(&f));
  f.wczytaj_mape(m_db.get(), 0);
  f.wczytaj_stylizacje("Dira", 0, false, {});

  auto* dzl = f.GIS->scene().get(u"EGB_DzialkaEwidencyjna");
  ASSERT_TRUE(dzl);
  EXPECT_TRUE(dzl->params().at(0).labels.visible);  // the shipped set's parcel style
  EXPECT_EQ(dira::zestaw_w_folderze(m_dir / "styl"), "Dira 2015");

  // The legend lists the layers in their groups.
  ASSERT_FALSE(f.GIS_ControlLegend1->groups().empty());
  EXPECT_EQ(f.GIS_ControlLegend1->groups()[0]->caption, "EGiB");
  EXPECT_EQ(f.GIS_ControlLegend1->groups()[0]->layers.size(), 2u);

  auto k = f.obj_to_shp(wiersz("Obj", dz));
  ASSERT_TRUE(k);
  EXPECT_EQ(k->czesci.size(), 1u);
  EXPECT_FALSE(k->linia);

  f.GIS->invalidate_whole_map();
  EXPECT_TRUE(f.GIS->wait_for_render());
}

}  // namespace
