#include "model/sasiedzi_kw.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "kit/gis/boundary.h"
#include "kit/gis/shape.h"

namespace dira {

namespace gis = kit::gis;

namespace {

/// How far apart two boxes may lie and still hold a common edge (the shared-boundary tolerance).
constexpr double tolerancja = 0.01;

/// Union-find over the parcels' indexes, a group's root its smallest index.
struct zbiory {
  std::vector<size_t> rodzic;
  explicit zbiory(size_t n) : rodzic(n) { std::iota(rodzic.begin(), rodzic.end(), size_t{0}); }
  size_t korzen(size_t i) {
    while (rodzic[i] != i) i = rodzic[i] = rodzic[rodzic[i]];
    return i;
  }
  void polacz(size_t a, size_t b) {
    a = korzen(a);
    b = korzen(b);
    if (a != b) rodzic[std::max(a, b)] = std::min(a, b);
  }
};

}  // namespace

std::optional<std::vector<size_t>> grupy_jednego_kw(const std::vector<const gis::shape*>& ksztalty,
                                                    const std::vector<std::string>& kw,
                                                    const std::function<bool()>& przed_kw) {
  std::map<std::string, std::vector<size_t>> po_kw;
  for (size_t i = 0; i < kw.size(); ++i)
    if (!kw[i].empty()) po_kw[kw[i]].push_back(i);
  zbiory z(kw.size());
  std::vector<gis::extent> pudla(kw.size());
  for (auto& [nr, po_x] : po_kw) {
    if (przed_kw && !przed_kw()) return std::nullopt;
    // A sweep over the boxes along x: only boxes that meet can hold a common edge.
    for (size_t i : po_x) pudla[i] = ksztalty[i]->bounds().grown(tolerancja);
    std::sort(po_x.begin(), po_x.end(), [&](size_t a, size_t b) { return pudla[a].xmin < pudla[b].xmin; });
    for (size_t a = 0; a < po_x.size(); ++a)
      for (size_t b = a + 1; b < po_x.size() && pudla[po_x[b]].xmin <= pudla[po_x[a]].xmax; ++b) {
        const size_t i = po_x[a], j = po_x[b];
        if (pudla[i].meets(pudla[j]) && z.korzen(i) != z.korzen(j) && gis::share_boundary(*ksztalty[i], *ksztalty[j]))
          z.polacz(i, j);
      }
  }
  std::vector<size_t> korzenie(kw.size());
  for (size_t i = 0; i < kw.size(); ++i) korzenie[i] = z.korzen(i);
  return korzenie;
}

}  // namespace dira
