/*
 * Draws new figures on the map and stores them as objects. Lines and polygons are collected by the
 * viewer's own editor, while rectangles, circles, arcs and the picture frame are collected here in
 * m_punkty, whose having a value means that a figure is under way. Clicks add points, moves redraw
 * the preview, and both ways meet in zapisz, which takes the points from whichever source is
 * active, writes them, then refreshes, selects and announces the new object. Changing the tool
 * drops a figure that was not stored.
 */
#include "map/ui/narzedzia_rysowania.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolBar>
#include <cmath>
#include <numbers>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/ui/viewer.h"
#include "map/obrazy.h"
#include "map/ui/narzedzia_przeksztalcen.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/wybor.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "map/opcje_wpisy.h"

namespace dira {

namespace gis = kit::gis;

narzedzia_rysowania::narzedzia_rysowania(Tgis_frame& f) : narzedzie_mapy(f) {
  auto& w = f.widgety_do_budowy();
  const auto narz = [&f, bar = w.bar_narz](const char* tekst, const char* podpowiedz, Tgis_tool t) {
    return przycisk_narzedzia(bar, &f, tekst, podpowiedz, true, [&f, t] { f.wybierz_narzedzie({t}); });
  };
  w.bar_narz->addSeparator();
  w.btn_draw_line = narz("Linia", "Rysuj linię łamaną (L; Enter kończy, Esc przerywa)", Tgis_tool::gtLine);
  w.btn_draw_poly = narz("Wielobok", "Rysuj wielobok (P; Enter kończy, Esc przerywa)", Tgis_tool::gtPoly);
  w.btn_draw_rect = narz("Prostokąt", "Rysuj prostokąt dwoma narożnikami (T)", Tgis_tool::gtRect);
  w.btn_circle = narz("Okrąg", "Rysuj okrąg: środek i punkt na okręgu (O)", Tgis_tool::gtCircle);
  w.btn_arc = narz("Łuk", "Rysuj łuk przez trzy punkty (A)", Tgis_tool::gtArc);

  auto* bar = w.bar_rys;
  bar->addWidget(new QLabel(QStringLiteral("Warstwa: "), bar));
  auto* akt = w.cx_akt_layer = new QComboBox(bar);
  akt->setEditable(true);
  akt->setInsertPolicy(QComboBox::NoInsert);
  akt->setToolTip(QStringLiteral("Aktywna warstwa"));
  akt->setMaxVisibleItems(20);
  akt->setMinimumContentsLength(14);
  bar->addWidget(akt);
  QObject::connect(akt, &QComboBox::currentTextChanged, &f, [this](const QString& t) { styl.warstwa = t; });
  bar->addWidget(new QLabel(QString::fromUtf8(" Przyciąganie: "), bar));
  auto* snap = w.cx_edt_snap_value = new QSpinBox(bar);
  snap->setRange(0, 1000);
  // Set before the handler below is connected, so filling the box does not write the margin back
  // to the editor and the map.
  snap->setValue(w.GIS->edit().snap_margin());
  snap->setToolTip(QString::fromUtf8("Zakres przyciągania"));
  bar->addWidget(snap);
  QObject::connect(snap, &QSpinBox::valueChanged, &f, [&f, GIS = w.GIS](int v) {
    const int z = zakres_przyciagania(v);
    // set_snap takes all its settings together, so the current snapping and intersection choices
    // are passed back unchanged. The value used here and below is the one zakres_przyciagania
    // returns, which need not be the number typed.
    GIS->edit().set_snap(GIS->edit().snap(), z, GIS->edit().snaps_to_intersections());
    f.mapa().snap_margin = z;
    if (auto* d = GIS->scene().get(u"draw")) d->params().at(0).marker.size.set_text(znacznik_przyciagania(z));
  });
}

// The picture tool belongs here too, although its button is not made in this constructor: it
// shares the two-click rectangle.
bool narzedzia_rysowania::obsluguje(Tgis_tool t) const {
  for (auto n : {Tgis_tool::gtLine, Tgis_tool::gtPoly, Tgis_tool::gtRect, Tgis_tool::gtCircle, Tgis_tool::gtArc,
                 Tgis_tool::gtImage})
    if (t == n) return true;
  return false;
}

bool narzedzia_rysowania::nacisniecie(QMouseEvent* e) {
  auto* GIS = f.widgety().GIS;
  const auto t = f.narzedzie();
  const QPointF pos = e->position();
  const bool prostokat_ = t.has(Tgis_tool::gtRect) || t.has(Tgis_tool::gtImage);
  // Rectangle, picture and circle take two clicks: the first only opens the figure, the second
  // completes and stores it.
  if (prostokat_ || t.has(Tgis_tool::gtCircle)) {
    const gis::point p = GIS->edit().snapped(pos);
    if (!m_punkty) {
      // For a circle the list stays empty but exists, which is enough to mark the figure as begun.
      // Its centre is held in m_start.
      m_punkty.emplace();
      if (prostokat_) m_punkty->push_back(p);
      m_start = m_koniec = p;
      pokaz();
      return true;
    }
    const gis::point s = m_start;
    if (t.has(Tgis_tool::gtCircle)) {
      gis::shape kolo_(gis::shape_type::line);
      // The second click gives the radius: a centre at (0, 0) and a click at (3, 4) make a circle
      // of radius 5.
      const double r = std::hypot(p.x - s.x, p.y - s.y);
      gis::stroke_arc(kolo_, s, r, r, 0, 2 * std::numbers::pi, 0, segmenty_luku);
      // The circle goes on as a run of points along it, in place of a centre and a radius, so
      // zapisz handles it like the other figures.
      m_punkty->clear();
      for (int i = 0; i < kolo_.part_size(0); ++i) m_punkty->push_back(kolo_.get_point(0, i));
    } else {
      *m_punkty = prostokat(s, p);
    }
    zapisz();
    return true;
  }
  if (!t.has(Tgis_tool::gtArc)) return false;
  // The preview follows the bare cursor, while the point kept for the arc is the snapped one.
  m_koniec = GIS->screen_to_map(pos);
  if (!m_punkty) m_punkty.emplace();
  const gis::point p = GIS->edit().snapped(pos);
  m_start = p;
  m_punkty->push_back(p);
  // The third point replaces all three with the points of the arc through them. Points such as (0,
  // 0), (1, 1) and (2, 2) give no arc.
  if (m_punkty->size() == 3) {
    if (auto luk = gis::arc_through((*m_punkty)[0], (*m_punkty)[1], p, segmenty_luku)) {
      *m_punkty = std::move(*luk);
      zapisz();
    } else {
      porzuc();  // three points in line have no circle: start again
    }
  } else {
    pokaz();
  }
  return true;
}

bool narzedzia_rysowania::ruch(QMouseEvent* e) {
  if (!m_punkty) return false;
  m_koniec = f.widgety().GIS->screen_to_map(e->position());
  pokaz();
  return true;
}

bool narzedzia_rysowania::zwolnienie(QMouseEvent* e) {
  // The first click of a line or polygon starts it in the editor, which takes the later ones.
  auto* GIS = f.widgety().GIS;
  const auto t = f.narzedzie();
  // Once the editor has a shape under way this handler steps aside. Starting again here would
  // replace that shape at each click.
  if (GIS->current_mode() != gis::viewer::mode::edit || GIS->edit().active() ||
      !(t.has(Tgis_tool::gtLine) || t.has(Tgis_tool::gtPoly)))
    return false;
  // Without a vector layer named draw nothing starts, but the release still counts as handled.
  if (auto* l = GIS->scene().get(u"draw"); l && l->is_vector())
    GIS->edit().start_new(*static_cast<gis::vector_layer*>(l),
                          t.has(Tgis_tool::gtLine) ? gis::shape_type::line : gis::shape_type::polygon,
                          GIS->edit().snapped(e->position()));
  return true;
}

bool narzedzia_rysowania::dwuklik(QMouseEvent*) {
  if (!m_punkty) return false;
  zapisz();
  return true;
}

bool narzedzia_rysowania::klawisz(QKeyEvent* e) {
  auto* GIS = f.widgety().GIS;
  // Enter is taken even with nothing drawn, as zapisz returns at once when neither the editor nor
  // m_punkty has a figure.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    zapisz();
    return true;
  }
  if (e->key() != Qt::Key_Escape) return false;
  if (m_punkty) {
    porzuc();
    GIS->invalidate_whole_map();
  }
  const auto t = f.narzedzie();
  // Escape gives up the shape but not the tool: the editor's shape is ended and edit mode set
  // again, ready for the next line or polygon.
  if ((t.has(Tgis_tool::gtLine) || t.has(Tgis_tool::gtPoly)) && GIS->edit().active()) {
    GIS->edit().end_edit(false);
    GIS->set_mode(gis::viewer::mode::edit);
    GIS->invalidate_editor();
  }
  return true;
}

void narzedzia_rysowania::wybrane() {
  // The line and polygon tools draw with the viewer's editor on the drawing layer.
  const auto t = f.narzedzie();
  if (!(t.has(Tgis_tool::gtLine) || t.has(Tgis_tool::gtPoly))) return;
  auto* GIS = f.widgety().GIS;
  std::vector<gis::vector_layer*> snap;
  // Names with no layer in the scene, or with one that is not vector, are skipped, so the list of
  // layers to snap to may end up empty.
  for (const auto& n : warstwy_snap())
    if (auto* l = GIS->scene().get(n); l && l->is_vector()) snap.push_back(static_cast<gis::vector_layer*>(l));
  GIS->edit().set_snap_layers(std::move(snap));
  GIS->edit().set_tracking_line(true);
  GIS->set_mode(gis::viewer::mode::edit);
}

void narzedzia_rysowania::porzucone() {
  // A drawing not stored is dropped with every change of the tool.
  porzuc();
  auto* GIS = f.widgety().GIS;
  if (GIS->edit().active()) GIS->edit().end_edit(false);
}

std::vector<QString> narzedzia_rysowania::warstwy_snap() const {
  std::optional<std::string> opcja;
  // The option is read only with a database open. Without one an empty value goes to
  // warstwy_przyciagania, which decides what that means.
  if (f.db()) opcja = opcje_sesji().czytaj(opc::war_snap);
  std::vector<QString> w;
  for (const auto& n : warstwy_przyciagania(opcja)) w.push_back(QString::fromStdString(n));
  return w;
}

// Rebuilds the preview from scratch each time. With no figure under way it hands over an empty
// list, which clears what was shown.
void narzedzia_rysowania::pokaz() {
  std::vector<std::unique_ptr<gis::shape>> v;
  if (m_punkty) {
    const auto t = f.narzedzie();
    const bool prostokat_ = t.has(Tgis_tool::gtRect) || t.has(Tgis_tool::gtImage);
    auto s = std::make_unique<gis::shape>(gis::shape_type::line);
    std::vector<gis::point> pts = *m_punkty;
    // The figure as it would be with the cursor as its next point.
    if (prostokat_ && !pts.empty()) pts = prostokat(pts.front(), m_koniec);
    if (t.has(Tgis_tool::gtCircle)) {
      // Right after the first click the cursor is still at the centre and the radius is 0. Nothing
      // is stroked then, and the empty shape is not added below.
      const double r = std::hypot(m_koniec.x - m_start.x, m_koniec.y - m_start.y);
      if (r > 0) gis::stroke_arc(*s, m_start, r, r, 0, 2 * std::numbers::pi, 0, segmenty_luku);
    } else {
      // Until its third click an arc is shown as straight segments through the clicked points and
      // the cursor.
      if (t.has(Tgis_tool::gtArc)) pts.push_back(m_koniec);
      for (const auto& p : pts) s->add_point(p);
      // Repeats the first corner, because the preview is a line and would otherwise lack its last
      // side.
      if (prostokat_ && !pts.empty()) s->add_point(pts.front());
    }
    if (s->point_count() > 0) v.push_back(std::move(s));
  }
  f.widgety().GIS->set_preview(std::move(v), QColor(0xF4, 0x0F, 0x4E), 1);
}

void narzedzia_rysowania::porzuc() {
  m_punkty.reset();
  f.gest().wcisniety = false;
  auto* p = f.narzedzia().znajdz<narzedzia_przeksztalcen>();
  // The viewer has one preview, shared with the dragging of selected objects. It is cleared only
  // when no such drag is using it.
  if (!p || !p->przeciaga()) f.widgety().GIS->set_preview({});
}

void narzedzia_rysowania::zapisz() {
  auto* GIS = f.widgety().GIS;
  const auto narz = f.narzedzie();
  std::vector<gis::point> pts;
  Tgis_tool rodzaj = Tgis_tool::gtLine;
  // The editor's shape takes precedence over m_punkty. The flag is kept for the rest of the
  // method, since the editor has to be closed and prepared again only when the points came from
  // it.
  const bool edytor = GIS->edit().active() && GIS->edit().drawing();
  if (edytor) {
    rodzaj = narz.has(Tgis_tool::gtPoly) ? Tgis_tool::gtPoly : Tgis_tool::gtLine;
    for (int i = 0; i < GIS->edit().point_count(); ++i) pts.push_back(GIS->edit().point_at(i));
  } else if (m_punkty) {
    // A picture matches none of these and keeps gtLine, which does no harm because its branch
    // below returns before the kind is used.
    for (auto t : {Tgis_tool::gtRect, Tgis_tool::gtCircle, Tgis_tool::gtArc})
      if (narz.has(t)) rodzaj = t;
    // A copy, so the figure under way is still whole if storing it fails.
    pts = *m_punkty;
  } else {
    return;
  }
  // With no database nothing is written, and the figure stays as drawn.
  if (!f.db()) return;
  klepsydra k;
  const kontekst kk = f.kontekst_zapisu();
  const int dodi = f.nr_mapy();
  if (!edytor && narz.has(Tgis_tool::gtImage)) {
    // The picture takes the rectangle's top edge and width.
    gis::extent r;
    // Grows the extent over all the corners, so it does not matter which corner was clicked first.
    for (const auto& p : pts) r = r.united(p);
    const auto o = wstaw_obraz(kk, obraz, plik_obrazu, r, dodi);
    // The frame is dropped before the result is looked at, so a picture that could not be inserted
    // leaves no rectangle behind.
    porzuc();
    if (o.id_obj <= 0) {
      toast("Nie udało się wstawić obrazu do projektu.");
      return;
    }
    f.zapisano_nowe({dodi > 0 ? QStringLiteral("Grafika_ATLAS") : QStringLiteral("Grafika")}, {o.id_obj});
    f.wybierz_narzedzie({Tgis_tool::gtSelect});
    // The release of the click that placed it is no click of the select tool.
    f.gest().dwuklik = true;
    return;
  }
  // Three outcomes follow: do_edytora set, when the object editor has to store the object; a
  // positive id, when it is stored already; neither, when the drawing stays open.
  auto w = zapisz_rysunek(kk, rodzaj, pts, styl, dodi);
  const auto& powloka = f.powloka();
  if (w.do_edytora) {
    // A register object is stored by the object editor, after its checks; cancelled, it is
    // not drawn either.
    if (!powloka.nowy_obiekt_rejestrowy) toast(msg_rysunek_bez_edytora);
    // With no object editor attached the id becomes 0, and the drawing is dropped just as after a
    // cancel.
    w.id = powloka.nowy_obiekt_rejestrowy ? powloka.nowy_obiekt_rejestrowy(*w.do_edytora) : 0;
    if (w.id <= 0) {
      if (edytor) GIS->edit().end_edit(false);
      porzuc();
      GIS->invalidate_whole_map();
      // Ending the shape must not end the tool, so edit mode is set again for another try.
      if (edytor) GIS->set_mode(gis::viewer::mode::edit);
      return;
    }
  }
  // A line or polygon crossing itself stays being drawn, to be mended.
  if (w.id <= 0) return;
  // Only from here on is the object known to be stored, so only now may its drawing be dropped.
  if (edytor) GIS->edit().end_edit(false);
  porzuc();
  GIS->stop_render();
  const QString warstwa = warstwa_rysunku(styl, dodi);
  // A layer already in the scene needs just the new object refreshed. One that is not there is
  // refreshed as a whole layer.
  if (GIS->scene().get(warstwa))
    f.mapa().refresh_one_obj(w.id);
  else
    f.refresh_layer(warstwa.toStdString(), 0);
  f.ustaw_ostatni(w.id);
  // The old selection is cleared first, leaving the new object as the only one selected. This
  // comes after the refresh, since the new shape must be on its layer to be found by id.
  odznacz_wszystko(GIS->scene());
  if (auto* l = GIS->scene().get(warstwa); l && l->is_vector())
    if (auto* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(w.id)})) {
      s->set_selected(true);
      // Records the new shape as the clicked one, by its layer and uid, as if the user had picked
      // it.
      f.ustaw_klikniety(klikniety_ksztalt{warstwa, s->uid()});
    }
  GIS->invalidate_whole_map();
  // The editor is ready for the next line or polygon.
  if (edytor) GIS->set_mode(gis::viewer::mode::edit);
  // The new object goes to the data panels as a picked one would.
  if (f.panele().dane && dodi == 0) f.panele().dane->ustaw_dane(w.id, true);
  // Sent for every stored drawing, also on a numbered map, where the data panel above is not
  // filled.
  Q_EMIT f.obiekt_wskazany(w.id);
}

void narzedzia_rysowania::warstwy_do_listy() {
  auto* akt = f.widgety().cx_akt_layer;
  // Clearing and filling the list would fire currentTextChanged, whose handler writes the text
  // into styl.warstwa, and the chosen layer would be lost.
  const QSignalBlocker b(akt);
  const QString biezaca = akt->currentText();
  akt->clear();
  for (const auto& n : f.nazwy_warstw({.wektorowe = true, .w_legendzie = true})) akt->addItem(n);
  // Puts back the text from before the refill, even when that layer is no longer in the list.
  // Otherwise the box would show the first item while styl.warstwa still named the old layer.
  akt->setEditText(biezaca);
}

}  // namespace dira
