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

#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "map/ramki_atlasu.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

ksztalt_mapy ksztalt(const kit::gis::shape& s) {
  ksztalt_mapy k;
  k.linia = s.type() == kit::gis::shape_type::line;
  for (int c = 0; c < s.part_count(); ++c) {
    auto& czesc = k.czesci.emplace_back();
    for (int i = 0; i < s.part_size(c); ++i) czesc.push_back({s.get_point(c, i).x, s.get_point(c, i).y});
  }
  return k;
}

/// The parcels and boundary points as layers of a map, each searched by its box index.
class mapa_bench final : public mapa_uslugi, public mapa_warstwy {
 public:
  explicit mapa_bench(kit::db::store& db) {
    for (const char* typ : {"EGB_DzialkaEwidencyjna", "EGB_PunktGraniczny"}) {
      auto& l = m_warstwy[typ];
      l = std::make_unique<kit::gis::vector_layer>();
      dodaj_pola_warstwy(*l);
      auto c = db.fill_prepare("Obj", "typ=? order by id", {std::string(typ)});
      for (auto r = db.new_record("Obj"); c.fill_one(r);) wczytaj_shp(r, *l, false);
    }
  }
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override {
    const auto it = m_warstwy.find(std::string(layer));
    if (it == m_warstwy.end()) return std::nullopt;
    std::vector<ksztalt_warstwy> out;
    for (auto* s : it->second->query({.box = kit::gis::extent{box.xmin, box.ymin, box.xmax, box.ymax}}))
      out.push_back({var_int(s->get_field("id_obj")), ksztalt(*s)});
    return out;
  }
  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record&) override { return std::nullopt; }
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  size_t ile(const std::string& layer) { return m_warstwy.at(layer)->count(); }

 private:
  std::map<std::string, std::unique_ptr<kit::gis::vector_layer>> m_warstwy;
};

struct projekt {
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<mapa_bench> mapa;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    const fs::path dir = fs::temp_directory_path() / ("bench_ramki_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const char* ile = std::getenv("DIRA_BENCH_PARCELS");
    const std::string n = ile ? ile : "1000";
    const fs::path gml = dir / "egib.gml";
    const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR +
                            "/tools/gen_gml.py' --quiet --model egib2021 --seed 7 --parcels " + n + " --out '" +
                            gml.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    if (!import_gml_do_projektu(gml, dir, "p").ok) std::abort();
    fs::remove(gml);
    auto db = kit::db::store::open(dir / "p.kk5", model_projektu(), {.create = false});
    if (!db) std::abort();
    w->db = std::move(*db);
    w->mapa = std::make_unique<mapa_bench>(*w->db);
    return w;
  }();
  return *p;
}

void BM_ramki_atlasu(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.gml2021 = true;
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
