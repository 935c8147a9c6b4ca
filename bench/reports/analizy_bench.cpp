// The register analyses over a generated 2021 project of 5,000 parcels with its utility
// networks (DIRA_BENCH_PARCELS), the map's layers held as the map holds them (vector layers
// with their box index): BM_przeciecie_warstwa, the intersection report by the layer of water
// pipes over every parcel, and BM_analiza_klasouzytkow, the land-use class analysis of every
// parcel (the overlay with the land-use and classification contours and the three checks);
// BM_rozlicz_uz, the land-use settlement of 1,000 parcels of a project of 10,000 (of its own) as
// the new parcels of a division. Goal: under 10 s each for the first two (0.9 s and 6.4 s), 5 s
// for the settlement.
// Printed: the parcels, the crossed parcels, the findings, the settled rows.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "reports/analiza_klasouzytkow.h"
#include "reports/przeciecia.h"
#include "reports/rozliczenie_uzytkow.h"
#include "reports/wzde_stan_nowy.h"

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
    auto g = bench_wspolne::otworz_wygenerowany("analizy", {.model = "mixed2021", .seed = 3});
    w->db = std::move(g.db);
    w->mapa = std::make_unique<bench_wspolne::mapa_bench>(
        *w->db, std::vector<std::string>{"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego",
                                         "EGB_KonturKlasyfikacyjny", "GES_PrzewodWodociagowy"});
    return w;
  }();
  return *p;
}

// The settlement's project: 10,000 parcels, as a county's precinct of a division has them.
projekt& dane_rozliczenia() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g = bench_wspolne::otworz_wygenerowany("rozliczenie", {.model = "egib2021", .seed = 3, .dzialek = "10000"});
    w->db = std::move(g.db);
    w->mapa = std::make_unique<bench_wspolne::mapa_bench>(
        *w->db, std::vector<std::string>{"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego",
                                         "EGB_KonturKlasyfikacyjny"});
    return w;
  }();
  return *p;
}

kontekst kontekst_bench(projekt& p) {
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  k.mapa = p.mapa.get();
  return k;
}

void BM_przeciecie_warstwa(benchmark::State& state) {
  projekt& p = dane();
  const kontekst k = kontekst_bench(p);
  stan_raportu s;
  zaladuj_obreby(k, s);
  for (auto _ : state)
    if (przeciecie_dzialek(k, s, {.zakres = zakres_przeciecia::warstwa, .warstwa = "GES_PrzewodWodociagowy"}) !=
        wynik_przeciecia::ok)
      state.SkipWithError("the run failed");
  state.counters["dzialki"] = static_cast<double>(p.mapa->ile("EGB_DzialkaEwidencyjna"));
  state.counters["rury"] = static_cast<double>(p.mapa->ile("GES_PrzewodWodociagowy"));
  state.counters["przeciete"] = s.trap.record_count();
}
BENCHMARK(BM_przeciecie_warstwa)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_analiza_klasouzytkow(benchmark::State& state) {
  projekt& p = dane();
  const kontekst k = kontekst_bench(p);
  stan_raportu s;
  wynik_analizy_klu w;
  for (auto _ : state) {
    w = analiza_klasouzytkow(k, s, {.l_kl = true, .pow_kl = true, .prog = 1, .slow = true}, {{"R", "R", "IIIa"}});
    if (!w.ok) state.SkipWithError("the run failed");
  }
  state.counters["dzialki"] = static_cast<double>(p.mapa->ile("EGB_DzialkaEwidencyjna"));
  state.counters["kontury"] = static_cast<double>(p.mapa->ile("EGB_KonturUzytkuGruntowego"));
  state.counters["wyniki"] = s.trap.record_count();
}
BENCHMARK(BM_analiza_klasouzytkow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_rozlicz_uz(benchmark::State& state) {
  projekt& p = dane_rozliczenia();
  const kontekst k = kontekst_bench(p);
  const auto dzialki = p.mapa->w_zasiegu("EGB_DzialkaEwidencyjna", {-1e12, -1e12, 1e12, 1e12});
  const size_t n = std::min<size_t>(1000, dzialki->size());
  kit::mem::table t;
  for (auto _ : state) {
    definiuj_trap3_wzde(t);
    int bez_numeru = 0;
    for (size_t i = 0; i < n; ++i)
      rozlicz_uz(k, (*dzialki)[i].ksztalt, (*dzialki)[i].id_obj, "", 1, {.prog_m2 = 1}, "", bez_numeru, t);
  }
  state.counters["dzialki"] = static_cast<double>(dzialki->size());
  state.counters["nowe"] = static_cast<double>(n);
  state.counters["wiersze"] = t.record_count();
}
BENCHMARK(BM_rozlicz_uz)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
