// The map's tools driven as a user drives them, offscreen: a new parcel drawn by two corners,
// moved by a drag, the move undone (its arrays back to the bit) and redone; the tool bar and
// the keys choose the tools; Enter goes on to the object editor; a drawing goes to the layer the
// user chose, a register object through the object editor.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolBar>

#include "common/konwersje.h"
#include "map/ui/edycja_mapy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

using V = std::vector<double>;
using dira::Tgis_tool;

class NarzedziaMapy : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", {1e20, 1, 0, 0, 200, 200, 0});
    dira::ustaw_tablice_obj(r, "Y", {1e20, 1, 0, 300, 300, 0, 0});
    m_db->add("Obj", r);
    f.resize(1000, 700);
    f.show();
    f.style = {m_dir / "styl", std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "style", m_dir.path(), m_dir.path()};
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    f.widgety().GIS->set_visible_extent({0, 0, 300, 200});
    f.zarejestruj({.pytanie = [this](const QString& q) {
      pytania.push_back(q);
      return true;
    }});
  }
  /// Changes one part of what the frame was lent, keeping the rest.
  void pozycz(const std::function<void(dira::powloka_mapy&)>& zmien) {
    auto p = f.powloka();
    zmien(p);
    f.zarejestruj(std::move(p));
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  void mysz(QEvent::Type t, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(t, at, f.widgety().GIS->mapToGlobal(at), t == QEvent::MouseMove ? Qt::NoButton : b,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
    QCoreApplication::sendEvent(f.widgety().GIS, &e);
  }
  void klik(QPointF at) {
    mysz(QEvent::MouseButtonPress, at);
    mysz(QEvent::MouseButtonRelease, at);
  }
  void klawisz(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(f.widgety().GIS, &e);
  }
  QPointF ekran(double e, double n) { return f.widgety().GIS->map_to_screen({e, n}); }
  /// Runs the newest entry of the undo (0) or redo (1) menu; its caption.
  QString menu(QMenu* m) {
    Q_EMIT m->aboutToShow();
    if (m->actions().isEmpty()) return {};
    const QString t = m->actions().front()->text();
    m->actions().front()->trigger();
    return t;
  }
  int64_t ostatni() { return dira::var_int(m_db->execute_list("select max(ID) from Obj")->rows[0][0]); }
  dira::Tgis_frame f;
  QStringList pytania;
};

TEST_F(NarzedziaMapy, DrawMoveUndoRedo) {
  f.widgety().cx_akt_layer->setEditText("Moje notatki");
  f.widgety().btn_draw_rect->trigger();
  EXPECT_TRUE(f.widgety().btn_draw_rect->isChecked());
  // Two corners: (100 E, 50 N) and (160 E, 90 N); the figure follows the cursor between them.
  klik(ekran(100, 50));
  mysz(QEvent::MouseMove, ekran(150, 80));
  ASSERT_EQ(f.widgety().GIS->preview().size(), 1u);
  EXPECT_EQ(f.widgety().GIS->preview().front()->point_count(), 5);
  klik(ekran(160, 90));
  const int64_t id = ostatni();
  auto r = wiersz("Obj", id);
  ASSERT_EQ(dira::var_txt(r["Typ"]), "Moje notatki");
  const V x0 = dira::tablica_obj(r, "X"), y0 = dira::tablica_obj(r, "Y");
  ASSERT_EQ(x0.size(), 7u);
  EXPECT_NEAR(x0[2], 50, 0.5);
  EXPECT_NEAR(y0[3], 160, 0.5);
  EXPECT_EQ(f.ostatni_obiekt(), id) << "the new object is the one selected";
  EXPECT_TRUE(f.widgety().GIS->preview().empty());
  // A new object is an undo group of its own.
  Q_EMIT f.widgety().pop_undo->aboutToShow();
  ASSERT_FALSE(f.widgety().pop_undo->actions().isEmpty());
  EXPECT_EQ(f.widgety().pop_undo->actions().front()->text(), QString::fromUtf8("Narysowanie obiektu"));

  // The move tool: a drag from inside the new parcel, 40 px right and 20 px down.
  klawisz(Qt::Key_M);
  EXPECT_TRUE(f.widgety().btn_move->isChecked());
  const QPointF od = ekran(130, 70), dokad = od + QPointF(40, 20);
  const auto d = f.widgety().GIS->screen_to_map(dokad);
  const auto o = f.widgety().GIS->screen_to_map(od);
  mysz(QEvent::MouseButtonPress, od);
  mysz(QEvent::MouseMove, od + QPointF(20, 10));
  EXPECT_FALSE(f.widgety().GIS->preview().empty()) << "the outline follows the cursor";
  mysz(QEvent::MouseMove, dokad);
  mysz(QEvent::MouseButtonRelease, dokad);
  EXPECT_EQ(pytania, QStringList{QString::fromUtf8("Przesunąć obiekt?")});
  r = wiersz("Obj", id);
  V x1 = dira::tablica_obj(r, "X"), y1 = dira::tablica_obj(r, "Y");
  for (size_t i = 2; i < x0.size(); ++i) {
    EXPECT_DOUBLE_EQ(x1[i], x0[i] + (d.y - o.y));
    EXPECT_DOUBLE_EQ(y1[i], y0[i] + (d.x - o.x));
  }
  // The old parcel was not selected: it stays.
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", 1), "X"), (V{1e20, 1, 0, 0, 200, 200, 0}));

  EXPECT_EQ(menu(f.widgety().pop_undo), QString::fromUtf8("Przesunięcie obiektu(ów)"));
  r = wiersz("Obj", id);
  EXPECT_EQ(dira::tablica_obj(r, "X"), x0) << "the arrays back to the bit";
  EXPECT_EQ(dira::tablica_obj(r, "Y"), y0);
  EXPECT_EQ(menu(f.widgety().pop_redo), QString::fromUtf8("Przesunięcie obiektu(ów)"));
  r = wiersz("Obj", id);
  EXPECT_EQ(dira::tablica_obj(r, "X"), x1);
  EXPECT_EQ(dira::tablica_obj(r, "Y"), y1);
  // The map shows the object where the project has it.
  auto* l = static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"Moje notatki"));
  ASSERT_TRUE(l);
  auto* s = l->find_first({.where = "id_obj=" + std::to_string(id)});
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->bounds().xmin, y1[2], 1e-9);
}

TEST_F(NarzedziaMapy, ToolsFromTheBarAndTheKeys) {
  const struct {
    int key;
    QAction* dira::widgety_mapy::*przycisk;
    Tgis_tool t;
  } klawisze[] = {
      {Qt::Key_S, &dira::widgety_mapy::btn_scale, Tgis_tool::gtObjScale},
      {Qt::Key_R, &dira::widgety_mapy::btn_rotate, Tgis_tool::gtObjRotate},
      {Qt::Key_L, &dira::widgety_mapy::btn_draw_line, Tgis_tool::gtLine},
      {Qt::Key_P, &dira::widgety_mapy::btn_draw_poly, Tgis_tool::gtPoly},
      {Qt::Key_T, &dira::widgety_mapy::btn_draw_rect, Tgis_tool::gtRect},
      {Qt::Key_O, &dira::widgety_mapy::btn_circle, Tgis_tool::gtCircle},
      {Qt::Key_A, &dira::widgety_mapy::btn_arc, Tgis_tool::gtArc},
      {Qt::Key_W, &dira::widgety_mapy::btn_dodi_select, Tgis_tool::gtSelect},
  };
  for (const auto& k : klawisze) {
    klawisz(k.key);
    EXPECT_TRUE(f.narzedzie().has(k.t)) << k.key;
    EXPECT_TRUE((f.widgety().*k.przycisk)->isChecked()) << k.key;
    int wcisniete = 0;
    for (auto* bar : {f.widgety().bar_dodi, f.widgety().bar_narz})
      for (auto* a : bar->actions()) wcisniete += a->isCheckable() && a->isChecked();
    EXPECT_EQ(wcisniete, k.t == Tgis_tool::gtObjScale || k.t == Tgis_tool::gtObjRotate ? 2 : 1) << k.key;
  }
  // The line tool draws in the viewer's editor; Esc drops the line, the tool stays.
  f.widgety().btn_draw_line->trigger();
  EXPECT_EQ(f.widgety().GIS->current_mode(), kit::gis::viewer::mode::edit);
  klik(ekran(10, 10));
  klik(ekran(50, 10));
  klik(ekran(50, 60));
  EXPECT_EQ(f.widgety().GIS->edit().point_count(), 3);
  klawisz(Qt::Key_Escape);
  EXPECT_FALSE(f.widgety().GIS->edit().active());
  // Enter stores the line as a note and starts afresh.
  klik(ekran(10, 10));
  klik(ekran(50, 10));
  klawisz(Qt::Key_Return);
  auto r = wiersz("Obj", ostatni());
  EXPECT_EQ(dira::var_txt(r["Typ"]), "Moje notatki");
  EXPECT_EQ(dira::tablica_obj(r, "X").size(), 4u);
  EXPECT_FALSE(f.widgety().GIS->edit().active());
  EXPECT_TRUE(f.narzedzie().has(Tgis_tool::gtLine));

  // The snapping range sets the editor's margin and the drawing layer's marker.
  f.widgety().cx_edt_snap_value->setValue(15);
  EXPECT_EQ(f.widgety().GIS->edit().snap_margin(), 15);
  EXPECT_EQ(f.widgety().GIS->scene().get(u"draw")->params().at(0).marker.size.text(), "SIZE:30 twips");

  // A rectangle band selects the first parcel; a circle press without a move is a click.
  f.widgety().pop_select->actions().at(1)->trigger();
  EXPECT_TRUE(f.narzedzie().has(Tgis_tool::gtSelectRect));
  mysz(QEvent::MouseButtonPress, ekran(280, 190));
  mysz(QEvent::MouseMove, ekran(250, 150));
  EXPECT_EQ(f.widgety().GIS->band(), kit::gis::viewer::band_kind::rectangle);
  mysz(QEvent::MouseButtonRelease, ekran(250, 150));
  EXPECT_EQ(f.ostatni_obiekt(), -1);
  EXPECT_EQ(f.zaznaczone("EGB_DzialkaEwidencyjna"), (std::vector<int64_t>{1}));
}

TEST_F(NarzedziaMapy, EnterGoesOnToTheObjectEditorOnTheMainMap) {
  std::vector<int64_t> edytowane;
  pozycz([&](dira::powloka_mapy& p) {
    p.edytuj_obiekt = [&](int64_t id) { edytowane.push_back(id); };
    // The object editor stores a register object as drawn.
    p.nowy_obiekt_rejestrowy = [&](const kit::db::record& o) {
      auto r = o;
      return m_db->add("Obj", r);
    };
  });
  // An arc ended by Enter after two points is stored, then its editor opens.
  f.widgety().btn_arc->trigger();
  klik(ekran(10, 10));
  klik(ekran(60, 40));
  klawisz(Qt::Key_Return);
  const int64_t luk = ostatni();
  ASSERT_GT(luk, 1);
  EXPECT_EQ(edytowane, std::vector<int64_t>{luk});
  // With nothing being drawn Enter edits the object selected last: the parcel drawn by two corners.
  edytowane.clear();
  f.widgety().cx_akt_layer->setEditText("EGB_DzialkaEwidencyjna");
  f.widgety().btn_draw_rect->trigger();
  klik(ekran(100, 50));
  klik(ekran(160, 90));
  const int64_t dzialka = ostatni();
  ASSERT_GT(dzialka, luk);
  EXPECT_TRUE(edytowane.empty()) << "drawing by clicks opens nothing";
  klawisz(Qt::Key_Enter);
  EXPECT_EQ(edytowane, std::vector<int64_t>{dzialka});
  EXPECT_EQ(ostatni(), dzialka) << "nothing more stored";
  // A line ended by Enter is only stored; so is everything on an atlas sheet.
  edytowane.clear();
  f.widgety().btn_draw_line->trigger();
  klik(ekran(10, 10));
  klik(ekran(50, 10));
  klawisz(Qt::Key_Return);
  EXPECT_GT(ostatni(), dzialka);
  f.widgety().btn_dodi_select->trigger();
  f.ustaw_ostatni(dzialka);
  f.mapa().dodi_map = 1;
  klawisz(Qt::Key_Return);
  f.mapa().dodi_map = 0;
  EXPECT_TRUE(edytowane.empty());
  // Nothing selected: no editor.
  f.ustaw_ostatni(-1);
  klawisz(Qt::Key_Return);
  EXPECT_TRUE(edytowane.empty());
}

TEST_F(NarzedziaMapy, ADrawingGoesToTheLayerChosenNotToTheObjectPicked) {
  std::vector<std::string> do_edytora;
  int64_t zapisz_jako = 0;
  pozycz([&](dira::powloka_mapy& p) {
    p.nowy_obiekt_rejestrowy = [&](const kit::db::record& o) {
      do_edytora.push_back(dira::var_txt(o["Typ"]));
      EXPECT_EQ(dira::tablica_obj(o, "X").size(), 7u) << "the editor gets the drawn geometry";
      return zapisz_jako;
    };
  });
  // The notes layer is chosen; a pick of the parcel shows its look but leaves the choice.
  f.widgety().cx_akt_layer->setEditText("Moje notatki");
  f.widgety().btn_dodi_select->trigger();
  klik(ekran(150, 100));
  ASSERT_EQ(f.ostatni_obiekt(), 1);
  EXPECT_EQ(f.widgety().cx_akt_layer->currentText().toStdString(), "Moje notatki");
  f.widgety().btn_draw_line->trigger();
  klik(ekran(10, 10));
  klik(ekran(50, 10));
  klawisz(Qt::Key_Return);
  EXPECT_EQ(dira::var_txt(wiersz("Obj", ostatni())["Typ"]), "Moje notatki");
  EXPECT_TRUE(do_edytora.empty());

  // A parcel drawn goes to the object editor and is stored only by it: cancelled, nothing is.
  const int64_t przed = ostatni();
  f.widgety().cx_akt_layer->setEditText("EGB_DzialkaEwidencyjna");
  f.widgety().btn_draw_rect->trigger();
  klik(ekran(100, 50));
  klik(ekran(160, 90));
  EXPECT_EQ(do_edytora, std::vector<std::string>{"EGB_DzialkaEwidencyjna"});
  EXPECT_EQ(ostatni(), przed) << "a register object the editor did not store is not stored";
  EXPECT_TRUE(f.widgety().GIS->preview().empty());
  // Without an editor to take it, it is not stored either.
  pozycz([](dira::powloka_mapy& p) { p.nowy_obiekt_rejestrowy = nullptr; });
  klik(ekran(100, 50));
  klik(ekran(160, 90));
  EXPECT_EQ(ostatni(), przed);
}

TEST_F(NarzedziaMapy, TheDrawingsControlsAreSeenOnAMapPanelOfAThousandPixels) {
  f.resize(1000, 700);
  QCoreApplication::processEvents();
  // Nothing of the drawing sits behind a bar's arrow: its layer, snapping range, read-out and
  // the cursor's coordinates, and the tools that undo, edit vertices and delete.
  for (QWidget* w : std::initializer_list<QWidget*>{f.widgety().cx_akt_layer, f.widgety().cx_edt_snap_value, f.widgety().btn_dodi_xy, f.edycja().cx_pom})
    EXPECT_TRUE(w->isVisibleTo(&f)) << w->metaObject()->className() << " " << w->toolTip().toStdString();
  // A long read-out while drawing leaves the panel as wide as it was.
  f.edycja().cx_pom->setText(QString::fromUtf8("Długość narastająco: 12345.67; długość: 1234.56; pow.: 1234567.89 m2"));
  EXPECT_LE(f.minimumSizeHint().width(), 1000);
  for (auto* bar : {f.widgety().bar_narz, f.widgety().bar_rys})
    for (auto* a : bar->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      auto* w = bar->widgetForAction(a);
      EXPECT_TRUE(w && w->isVisibleTo(bar) && bar->rect().contains(w->geometry()))
          << bar->objectName().toStdString() << ": " << a->text().toStdString();
    }
}

}  // namespace
