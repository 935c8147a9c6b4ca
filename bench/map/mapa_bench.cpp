// The map over generated EGiB 2021 projects: the parcel heads of 1,000 parcels (every side's
// length reduced for the projection, one undo group), and the 3D view's preparation of the
// buildings of a 5,000-parcel file (their storeys by one select, the blocks of the building
// layer and their triangles). Goal: under 1 s each. Printed: the heads written, the blocks and
// the triangles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "map/budynki_3d.h"
#include "map/czolowki.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

// Data for one project size: the open store, the building layer held in memory, and the parcels'
// ids in ascending order. Parcel geometry is not kept here.
struct projekt {
  std::unique_ptr<kit::db::store> db;
  kit::gis::vector_layer budynki;
  std::vector<int64_t> dzialki;
};

// Builds the project for a parcel count on first use and hands back the same one afterwards. The
// projects are allocated with new and not freed, so the references stay valid for the whole
// process.
projekt& dane(int dzialek) {
  static std::map<int, projekt*> gotowe;
  if (auto it = gotowe.find(dzialek); it != gotowe.end()) return *it->second;
  auto* w = new projekt;
  const fs::path dir =
      fs::temp_directory_path() / ("bench_mapa_" + std::to_string(::getpid()) + "_" + std::to_string(dzialek));
  fs::create_directories(dir);
  bench_wspolne::usun_przy_koncu(dir);
  const fs::path gml = dir / "egib.gml";
  // The fixed seed keeps the input the same from run to run; the single quotes keep a path with
  // spaces as one shell argument.
  const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR +
                          "/tools/gen_gml.py' --quiet --model egib2021 --seed 5 --epsg 2178 --parcels " +
                          std::to_string(dzialek) + " --out '" + gml.string() + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
  if (!import_gml_do_projektu(gml, dir, "p").ok) std::abort();
  fs::remove(gml);
  auto db = kit::db::store::open(dir / "p.kk5", model_projektu(), {.create = false});
  if (!db) std::abort();
  w->db = std::move(*db);
  w->budynki.name = QStringLiteral("EGB_Budynek");
  dodaj_pola_warstwy(w->budynki);
  // One pass serves both types: buildings go into the layer, and the else branch below takes the
  // rest as parcels, so a third type added here would land among the parcel ids.
  auto c = w->db->fill_prepare("Obj", "typ in ('EGB_DzialkaEwidencyjna','EGB_Budynek') order by id", {});
  for (auto r = w->db->new_record("Obj"); c.fill_one(r);) {
    if (var_txt(r["Typ"]) == "EGB_Budynek") wczytaj_shp(r, w->budynki, false);
    else w->dzialki.push_back(r.id);
  }
  gotowe[dzialek] = w;
  return *w;
}

void BM_czolowki(benchmark::State& state) {
  projekt& p = dane(1000);
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  k.lokalnie = true;
  ustawienia_czolowek u;
  // Matches the --epsg 2178 the generator is given in dane.
  u.epsg = "2178";
  int liczba = 0;
  for (auto _ : state) {
    const auto w = wstaw_czolowki(k, p.dzialki, u);
    if (!w) state.SkipWithError("the heads were not written");
    liczba = w.liczba;
    // The heads and the undo rows are deleted off the clock, so each pass writes into a store
    // without the previous pass's heads.
    state.PauseTiming();
    p.db->execute("delete from Obj where Typ='Etykieta_czolowki'");
    p.db->execute("delete from Undo");
    state.ResumeTiming();
  }
  // Counts the parcel ids read from the store, not the 1,000 asked of the generator.
  state.counters["dzialki"] = static_cast<double>(p.dzialki.size());
  state.counters["czolowki"] = liczba;
}
BENCHMARK(BM_czolowki)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_budynki_3d(benchmark::State& state) {
  projekt& p = dane(5000);
  size_t bryly = 0, trojkaty = 0;
  for (auto _ : state) {
    // The heights are read inside the loop, so their query is timed; loading the layer happened
    // earlier in dane and is not.
    const auto b = bryly_budynkow(p.budynki, wysokosci_budynkow(*p.db));
    const auto m = kit::gis::extrude(b, {p.budynki.bounds().xmin, p.budynki.bounds().ymin}, {});
    bryly = b.size();
    // Three indices make one triangle, so 36 indices count as 12.
    trojkaty = m.indices.size() / 3;
  }
  state.counters["budynki"] = static_cast<double>(bryly);
  state.counters["trojkaty"] = static_cast<double>(trojkaty);
}
BENCHMARK(BM_budynki_3d)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
