/*
 * Turns object ids into selected shapes and views on the map, and selections back into ids. An id
 * leads through its "Obj" row to the type, the type's text names the layer, and the shape there is
 * the one whose "id_obj" equals the id. The service is asked for anew at each call through
 * frame(); without one the results are empty and nothing is done. A change of view stands between
 * zablokuj and odblokuj and is followed by one przerysuj.
 */
#include "map_service/mapa_listy.h"

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

int64_t id_obj(const gis::shape& s) { return var_int(s.get_field("id_obj")); }

gis::shape* ksztalt_obiektu(gis::vector_layer& l, int64_t id) {
  return l.find_first({.where = "id_obj=" + std::to_string(id)});
}

/// The shape as relations see it: in the map's system.
const gis::shape* w_mapie(gis::vector_layer& l, const gis::shape& s) { return l.map_geometry(s); }

}  // namespace

gis::vector_layer* mapa_listy::wektorowa(std::string_view nazwa) const {
  auto* f = frame();
  return f ? f->wektorowa(nazwa) : nullptr;
}

bool mapa_listy::ma_warstwy() const {
  auto* f = frame();
  return f && !f->pusta();
}

bool mapa_listy::ma_warstwe(std::string_view warstwa) const { return wektorowa(warstwa) != nullptr; }

bool mapa_listy::pokaz_obiekt(kit::db::store& db, int64_t id) {
  auto* f = frame();
  if (!f || f->pusta()) return false;
  const auto r = db.retrieve("Obj", "id=?", {id}, "id,typ");
  if (!r) return false;
  auto* l = wektorowa(var_txt((*r)["Typ"]));
  if (!l) return false;
  f->zatrzymaj_rysowanie();
  auto* s = ksztalt_obiektu(*l, id);
  if (!s) return false;
  // The look-ups that can fail are done by now, so no return skips odblokuj, and a failed call
  // leaves selection and view as they were.
  f->zablokuj();
  l->deselect_all();
  const gis::shape* m = w_mapie(*l, *s);
  // Without a geometry in the map's system the shape's own coordinates serve for the view.
  if (!m) m = s;
  if (m->type() == gis::shape_type::point) {
    f->wysrodkuj(m->get_point(0, 0));
  } else {
    f->pokaz_zasieg(m->bounds());
    f->ustaw_powiekszenie(f->powiekszenie() * 0.8);
  }
  s->set_selected(true);
  f->ustaw_ostatni(id);
  f->odblokuj();
  f->przerysuj();
  return true;
}

std::vector<int64_t> mapa_listy::pokaz_obiekty(kit::db::store& db, const std::vector<int64_t>& ids) {
  std::vector<int64_t> znalezione;
  auto* f = frame();
  if (!f || f->pusta()) return znalezione;
  f->zatrzymaj_rysowanie();
  f->zablokuj();
  gis::extent e;
  for (const int64_t id : ids) {
    const auto r = db.retrieve("Obj", "id=?", {id}, "id,typ");
    if (!r) continue;
    auto* l = wektorowa(var_txt((*r)["Typ"]));
    auto* s = l ? ksztalt_obiektu(*l, id) : nullptr;
    if (!s) continue;
    const gis::shape* m = w_mapie(*l, *s);
    e = e.united((m ? m : s)->bounds());
    s->set_selected(true);
    znalezione.push_back(id);
  }
  // Ids without a row, layer or shape were skipped. If none was found the extent is still empty
  // and the view stays, but the lock is released and the map redrawn all the same.
  if (!e.empty()) {
    f->pokaz_zasieg(e);
    f->ustaw_powiekszenie(f->powiekszenie() * 0.8);
  }
  f->odblokuj();
  f->przerysuj();
  return znalezione;
}

std::vector<int64_t> mapa_listy::zaznaczone(std::string_view warstwa) const {
  std::vector<int64_t> out;
  if (auto* l = wektorowa(warstwa))
    l->for_each([&](const gis::shape& s) {
      if (s.selected()) out.push_back(id_obj(s));
    });
  return out;
}

std::vector<std::string> mapa_listy::warstwy_legendy() const {
  std::vector<std::string> out;
  if (auto* f = frame())
    for (const auto& n : f->nazwy_warstw({.wektorowe = true, .w_legendzie = true})) out.push_back(n.toStdString());
  return out;
}

void mapa_listy::odswiez_warstwe(std::string_view warstwa) {
  if (auto* f = frame()) {
    f->refresh_layer(warstwa, 0);
    f->styl_warstwy(warstwa);
  }
}

void mapa_listy::ustaw_ostatni(int64_t id) {
  if (auto* f = frame()) f->ustaw_ostatni(id);
}

}  // namespace dira
