// The anonymisation of a generated county of 50,000 parcels (2015 model, with its subjects and
// land-register numbers): every person, group subject and parcel written in one operation with
// its undo group. Goal: under 10 s. Each run is undone before the next (not measured).
// DIRA_BENCH_PARCELS sets another size.

#include <benchmark/benchmark.h>

#include "bench/wspolne/projekt_generowany.h"
#include "model/cofnij_wiersze.h"
#include "model/naprawy_danych.h"

namespace {

void BM_anonimizacja(benchmark::State& state) {
  static auto p = bench_wspolne::otworz_wygenerowany("anonimizacja", {.model = "egib2015", .dzialek = "50000"});
  int64_t obiekty = 0;
  for (auto _ : state) {
    const auto w = dira::anonimizuj(*p.db, true);
    if (!w.zapisano || w.obiekty == 0) return state.SkipWithError("the anonymisation wrote nothing");
    obiekty = w.obiekty;
    state.PauseTiming();
    if (!dira::przywroc_wiersze(*p.db, w.grupa)) return state.SkipWithError("the undo failed");
    // The undo table would grow by the run's entries with each iteration.
    p.db->execute("delete from Undo");
    state.ResumeTiming();
  }
  state.counters["obiekty"] = static_cast<double>(obiekty);
}
BENCHMARK(BM_anonimizacja)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
