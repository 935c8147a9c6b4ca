// Atlas sheet maps built from a generated 2021 project of 5,000 parcels (DIRA_BENCH_PARCELS):
// BM_mapy_atlasu builds the maps of 100 frames of 90 × 135 m at 1:500 (one per parcel, on the
// first parcels' centres) from the main map's layers, with the cross grid and the north arrow,
// each frame in its own transaction; the run before's maps are replaced. Goal: under 30 s (1.3 s:
// 100 frames, 10,454 objects on their maps).
// Printed: the frames built, the objects on their maps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/wspolne/projekt_generowany.h"
#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "model/atlas.h"
#include "map/mapa_projektu.h"
#include "map/mapy_atlasu.h"
#include "model/geometria_obj.h"

namespace {

using namespace dira;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  kit::gis::map map;
  std::unique_ptr<mapa_projektu> mapa;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g = bench_wspolne::otworz_wygenerowany("mapy_atlasu", {.model = "egib2021", .seed = 11, .dzialek = "5000"});
    w->db = std::move(g.db);
    // 100 frames, one at each of the first parcels' centres.
    const auto dz = w->db->execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id limit 100");
    for (const auto& r : dz->rows) {
      const auto s = obj_to_shp(*w->db->retrieve("Obj", var_int(r[0])));
      if (!s) continue;
      const auto c = s->bounds().centre();
      auto f = w->db->new_record("Obj");
      f["Typ"] = typ_atlasu("Bench");
      f["Dira"] = int64_t{0};
      f["Visible"] = true;
      ustaw_tablice_obj(f, "X", {1e20, 2, c.y + 67.5, c.y - 67.5, c.y - 67.5, c.y + 67.5, c.y + 67.5});
      ustaw_tablice_obj(f, "Y", {1e20, 2, c.x + 45, c.x + 45, c.x - 45, c.x - 45, c.x + 45});
      f["Attr"] = std::string("{}");
      const int64_t id = w->db->add("Obj", f);
      w->db->update_field("Obj", id, "Attr",
                          std::string(R"({"Skala":500,"__oznRamki":"dodi_500","__wyRamki":"135","__idMapy":)") +
                              std::to_string(id) + "}");
    }
    w->mapa = std::make_unique<mapa_projektu>(w->map);
    kontekst k;
    k.Database = w->db.get();
    k.schemat = &dira::kodek_obj::schemat_2021();
    w->mapa->wczytaj_mape(k, 0);
    return w;
  }();
  return *p;
}

void BM_mapy_atlasu(benchmark::State& state) {
  projekt& p = dane();
  zlecenie_map_atlasu z;
  z.atlas = "Bench";
  z.zakres = zakres_map_atlasu::wszystkie;
  z.teraz = "2026-01-01T00:00:00";
  opcje_map_atlasu o;
  o.polnoc = true;
  wynik_map_atlasu w;
  for (auto _ : state) {
    w = generuj_mapy_atlasu(*p.db, p.map, z, o);
    if (w.blad) state.SkipWithError("the run failed");
  }
  state.counters["ramki"] = w.zbudowane;
  state.counters["obiekty"] =
      static_cast<double>(var_int(p.db->execute_list("select count(*) from Obj where Dira>0")->rows[0][0]));
}
BENCHMARK(BM_mapy_atlasu)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
