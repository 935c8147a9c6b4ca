/*
 * Answers the parcel list's questions about the main map and carries out its selection and
 * colouring there. Layer methods look the layer up by name on each call and end early without it;
 * they test only the layer and count on a frame being there whenever one was found. Relations
 * compare shapes through w_mapie, so two layers are tested in one common system, and a shape
 * without such a geometry is skipped. Shapes are reported by the id_obj of their object, while the
 * clicked one is fetched by its uid.
 */
#include "registers/ui/dzialki_mapa.h"

#include <QString>
#include <algorithm>

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "kit/gis/topology.h"
#include "map_service/usluga_mapy.h"
#include "registers/budynki_panel.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr const char* legenda_kolorowania = "Kolorowanie działek";

int64_t id_obj(const gis::shape& s) { return var_int(s.get_field("id_obj")); }

// Gives the first match only, so an object with several shapes is represented by one of them, and
// null when it has none. Id 17 becomes the condition "id_obj=17".
gis::shape* ksztalt_obiektu(gis::vector_layer& l, int64_t id) {
  return l.find_first({.where = "id_obj=" + std::to_string(id)});
}

/// The shape as relations see it: in the map's system.
const gis::shape* w_mapie(gis::vector_layer& l, const gis::shape& s) { return l.map_geometry(s); }

}  // namespace

std::vector<int64_t> mapa_rejestrow::zaznacz(std::string_view warstwa, const std::vector<int64_t>& ids) {
  std::vector<int64_t> out;
  auto* f = frame();
  auto* l = wektorowa(warstwa);
  if (!l) return out;
  f->zatrzymaj_rysowanie();
  // The lock spans both the clearing and the new marks; it is released before the one redraw of
  // the selection that shows them together.
  f->zablokuj();
  l->deselect_all();
  for (const int64_t id : ids)
    if (auto* s = ksztalt_obiektu(*l, id)) {
      s->set_selected(true);
      out.push_back(id);
    }
  f->odblokuj();
  f->przerysuj_zaznaczenie();
  return out;
}

std::optional<std::vector<int64_t>> mapa_rejestrow::sasiedzi(std::string_view warstwa, int64_t id) const {
  auto* f = frame();
  auto* l = wektorowa(warstwa);
  if (!l) return std::nullopt;
  f->zatrzymaj_rysowanie();
  auto* zrodlo = ksztalt_obiektu(*l, id);
  if (!zrodlo) return std::nullopt;
  const gis::shape* z = w_mapie(*l, *zrodlo);
  if (!z) return std::nullopt;
  std::vector<int64_t> out;
  // Only shapes whose box meets the parcel's can touch it.
  for (auto* s : l->query({.box = z->bounds()})) {
    const gis::shape* m = w_mapie(*l, *s);
    // The parcel meets its own box, so the query returns it too. Comparing object ids rather than
    // shapes also drops other shapes of the same object.
    if (!m || id_obj(*s) == id) continue;
    if (m->touches(*z)) out.push_back(id_obj(*s));
  }
  return out;
}

// An absent value means there is no usable click: none made, its layer or shape gone, or the shape
// deselected since. An empty list means the click holds but nothing crosses it, or `warstwa` is
// missing. The clicked shape may belong to any vector layer; when that is `warstwa` itself, its
// own object is not filtered out, unlike in sasiedzi.
std::optional<std::vector<int64_t>> mapa_rejestrow::przecinajace_klikniety(std::string_view warstwa) const {
  auto* f = frame();
  const auto kk = f ? f->klikniety() : std::nullopt;
  if (!kk) return std::nullopt;
  auto* kl = wektorowa(kk->warstwa.toStdString());
  if (!kl) return std::nullopt;
  f->zatrzymaj_rysowanie();
  auto* klik = kl->get_shape(kk->uid);
  if (!klik || !klik->selected()) return std::nullopt;
  const gis::shape* k = w_mapie(*kl, *klik);
  std::vector<int64_t> out;
  auto* l = wektorowa(warstwa);
  if (!l || !k) return out;
  for (auto* s : l->query({.box = k->bounds()}))
    if (const gis::shape* m = w_mapie(*l, *s); m && m->intersects(*k)) out.push_back(id_obj(*s));
  return out;
}

std::vector<int64_t> mapa_rejestrow::przecinajace_warstwe(std::string_view warstwa, std::string_view inna) const {
  std::vector<int64_t> out;
  auto* f = frame();
  auto* l = wektorowa(warstwa);
  auto* o = wektorowa(inna);
  if (!l || !o) return out;
  f->zatrzymaj_rysowanie();
  // Gathered once up front, so the inner loop does not ask for the same geometries again for each
  // shape of `warstwa`.
  std::vector<const gis::shape*> inne;
  o->for_each([&](const gis::shape& s) {
    if (const gis::shape* m = w_mapie(*o, s)) inne.push_back(m);
  });
  l->for_each([&](const gis::shape& s) {
    const gis::shape* m = w_mapie(*l, s);
    if (!m) return;
    const auto box = m->bounds();
    for (const auto* i : inne)
      if (i->bounds().meets(box) && i->intersects(*m)) {
        out.push_back(id_obj(s));
        // Leaves only the lambda: one hit is enough, so a shape is listed once however many shapes
        // of `inna` it crosses, and the walk goes on with the next.
        return;
      }
  });
  return out;
}

// With `ids` the entries follow the order of that list, one shape for each object; without it they
// follow the layer, one entry for each shape. An empty list of ids therefore gives an empty
// result, not the whole layer.
std::vector<std::pair<int64_t, std::vector<int64_t>>> mapa_rejestrow::nakladki(
    std::string_view warstwa, const std::optional<std::vector<int64_t>>& ids, std::string_view inna) const {
  std::vector<std::pair<int64_t, std::vector<int64_t>>> out;
  auto* f = frame();
  auto* l = wektorowa(warstwa);
  auto* o = wektorowa(inna);
  if (!l || !o) return out;
  f->zatrzymaj_rysowanie();
  gis::topology topo;
  auto jeden = [&](const gis::shape& s) {
    const gis::shape* m = w_mapie(*l, s);
    if (!m) return;
    std::vector<ksztalt_budynku> kandydaci;
    for (auto* c : o->query({.box = m->bounds()}))
      if (const gis::shape* cm = w_mapie(*o, *c)) kandydaci.push_back({id_obj(*c), cm});
    // The box query only proposes candidates; dzialki_pod_budynkiem decides which count. The entry
    // is added even when none do, so a shape covering nothing appears with an empty list.
    out.emplace_back(id_obj(s), dzialki_pod_budynkiem(topo, *m, kandydaci));
  };
  if (ids) {
    for (const int64_t id : *ids)
      if (auto* s = ksztalt_obiektu(*l, id)) jeden(*s);
  } else {
    l->for_each(jeden);
  }
  return out;
}

std::vector<ksztalt_budynku> mapa_rejestrow::ksztalty(std::string_view warstwa) const {
  std::vector<ksztalt_budynku> out;
  auto* l = wektorowa(warstwa);
  if (!l) return out;
  frame()->zatrzymaj_rysowanie();
  l->for_each([&](const gis::shape& s) {
    if (const gis::shape* m = w_mapie(*l, s)) out.push_back({id_obj(s), m});
  });
  return out;
}

// Asks for no redraw itself, unlike bez_kolorow; a caller can follow it with sekcja_kolorowania,
// which ends in one. Ids without a shape are missing from the result.
std::vector<int64_t> mapa_rejestrow::koloruj(std::string_view warstwa, const std::vector<int64_t>& ids, int kolor) {
  std::vector<int64_t> out;
  auto* f = frame();
  auto* l = wektorowa(warstwa);
  if (!l) return out;
  f->zatrzymaj_rysowanie();
  for (const int64_t id : ids)
    if (auto* s = ksztalt_obiektu(*l, id)) {
      s->set_field("kolor", int64_t{kolor});
      out.push_back(id);
    }
  return out;
}

void mapa_rejestrow::bez_kolorow(std::string_view warstwa, int bez_koloru) {
  auto* f = frame();
  auto* l = wektorowa(warstwa);
  if (!l) return;
  f->zatrzymaj_rysowanie();
  l->lock();
  // The shapes are collected before the first write, so the layer is not being walked while its
  // fields change.
  std::vector<gis::shape*> wszystkie = l->query({});
  for (auto* s : wszystkie) s->set_field("kolor", int64_t{bez_koloru});
  l->unlock();
  f->przerysuj();
}

void mapa_rejestrow::sekcja_kolorowania(std::string_view warstwa, bool z_kolorem, bool szrafura, int bez_koloru) {
  auto* f = frame();
  auto* l = wektorowa(warstwa);
  if (!l) return;
  f->zatrzymaj_rysowanie();
  auto& p = l->params();
  // Runs backwards so that a removal does not shift sections still to be visited, and stops before
  // section 0, which is left alone. With 3 sections the body sees 2, then 1; with one or none it
  // does not run.
  for (size_t i = p.count(); i-- > 1;)
    if (p.at(i).legend == legenda_kolorowania) {
      p.remove(i);
      // Reset only when a colouring section was found, so a layer that had none keeps the opacity
      // it has.
      l->opacity = 100;
    }
  if (z_kolorem) {
    auto& s = p.add();
    s.visible = true;
    s.render_expression.clear();
    // Leaves out the shapes whose field holds the no-colour value; it must be the same value that
    // bez_kolorow writes.
    s.query = "kolor<>" + std::to_string(bez_koloru);
    s.area.show_legend = false;
    s.area.pattern.set_text(szrafura ? "STOCK:DIAGCROSS" : "STOCK:SOLID");
    s.legend = legenda_kolorowania;
    // The colour comes from the field of each shape, so this one section serves all colours at
    // once.
    s.area.color.set_text("FIELD:kolor");
    l->opacity = 50;
  }
  f->przerysuj();
}

void mapa_rejestrow::odswiez() {
  if (auto* f = frame()) f->przerysuj();
}

void mapa_rejestrow::odswiez_obiekt(int64_t id) {
  if (auto* f = frame()) f->refresh_one_obj(id);
}

void mapa_rejestrow::odznacz_wszystko() {
  auto* f = frame();
  if (!f) return;
  f->odznacz_wszystko();
}

// Also false when there is no map, or when the shape was found but no point on it could be given;
// the view is then left where it was.
bool mapa_rejestrow::wysrodkuj_na(const kit::db::record& obiekt) {
  auto* f = frame();
  if (!f) return false;
  const auto k = f->obj_to_shp(obiekt);
  if (!k || !k->punkt_na_ksztalcie) return false;
  f->wysrodkuj({k->punkt_na_ksztalcie->x, k->punkt_na_ksztalcie->y});
  return true;
}

// Unlike przecinajace_klikniety, this does not require the shape to be still selected.
std::optional<ksztalt_kliku> mapa_rejestrow::klikniety() const {
  auto* f = frame();
  const auto kk = f ? f->klikniety() : std::nullopt;
  if (!kk) return std::nullopt;
  auto* l = wektorowa(kk->warstwa.toStdString());
  if (!l) return std::nullopt;
  const auto* s = l->get_shape(kk->uid);
  if (!s) return std::nullopt;
  ksztalt_kliku k;
  // The click may fall on a layer without this field; id_obj then keeps its initial value.
  if (l->find_field("id_obj") >= 0) k.id_obj = id_obj(*s);
  k.z_etykieta = l->find_field("etykieta") >= 0;
  for (size_t i = 0; i < l->fields().size(); ++i)
    k.pola.emplace_back(l->fields()[i].name, kit::to_text(s->get_field(static_cast<int>(i))));
  return k;
}

}  // namespace dira
