// The boundary-point restoration protocol over a generated EGiB 2021 project of 5,000 parcels
// (DIRA_BENCH_PARCELS): the first 1,000 boundary points listed, each point's parcels found by
// their boundary-point links, the points' designations and operats, and the owners and holders
// of every parcel met merged per subject - as the tab "Raporty" runs it. Goal: under 5 s.
// Printed: the points listed, the points found and the party rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "reports/protokol_wzn.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  size_t n_punktow = 0;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g = bench_wspolne::otworz_wygenerowany("protokol_wzn", {.model = "egib2021", .seed = 5});
    w->db = std::move(g.db);
    // The first 1,000 points as the list, each with a sketch number.
    std::string json = "{";
    auto c = w->db->fill_prepare("Obj", "typ='EGB_PunktGraniczny' order by id", {}, "id,Attr");
    for (auto r = w->db->new_record("Obj"); c.fill_one(r) && w->n_punktow < 1000;) {
      auto a = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
      const auto idp = a ? a->root().find("idPunktu") : std::nullopt;
      if (!idp || !idp->str()) continue;
      const std::string i = std::to_string(++w->n_punktow);
      json += (w->n_punktow > 1 ? "," : "") + std::string("\"idd") + i + "\":\"" + *idp->str() + "\",\"nr" + i +
              "\":\"" + std::to_string(w->n_punktow / 50 + 1) + "\"";
    }
    auto o = w->db->new_record("Opcje");
    o["Nazwa"] = std::string(nazwa_listy_punktow_prot_wzn);
    o["Opc"] = json + "}";
    w->db->add("Opcje", o);
    return w;
  }();
  return *p;
}

void BM_protokol_wznowienia(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  stan_raportu s;
  for (auto _ : state) {
    const auto w = protokol_wzn_pkt(k, s, {.ud = true});
    if (w.brak_punktow) state.SkipWithError("no point found");
  }
  state.counters["punkty"] = static_cast<double>(p.n_punktow);
  state.counters["znalezione"] = s.trap2.record_count();
  state.counters["strony"] = s.trap.record_count();
}
BENCHMARK(BM_protokol_wznowienia)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
