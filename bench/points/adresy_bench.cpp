// The address download's store: 10,000 address points (the service's features in EPSG 2180)
// against 5,000 buildings of a map in EPSG 2178, each point turned along its building's long
// wall and looked up by its GML id before it is stored. Goal: under 5 s. Printed: the points
// stored.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/topology.h"
#include "model/project_model.h"
#include "points/adresy_emuia.h"

namespace {

namespace fs = std::filesystem;
namespace gis = kit::gis;
using namespace dira;

constexpr int budynkow = 5000;

struct dane {
  gis::vector_layer budynki, adresy;
};

dane& zestaw() {
  static dane* d = [] {
    auto* w = new dane;
    const auto u2178 = gis::coord_system::by_epsg(2178), u2180 = gis::coord_system::by_epsg(2180);
    w->budynki.cs = *u2178;
    const gis::transformer do_2180(*u2178, *u2180);
    w->adresy.name = "adr";
    w->adresy.add_field("gml_id", gis::field_type::text, 40);
    w->adresy.add_field("numer", gis::field_type::text, 10);
    w->adresy.add_field("miejscowosc", gis::field_type::text, 40);
    // Buildings of 12 x 8 m every 20 m in rows of 100, two addresses inside each.
    for (int i = 0; i < budynkow; ++i) {
      const double e = 7400000 + (i % 100) * 20.0, n = 5600000 + (i / 100) * 20.0;
      auto* b = w->budynki.create_shape(gis::shape_type::polygon);
      for (auto [de, dn] : {std::pair{0.0, 0.0}, {0.0, 8.0}, {12.0, 8.0}, {12.0, 0.0}, {0.0, 0.0}})
        b->add_point({e + de, n + dn});
      for (int k = 0; k < 2; ++k) {
        auto p = do_2180.forward(gis::point{e + 3 + 6 * k, n + 1.5});
        auto* a = w->adresy.create_shape(gis::shape_type::point);
        a->add_point(*p);
        a->set_field("gml_id", kit::value("PL.PZGIK.200." + std::to_string(2 * i + k)));
        a->set_field("numer", kit::value(std::to_string(2 * i + k)));
        a->set_field("miejscowosc", kit::value(std::string("Wieś")));
      }
    }
    return w;
  }();
  return *d;
}

void BM_adresy(benchmark::State& state) {
  auto& d = zestaw();
  const fs::path dir = fs::temp_directory_path() / ("dira-bench-adresy-" + std::to_string(::getpid()));
  int punkty = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto db = kit::db::store::open(dir / "p.kk5", model_projektu());
    zadanie_adresow z;
    z.wybor = wybor_adresow::z_tekstu("nra|bud|");
    z.uklad = gis::coord_system::by_epsg(2178);
    z.budynki = &d.budynki;
    state.ResumeTiming();
    const auto w = zapisz_adresy(**db, {&d.adresy}, z);
    punkty = w.punkty;
    state.PauseTiming();
    db->reset();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  state.counters["punkty"] = punkty;
}
BENCHMARK(BM_adresy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
