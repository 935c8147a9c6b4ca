// The derived layers over a generated 2021 project of 5,000 parcels (DIRA_BENCH_PARCELS) in
// PL-2000 zone 7: BM_klasouzytki reads the parcels, contours and register classes from the
// map, cuts the pieces and stores them (the run's undo clears them for the next); goal: under
// 10 s (release build on a loaded machine: 3.5 s for 4,812 parcels and 9,295 pieces; 9.6 s
// before the parcels were cut on several threads). BM_transformacja moves 1,000,000 vertices
// (10,000 lines of 100) into PL-1992 and back in place; goal: within twice BM_cs2cs, PROJ's
// cs2cs over the same points in a file (0.56 s against 3.9 s). Printed: parcels and pieces;
// vertices.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "map/transformacja_warstw.h"
#include "map/warstwy_pochodne.h"
#include "model/cofnij_wiersze.h"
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
    auto g = bench_wspolne::otworz_wygenerowany("klasouzytki", {.model = "egib2021", .seed = 11});
    w->db = std::move(g.db);
    w->mapa = std::make_unique<bench_wspolne::mapa_bench>(
        *w->db, std::vector<std::string>{"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego",
                                         "EGB_KonturKlasyfikacyjny"});
    return w;
  }();
  return *p;
}

void BM_klasouzytki(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  k.lokalnie = true;
  int64_t kawalkow = 0;
  for (auto _ : state) {
    auto d = dane_klasouzytkow_z_mapy(k, *p.mapa);
    const auto w = zapisz_klasouzytki(k, klasouzytki_licz(d.dzialki, d.uzytki, d.klasyfikacja), false);
    if (w.stan != stan_klasouzytkow::gotowe) state.SkipWithError("the run failed");
    kawalkow = w.kawalkow;
    state.PauseTiming();
    przywroc_wiersze(*p.db, w.grupa);
    state.ResumeTiming();
  }
  state.counters["dzialki"] = static_cast<double>(p.mapa->ile("EGB_DzialkaEwidencyjna"));
  state.counters["kawalki"] = static_cast<double>(kawalkow);
}
BENCHMARK(BM_klasouzytki)->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int linii = 10000, na_linie = 100;

/// The point of line l, vertex i: a grid over the county's part of zone 7.
std::pair<double, double> punkt(int l, int i) { return {5790000.0 + l * 0.7 + i * 0.01, 7470000.0 + i * 3.1}; }

struct warstwa {
  fs::path katalog;
  std::unique_ptr<kit::db::store> db;
};

warstwa& linie() {
  static warstwa* w = [] {
    auto* p = new warstwa;
    p->katalog = fs::temp_directory_path() / ("bench_transformacja_" + std::to_string(::getpid()));
    bench_wspolne::usun_przy_koncu(p->katalog);
    fs::create_directories(p->katalog);
    auto db = kit::db::store::open(p->katalog / "p.kk5", dira::model_projektu());
    if (!db) std::abort();
    p->db = std::move(*db);
    auto b = p->db->start_batch("Obj", 32768);
    for (int l = 0; l < linii; ++l) {
      std::vector<double> x{1e20, 2}, y{1e20, 2};
      for (int i = 0; i < na_linie; ++i) {
        const auto [n, e] = punkt(l, i);
        x.push_back(n);
        y.push_back(e);
      }
      auto r = p->db->new_record("Obj");
      r["Typ"] = std::string("Linie");
      ustaw_tablice_obj(r, "X", x);
      ustaw_tablice_obj(r, "Y", y);
      b.add(r);
    }
    if (!b.send()) std::abort();
    std::ofstream f(p->katalog / "punkty.txt");
    for (int l = 0; l < linii; ++l)
      for (int i = 0; i < na_linie; ++i) {
        const auto [n, e] = punkt(l, i);
        f << liczba_txt(n, 2) << ' ' << liczba_txt(e, 2) << '\n';
      }
    return p;
  }();
  return *w;
}

void BM_transformacja(benchmark::State& state) {
  warstwa& w = linie();
  bool tam = true;
  for (auto _ : state) {
    const auto r = tam ? transformuj_warstwy(*w.db, {{"Linie", "2178"}}, "2180", true)
                       : transformuj_warstwy(*w.db, {{"Linie", "2180"}}, "2178", true);
    if (!r.ok) state.SkipWithError("the run failed");
    tam = !tam;
  }
  state.counters["wierzcholki"] = static_cast<double>(linii) * na_linie;
}
BENCHMARK(BM_transformacja)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_cs2cs(benchmark::State& state) {
  warstwa& w = linie();
  const std::string cmd = "cs2cs EPSG:2178 EPSG:2180 -f %.4f '" + (w.katalog / "punkty.txt").string() + "' > '" +
                          (w.katalog / "wynik.txt").string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cs2cs failed");
  state.counters["wierzcholki"] = static_cast<double>(linii) * na_linie;
}
BENCHMARK(BM_cs2cs)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
