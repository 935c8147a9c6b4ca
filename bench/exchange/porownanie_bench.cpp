// The comparison of two states of a generated project: the first a gen_gml.py file of 5,000
// parcels with their parties (DIRA_BENCH_PARCELS for another size), the second its edit by
// tools/stan_projektu.py (a feature in 97 removed, one in 89 given a new version start, one in
// 101 copied under a new key), both imported as the program imports them. The goal: under
// 5 s for the whole comparison, the rows those of the Python diff of the two files
// ("bledy" counts the rows that differ from it; 0 expected).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/wspolne/projekt_generowany.h"
#include "exchange/porownanie_projektow.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/drugi_projekt.h"
#include "model/project_model.h"

namespace {

namespace fs = std::filesystem;

struct stany {
  fs::path a, b;
  std::vector<std::pair<int, std::string>> roznice;  // the Python diff
};

const stany& przygotuj() {
  static const stany s = [] {
    stany w;
    const fs::path k = fs::temp_directory_path() / ("bench_exchange_" + std::to_string(::getpid()));
    fs::create_directories(k);
    bench_wspolne::usun_przy_koncu(k);
    const std::string ile = bench_wspolne::dzialek("5000");
    const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR + "/tools/gen_gml.py' --quiet --model egib2021 "
                            "--seed 3 --with-subjects --parcels " + ile + " --out '" + (k / "a.gml").string() +
                            "' && python3 '" + DIRA_SOURCE_DIR + "/tools/stan_projektu.py' '" + (k / "a.gml").string() +
                            "' '" + (k / "b.gml").string() + "' > '" + (k / "roznice.txt").string() + "'";
    if (std::system(cmd.c_str()) != 0) return w;
    for (const char* n : {"a", "b"}) {
      const auto r = dira::import_gml_do_projektu(k / (std::string(n) + ".gml"), k, n);
      fs::remove(k / (std::string(n) + ".gml"));
      if (!r.ok) return w;
    }
    std::ifstream in(k / "roznice.txt");
    int rodzaj = 0;
    std::string klucz;
    while (in >> rodzaj >> klucz) w.roznice.emplace_back(rodzaj, klucz);
    std::ranges::sort(w.roznice);
    w.a = k / "a.kk5";
    w.b = k / "b.kk5";
    return w;
  }();
  return s;
}

void BM_porownanie_stanow(benchmark::State& state) {
  const auto& s = przygotuj();
  if (s.a.empty()) return state.SkipWithError("gen_gml.py, stan_projektu.py or the import failed");
  auto a = kit::db::store::open(s.a, dira::model_projektu(), {.create = false});
  auto b = dira::otworz_drugi_projekt(s.b);
  if (!a || !b) return state.SkipWithError("a project did not open");
  dira::kontekst k;
  k.Database = a->get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  std::vector<dira::roznica_obiektu> r;
  for (auto _ : state) {
    r = dira::porownaj_projekty(k, **b, {.schemat = &dira::kodek_obj::schemat_2021()}, "a", "b");
    benchmark::DoNotOptimize(r.data());
  }
  std::vector<std::pair<int, std::string>> dostane;
  for (const auto& x : r) dostane.emplace_back(static_cast<int>(x.rodzaj), x.gml_id);
  std::ranges::sort(dostane);
  std::vector<std::pair<int, std::string>> inne;
  std::ranges::set_symmetric_difference(dostane, s.roznice, std::back_inserter(inne));
  state.counters["wiersze"] = static_cast<double>(r.size());
  state.counters["bledy"] = static_cast<double>(inne.size());
  const auto t = (*a)->execute_list("select count(*) from Obj where Typ='EGB_DzialkaEwidencyjna'");
  if (t && !t->rows.empty()) state.counters["dzialki"] = static_cast<double>(dira::var_int(t->rows[0][0]));
}
BENCHMARK(BM_porownanie_stanow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
