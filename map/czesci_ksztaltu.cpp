/*
 * Lists the parts of a shape under display names and copies a chosen part out as a shape of its
 * own; the part number kept in a list entry is the index the copy takes.
 */
#include "map/czesci_ksztaltu.h"

namespace dira {

namespace gis = kit::gis;

std::vector<czesc_ksztaltu> czesci_ksztaltu(const gis::shape& s) {
  std::vector<czesc_ksztaltu> w;
  const char* nazwa = s.type() == gis::shape_type::line      ? "Obiekt otwarty (polilinia)"
                      : s.type() == gis::shape_type::polygon ? "Obiekt zamknięty (poligon)"
                                                             : "Punkt";
  w.push_back({nazwa, 0});
  for (int n = 1; n < s.part_count(); ++n) {
    // The number in the name is the part index, not a count per kind: a polygon whose part 1 is a
    // further outer ring and part 2 a hole lists "Część 1" and "Enklawa 2".
    const bool enklawa = s.type() == gis::shape_type::polygon && s.part_status(n) == -1;
    w.push_back({(enklawa ? "Enklawa " : "Część ") + std::to_string(n), n});
  }
  return w;
}

std::unique_ptr<gis::shape> czesc(const gis::shape& s, int n) {
  if (n < 0 || n >= s.part_count()) return nullptr;
  auto c = std::make_unique<gis::shape>(s.type());
  c->add_part();
  for (int i = 0; i < s.part_size(n); ++i) c->add_point(s.get_point(n, i));
  return c;
}

}  // namespace dira
