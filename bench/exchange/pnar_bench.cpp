// The mobile application's project file of a generated map: a gen_gml.py file of 5,000 parcels
// (DIRA_BENCH_PARCELS for another size) in EPSG:2178, imported and loaded as the main map
// loads it, written whole (every active layer's points, segments and texts). The goal: under
// 5 s per file.
#include <benchmark/benchmark.h>

#include "bench/wspolne/projekt_generowany.h"
#include "exchange/pnar_plik.h"
#include "map/mapa_projektu.h"
#include "map_service/usluga_sceny.h"

namespace {

void BM_plik_pnar(benchmark::State& state) {
  static auto p = bench_wspolne::otworz_wygenerowany("pnar", {.model = "egib2021", .seed = 5, .opcje = "--epsg 2178"});
  dira::kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  kit::gis::map m;
  dira::mapa_projektu mapa(m);
  mapa.wczytaj_mape(k, 0);
  dira::usluga_sceny usluga(&m);
  const auto plik = p.katalog / "p.pnar";
  dira::wynik_pnar w;
  for (auto _ : state) {
    w = dira::zapisz_pnar(plik, *p.db, usluga, {.epsg = 2178});
    if (!w.ok()) return state.SkipWithError(w.tekst.c_str());
  }
  state.counters["odcinki"] = static_cast<double>(w.odcinki);
  state.counters["napisy"] = static_cast<double>(w.napisy);
  state.counters["bajty"] = static_cast<double>(std::filesystem::file_size(plik));
}
BENCHMARK(BM_plik_pnar)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
