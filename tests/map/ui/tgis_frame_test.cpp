#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QTreeWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

constexpr double M = 1e20;

class TgisFrame : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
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
  f.init(m_db.get(), dira::tryb_mapy::glowna);
  EXPECT_EQ(dira::mapa(), static_cast<dira::mapa_uslugi*>(&f));
  f.wczytaj_mape(m_db.get(), 0);
  f.wczytaj_stylizacje("Dira", 0, false, {});

  auto* dzl = f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna");
  ASSERT_TRUE(dzl);
  // The shipped set's styles: black parcel outlines; their numbers come with the label objects,
  // drawn from 1:1000 on.
  EXPECT_EQ(dzl->params().at(0).area.outline_color.text(), "ARGB:FF000000");
  auto* et = f.widgety().GIS->scene().get(u"Etykieta");
  ASSERT_TRUE(et);
  EXPECT_TRUE(et->params().at(0).labels.visible);
  EXPECT_TRUE(et->fits_scale(500));
  EXPECT_FALSE(et->fits_scale(5000));
  EXPECT_EQ(dira::zestaw_w_folderze(m_dir / "styl"), "Dira 2015");

  // The legend lists the layers in their groups.
  ASSERT_FALSE(f.widgety().GIS_ControlLegend1->groups().empty());
  EXPECT_EQ(f.widgety().GIS_ControlLegend1->groups()[0]->caption, "EGiB");
  EXPECT_EQ(f.widgety().GIS_ControlLegend1->groups()[0]->layers.size(), 2u);

  auto k = f.obj_to_shp(wiersz("Obj", dz));
  ASSERT_TRUE(k);
  EXPECT_EQ(k->czesci.size(), 1u);
  EXPECT_FALSE(k->linia);

  f.widgety().GIS->invalidate_whole_map();
  EXPECT_TRUE(f.widgety().GIS->wait_for_render());
}

class Nawigacja : public TgisFrame {
 protected:
  void SetUp() override {
    TgisFrame::SetUp();
    kwadrat("EGB_DzialkaEwidencyjna", 0, 0);
    kwadrat("EGB_DzialkaEwidencyjna", 990, 1990);  // the project spans 2000 m east and 1000 m north
    f.resize(1000, 700);
    f.show();  // laid out: the viewer gets its share of the frame
    f.style = {m_dir / "styl", std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "style", m_dir.path(),
               m_dir.path()};
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    f.widgety().GIS->set_visible_extent({400, 400, 600, 600});
  }
  void mysz(QEvent::Type t, QPoint at, Qt::MouseButton b) {
    QMouseEvent e(t, QPointF(at), QPointF(at), t == QEvent::MouseMove ? Qt::NoButton : b,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
    QCoreApplication::sendEvent(f.widgety().GIS, &e);
  }
  bool kolko(QPoint kursor, int kat) {
    const QPointF p(kursor);
    QWheelEvent e(p, p, QPoint(), QPoint(0, kat), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.widgety().GIS, &e);
    return e.isAccepted();
  }
  void klawisz(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mod);
    QCoreApplication::sendEvent(f.widgety().GIS, &e);
  }
  kit::gis::point srodek() { return f.widgety().GIS->visible_extent().centre(); }
  dira::Tgis_frame f;
};

TEST_F(Nawigacja, TheLegendIsWideEnoughForTheLayerNames) {
  kwadrat("EGB_ObiektTrwaleZwiazanyZBudynkiem", 5, 5);
  f.wczytaj_mape(m_db.get(), 0);
  const QFontMetrics fm(f.widgety().GIS_ControlLegend1->tree()->font());
  EXPECT_GE(f.widgety().Panel1->width(), fm.horizontalAdvance("EGB_ObiektTrwaleZwiazanyZBudynkiem"));
  EXPECT_GE(f.widgety().Panel1->width(), f.widgety().GIS_ControlLegend1->names_width());
  // The map keeps most of the frame.
  EXPECT_GT(f.widgety().GIS->width(), f.width() / 2);
}

TEST_F(Nawigacja, WheelZoomsAboutTheCursor) {
  const QPoint kursor(200, 150);
  const auto pod = f.widgety().GIS->screen_to_map(kursor);
  const double z = f.widgety().GIS->zoom();
  EXPECT_TRUE(kolko(kursor, 120));
  EXPECT_DOUBLE_EQ(f.widgety().GIS->zoom(), z * 2.5);
  // The ground under the cursor stays under it.
  EXPECT_NEAR(f.widgety().GIS->screen_to_map(kursor).x, pod.x, 1e-6);
  EXPECT_NEAR(f.widgety().GIS->screen_to_map(kursor).y, pod.y, 1e-6);
  kolko(kursor, -120);
  EXPECT_NEAR(f.widgety().GIS->zoom(), z, 1e-12);
  // A touchpad's small turns add up to one step.
  for (int i = 0; i < 3; ++i) kolko(kursor, 40);
  EXPECT_NEAR(f.widgety().GIS->zoom(), z * 2.5, 1e-9);
  // Over an empty map the wheel is left to others.
  f.widgety().GIS->scene().close();
  EXPECT_FALSE(kolko(kursor, 120));
}

TEST_F(Nawigacja, RightAndMiddleButtonsPanInAnyToolAndGiveTheToolBack) {
  for (const auto b : {Qt::MiddleButton, Qt::RightButton})
    for (const auto narzedzie : {&dira::widgety_mapy::btn_dodi_select, &dira::widgety_mapy::btn_dodi_zoom_area}) {
      (f.widgety().*narzedzie)->trigger();
      const auto tryb = f.widgety().GIS->current_mode();
      const auto c = srodek();
      const double z = f.widgety().GIS->zoom();
      mysz(QEvent::MouseButtonPress, {500, 350}, b);
      mysz(QEvent::MouseMove, {600, 300}, b);
      mysz(QEvent::MouseButtonRelease, {600, 300}, b);
      // 100 px right and 50 px up: the view's centre moves west and south by that ground.
      EXPECT_NEAR(srodek().x, c.x - 100 / z, 1e-6) << b;
      EXPECT_NEAR(srodek().y, c.y - 50 / z, 1e-6) << b;
      EXPECT_DOUBLE_EQ(f.widgety().GIS->zoom(), z) << "a pan does not zoom, in the zoom tool either";
      EXPECT_EQ(f.widgety().GIS->current_mode(), tryb);
      EXPECT_EQ(f.widgety().GIS->mode_button(), Qt::LeftButton);
    }
}

TEST_F(Nawigacja, ToolButtonsKeysAndTheWholeProject) {
  // The pan tool drags with the left button.
  f.widgety().btn_dodi_move->trigger();
  EXPECT_TRUE(f.widgety().btn_dodi_move->isChecked());
  EXPECT_FALSE(f.widgety().btn_dodi_select->isChecked());
  EXPECT_TRUE(f.narzedzie().has(dira::Tgis_tool::gtMove));
  const auto c = srodek();
  const double z = f.widgety().GIS->zoom();
  mysz(QEvent::MouseButtonPress, {500, 350}, Qt::LeftButton);
  mysz(QEvent::MouseMove, {450, 350}, Qt::LeftButton);
  mysz(QEvent::MouseButtonRelease, {450, 350}, Qt::LeftButton);
  EXPECT_NEAR(srodek().x, c.x + 50 / z, 1e-6);

  // The zoom tool zooms to a rubber rectangle.
  f.widgety().btn_dodi_zoom_area->trigger();
  EXPECT_EQ(f.widgety().GIS->current_mode(), kit::gis::viewer::mode::zoom);
  mysz(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
  mysz(QEvent::MouseMove, {300, 240}, Qt::LeftButton);
  mysz(QEvent::MouseButtonRelease, {300, 240}, Qt::LeftButton);
  // The 200 x 140 px rectangle fills the view.
  EXPECT_NEAR(f.widgety().GIS->zoom(), z * std::min(f.widgety().GIS->width() / 200.0, f.widgety().GIS->height() / 140.0), 1e-9);
  f.widgety().btn_dodi_select->trigger();
  EXPECT_EQ(f.widgety().GIS->current_mode(), kit::gis::viewer::mode::select);

  // + and - zoom about the middle; Ctrl+ is not a zoom.
  const double z2 = f.widgety().GIS->zoom();
  klawisz(Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(f.widgety().GIS->zoom(), z2 * 2);
  klawisz(Qt::Key_Minus);
  klawisz(Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(f.widgety().GIS->zoom(), z2 / 2);
  klawisz(Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(f.widgety().GIS->zoom(), z2 / 2);

  // The whole project is in view with a margin of 5% of its longer side (100 of 2000) all
  // round, fitted to the margin on one axis; the scale box shows and sets the scale.
  f.widgety().btn_dodi_zoom_all->trigger();
  const auto e = f.widgety().GIS->visible_extent();
  EXPECT_LE(e.xmin, -100.0 + 1e-6);
  EXPECT_GE(e.xmax, 2100.0 - 1e-6);
  EXPECT_LE(e.ymin, -100.0 + 1e-6);
  EXPECT_GE(e.ymax, 1100.0 - 1e-6);
  EXPECT_TRUE(std::abs(e.width() - 2200) < 1e-6 || std::abs(e.height() - 1200) < 1e-6)
      << e.width() << " x " << e.height();
  EXPECT_EQ(f.widgety().cx_skala->currentText(), f.widgety().GIS->scale_text());
  f.widgety().cx_skala->setEditText("1:500");
  Q_EMIT f.widgety().cx_skala->textActivated("1:500");
  EXPECT_EQ(f.widgety().GIS->scale_text(), "1:500");
  Q_EMIT f.widgety().cx_skala->textActivated("skala");
  EXPECT_EQ(f.widgety().cx_skala->currentText(), "1:500");
  // A scale typed key by key and ended with Return is the scale set, also one that begins a
  // scale of the list (1:200 of 1:2000, 1:250 of 1:25000, which the box used to take instead).
  auto* pole = f.widgety().cx_skala->lineEdit();
  ASSERT_TRUE(pole);
  f.show();
  f.activateWindow();
  pole->setFocus();
  for (const QString& wpisana : {QStringLiteral("1:200"), QStringLiteral("1:250"), QStringLiteral("1:1000")}) {
    SCOPED_TRACE(wpisana.toStdString());
    pole->clear();
    for (const QChar c : wpisana) {
      QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(pole, &k);
    }
    EXPECT_EQ(pole->text(), wpisana);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(pole, &enter);
    EXPECT_EQ(f.widgety().GIS->scale_text(), wpisana);
  }
}

}  // namespace
