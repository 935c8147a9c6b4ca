// The lists of changes for merged parcels found in the object archive, over a generated EGiB
// 2021 project of 5,000 parcels (DIRA_BENCH_PARCELS) in which 200 pairs of neighbouring parcels
// were merged: each pair archived as removed and replaced by one parcel of their joined
// outline. Measured: the mergers collected with the recorded areas (0) and with the new areas
// settled against the contour layers (1), as the tab "Raporty" prepares them before printing.
// Goal: under 5 s each. Printed: the mergers and the lines of the lists.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/wspolne/projekt_generowany.h"
#include "common/json_attr.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "reports/dane_raportu.h"
#include "reports/wzde_laczenie.h"

namespace {

using namespace dira;

constexpr int mergers = 200;

struct projekt {
  bench_wspolne::projekt p;
  std::unique_ptr<bench_wspolne::mapa_bench> mapa;
  int polaczonych = 0;
};

/// Merges `mergers` pairs of parcels that share a stretch of boundary.
int polacz(kit::db::store& db) {
  struct dz {
    kit::db::record r;
    std::unique_ptr<kit::gis::shape> ks;
  };
  std::vector<dz> d;
  auto c = db.fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
  for (auto r = db.new_record("Obj"); c.fill_one(r);)
    if (auto s = obj_to_shp(r)) d.push_back({r, std::move(s)});
  kit::gis::topology topo;
  std::set<size_t> uzyte;
  int n = 0;
  for (size_t i = 0; i < d.size() && n < mergers; ++i) {
    if (uzyte.contains(i)) continue;
    for (size_t j = i + 1; j < d.size(); ++j) {
      if (uzyte.contains(j) || !d[i].ks->bounds().meets(d[j].ks->bounds())) continue;
      auto u = topo.combine(*d[i].ks, *d[j].ks, kit::gis::combine_op::union_);
      if (!u || u->part_count() != 1) continue;
      auto nowa = d[i].r;
      nowa.id = 0;
      for (auto* r : {&d[i].r, &d[j].r}) {
        if (!archiwizuj_obj(db, kodek_obj(true), *r, rodzaj_wersji(*r), tryb_archiwum::usuniecie, "2025-01-01T10:00:00"))
          std::abort();
        db.remove("Obj", r->id);
      }
      auto a = kol_json(nowa, "Attr");
      a->root().set_text("idDzialki", kit::json::text_of(a->root().find("idDzialki")) + "M");
      nowa["Attr"] = a->write();
      nowa["GML_Id"] = std::get<std::string>(nowa["GML_Id"]) + "_M";
      shp_to_obj(*u, nowa);
      if (db.add("Obj", nowa) <= 0) std::abort();
      uzyte.insert(i);
      uzyte.insert(j);
      ++n;
      break;
    }
  }
  return n;
}

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    w->p = bench_wspolne::otworz_wygenerowany("wzde_laczenie",
                                              {.model = "egib2021", .seed = 7, .dzialek = "5000", .opcje = "--epsg 2178"});
    w->polaczonych = polacz(*w->p.db);
    w->mapa = std::make_unique<bench_wspolne::mapa_bench>(
        *w->p.db, std::vector<std::string>{"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego", "EGB_KonturKlasyfikacyjny"});
    return w;
  }();
  return *p;
}

void BM_zbierz_polaczone(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.p.db.get();
  k.schemat = &kodek_obj::schemat_2021();
  k.mapa = p.mapa.get();
  const opcje_laczenia_archiwum o{state.range(0) == 1, "2178"};
  stan_raportu s;
  int n = 0;
  for (auto _ : state) {
    definiuj_tabele_laczenia(s);
    const auto w = zbierz_polaczone(k, s, o);
    if (!w) state.SkipWithError(w.error().c_str());
    else n = *w;
  }
  state.counters["polaczone"] = p.polaczonych;
  state.counters["wykazy"] = n;
  state.counters["wiersze"] = s.trap2.record_count();
}
BENCHMARK(BM_zbierz_polaczone)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
