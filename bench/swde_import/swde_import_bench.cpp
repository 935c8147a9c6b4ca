// SWDE import of a county-size generated file into a new project, timed beside the bare read
// of the file (code page, decoding, records). Size: DIRA_BENCH_PARCELS (default 20000 parcels,
// ~19 MB), code page DIRA_BENCH_STRONA (default mazovia).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "exchange/swde_import.h"
#include "exchange/swde_plik.h"
#include "kit/db/store.h"
#include "model/project_model.h"

namespace {

namespace fs = std::filesystem;
using zegar = std::chrono::steady_clock;

fs::path katalog() {
  static const fs::path k = fs::temp_directory_path() / ("bench_swde_import_" + std::to_string(::getpid()));
  return k;
}

const fs::path& plik_swd() {
  static const fs::path plik = [] {
    fs::create_directories(katalog());
    const char* ile = std::getenv("DIRA_BENCH_PARCELS");
    const char* strona = std::getenv("DIRA_BENCH_STRONA");
    const fs::path out = katalog() / "powiat.swd";
    const std::string cmd = std::string("python3 '") + DIRA_SOURCE_DIR + "/tools/gen_swde.py' --parcels " +
                            (ile ? ile : "20000") + " --strona " + (strona ? strona : "mazovia") + " --out '" +
                            out.string() + "'";
    if (std::system(cmd.c_str()) != 0) return fs::path();
    return out;
  }();
  return plik;
}

double sekundy_importu = 0, sekundy_odczytu = 0;

double teraz_minus(zegar::time_point t0) { return std::chrono::duration<double>(zegar::now() - t0).count(); }

void BM_odczyt(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = zegar::now();
    auto p = dira::swde::plik::wczytaj(plik_swd());
    sekundy_odczytu = teraz_minus(t0);
    if (!p) state.SkipWithError(p.error().text.c_str());
    else state.counters["rekordy"] = static_cast<double>(p->rekordy().size());
  }
}

void BM_import(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path projekt = katalog() / "projekt.kk5";
    fs::remove(projekt);
    auto db = kit::db::store::open(projekt, dira::model_projektu());
    if (!db) {
      state.SkipWithError("project");
      continue;
    }
    const auto t0 = zegar::now();
    const auto w = dira::importuj_swd(**db, plik_swd(), {});
    sekundy_importu = teraz_minus(t0);
    if (!w.ok) state.SkipWithError(w.komunikat.c_str());
    int obiekty = 0;
    for (const auto& [klasa, n] : w.dodane) obiekty += n;
    state.counters["obiekty"] = obiekty;
  }
}

BENCHMARK(BM_odczyt)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_import)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (plik_swd().empty()) {
    std::fprintf(stderr, "gen_swde.py failed\n");
    return 1;
  }
  std::printf("file: %s (%.1f MB)\n", plik_swd().c_str(), static_cast<double>(fs::file_size(plik_swd())) / 1e6);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nimport %.2f s, reading alone %.2f s\n", sekundy_importu, sekundy_odczytu);
  std::error_code ec;
  fs::remove_all(katalog(), ec);
  return 0;
}
