/*
 * Converts shapes and extents between the map's structures and kit/gis, and filters and measures
 * the results of overlays by area.
 */
#include "model/ksztalt_gis.h"

#include "common/geometria_plaska.h"

namespace dira {

namespace gis = kit::gis;

std::unique_ptr<gis::shape> ksztalt_gis(const ksztalt_mapy& k) {
  auto s = std::make_unique<gis::shape>(k.linia ? gis::shape_type::line : gis::shape_type::polygon);
  for (const auto& czesc : k.czesci) {
    // Skipped before add_part, so the result has no part without points.
    if (czesc.empty()) continue;
    s->add_part();
    for (const auto& p : czesc) s->add_point({p.x, p.y});
  }
  return s;
}

ksztalt_mapy ksztalt_z_gis(const gis::shape& s) {
  ksztalt_mapy k;
  k.linia = s.type() == gis::shape_type::line;
  for (int p = 0; p < s.part_count(); ++p) {
    auto& c = k.czesci.emplace_back();
    for (int i = 0; i < s.part_size(p); ++i) c.push_back({s.get_point(p, i).x, s.get_point(p, i).y});
  }
  const auto pos = s.point_on_shape();
  k.punkt_na_ksztalcie = punkt_mapy{pos.x, pos.y};
  return k;
}

zasieg_mapy zasieg_gis(const gis::extent& e) { return {e.xmin, e.ymin, e.xmax, e.ymax}; }

std::unique_ptr<gis::shape> powierzchnia_nakladki(std::unique_ptr<gis::shape> s) {
  // The function owns the shape, so a rejected one is freed here; null gives null.
  if (!s || s->type() != gis::shape_type::polygon || s->area() <= 0) return nullptr;
  return s;
}

double pole_skorygowane(const gis::shape& s, std::string_view epsg) {
  const auto c = s.centroid();
  // The centroid goes in as y, then x; the corrected area is rounded to 0 decimals.
  return zaokraglij(pole_korekta(epsg, s.area(), c.y, c.x), 0);
}

}  // namespace dira
