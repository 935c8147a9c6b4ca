/*
 * Changes a layer's place with the closest legend-visible layer above or below it; the order is
 * read top first, so moving up means a smaller index, and hidden layers on the way are stepped
 * over.
 */
#include "map/kolejnosc_legendy.h"

#include <algorithm>

namespace dira {

bool przesun_warstwe(kit::gis::map& m, kit::gis::layer& l, bool w_gore) {
  const auto order = m.layers();  // top first
  const auto it = std::find(order.begin(), order.end(), &l);
  if (it == order.end()) return false;
  const auto i = static_cast<std::ptrdiff_t>(it - order.begin());
  kit::gis::layer* sasiad = nullptr;
  for (auto j = w_gore ? i - 1 : i + 1; j >= 0 && j < static_cast<std::ptrdiff_t>(order.size()); j += w_gore ? -1 : 1)
    if (!order[static_cast<size_t>(j)]->hide_from_legend) {
      sasiad = order[static_cast<size_t>(j)];
      break;
    }
  if (!sasiad) return false;
  m.swap_places(&l, sasiad);
  return true;
}

}  // namespace dira
