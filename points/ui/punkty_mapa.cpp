#include "points/ui/punkty_mapa.h"

#include "kit/gis/layer.h"
#include "map/ui/tgis_frame.h"

namespace dira {

namespace gis = kit::gis;

std::vector<ksztalt_mapy> wielokaty_zaznaczone(Tgis_frame* f) {
  std::vector<ksztalt_mapy> out;
  if (!f) return out;
  f->GIS->stop_render();
  const auto zasieg = f->GIS->visible_extent();
  for (auto* l : f->GIS->scene().layers()) {
    if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    for (auto* s : v->query({.box = zasieg, .where = "GIS_SELECTED=True"})) {
      const gis::shape* m = v->map_geometry(*s);
      if (!m) m = s;
      if (m->type() != gis::shape_type::polygon) continue;
      ksztalt_mapy k;
      for (int p = 0; p < m->part_count(); ++p) {
        auto& c = k.czesci.emplace_back();
        for (int i = 0; i < m->part_size(p); ++i) c.push_back({m->get_point(p, i).x, m->get_point(p, i).y});
      }
      out.push_back(std::move(k));
    }
  }
  return out;
}

void rozmiar_znacznika(Tgis_frame* f, int rozmiar) {
  if (!f) return;
  auto* l = f->GIS->scene().get(u"Punkty");
  if (!l || !l->is_vector()) return;
  f->GIS->stop_render();
  f->GIS->lock();
  static_cast<gis::vector_layer*>(l)->params().at(0).marker.size.set_text("SIZE:" + std::to_string(10 * rozmiar) +
                                                                          " twips");
  f->GIS->unlock();
  f->GIS->invalidate_whole_map();
}

bool warstwa_pkt_uz(Tgis_frame* f) {
  if (!f) return false;
  auto* kontury = f->GIS->scene().get(u"EGB_KonturUzytkuGruntowego");
  if (!kontury || !kontury->is_vector()) return false;
  f->GIS->stop_render();
  f->GIS->lock();
  f->GIS->scene().remove(u"pkt_uz");
  if (auto* nowa = f->mapa().make_layer(QStringLiteral("pkt_uz"), 0)) {
    for (auto* s : static_cast<gis::vector_layer*>(kontury)->query({.box = f->GIS->visible_extent()}))
      for (int p = 0; p < s->part_count(); ++p)
        for (int i = 0; i < s->part_size(p); ++i) nowa->create_shape(gis::shape_type::point)->add_point(s->get_point(p, i));
  }
  f->GIS->unlock();
  f->odswiez_legende();
  f->GIS->invalidate_whole_map();
  return true;
}

}  // namespace dira
