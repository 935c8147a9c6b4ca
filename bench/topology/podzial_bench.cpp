// Parcel division over a generated 2021 project of 5,000 parcels (DIRA_BENCH_PARCELS):
// BM_podzial cuts every parcel of the layer by a layer of 200 lines, each across one parcel of
// every 25 (from outside it on one side to outside it on the other). Goal: under 10 s (0.18 s:
// 4,839 parcels, 214 divided into 432 new ones, 410 new points). Printed:
// the parcels of the layer, the parcels divided, the new parcels and the new points.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "topology/podzial.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;
namespace gis = kit::gis;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<gis::vector_layer> dzialki;
  gis::vector_layer linie;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g = bench_wspolne::otworz_wygenerowany("podzial", {.model = "egib2021", .seed = 7});
    w->db = std::move(g.db);
    kontekst k;
    k.Database = w->db.get();
    w->dzialki = warstwa_dzialek(k);
    int i = 0;
    w->dzialki->for_each([&](const gis::shape& s) {
      if (i++ % 25 != 0 || w->linie.count() >= 200) return;
      // Across the parcel through its inner point, 0.5 m beyond its box on either side.
      const gis::point q = s.point_on_shape();
      const auto b = s.bounds();
      auto* l = w->linie.create_shape(gis::shape_type::line);
      l->add_part();
      l->add_point({b.xmin - 0.5, q.y});
      l->add_point({b.xmax + 0.5, q.y});
    });
    return w;
  }();
  return *p;
}

void BM_podzial(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  const auto d = dane_z_projektu(k);
  opcje_podzialu o;
  o.epsg = "2178";
  wynik_podzialu w;
  for (auto _ : state) w = podziel(*p.dzialki, p.linie, o, d);
  std::set<int64_t> dzielone;
  for (const auto& n : w.dzialki) dzielone.insert(n.id_old_dz);
  state.counters["dzialki"] = static_cast<double>(p.dzialki->count());
  state.counters["dzielone"] = static_cast<double>(dzielone.size());
  state.counters["nowe"] = static_cast<double>(w.dzialki.size());
  state.counters["punkty"] = static_cast<double>(w.punkty.size());
}
BENCHMARK(BM_podzial)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
