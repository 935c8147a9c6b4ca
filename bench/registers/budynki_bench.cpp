// The tab "Budynki, lokale" over a generated EGiB 2021 project of 5,000 parcels
// (DIRA_BENCH_PARCELS): both lists loaded as "Wczytaj" loads them, for every building and
// premises (goal 1 s), and one building's information sheet gathered (goal 50 ms). The panel
// "Budynki i lokale": its building list as a project opening loads it (goal 1 s) and the
// premises of a building with premises as a rested focus loads them (goal 100 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/wspolne/projekt_generowany.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/project_model.h"
#include "registers/budynki_karty.h"
#include "registers/budynki_lista.h"
#include "registers/budynki_panel.h"

namespace {

namespace fs = std::filesystem;

fs::path katalog() {
  static const fs::path k = fs::temp_directory_path() / ("bench_budynki_" + std::to_string(::getpid()));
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

void BM_listy_budynkow(benchmark::State& state) {
  otwarty o;
  if (!otworz(state, o)) return;
  kit::mem::table tbud, tlok;
  for (auto _ : state) {
    if (!dira::zaladuj_budynki(o.k, tbud, std::nullopt) || !dira::zaladuj_lokale(o.k, tlok, std::nullopt))
      return state.SkipWithError("a list did not load");
  }
  state.counters["budynki"] = tbud.record_count();
  state.counters["lokale"] = tlok.record_count();
  state.counters["cel_ms"] = 1000;
}

void BM_karta_budynku(benchmark::State& state) {
  otwarty o;
  if (!otworz(state, o)) return;
  kit::mem::table tbud;
  if (!dira::zaladuj_budynki(o.k, tbud, std::nullopt) || tbud.record_count() == 0)
    return state.SkipWithError("no buildings");
  tbud.first();
  dira::dane_karty d;
  for (auto _ : state) dira::dane_karty_budynku(o.k, tbud.as_int("id"), tbud.as_text("jrb"), d);
  state.counters["wlasciciele"] = d.t_wl.record_count();
  state.counters["cel_ms"] = 50;
}

void BM_panel_budynkow(benchmark::State& state) {
  otwarty o;
  if (!otworz(state, o)) return;
  kit::mem::table tbud;
  for (auto _ : state)
    if (!dira::zaladuj_budynki_panelu(o.k, tbud)) return state.SkipWithError("the list did not load");
  state.counters["budynki"] = tbud.record_count();
  state.counters["cel_ms"] = 1000;
}

void BM_lokale_budynku(benchmark::State& state) {
  otwarty o;
  if (!otworz(state, o)) return;
  kit::mem::table tbud, tlok;
  if (!dira::zaladuj_budynki_panelu(o.k, tbud)) return state.SkipWithError("the list did not load");
  const auto z_lokalami = dira::budynki_z_lokalami(o.k, tbud);
  if (z_lokalami.empty() || !tbud.locate("id", {kit::value(z_lokalami.front())}))
    return state.SkipWithError("no building with premises");
  const std::string gml = tbud.as_text("gml_id");
  for (auto _ : state)
    if (!dira::zaladuj_lokale_budynku(o.k, tlok, gml)) return state.SkipWithError("the premises did not load");
  state.counters["lokale"] = tlok.record_count();
  state.counters["cel_ms"] = 100;
}

}  // namespace

BENCHMARK(BM_panel_budynkow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_lokale_budynku)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_listy_budynkow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_karta_budynku)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code e;
  fs::remove_all(katalog(), e);
  return 0;
}
