// The shape-repair dialog and the repair of the clicked shape over a main map frame holding
// layers made here: what the layer chooser offers, the log of both runs, the toasts.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <memory>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"
#include "topology/ui/naprawa_dlg.h"

namespace gis = kit::gis;

namespace {

// The boundary crosses itself in (1, 1).
const std::vector<gis::point> kokarda{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}};

// Each test gets a fresh project store and a main map with four extra layers, so repairs made in
// one test cannot reach the next. The object ids 1 to 6 are unique across the layers, which lets a
// log line be traced to a single shape.
class NaprawaOkno : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    dira::opcje_sesji().ustaw_projekt(db.get());
    mapa = std::make_unique<dira::Tgis_frame>();
    mapa->init(db.get(), dira::tryb_mapy::glowna);
    mapa->resize(800, 600);
    auto& sc = mapa->widgety().GIS->scene();
    // Taken before the layers below are added; a later snapshot would hold A, P and B too, and the
    // expected chooser list would name them twice.
    for (gis::layer* l : sc.layers())
      if (l->is_vector() && !l->hide_from_legend) przed << l->name;
    auto* a = warstwa("A");
    dodaj(*a, gis::shape_type::polygon, 1, kokarda);
    // A plain square beside the crossed shape: repairing A must log object 1 and stay silent about
    // object 2.
    dodaj(*a, gis::shape_type::polygon, 2, {{5, 5}, {5, 6}, {6, 6}, {6, 5}, {5, 5}});
    auto* p = warstwa("P");
    dodaj(*p, gis::shape_type::point, 3, {{1, 1}});
    auto* b = warstwa("B");
    dodaj(*b, gis::shape_type::polygon, 4, kokarda);
    // The click is simulated with the shape's uid within its layer, not with id_obj 5, so the uid
    // is kept here.
    uid_b = dodaj(*b, gis::shape_type::polygon, 5, kokarda)->uid();
    auto* ukryta = warstwa("ukryta");
    ukryta->hide_from_legend = true;
    // Crossed as well, so a run that wrongly took in the hidden layer would show up as a line for
    // object 6.
    dodaj(*ukryta, gis::shape_type::polygon, 6, kokarda);
  }
  void TearDown() override {
    // The frame and the session options were both given the raw store pointer, so they let go of
    // it here, while db is still alive.
    mapa.reset();
    dira::opcje_sesji().wyczysc();
  }
  gis::vector_layer* warstwa(const QString& nazwa) {
    auto l = std::make_unique<gis::vector_layer>();
    l->name = nazwa;
    l->add_field("id_obj", gis::field_type::number, 10);
    // The scene takes ownership; the returned pointer is only borrowed and ends with the map.
    return static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().add(std::move(l)));
  }
  static gis::shape* dodaj(gis::vector_layer& l, gis::shape_type t, int64_t id, const std::vector<gis::point>& r) {
    auto* s = l.create_shape(t);
    for (auto p : r) s->add_point(p);
    s->set_field("id_obj", kit::value{id});
    return s;
  }
  dira::kontekst_analiz k() {
    dira::kontekst_analiz c;
    c.projekt = [this] {
      dira::kontekst x;
      x.Database = db.get();
      return x;
    };
    c.mapa = [this] { return mapa.get(); };
    c.komunikat = [this](const QString& t, bool blad) { komunikaty.emplace_back(t, blad); };
    return c;
  }

  // Members are destroyed in reverse order, so the store closes before its directory goes.
  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<dira::Tgis_frame> mapa;
  QStringList przed;
  int64_t uid_b = 0;
  std::vector<std::pair<QString, bool>> komunikaty;
};

}  // namespace

TEST_F(NaprawaOkno, OneLayerThenAllLayersAppendToTheLog) {
  dira::Tfix_shape_dlg d(k());
  QStringList w;
  for (int i = 0; i < d.cx_war->count(); ++i) w << d.cx_war->itemText(i);
  // Layers added later lie on top: the list follows the map's order; the hidden one is left out.
  EXPECT_EQ(w, (QStringList{"B", "P", "A"} + przed));
  EXPECT_TRUE(d.rb_1->isChecked());
  d.cx_war->setCurrentText("P");
  // A point has no boundary to repair, so the log stays empty.
  d.btn1Click();
  EXPECT_EQ(d.cxMemo1->toPlainText(), "");
  d.cx_war->setCurrentText("A");
  d.btn1Click();
  EXPECT_EQ(d.cxMemo1->toPlainText(), "A naprawiony obiekt 1");
  d.rb_2->setChecked(true);
  d.btn1Click();
  // A is repaired already; the hidden layer takes no part.
  EXPECT_EQ(d.cxMemo1->toPlainText(), "A naprawiony obiekt 1\nB naprawiony obiekt 4\nB naprawiony obiekt 5");
}

TEST_F(NaprawaOkno, TheClickedShapeAndItsToast) {
  // Nothing has been clicked yet, and the call must then stay silent.
  dira::napraw_klikniety(k());
  EXPECT_TRUE(komunikaty.empty());
  mapa->ustaw_klikniety(dira::Tgis_frame::klikniety_ksztalt{"B", uid_b});
  dira::napraw_klikniety(k());
  // The same shape again: the first call repaired it in place, so this one finds no errors and
  // gives the other message.
  dira::napraw_klikniety(k());
  ASSERT_EQ(komunikaty.size(), 2u);
  EXPECT_EQ(komunikaty[0].first, "Błędy w topologii obiektu zostały poprawione.");
  EXPECT_EQ(komunikaty[1].first, "Obiekt nie ma błędów topologicznych");
}
