// Atlas sheet frames for the parcels selected in a generated 2021 project of 1,000 parcels
// (DIRA_BENCH_PARCELS): BM_ramki_atlasu lays a sheet of two frames (dodi_500 and dodi1_1000) per
// parcel, the detail frame placed at the smallest new parcel within the parcel (the map's
// parcel layer held with its box index), after the frames of the run before are deleted (not
// timed). Goal: under 5 s (0.62 s: 985 parcels, 1,970 frames). Printed: the parcels, the frames
// written.
#include <benchmark/benchmark.h>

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
#include "map/ramki_atlasu.h"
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
    auto g = bench_wspolne::otworz_wygenerowany("ramki", {.model = "egib2021", .seed = 7, .dzialek = "1000"});
    w->db = std::move(g.db);
    w->mapa = std::make_unique<bench_wspolne::mapa_bench>(
        *w->db, std::vector<std::string>{"EGB_DzialkaEwidencyjna", "EGB_PunktGraniczny"});
    return w;
  }();
  return *p;
}

void BM_ramki_atlasu(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  k.lokalnie = true;
  k.mapa = p.mapa.get();
  auto t = kit::report::report_template::parse(
      R"(<report format="report" version="1" name="Atlas" units="mm"><band kind="report-title" name="b" height="290">)"
      R"(<picture name="dodi_500" left="0" top="0" width="180" height="120"/>)"
      R"(<picture name="dodi1_1000" left="0" top="130" width="60" height="40"/></band></report>)");
  if (!t) std::abort();
  zlecenie_ramek z;
  z.tryb = tryb_ramek::dzialki;
  z.atlas = "Bench";
  z.teraz = "2026-01-01T00:00:00";
  const auto ids = p.db->execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id");
  for (const auto& r : ids->rows) z.dzialki.push_back({var_int(r[0]), ""});
  wynik_ramek w;
  for (auto _ : state) {
    state.PauseTiming();
    p.db->execute("delete from Obj where typ='ATLAS_Bench'");
    state.ResumeTiming();
    w = generuj_ramki(k, *t, z);
    if (w.blad) state.SkipWithError("the run failed");
  }
  state.counters["dzialki"] = static_cast<double>(z.dzialki.size());
  state.counters["ramki"] = static_cast<double>(w.ramki);
}
BENCHMARK(BM_ramki_atlasu)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
