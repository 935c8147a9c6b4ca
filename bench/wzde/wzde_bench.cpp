// Pairing the earlier and the present state of a precinct's parcels into change groups: a grid
// of 20 m x 40 m parcels (old state) and the same grid with every tenth parcel divided and the
// boundaries of the others shifted by 2 cm (new state), at several sizes.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/gis/shape.h"
#include "reports/wzde_grupy.h"

namespace {

using namespace dira;

std::shared_ptr<const kit::gis::shape> prostokat(double x0, double y0, double x1, double y1) {
  auto s = std::make_shared<kit::gis::shape>(kit::gis::shape_type::polygon);
  s->add_part();
  for (auto p : std::vector<kit::gis::point>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}) s->add_point(p);
  return s;
}

void stany(int bok, std::vector<dzialka_stanu>& dot, std::vector<dzialka_stanu>& nowe) {
  int64_t id = 1;
  for (int i = 0; i < bok; ++i)
    for (int j = 0; j < bok; ++j) {
      const double x = i * 20.0, y = j * 40.0;
      const std::string nr = "146501_1.0001." + std::to_string(i * bok + j + 1);
      dot.push_back({id++, nr, prostokat(x, y, x + 20, y + 40)});
      if ((i * bok + j) % 10 == 0) {
        nowe.push_back({id++, nr + "/1", prostokat(x, y, x + 20, y + 15)});
        nowe.push_back({id++, nr + "/2", prostokat(x, y + 15, x + 20, y + 40)});
      } else {
        nowe.push_back({id++, nr, prostokat(x + 0.02, y, x + 20.02, y + 40)});
      }
    }
}

void BM_grupuj_zmiany(benchmark::State& state) {
  std::vector<dzialka_stanu> dot, nowe;
  stany(static_cast<int>(state.range(0)), dot, nowe);
  for (auto _ : state) benchmark::DoNotOptimize(grupuj_zmiany(dot, nowe, 1.4));
  state.counters["parcels"] = static_cast<double>(dot.size());
}
BENCHMARK(BM_grupuj_zmiany)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
