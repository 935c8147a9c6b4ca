/*
 * Ranks the shapes under a click, picks which of them the click selects, and selects by area.
 * kandydaci searches a small square about the click, drops shapes not drawn at the scale and sorts
 * the rest by priorytet_klikniecia. wybierz then reads that sorted list, so it depends on the
 * order being the same for repeated clicks on one place. The selection itself lives in the shapes,
 * not here: each click finds out what the last one did by asking the candidates whether they are
 * selected.
 */
#include "map/wybor.h"

#include <algorithm>
#include <numbers>

#include "common/konwersje.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;

bool warstwa_etykiet(const gis::layer& l) {
  for (size_t i = 0; i < l.params().count(); ++i)
    if (l.params().at(i).marker.style.stock() == "DIAGCROSS") return true;
  return false;
}

// A shape with its own parameters is judged by them alone: if its own marker has another style,
// the layer is not asked.
bool znacznik_etykiety(const gis::shape& s) {
  if (const auto* w = s.own_params_if_any()) return w->marker.style.stock() == "DIAGCROSS";
  return s.layer() && warstwa_etykiet(*s.layer());
}

bool ksztalt_widoczny(const gis::shape& s, double mianownik_skali) {
  if (s.hidden() || !s.layer()) return false;
  const auto& p = s.layer()->params();
  // One section must pass both tests. A visible section for another scale and a hidden one for
  // this scale do not add up to a drawn shape.
  for (size_t i = 0; i < p.count(); ++i)
    if (p.at(i).visible && p.at(i).fits_scale(mianownik_skali)) return true;
  return false;
}

double priorytet_klikniecia(const gis::vector_layer& l, const gis::shape& s, bool podwarstwa) {
  const QString nazwa = podwarstwa ? l.name.toLower() : l.name;
  const auto t = s.type();
  const bool pkt = t == gis::shape_type::point || t == gis::shape_type::multipoint;
  double p;
  // The first matching branch gives the rank, and the two tests for label layers and redaction
  // rows are skipped for sub-layers. An area takes 1e12 less its size, so 200 ranks above 5000 and
  // both stay below the lines at 1e14.
  if (!podwarstwa && t == gis::shape_type::point && warstwa_etykiet(l))
    p = 1e19;
  else if (!podwarstwa && wiersz_redakcji(l.name.toStdString()))
    p = 1e16;
  else if (pkt)
    p = 1e15;
  else if (t == gis::shape_type::line)
    p = 1e14;
  else
    p = 1e12 - s.area();
  // The name tests come last and overwrite the rank given by type, so even a point in a parcel
  // layer drops to 1e13. A building gets 1e13 + 1, just enough to win over the parcel it stands
  // on.
  if (nazwa.contains(podwarstwa ? QLatin1String("dzia") : QLatin1String("DzialkaEwidencyjna"))) p = 1e13;
  if (l.name.contains(QLatin1String("PunktGraniczny"))) p = 1e17;
  if (nazwa.contains(podwarstwa ? QLatin1String("budy") : QLatin1String("Budynek"))) p = 1e13 + 1;
  return p;
}

std::unique_ptr<gis::shape> kwadrat(gis::point p, double d) {
  auto s = std::make_unique<gis::shape>(gis::shape_type::polygon);
  s->add_point({p.x - d, p.y + d});
  s->add_point({p.x + d, p.y + d});
  s->add_point({p.x + d, p.y - d});
  s->add_point({p.x - d, p.y - d});
  // The first corner again, to close the ring. For p = (10, 20) and d = 2 the corners are (8, 22),
  // (12, 22), (12, 18), (8, 18), (8, 22).
  s->add_point({p.x - d, p.y + d});
  return s;
}

std::unique_ptr<gis::shape> kolo(gis::point c, double r) {
  auto s = std::make_unique<gis::shape>(gis::shape_type::polygon);
  gis::stroke_arc(*s, c, r, r, 0, 2 * std::numbers::pi, 0, 32);
  return s;
}

namespace {

/// The shapes of a layer whose interior meets the band's.
std::vector<gis::shape*> w_pasmie(gis::vector_layer& l, const gis::shape& pasmo) {
  return l.query({.box = pasmo.bounds(), .relation_shape = &pasmo, .pattern = "T********"});
}

}  // namespace

std::vector<kandydat> kandydaci(gis::map& m, gis::point p, double d, double mianownik_skali,
                                const std::function<bool(const QString&)>& wybieralna) {
  std::vector<kandydat> w;
  const auto kw = kwadrat(p, d);
  const auto zbierz = [&](gis::layer* l, bool pod) {
    if (!l->is_vector() || !l->active || (wybieralna && !wybieralna(l->name))) return;
    auto* v = static_cast<gis::vector_layer*>(l);
    for (auto* s : w_pasmie(*v, *kw)) {
      // The limit counts shapes as they are gathered, before sorting, and is shared by both passes
      // below; top-level layers therefore fill it before any sub-layer.
      if (static_cast<int>(w.size()) >= max_kandydatow) return;
      if (ksztalt_widoczny(*s, mianownik_skali)) w.push_back({v, s, priorytet_klikniecia(*v, *s, pod)});
    }
  };
  const auto warstwy = m.layers();
  for (auto* l : warstwy)
    if (!l->hide_from_legend) zbierz(l, false);
  for (auto* l : warstwy)
    if (!l->hide_from_legend)
      for (auto* s : l->sub_layers()) zbierz(s, true);
  // The sort must be stable: many shapes share a rank, such as all plain points at 1e15, and
  // wybierz can only step through them if their order does not change between clicks.
  std::stable_sort(w.begin(), w.end(), [](const kandydat& a, const kandydat& b) { return a.priorytet > b.priorytet; });
  return w;
}

void odznacz_wszystko(gis::map& m) {
  for (auto* l : m.layers()) {
    if (l->is_vector()) static_cast<gis::vector_layer*>(l)->deselect_all();
    for (auto* s : l->sub_layers())
      if (s->is_vector()) static_cast<gis::vector_layer*>(s)->deselect_all();
  }
}

namespace {

/// A label: on the label layer, or a point carrying a text.
bool etykieta(const kandydat& k) {
  if (k.warstwa->name == QLatin1String("Etykieta")) return true;
  return k.ksztalt->type() == gis::shape_type::point && k.warstwa->find_field("etykieta") >= 0 &&
         !var_txt(k.ksztalt->get_field("etykieta")).empty();
}

}  // namespace

wynik_wyboru wybierz(gis::map& m, const std::vector<kandydat>& k, bool ctrl) {
  wynik_wyboru w;
  if (k.empty()) {
    if (!ctrl) odznacz_wszystko(m);
    w.odznaczono = true;
    return w;
  }
  if (k.size() == 1 && k[0].ksztalt->selected() && !etykieta(k[0])) {
    k[0].ksztalt->set_selected(false);
    return w;
  }
  if (k.size() > 1 && !etykieta(k[0])) {
    // With A, B, C under the cursor and B selected, B is cleared and C selected; with C selected
    // the step wraps round to A. Only these two shapes change, so a selection elsewhere on the map
    // stays, with or without Ctrl.
    const auto j = std::find_if(k.begin(), k.end(), [](const kandydat& c) { return c.ksztalt->selected(); });
    if (j != k.end()) {
      j->ksztalt->set_selected(false);
      const auto n = std::next(j) == k.end() ? k.begin() : std::next(j);
      n->ksztalt->set_selected(true);
      w.wybrany = *n;
      return w;
    }
  }
  // Clearing has to come before the new selection is set, or it would wipe that too.
  if (!ctrl) odznacz_wszystko(m);
  w.etykieta = warstwa_etykiet(*k[0].warstwa);
  k[0].ksztalt->set_selected(true);
  w.wybrany = k[0];
  return w;
}

int zaznacz_obszarem(gis::map& m, const gis::shape& pasmo) {
  odznacz_wszystko(m);
  int n = 0;
  for (auto* l : m.layers()) {
    if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
    for (auto* s : w_pasmie(*static_cast<gis::vector_layer*>(l), pasmo)) {
      s->set_selected(true);
      ++n;
    }
  }
  return n;
}

}  // namespace dira
