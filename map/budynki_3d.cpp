#include "map/budynki_3d.h"

#include <charconv>

#include "common/konwersje.h"
#include "model/kondygnacje.h"

namespace dira {

namespace gis = kit::gis;

double wysokosc_budynku(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  double v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return 3;
  return v * 3;
}

std::unordered_map<int64_t, double> wysokosci_budynkow(kit::db::store& db) {
  std::unordered_map<int64_t, double> w;
  const auto lk = kondygnacje_nadziemne(db);
  w.reserve(lk.size());
  for (const auto& [id, t] : lk) w.emplace(id, wysokosc_budynku(t));
  return w;
}

std::vector<gis::block_3d> bryly_budynkow(gis::vector_layer& budynki, const std::unordered_map<int64_t, double>& wysokosci) {
  std::vector<gis::block_3d> b;
  for (auto* s : budynki.query({})) {
    if (s->type() != gis::shape_type::polygon || s->part_count() == 0) continue;
    gis::block_3d k;
    // The outer ring of each part of the building.
    for (int part = 0; part < s->part_count(); ++part) {
      k.ring.clear();
      for (int i = 0; i < s->part_size(part); ++i) k.ring.push_back(s->get_point(part, i));
      if (part > 0 && s->part_count() > 1) {
        // Enclaves stay flat; only a part that is no hole rises.
        double a = 0;
        for (size_t i = 0; i + 1 < k.ring.size(); ++i) a += k.ring[i].x * k.ring[i + 1].y - k.ring[i + 1].x * k.ring[i].y;
        double a0 = 0;
        for (int i = 0; i + 1 < s->part_size(0); ++i)
          a0 += s->get_point(0, i).x * s->get_point(0, i + 1).y - s->get_point(0, i + 1).x * s->get_point(0, i).y;
        if ((a > 0) != (a0 > 0)) continue;
      }
      const auto it = wysokosci.find(var_int(s->get_field("id_obj")));
      k.extrusion = it == wysokosci.end() ? 3 : it->second;
      b.push_back(k);
    }
  }
  return b;
}

}  // namespace dira
