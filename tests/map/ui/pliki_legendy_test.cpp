// A double click on the legend's panel beside its list opens layers from files, as the map's
// "Podkład" does; one on the list does not, and a cancelled choice adds nothing.
#include "map/ui/pliki_legendy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QToolBar>

#include "kit/gis/layer.h"
#include "map/ui/podklady_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/helpers/maly_projekt.h"

namespace {

using namespace dira;

// Fixture with a map on an empty project and the file chooser replaced by a function that counts
// its calls and returns odpowiedz. A test sets the answer, double-clicks a widget and looks at the
// layers on the map.
class PlikiLegendy : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    f.resize(800, 600);
    f.show();
    QApplication::processEvents();
    f.init(m_db.get(), tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    // A real chooser would be modal and stop the test. The hook is global and holds this, so
    // TearDown has to clear it before the fixture goes.
    wybierz_pliki_warstw = [this](QWidget*) {
      ++pytania;
      return odpowiedz;
    };
  }
  void TearDown() override {
    wybierz_pliki_warstw = nullptr;
    opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  static void dwuklik(QWidget* w) {
    // Three pixels from the right edge at mid-height, meant for the bare end of the toolbar, past
    // its buttons.
    const QPointF p(w->width() - 3, w->height() / 2.0);
    QMouseEvent e(QEvent::MouseButtonDblClick, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  int obiekty() {
    return static_cast<int>(std::get<int64_t>(m_db->execute_list("select count(*) from obj")->rows[0][0]));
  }

  Tgis_frame f;
  QStringList odpowiedz;
  int pytania = 0;
};

TEST_F(PlikiLegendy, a_double_click_beside_the_list_adds_the_chosen_files_as_layers) {
  // The three files have the same content, one point, so the layers differ only by their names,
  // which are the file names.
  const std::string punkt = R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"nr":"1"},)"
                            R"("geometry":{"type":"Point","coordinates":[600100.0,400100.0]}}]})";
  for (const char* n : {"a.geojson", "b.geojson", "c.geojson"}) test::write_file(m_dir / n, punkt);
  for (const char* n : {"a.geojson", "b.geojson", "c.geojson"}) odpowiedz << QString::fromStdString((m_dir / n).string());
  // The toolbar is part of the legend's panel but not of its list.
  auto* pasek = f.widgety().Panel1->findChild<QToolBar*>();
  ASSERT_NE(pasek, nullptr);

  dwuklik(f.widgety().GIS_ControlLegend1);  // the list keeps its own double click
  EXPECT_EQ(pytania, 0);

  dwuklik(pasek);
  EXPECT_EQ(pytania, 1);
  for (const char* n : {"a.geojson", "b.geojson", "c.geojson"}) {
    auto* l = dynamic_cast<kit::gis::vector_layer*>(f.mapa().scena().get(QString(n)));
    ASSERT_NE(l, nullptr) << n;
    EXPECT_EQ(l->count(), 1u);
    EXPECT_EQ(f.mapa().grupa_warstwy(n), grupa_inne);
  }
  EXPECT_EQ(obiekty(), 0);  // nothing kept in the project

  // Cancelled: nothing more.
  odpowiedz.clear();
  // Compared with the count after a cancelled choice, which would also catch a layer under an
  // unexpected name.
  const auto warstwy = f.mapa().scena().layers().size();
  dwuklik(pasek);
  // The chooser did open a second time, so it was the empty answer that added nothing.
  EXPECT_EQ(pytania, 2);
  EXPECT_EQ(f.mapa().scena().layers().size(), warstwy);
}

}  // namespace
