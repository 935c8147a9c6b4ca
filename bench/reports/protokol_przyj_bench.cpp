// The boundary acceptance protocol from boundary points over a generated EGiB 2021 project of
// 5,000 parcels (DIRA_BENCH_PARCELS): the first 1,000 boundary points listed, the parcels
// carrying them marked as the main parcels, their neighbours found at the points on the map,
// the shared points ordered along each outline over the map's point layer and every main
// parcel's boundary description written - scope 5 as the tab "Raporty" runs it. Goal: under
// 5 s (0.87 s). Printed: the points listed, the main parcels and the listed rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "reports/protokol_przyj.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  kit::gis::vector_layer dzialki, punkty;
  std::vector<int64_t> glowne;
  size_t n_punktow = 0;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    projekt& out = *w;
    auto g = bench_wspolne::otworz_wygenerowany("protokol_przyj", {.model = "egib2021", .seed = 3});
    out.db = std::move(g.db);
    dodaj_pola_warstwy(out.dzialki);
    dodaj_pola_warstwy(out.punkty);
    // The first 1,000 points as the list, and the gml_ids they have.
    std::string json = "{";
    std::set<std::string> gml_ids;
    auto cp = out.db->fill_prepare("Obj", "typ='EGB_PunktGraniczny' order by id", {});
    for (auto r = out.db->new_record("Obj"); cp.fill_one(r);) {
      wczytaj_shp(r, out.punkty, false);
      if (out.n_punktow >= 1000) continue;
      auto a = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
      if (!a) continue;
      const auto idp = a->root().find("idPunktu");
      if (!idp || !idp->str()) continue;
      json += (out.n_punktow ? "," : "") + std::string("\"idd") + std::to_string(out.n_punktow + 1) + "\":\"" +
              *idp->str() + "\"";
      gml_ids.insert(std::get<std::string>(r["GML_Id"]));
      ++out.n_punktow;
    }
    auto o = out.db->new_record("Opcje");
    o["Nazwa"] = std::string(nazwa_listy_punktow_prot_przyj);
    o["Opc"] = json + "}";
    out.db->add("Opcje", o);
    auto c = out.db->fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
    for (auto r = out.db->new_record("Obj"); c.fill_one(r);) {
      if (wczytaj_shp(r, out.dzialki, false) < 0) continue;
      const std::string l = std::get<std::string>(r["Links"]);
      for (const auto& g : gml_ids)
        if (l.find("\"" + g + "\"") != std::string::npos) {
          out.glowne.push_back(r.id);
          break;
        }
    }
    return w;
  }();
  return *p;
}

void BM_punkty_graniczne(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  opcje_prot_przyj o;
  o.zakres = 5;
  o.pkt_glowne_zaz = true;
  o.druk_dok_wla = false;
  stan_raportu s;
  zaladuj_obreby(k, s);
  for (auto _ : state) {
    const auto w = protokol_przyj_granic(k, s, o, {.zaznaczone = p.glowne, .dzialki = &p.dzialki, .punkty = &p.punkty});
    if (w.stan != stan_prot_przyj::ok) state.SkipWithError("the run failed");
  }
  state.counters["punkty"] = static_cast<double>(p.n_punktow);
  state.counters["glowne"] = s.trap2.record_count();
  state.counters["wiersze"] = s.trap.record_count();
}
BENCHMARK(BM_punkty_graniczne)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
