// The lists of changes for divisions over a generated EGiB 2021 project of 10,000 parcels
// (DIRA_BENCH_PARCELS): its first 1,000 parcels marked in the parcel list (scope 2) and a
// new-state file dividing each into two new parcels, one of two land uses - the old parcels
// read with their land-register numbers and units, the new state read, the land uses paired by
// the task on its own connection and the lists described, as the tab "Raporty" prepares them
// before printing. Goal: under 5 s. Printed: the parcels, the lists and their lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "reports/wzde_podzial.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  std::vector<int64_t> dzialki;
  fs::path stan_nowy;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g =
        bench_wspolne::otworz_wygenerowany("wzde_podzial", {.model = "egib2021", .seed = 5, .dzialek = "10000"});
    const fs::path dir = g.katalog;
    w->db = std::move(g.db);
    // Each parcel divided in two: a third of it arable land IV, the rest meadow III.
    w->stan_nowy = dir / "stan_nowy.txt";
    std::ofstream out(w->stan_nowy);
    auto c = w->db->fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {}, "id,attr");
    for (auto r = w->db->new_record("Obj"); c.fill_one(r);) {
      auto a = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
      if (!a) continue;
      const auto idd = a->root().find("idDzialki");
      const auto pole = a->root().find("poleEwidencyjne");
      if (!idd || !idd->str() || !pole || !pole->str()) continue;
      const long m2 = std::lround(txt_float(*pole->str()) * 10000);
      if (m2 < 3 || w->dzialki.size() == 1000) continue;
      const std::string nr = id_dz_czesc(*idd->str(), czesc_id::numer, false);
      const long a1 = m2 / 3, a2 = m2 - a1;
      out << "[" << *idd->str() << "]\n"
          << nr << "/1=" << a1 << ";R;;IV;" << a1 << "\n"
          << nr << "/2=" << a2 << ";R;;IV;" << a2 / 2 << ";Ł;;III;" << a2 - a2 / 2 << "\n";
      w->dzialki.push_back(r.id);
    }
    return w;
  }();
  return *p;
}

void BM_wzde_podzial_zaznaczone(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  opcje_wzde_podzial o;
  o.zakres = 2;
  o.plik = p.stan_nowy.string();
  stan_raportu s;
  for (auto _ : state) {
    const auto w = wzde_podzial(k, s, o, {0, p.dzialki}, 0);
    if (!w) state.SkipWithError(w.error().c_str());
  }
  state.counters["dzialki"] = static_cast<double>(p.dzialki.size());
  state.counters["wykazy"] = s.trap.record_count();
  state.counters["wiersze"] = s.trap2.record_count();
}
BENCHMARK(BM_wzde_podzial_zaznaczone)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
