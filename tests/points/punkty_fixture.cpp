/*
 * Lets tests write points into a project's Obj table, read them back, query a layer by extent and
 * undo the newest group of changes. dodaj_punkt stores coordinates as arrays in X and Y; the layer
 * query rebuilds shapes from those same columns, and wsp_x and wsp_y take a single number out of
 * them. The helpers keep no rows between calls.
 */
#include "points/punkty_fixture.h"

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "map/cofnij_lista.h"
#include "map/mapa_projektu.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "points/punkty_tabela.h"

namespace dira::test {

std::optional<std::vector<ksztalt_warstwy>> mapa_projektu_testowa::w_zasiegu(std::string_view layer,
                                                                              const zasieg_mapy& box) {
  std::vector<ksztalt_warstwy> out;
  const kit::gis::extent z{box.xmin, box.ymin, box.xmax, box.ymax};
  // A null Dira counts as 0, so rows that never had it set are included.
  auto kursor = m_db.fill_prepare("Obj", "(typ=?) and (ifnull(Dira,0)=0)", {std::string(layer)}, "id,X,Y");
  kit::db::record r;
  // Set before the shape test, so a layer with rows but none meeting the box gives an empty list,
  // while a layer without rows gives nullopt.
  bool jest = false;
  while (kursor.fill_one(r)) {
    jest = true;
    const auto s = obj_to_shp(tablica_obj(r, "X"), tablica_obj(r, "Y"));
    if (!s || !s->bounds().meets(z)) continue;
    ksztalt_warstwy k;
    k.id_obj = r.id;
    k.ksztalt.linia = s->type() == kit::gis::shape_type::line;
    for (int p = 0; p < s->part_count(); ++p) {
      auto& czesc = k.ksztalt.czesci.emplace_back();
      for (int i = 0; i < s->part_size(p); ++i) czesc.push_back({s->get_point(p, i).x, s->get_point(p, i).y});
    }
    out.push_back(std::move(k));
  }
  if (!jest) return std::nullopt;
  return out;
}

kontekst kontekst_projektu(projekt_gml& p, bool gml2021) {
  kontekst k;
  // The context only borrows the store, so `p` must outlive it.
  k.Database = &p.db();
  k.schemat = &kodek_obj::dla(gml2021);
  return k;
}

int64_t dodaj_punkt(kit::db::store& db, const std::string& attr, std::optional<double> x, std::optional<double> y,
                    const std::string& typ, const std::string& kod) {
  auto r = db.new_record("Obj");
  r["Typ"] = typ;
  r["Attr"] = attr;
  if (!kod.empty()) r["Kod"] = kod;
  if (x) ustaw_tablice_obj(r, "X", tablica_punktu(*x));
  if (y) ustaw_tablice_obj(r, "Y", tablica_punktu(*y));
  // With x = 5 and no y, X is written, Y stays unset and the row is stored as not visible.
  r["Visible"] = x && y;
  return db.add("Obj", r);
}

std::string atrybut(kit::db::store& db, int64_t id, const std::string& member) {
  const auto r = db.retrieve("Obj", id, "id,Attr");
  if (!r) return {};
  const auto a = kol_json(*r, "Attr");
  return json_txt(member, wsk(a));
}

std::optional<double> wsp_x(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", id, "id,X");
  return r ? wsp_punktu(tablica_obj(*r, "X")) : std::nullopt;
}
std::optional<double> wsp_y(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", id, "id,Y");
  return r ? wsp_punktu(tablica_obj(*r, "Y")) : std::nullopt;
}

bool cofnij_ostatnie(kit::db::store& db) {
  // Declared before mapa, which is built on it, so it is destroyed after it.
  kit::gis::map scena;
  mapa_projektu mapa(scena);
  mapa.db_map = &db;
  const auto lista = lista_cofnij(db, undo_cofnij, 0);
  if (lista.empty()) return false;
  przywroc_grupe(mapa, lista.front().id);
  return true;
}

std::vector<std::string> grupy_cofania(kit::db::store& db) {
  std::vector<std::string> out;
  for (const auto& w : lista_cofnij(db, undo_cofnij, 0)) out.push_back(w.nazwa);
  return out;
}

}  // namespace dira::test
