#include "points/ui/punkty_mapa.h"

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace gis = kit::gis;

std::vector<ksztalt_mapy> wielokaty_zaznaczone(usluga_mapy* f) {
  std::vector<ksztalt_mapy> out;
  if (!f) return out;
  f->zatrzymaj_rysowanie();
  const auto zasieg = f->widok();
  for (auto* l : f->scena().layers()) {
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

std::vector<ksztalt_warstwy> ksztalty_zaznaczone(usluga_mapy* f) {
  std::vector<ksztalt_warstwy> out;
  if (!f) return out;
  f->zatrzymaj_rysowanie();
  const auto zasieg = f->widok();
  for (auto* l : f->scena().layers()) {
    if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
    for (auto* s : static_cast<gis::vector_layer*>(l)->query({.box = zasieg, .where = "GIS_SELECTED=True"})) {
      ksztalt_warstwy k;
      k.id_obj = var_int(s->get_field("id_obj"));
      k.ksztalt.linia = s->type() == gis::shape_type::line;
      for (int p = 0; p < s->part_count(); ++p) {
        auto& c = k.ksztalt.czesci.emplace_back();
        for (int i = 0; i < s->part_size(p); ++i) c.push_back({s->get_point(p, i).x, s->get_point(p, i).y});
      }
      out.push_back(std::move(k));
    }
  }
  return out;
}

void rozmiar_znacznika(usluga_mapy* f, int rozmiar) {
  if (!f) return;
  auto* l = f->scena().get(u"Punkty");
  if (!l || !l->is_vector()) return;
  f->zatrzymaj_rysowanie();
  f->zablokuj();
  static_cast<gis::vector_layer*>(l)->params().at(0).marker.size.set_text("SIZE:" + std::to_string(10 * rozmiar) +
                                                                          " twips");
  f->odblokuj();
  f->przerysuj();
}

bool warstwa_pkt_uz(usluga_mapy* f) {
  if (!f) return false;
  auto* kontury = f->scena().get(u"EGB_KonturUzytkuGruntowego");
  if (!kontury || !kontury->is_vector()) return false;
  f->zatrzymaj_rysowanie();
  f->zablokuj();
  f->scena().remove(u"pkt_uz");
  if (auto* nowa = f->nowa_warstwa(QStringLiteral("pkt_uz"), 0)) {
    for (auto* s : static_cast<gis::vector_layer*>(kontury)->query({.box = f->widok()}))
      for (int p = 0; p < s->part_count(); ++p)
        for (int i = 0; i < s->part_size(p); ++i) nowa->create_shape(gis::shape_type::point)->add_point(s->get_point(p, i));
  }
  f->odblokuj();
  f->odswiez_legende();
  f->przerysuj();
  return true;
}

}  // namespace dira
