/*
 * Drags the selected objects of the map to a new place, size or angle. A press near a selected
 * shape gathers the outlines of the selected shapes in view, each move shows a transformed copy of
 * them as the viewer's preview, and the release asks, writes the change through
 * przeksztalc_obiekty and refreshes what it touched. The drag exists only while m_przeciaganie has
 * a value, and the move and release handlers pass events on without it. m_zmienia marks the time
 * of the write, when no new drag may start.
 */
#include "map/ui/narzedzia_przeksztalcen.h"

#include <QAction>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolBar>
#include <cmath>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/ui/viewer.h"
#include "map/przeksztalcenia.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/wybor.h"
#include "map_service/warstwy_pomoc.h"
#include "model/odczyty_obiektow.h"

namespace dira {

namespace gis = kit::gis;

namespace {

/// The outline of a point: a cross and the line of its label by its justification.
void kontur_punktu(gis::shape& k, const gis::shape& s, double h) {
  const auto q = s.get_point(0, 0);
  k.add_part();
  k.add_point({q.x - 0.2, q.y + 0.2});
  k.add_point({q.x + 0.2, q.y - 0.2});
  k.add_part();
  k.add_point({q.x + 0.2, q.y + 0.2});
  k.add_point({q.x - 0.2, q.y - 0.2});
  const std::string just = var_txt(s.get_field("just"));
  const double g = var_float(s.get_field("obrot"));
  // Turns an offset from the point by g radians, clockwise for a positive g with y pointing up: at
  // g = π/2 the offset (1, 0) becomes (0, -1).
  const auto obroc = [&](double dx, double dy) {
    return gis::point{q.x + dx * std::cos(g) + dy * std::sin(g), q.y - dx * std::sin(g) + dy * std::cos(g)};
  };
  const double y = just.starts_with("UP") ? 0.5 : just.starts_with("DOWN") ? -0.5 : 0;
  // The label line runs from x0 to x1 beside the point. With h = 2, LEFT gives 0 to -2, CENTER -1
  // to 1 and RIGHT 0 to 2.
  double x0 = 0, x1 = 0;
  if (just.ends_with("LEFT")) x1 = -h;
  else if (just.ends_with("CENTER")) x0 = -h / 2, x1 = h / 2;
  else if (just.ends_with("RIGHT")) x1 = h;
  k.add_part();
  // Without a known justification there is no line to draw, and the part gets a single point
  // beside the cross.
  if (x0 == x1) {
    k.add_point(obroc(-0.2, -0.2));
    return;
  }
  k.add_point(obroc(x0, y));
  k.add_point(obroc(x1, y));
}

}  // namespace

narzedzia_przeksztalcen::narzedzia_przeksztalcen(Tgis_frame& f) : narzedzie_mapy(f) {
  auto& w = f.widgety_do_budowy();
  const auto narz = [&f, bar = w.bar_narz](const char* tekst, const char* podpowiedz, Tgis_tool t) {
    // The select tool is chosen together with the transforming one, so a press that misses the
    // selection can still pick objects.
    return przycisk_narzedzia(bar, &f, tekst, podpowiedz, true, [&f, t] { f.wybierz_narzedzie({Tgis_tool::gtSelect, t}); });
  };
  w.btn_move = narz("Przesuń", "Przesuwanie wybranych obiektów (M)", Tgis_tool::gtObjMove);
  w.btn_scale = narz("Skaluj", "Skalowanie wybranych obiektów (S)", Tgis_tool::gtObjScale);
  w.btn_rotate = narz("Obróć", "Obracanie wybranych obiektów (R)", Tgis_tool::gtObjRotate);
}

bool narzedzia_przeksztalcen::obsluguje(Tgis_tool t) const {
  return t == Tgis_tool::gtObjMove || t == Tgis_tool::gtObjScale || t == Tgis_tool::gtObjRotate;
}

bool narzedzia_przeksztalcen::nacisniecie(QMouseEvent* e) {
  // The press is refused while a change is being written, since a new drag would replace the one
  // koniec is still using.
  if (rodzaj_z_narzedzi(f.narzedzie()) && !m_zmienia) start(e->position());
  return false;  // the selection sees the press too
}

bool narzedzia_przeksztalcen::ruch(QMouseEvent* e) {
  if (!m_przeciaganie || m_zmienia) return false;
  przesun(e->position());
  return true;
}

bool narzedzia_przeksztalcen::zwolnienie(QMouseEvent* e) {
  if (!m_przeciaganie) return false;
  koniec(e->position());
  // A drag ends there; a press and release in one place is still the selection's click.
  auto& g = f.gest();
  if (!g.przesunieto) return false;
  g.przesunieto = false;
  return true;
}

void narzedzia_przeksztalcen::start(QPointF ekran) {
  auto* GIS = f.widgety().GIS;
  GIS->stop_render();
  const gis::point p = GIS->screen_to_map(ekran);
  // The reach is five pixels turned into map units, so a shape is equally easy to hit at any zoom.
  const auto kw = kwadrat(p, GIS->pixels_to_units(5));
  const auto widok = GIS->visible_extent();
  bool trafiony = false;
  std::vector<pozycja_konturu> lista;
  // Two things are gathered in one pass: whether the press hit a selected shape, for which one hit
  // on one layer is enough, and the selected shapes in view of every active vector layer. The
  // outline therefore covers the whole visible selection and not just the shape pressed.
  for (auto* l : GIS->scene().layers()) {
    if (!l->is_vector() || !l->active) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    if (!trafiony)
      for (auto* s : v->query({.box = kw->bounds(), .relation_shape = kw.get(), .pattern = "T********"}))
        if (s->selected()) trafiony = true;
    for (auto* s : v->query({.box = widok, .where = "GIS_SELECTED=True"}))
      dodaj_do_konturu(lista, {v, s, s->bounds()});
  }
  // No drag is made here, so the moves and the release that follow are passed on by the handlers.
  if (!trafiony || lista.empty()) return;
  przeciaganie d;
  d.start = ekran.toPoint();
  d.prev = d.start;
  d.prev_ptg = p;
  auto kontur = std::make_unique<gis::shape>(gis::shape_type::line);
  const int dodi = f.nr_mapy();
  for (const auto& [l, s, zasieg, pole] : lista) {
    if (s->type() == gis::shape_type::point) {
      // Only a single point with a non-empty label counts as a label. A point dragged together
      // with other shapes still brings the question.
      if (lista.size() == 1) d.etykieta = l->find_field("etykieta") >= 0 && !var_txt(s->get_field("etykieta")).empty();
      // The label line grows with the map's scale number: 500 gives a length of 2, 1000 gives 4.
      // Outside a numbered map it is 2.
      kontur_punktu(*kontur, *s, dodi > 0 ? skala_obj(f.db(), dodi) * 2 / 500 : 2);
      continue;
    }
    // Parts are copied one by one, as joining them would draw lines between separate rings.
    for (int c = 0; c < s->part_count(); ++c) {
      kontur->add_part();
      for (int i = 0; i < s->part_size(c); ++i) kontur->add_point(s->get_point(c, i));
    }
  }
  d.kontur.push_back(std::move(kontur));
  m_start = p;
  m_przeciaganie = std::move(d);
  // Shows the outline at once, before the first move. It reads m_start and m_przeciaganie, so both
  // must be set by now.
  przesun(ekran);
}

void narzedzia_przeksztalcen::przesun(QPointF ekran) {
  if (!m_przeciaganie) return;
  // The tool is read anew on each move, and when it no longer transforms anything the last outline
  // stays as it is.
  const auto r = rodzaj_z_narzedzi(f.narzedzie());
  if (!r) return;
  auto* GIS = f.widgety().GIS;
  const przeciagniecie d{m_start, GIS->screen_to_map(ekran), m_przeciaganie->start.x(),
                         static_cast<int>(std::lround(ekran.x()))};
  // The outline shows the drag as the release would apply it; a scale without a ratio waits.
  std::vector<std::unique_ptr<gis::shape>> v;
  for (const auto& k : m_przeciaganie->kontur) {
    // The copy is made from the outline as it was at the press, so each move applies the whole
    // drag once and the steps do not add up.
    auto c = k->copy(false);
    if (const auto a = afinicznie(*r, d)) c->transform(m_start, *a);
    v.push_back(std::move(c));
  }
  GIS->set_preview(std::move(v), Qt::black, 1);
  m_przeciaganie->prev = ekran.toPoint();
  m_przeciaganie->prev_ptg = d.koniec;
}

void narzedzia_przeksztalcen::koniec(QPointF ekran) {
  if (!m_przeciaganie) return;
  auto* GIS = f.widgety().GIS;
  const auto r = rodzaj_z_narzedzi(f.narzedzie());
  // Without a transforming tool there is nothing to ask about. The write below needs r as well, so
  // the drag is then just dropped.
  bool tak = m_przeciaganie->etykieta || !r;
  if (!tak) {
    const QString q = QString::fromUtf8(pytanie_przeksztalcenia(*r));
    // A question handler set in the shell takes the place of the message box.
    tak = f.powloka().pytanie ? f.powloka().pytanie(q)
                              : QMessageBox::question(&f, QString::fromUtf8("Dira"), q,
                                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  if (tak && r && f.db()) {
    const gis::point koniec = GIS->screen_to_map(ekran);
    m_zmienia = true;
    klepsydra k;
    GIS->stop_render();
    // Every selected object in view, on the active layers shown in the legend.
    std::vector<int64_t> ids;
    // Shapes without a positive id_obj have no object to change and are left out.
    for (const auto& [l, s] : f.zaznaczone_w_widoku())
      if (const int64_t id = var_int(s->get_field("id_obj")); id > 0) ids.push_back(id);
    auto& mapa = f.mapa();
    // Built from the same start point and pixel columns as in przesun, so the objects land where
    // the outline showed them.
    const przeciagniecie d{m_start, koniec, m_przeciaganie->start.x(), static_cast<int>(std::lround(ekran.x()))};
    const auto w = przeksztalc_obiekty(f.kontekst_zapisu(), ids, *r, d, mapa.dodi_map, &mapa.odczyty());
    if (w.zmieniony > 0) {
      toast(msg_obiekt_zmieniony_mapa);
      mapa.refresh_one_obj(w.zmieniony);
    }
    // The transformed objects and those reported in odnosniki are both redrawn, otherwise the map
    // would keep showing their old shapes.
    for (const int64_t id : w.przeksztalcone) mapa.refresh_one_obj(id);
    for (const int64_t id : w.odnosniki) mapa.refresh_one_obj(id);
    // The objects stay selected in their new places.
    for (auto* l : GIS->scene().layers()) {
      // The shapes are looked up again by id after the refresh, on each vector layer, instead of
      // reusing the pointers found before the write.
      if (!l->is_vector()) continue;
      for (const int64_t id : w.przeksztalcone)
        if (auto* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(id)}))
          s->set_selected(true);
    }
    m_zmienia = false;
  }
  // Reached after a refusal too: the drag and its outline end with the release, whatever was
  // answered.
  m_przeciaganie.reset();
  GIS->set_preview({});
  GIS->invalidate_whole_map();
}

}  // namespace dira
