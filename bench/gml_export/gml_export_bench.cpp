// GML export of generated projects of two sizes: time, throughput and the heap's growth during
// the run, which stays the same whatever the project's size (the writer streams). Size:
// DIRA_BENCH_PARCELS (default 2000 parcels; the larger project has four times as many).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/wspolne/projekt_generowany.h"
#include "gml/gml_zapis.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/project_model.h"
#include "model/xsd_schema.h"

namespace {

namespace fs = std::filesystem;

fs::path katalog() {
  static const fs::path k = fs::temp_directory_path() / ("bench_gml_export_" + std::to_string(::getpid()));
  return k;
}

int dzialki(int mnoznik) {
  const char* ile = std::getenv("DIRA_BENCH_PARCELS");
  return (ile ? std::atoi(ile) : 2000) * mnoznik;
}

/// The project of a size, generated and imported once.
fs::path projekt(int mnoznik) {
  static std::map<int, fs::path> gotowe;
  if (auto it = gotowe.find(mnoznik); it != gotowe.end()) return it->second;
  const std::string nazwa = "mixed" + std::to_string(mnoznik);
  const bench_wspolne::generowanie g{.model = "mixed2021", .seed = 7,
                                       .dzialek = std::to_string(dzialki(mnoznik)), .opcje = "--epsg 2178"};
  return gotowe[mnoznik] = bench_wspolne::zaimportuj(katalog(), nazwa, g);
}

const dira::schemat_zapisu& schemat() {
  static const dira::schemat_zapisu s = [] {
    kit::mem::table t;
    dira::wczytaj_all_xsd(t, "/nonexistent", fs::path(DIRA_SHARED_DIR) / "data" / "datafolder");
    return dira::schemat_zapisu::z_txsd(t);
  }();
  return s;
}

size_t sterta() { return mallinfo2().uordblks; }

void BM_eksport_gml(benchmark::State& state) {
  const fs::path plik_projektu = projekt(static_cast<int>(state.range(0)));
  if (plik_projektu.empty()) return state.SkipWithError("gen_gml.py or the import failed");
  // The page cache the export window's connection has.
  auto db = kit::db::store::open(plik_projektu, dira::model_projektu(), {.cache_kib = 40000});
  if (!db) return state.SkipWithError("the project did not open");
  const fs::path wynik = katalog() / "eksport.gml";
  for (auto _ : state) {
    const size_t start = sterta();
    size_t szczyt = start;
    dira::zdarzenia_zapisu_gml z;
    z.postep = [&](int, int) { szczyt = std::max(szczyt, sterta()); };
    const auto w = dira::zapisz_gml(**db, schemat(), wynik, {}, z);
    if (!w.ok) return state.SkipWithError("the export failed");
    state.counters["obiekty"] = w.obiekty;
    state.counters["MB"] = static_cast<double>(fs::file_size(wynik)) / 1e6;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(fs::file_size(wynik)) / 1e6, benchmark::Counter::kIsRate);
    state.counters["sterta_kB"] = static_cast<double>(szczyt - start) / 1024;
  }
}
BENCHMARK(BM_eksport_gml)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(katalog(), ec);
  return 0;
}
