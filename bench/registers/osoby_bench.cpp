// The parties panel over a generated EGiB 2021 project of 5,000 parcels (DIRA_BENCH_PARCELS):
// the list of subjects with the first one's objects (goal 500 ms), the link index read at the
// first move to another subject, and what one subject owns or holds then (goal 20 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/wspolne/projekt_generowany.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/obiekty_podmiotu.h"
#include "model/project_model.h"
#include "registers/osoby.h"

namespace {

namespace fs = std::filesystem;

fs::path katalog() {
  static const fs::path k = fs::temp_directory_path() / ("bench_registers_" + std::to_string(::getpid()));
  return k;
}

/// The project, generated and imported once.
fs::path projekt() {
  static fs::path gotowy;
  if (!gotowy.empty()) return gotowy;
  const bench_wspolne::generowanie g{.model = "egib2021", .seed = 1,
                                       .dzialek = bench_wspolne::dzialek("5000"), .opcje = "--with-subjects"};
  return gotowy = bench_wspolne::zaimportuj(katalog(), "p", g);
}

using bench_wspolne::otwarty;

bool otworz(benchmark::State& state, otwarty& o) { return bench_wspolne::otworz(state, projekt(), o); }

void BM_podmioty(benchmark::State& state) {
  otwarty o;
  if (!otworz(state, o)) return;
  kit::mem::table t;
  dira::def_tab_osoby(t);
  // The panel's load: the list, then the first subject's objects (asked of SQL).
  kit::mem::table dz;
  dira::def_tab_osoby_dz(dz);
  for (auto _ : state) {
    dira::zaladuj_osoby(o.k, t);
    t.first();
    dira::zaladuj_osoby_dz(o.k, t.as_text("gml_id"), dz);
  }
  state.counters["podmioty"] = t.record_count();
  state.counters["cel_ms"] = 500;
}

// The link index the panel reads at the first move to another subject.
void BM_indeks_podmiotow(benchmark::State& state) {
  otwarty o;
  if (!otworz(state, o)) return;
  for (auto _ : state) benchmark::DoNotOptimize(dira::indeks_podmiotow(*o.db));
}

// range(0): 0 the subject with the most objects among the first 200 of the list, 1 the first
// subject with any.
void BM_obiekty_podmiotu(benchmark::State& state) {
  otwarty o;
  if (!otworz(state, o)) return;
  std::string wybrany;
  size_t najwiecej = 0;
  int ile = 0;
  o.k.linki = dira::indeks_podmiotow(*o.db);
  for (const auto& p : dira::podmioty_rejestru(o.k)) {
    if (++ile > 200) break;
    const size_t n = dira::obiekty_podmiotu(o.k, p.gml_id).size();
    if (n > najwiecej) {
      najwiecej = n;
      wybrany = p.gml_id;
      if (state.range(0) == 1) break;
    }
  }
  if (wybrany.empty()) return state.SkipWithError("no subject owns anything");
  kit::mem::table t;
  dira::def_tab_osoby_dz(t);
  for (auto _ : state) dira::zaladuj_osoby_dz(o.k, wybrany, t);
  state.counters["obiekty"] = t.record_count();
  state.counters["cel_ms"] = 20;
}

}  // namespace

BENCHMARK(BM_podmioty)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_indeks_podmiotow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_obiekty_podmiotu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code e;
  fs::remove_all(katalog(), e);
  return 0;
}
