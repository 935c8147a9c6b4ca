// Whole batch runs of the program as a user starts them (sign-in with the remembered login,
// import, register export, close), timed from the start of the process to its end, with the
// batch process's own peak memory: "-exp DBF" of a generated file of 360 KB (goal: under
// 0.5 s and under 80 MiB) and "-exp DBF" and "-exp SHP" of the county file (goal: under 1.5 s
// in all). The remembered login is made first in a home folder of the bench's own
// (DIRA_BENCH_DOM names one to use and keep, for a profiler's runs of the program);
// DIRA_BENCH_PROGRAM names another build of the program to run instead of this tree's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/wspolne/wsad_procesu.h"

namespace {

namespace fs = std::filesystem;

const fs::path& dom() {
  static const fs::path d = [] {
    const char* z = std::getenv("DIRA_BENCH_DOM");
    return z ? fs::path(z) : fs::temp_directory_path() / ("bench_wsad_start_" + std::to_string(::getpid()));
  }();
  return d;
}

fs::path hrabstwo() { return fs::path(DIRA_SHARED_DIR) / "data/gml/county-2015/poprawiony.gml"; }

/// A generated EGiB 2021 file of 10 parcels, about 360 KB.
const fs::path& maly() {
  static const fs::path plik = []() -> fs::path {
    const fs::path out = dom() / "maly.gml";
    const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR + "/tools/gen_gml.py' --quiet --model egib2021 "
                            "--seed 7 --epsg 2178 --parcels 10 --out '" + out.string() + "'";
    return std::system(cmd.c_str()) == 0 ? out : fs::path();
  }();
  return plik;
}

const char* program() {
  const char* p = std::getenv("DIRA_BENCH_PROGRAM");
  return p ? p : DIRAK5_EXE;
}

void BM_wsad(benchmark::State& state, const char* eksport, bool maly_plik) {
  static const bool gotowe = fs::create_directories(dom()) || fs::exists(dom());
  static const bool zalogowany = gotowe && bench_wsad::zapamietaj_logowanie(dom());
  if (!zalogowany) return state.SkipWithError("the remembered login could not be made");
  const fs::path zrodlo = maly_plik ? maly() : hrabstwo();
  if (zrodlo.empty()) return state.SkipWithError("gen_gml.py failed");
  double szczyt = 0;
  for (auto _ : state) {
    const auto p = bench_wsad::uruchom(program(), dom(), eksport, zrodlo, dom() / "wynik");
    if (p.kod != 0) return state.SkipWithError("the batch run failed");
    szczyt = std::max(szczyt, p.szczyt_mib);
  }
  state.counters["szczyt_MiB"] = szczyt;
}

BENCHMARK_CAPTURE(BM_wsad, maly_DBF, "DBF", true)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_wsad, powiat_DBF, "DBF", false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_wsad, powiat_SHP, "SHP", false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("goals: maly_DBF (360 KB) under 500 ms and 80 MiB; powiat_* under 1500 ms\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!std::getenv("DIRA_BENCH_DOM")) fs::remove_all(dom(), ec);
  return 0;
}
