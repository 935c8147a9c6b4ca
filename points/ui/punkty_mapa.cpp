/*
 * Reads the main map's selection into plain shape lists and adjusts two point layers on it. Every
 * function accepts a null map and then returns an empty or false result or does nothing. The two
 * that change layers stop the drawing and lock the map first, then unlock and redraw.
 */
#include "points/ui/punkty_mapa.h"

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace gis = kit::gis;

std::vector<ksztalt_mapy> wielokaty_zaznaczone(usluga_mapy* f) {
  std::vector<ksztalt_mapy> out;
  if (!f) return out;
  for (const auto& [v, s] : f->zaznaczone_w_widoku()) {
    // The geometry from map_geometry is preferred; when it gives null, the shape's own stands in.
    const gis::shape* m = v->map_geometry(*s);
    if (!m) m = s;
    if (m->type() != gis::shape_type::polygon) continue;
    out.push_back(ksztalt_z_shp(*m));
  }
  return out;
}

std::vector<ksztalt_warstwy> ksztalty_zaznaczone(usluga_mapy* f) {
  std::vector<ksztalt_warstwy> out;
  if (!f) return out;
  for (const auto& [v, s] : f->zaznaczone_w_widoku()) out.push_back({var_int(s->get_field("id_obj")), ksztalt_z_shp(*s)});
  return out;
}

void rozmiar_znacznika(usluga_mapy* f, int rozmiar) {
  if (!f) return;
  auto* l = f->wektorowa(u"Punkty");
  if (!l) return;
  f->zatrzymaj_rysowanie();
  f->zablokuj();
  // A `rozmiar` of 8 gives "SIZE:80 twips".
  l->params().at(0).marker.size.set_text("SIZE:" + std::to_string(10 * rozmiar) + " twips");
  f->odblokuj();
  f->przerysuj();
}

bool warstwa_pkt_uz(usluga_mapy* f) {
  if (!f) return false;
  auto* kontury = f->wektorowa(u"EGB_KonturUzytkuGruntowego");
  if (!kontury) return false;
  f->zatrzymaj_rysowanie();
  f->zablokuj();
  f->usun_warstwe(QStringLiteral("pkt_uz"));
  if (auto* nowa = f->nowa_warstwa(QStringLiteral("pkt_uz"), 0)) {
    // The box picks contours, not vertices, so a contour partly in view adds its vertices outside
    // the view too.
    for (auto* s : kontury->query({.box = f->widok()}))
      for (int p = 0; p < s->part_count(); ++p)
        for (int i = 0; i < s->part_size(p); ++i) nowa->create_shape(gis::shape_type::point)->add_point(s->get_point(p, i));
  }
  f->odblokuj();
  f->odswiez_legende();
  f->przerysuj();
  return true;
}

}  // namespace dira
