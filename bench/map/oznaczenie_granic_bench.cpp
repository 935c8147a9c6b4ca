// The boundary-marking layer over a generated 2021 project of 5,000 parcels
// (DIRA_BENCH_PARCELS), the map's layers held as the map holds them (vector layers with their box
// index): BM_oznaczenie_granic builds the layer of criterion 0 over every parcel, replacing the
// layer of the run before. Goal: under 5 s (0.80 s: 4,839 parcels, 10,712 boundary points, 7,551
// segments written). Printed: the parcels, the boundary points, the segments written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "map/oznaczenie_granic.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<bench_wspolne::mapa_bench> mapa;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g = bench_wspolne::otworz_wygenerowany("granice", {.model = "egib2021", .seed = 7});
    w->db = std::move(g.db);
    w->mapa = std::make_unique<bench_wspolne::mapa_bench>(
        *w->db, std::vector<std::string>{"EGB_DzialkaEwidencyjna", "EGB_PunktGraniczny"});
    return w;
  }();
  return *p;
}

void BM_oznaczenie_granic(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  k.lokalnie = true;
  wynik_granic w;
  for (auto _ : state) {
    w = oznacz_granice(k, *p.mapa, {.kryterium = 0});
    if (!w.ok) state.SkipWithError("the run failed");
  }
  state.counters["dzialki"] = static_cast<double>(p.mapa->ile("EGB_DzialkaEwidencyjna"));
  state.counters["punkty"] = static_cast<double>(p.mapa->ile("EGB_PunktGraniczny"));
  state.counters["odcinki"] = static_cast<double>(w.odcinkow);
}
BENCHMARK(BM_oznaczenie_granic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
