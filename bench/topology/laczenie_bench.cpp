// Merging by KW number over a generated 2021 project of 5,000 parcels (DIRA_BENCH_PARCELS)
// whose parcels take one KW number in every three of the file's order (runs of neighbours):
// BM_laczenie_auto groups every parcel of the project and stores every group, one operation;
// the undo step puts the project back between the runs, outside the measure. Goal: under 5 s
// (1.9 s: 4,836 parcels, 1,611 groups, 4,645 parcels merged).
// Printed: the parcels, the groups, the new parcels and the parcels merged.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/wspolne/projekt_generowany.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/cofnij_wiersze.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "topology/laczenie_auto.h"

namespace {

using namespace dira;

struct dane_laczenia {
  std::unique_ptr<kit::db::store> db;
  std::vector<int64_t> ids;
};

dane_laczenia& dane() {
  static dane_laczenia* d = [] {
    auto* w = new dane_laczenia;
    auto g = bench_wspolne::otworz_wygenerowany(
        "laczenie", {.model = "egib2021", .seed = 3, .dzialek = bench_wspolne::dzialek("5000")});
    w->db = std::move(g.db);
    const dira::kodek_obj kod(true);
    const auto t = w->db->execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id");
    kit::db::transaction tx = w->db->db().begin(kit::db::tx_kind::immediate);
    size_t n = 0;
    for (const auto& r : t->rows) {
      auto o = *w->db->retrieve("Obj", var_int(r[0]));
      auto a = kol_json(o, "Attr");
      if (!a) continue;
      kod.ustaw(*a, czlon_rej::numer_kw, "KW/" + std::to_string(n++ / 3));
      o["Attr"] = a->write();
      w->db->update("Obj", o);
      w->ids.push_back(o.id);
    }
    tx.commit();
    return w;
  }();
  return *d;
}

void BM_laczenie_auto(benchmark::State& state) {
  auto& d = dane();
  kontekst k;
  k.Database = d.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  size_t grupy = 0, nowe = 0, usuniete = 0;
  for (auto _ : state) {
    const auto g = grupuj_po_kw(k, d.ids);
    const auto w = polacz_grupy(k, g);
    grupy = g.size();
    nowe = w.nowe.size();
    usuniete = w.usuniete.size();
    state.PauseTiming();
    if (!w.zapisano || !przywroc_wiersze(*d.db, w.grupa_cofania)) state.SkipWithError("the merge was not stored or undone");
    state.ResumeTiming();
  }
  state.counters["dzialki"] = static_cast<double>(d.ids.size());
  state.counters["grupy"] = static_cast<double>(grupy);
  state.counters["nowe"] = static_cast<double>(nowe);
  state.counters["laczone"] = static_cast<double>(usuniete);
}
BENCHMARK(BM_laczenie_auto)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
