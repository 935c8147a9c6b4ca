/*
 * Builds the navigation bar of the map frame and turns its buttons, the scale box and the mouse
 * wheel into calls on the viewer. Pan and box zoom only choose a tool, while the zoom steps act at
 * once. The viewer holds the one true scale: whenever its visible extent changes, the box is
 * rewritten from it, so the box follows a zoom from whatever source. The wheel keeps its unused
 * turn between events.
 */
#include "map/ui/narzedzia_nawigacji.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QWheelEvent>

#include "kit/gis/ui/viewer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"

namespace dira {

namespace gis = kit::gis;

narzedzia_nawigacji::narzedzia_nawigacji(Tgis_frame& f) : narzedzie_mapy(f) {
  auto& w = f.widgety_do_budowy();
  auto* bar = w.bar_dodi;
  const auto przycisk = [&f, bar](const char* tekst, const char* podpowiedz, bool przelacznik, std::function<void()> klik) {
    return przycisk_narzedzia(bar, &f, tekst, podpowiedz, przelacznik, std::move(klik));
  };
  w.btn_dodi_move = przycisk("Przesuwanie", "Przesuwanie mapy (także środkowym lub prawym przyciskiem myszy)", true,
                             [&f] { f.wybierz_narzedzie({Tgis_tool::gtMove}); });
  w.btn_dodi_zoom_area =
      przycisk("Obszar", "Powiększ obszarem", true, [&f] { f.wybierz_narzedzie({Tgis_tool::gtZoom}); });
  bar->addSeparator();
  w.btn_dodi_zoom_in = przycisk("+", "Powiększ (klawisz +, kółko myszy)", false, [this] { powieksz(); });
  w.btn_dodi_zoom_out = przycisk("−", "Pomniejsz (klawisz -, kółko myszy)", false, [this] { pomniejsz(); });
  w.btn_dodi_zoom_all = przycisk("Całość", "Pokaż wszystko", false, [&f] { f.extent_do_wektora(); });
  bar->addSeparator();
  auto* skala = w.cx_skala = new QComboBox(bar);
  skala->setEditable(true);
  skala->setInsertPolicy(QComboBox::NoInsert);
  skala->setToolTip(QStringLiteral("Skala mapy"));
  skala->addItems({"1:500", "1:1000", "1:2000", "1:5000", "1:10000", "1:25000"});
  // The scale typed is the scale set: the list's inline completion made 1:200 into 1:2000.
  skala->setCompleter(nullptr);
  skala->setMinimumContentsLength(8);
  bar->addWidget(skala);
  // Does not write the box on success: the new extent brings the text back through
  // visible_extent_changed. Text the viewer refuses changes nothing, so the old scale is put back
  // by hand.
  const auto ustaw_skale = [this, GIS = w.GIS](const QString& tekst) {
    if (!GIS->set_scale_text(tekst)) pokaz_skale();  // not a scale: the map's stays shown
  };
  QObject::connect(skala, &QComboBox::textActivated, &f, ustaw_skale);
  QObject::connect(skala->lineEdit(), &QLineEdit::returnPressed, &f,
                   [skala, ustaw_skale] { ustaw_skale(skala->currentText()); });
  QObject::connect(w.GIS, &gis::viewer::visible_extent_changed, &f, [this] { pokaz_skale(); });
  QObject::connect(w.GIS, &gis::viewer::wheel, &f, [this](QWheelEvent* e, gis::point) { kolko(e); });
}

void narzedzia_nawigacji::powieksz() {
  auto* GIS = f.widgety().GIS;
  GIS->set_zoom(GIS->zoom() * 2);
}

void narzedzia_nawigacji::pomniejsz() {
  auto* GIS = f.widgety().GIS;
  GIS->set_zoom(GIS->zoom() / 2);
}

void narzedzia_nawigacji::kolko(QWheelEvent* e) {
  auto* GIS = f.widgety().GIS;
  // An empty map has nothing to zoom, and a viewer tagged 1 takes no wheel steps either. The event
  // is left ignored and its turn is not added to m_kolko.
  if (GIS->scene().is_empty() || GIS->tag == 1) {
    e->ignore();
    return;
  }
  // A notch is 120; touchpads send fractions of it, which add up to whole steps.
  m_kolko += e->angleDelta().y();
  // A turn of 300 makes two steps and leaves 60 for the next event. The factors 2.5 and 0.4 are
  // reciprocal, so a notch forward and one back cancel out.
  for (; m_kolko >= 120; m_kolko -= 120) GIS->zoom_by(2.5, e->position());
  for (; m_kolko <= -120; m_kolko += 120) GIS->zoom_by(0.4, e->position());
  e->accept();
}

void narzedzia_nawigacji::pokaz_skale() {
  auto* skala = f.widgety().cx_skala;
  if (!skala) return;
  // Showing the scale must not look like the user choosing one, so the box is silent while its
  // text is replaced.
  const QSignalBlocker b(skala);
  auto* GIS = f.widgety().GIS;
  skala->setEditText(GIS->scene().is_empty() ? QString() : GIS->scale_text());
}

}  // namespace dira
