// The boundary establishment protocol over a generated EGiB 2021 project of 5,000 parcels
// (DIRA_BENCH_PARCELS): the first 1,000 parcels marked (a fifth), their neighbours from the
// map's parcel layer, each row's register data, owners and holders with addresses - scope 3 as
// the tab "Raporty" runs it. Goal: under 5 s (1.0 s; the list of persons 1.7 s). Printed: the
// main parcels, the pairs, the rows of the list of persons (BM_zestawienie, the same run in list
// mode).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "reports/protokol_ust.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  kit::gis::vector_layer dzialki;
  std::vector<int64_t> ids;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    projekt& out = *w;
    auto g = bench_wspolne::otworz_wygenerowany("protokol_ust", {.model = "egib2021", .seed = 3});
    out.db = std::move(g.db);
    dodaj_pola_warstwy(out.dzialki);
    auto c = out.db->fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
    for (auto r = out.db->new_record("Obj"); c.fill_one(r);)
      if (wczytaj_shp(r, out.dzialki, false) >= 0) out.ids.push_back(r.id);
    return w;
  }();
  return *p;
}

void przebieg(benchmark::State& state, bool zest) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  const std::vector<int64_t> zaz(p.ids.begin(), p.ids.begin() + std::min<size_t>(1000, p.ids.size()));
  opcje_prot_ust o;
  o.zakres = 3;
  stan_raportu s;
  s.prot_ust = 1;
  zaladuj_obreby(k, s);
  for (auto _ : state) {
    const auto w = protokol_ust_granic(k, s, o, {.zaznaczone = zaz, .dzialki = &p.dzialki}, zest);
    if (w.stan != stan_prot_ust::ok) state.SkipWithError("the run failed");
  }
  state.counters["dzialki"] = static_cast<double>(p.ids.size());
  state.counters["glowne"] = s.trap2.record_count();
  state.counters["pary"] = s.trap.record_count();
  state.counters["osoby"] = s.trap3.record_count();
}

void BM_protokol(benchmark::State& state) { przebieg(state, false); }
void BM_zestawienie(benchmark::State& state) { przebieg(state, true); }
BENCHMARK(BM_protokol)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_zestawienie)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
