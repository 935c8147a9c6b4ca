#pragma once
// One pass over the shapes of a layer that a stop flag ends and a progress callback follows
// (every hundredth shape, of the layer's count): the walk of the layer exports and imports.

#include <atomic>
#include <cstdint>
#include <functional>

#include "kit/gis/layer.h"

namespace dira {

/// Calls `f` with each shape of `warstwa` until `stop` is set; false when it was.
template <class F>
bool kazdy_ksztalt(const kit::gis::vector_layer& warstwa, const std::atomic<bool>& stop,
                   const std::function<void(int64_t done, int64_t total)>& postep, F&& f) {
  const int64_t razem = static_cast<int64_t>(warstwa.count());
  int64_t zrobione = 0;
  bool przerwano = false;
  warstwa.for_each([&](const kit::gis::shape& s) {
    if (przerwano) return;
    if (stop) {
      przerwano = true;
      return;
    }
    if (postep && ++zrobione % 100 == 0) postep(zrobione, razem);
    f(s);
  });
  return !przerwano;
}

}  // namespace dira
