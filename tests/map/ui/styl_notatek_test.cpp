// The note layers' style after an import: the common documents' style file given to each note
// layer the map has, over the defaults; no file or a file that is no style document changes nothing.
#include <gtest/gtest.h>

#include "kit/gis/params.h"
#include "map/mapa_projektu.h"
#include "map/ui/polecenia_ramki.h"
#include "map/ui/tgis_frame.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

constexpr double M = 1e20;

class StylNotatek : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  dira::Tgis_frame f;
};

TEST_F(StylNotatek, TheStyleFileGoesToEachNoteLayerOnTheMapOverTheDefaults) {
  auto r = m_db->new_record("Obj");
  r["Typ"] = std::string("Notatki2");
  r["Visible"] = true;
  r["Etykieta"] = std::string("Płot");
  dira::ustaw_tablice_obj(r, "X", {M, 0, 5792200});
  dira::ustaw_tablice_obj(r, "Y", {M, 0, 7478520});
  ASSERT_GT(m_db->add("Obj", r), 0);
  f.resize(1000, 700);
  f.init(m_db.get(), dira::tryb_mapy::glowna);
  f.wczytaj_mape(m_db.get(), 0);
  f.refresh_layer("Notatki2", 0x008000);
  auto* l = f.mapa().scena().get(QStringLiteral("Notatki2"));
  ASSERT_TRUE(l);
  ASSERT_FALSE(f.mapa().scena().get(QStringLiteral("Notatki1")));

  kit::gis::params_list styl;
  styl.opacity = 60;
  styl.at(0).labels.visible = true;
  styl.at(0).labels.field = "etykieta";
  const std::string dokument = styl.save();
  // The layer's own style before: a second section and another opacity, which the reset removes.
  l->params().add();
  l->params().opacity = 30;

  const dira::test::temp_dir dir;
  dira::test::write_file(dir / "zly_def.ini", "[Notatki]\nkolor=1\n");
  dira::test::write_file(dir / "notatki1_def.ini", dokument);
  const struct {
    const char* nazwa;
    std::filesystem::path plik;
    int warstwy;
  } przypadki[] = {
      {"no file", dir / "brak_def.ini", 0},
      {"not a style document", dir / "zly_def.ini", 0},
      {"the style file", dir / "notatki1_def.ini", 1},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(dira::styl_warstw_notatek(f, p.plik), p.warstwy);
    if (p.warstwy == 0) {
      EXPECT_EQ(l->params().count(), 2u) << "left as it was";
      EXPECT_EQ(l->params().opacity, 30);
    }
  }
  EXPECT_EQ(l->params().count(), 1u);
  EXPECT_EQ(l->params().opacity, 60);
  EXPECT_TRUE(l->params().at(0).labels.visible);
  EXPECT_EQ(l->params().at(0).labels.field, "etykieta");
}

}  // namespace
