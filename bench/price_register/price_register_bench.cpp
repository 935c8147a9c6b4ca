// The price register's list over a working file of 100,000 transactions (DIRA_BENCH_TRANSAKCJE),
// each with two properties of two parcels, its codes, price and a location. BM_lista_transakcji
// reads the list; BM_zakladka_rcn loads it into the tab's grid and map (offscreen). Goal: under
// 5 s for the tab (1.1 s; the list alone 0.6 s). Printed: the transactions listed and those on
// the map. BM_eksport_csv writes 10,000 of them as CSV ("Eksport zaznaczonych wierszy"); goal:
// under 3 s (0.45 s).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "price_register/eksport_rcn.h"
#include "price_register/lista_transakcji.h"
#include "price_register/plik_rcn.h"
#include "price_register/ui/rcw_new_frame.h"
#include "price_register/zapis_transakcji.h"

#include "bench/wspolne/transakcje_generowane.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

int64_t ile() {
  const char* n = std::getenv("DIRA_BENCH_TRANSAKCJE");
  return n ? std::atoll(n) : 100'000;
}

fs::path folder() {
  static const fs::path f = [] {
    auto p = fs::temp_directory_path() / ("dira_bench_rcn_" + std::to_string(getpid()));
    fs::create_directories(p);
    auto plik = plik_rcn::otworz(p / "db1.rcn");
    if (!plik) std::abort();
    std::vector<kit::db::record> w;
    for (int64_t i = 0; i < ile(); ++i) {
      w.push_back(bench_rcn::transakcja(plik->baza(), i));
    }
    if (!zapisz_transakcje(plik->baza(), w)) std::abort();
    return p;
  }();
  return f;
}

void BM_lista_transakcji(benchmark::State& state) {
  const auto f = folder();
  auto plik = plik_rcn::otworz(f / "db1.rcn");
  size_t n = 0;
  for (auto _ : state) {
    auto l = lista_transakcji(plik->baza());
    if (!l) state.SkipWithError("list");
    n = l ? l->size() : 0;
  }
  state.counters["transakcje"] = static_cast<double>(n);
}
BENCHMARK(BM_lista_transakcji)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_zakladka_rcn(benchmark::State& state) {
  const auto f = folder();
  size_t n = 0, na_mapie = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The tab takes the folder's working file and loads its list as it starts.
      state.ResumeTiming();
      Trcw_new_frame z(f, {});
      state.PauseTiming();
      n = z.wiersze().size();
      na_mapie = 0;
      for (const auto& w : z.wiersze()) na_mapie += w.ma_polozenie();
    }
    state.ResumeTiming();
  }
  state.counters["transakcje"] = static_cast<double>(n);
  state.counters["na_mapie"] = static_cast<double>(na_mapie);
}
BENCHMARK(BM_zakladka_rcn)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_eksport_csv(benchmark::State& state) {
  const auto f = folder();
  auto plik = plik_rcn::otworz(f / "db1.rcn");
  std::vector<int64_t> ids;
  if (const auto t = plik->baza().execute_list("select ID from ObjRCN order by ID limit 10000"))
    for (const auto& r : t->rows) ids.push_back(std::get<int64_t>(r[0]));
  int64_t n = 0;
  for (auto _ : state) {
    const auto w = eksportuj_rcn(format_eksportu_rcn::csv, plik->baza(), ids, {}, f / "eksport.csv", {});
    if (!w) state.SkipWithError("csv");
    n = w ? w->zapisane : 0;
  }
  state.counters["transakcje"] = static_cast<double>(n);
  state.counters["MB"] = static_cast<double>(fs::file_size(f / "eksport.csv")) / 1e6;
}
BENCHMARK(BM_eksport_csv)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(folder(), ec);
  return 0;
}
