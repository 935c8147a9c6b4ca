// The register analyses over a generated 2021 project of 5,000 parcels with its utility
// networks (DIRA_BENCH_PARCELS), the map's layers held as the map holds them (vector layers
// with their box index): BM_przeciecie_warstwa, the intersection report by the layer of water
// pipes over every parcel, and BM_analiza_klasouzytkow, the land-use class analysis of every
// parcel (the overlay with the land-use and classification contours and the three checks);
// BM_rozlicz_uz, the land-use settlement of 1,000 of its parcels as the new parcels of a division.
// Goal: under 10 s each for the first two (0.9 s and 6.4 s), 5 s for the settlement (1.3 s).
// Printed: the parcels, the crossed parcels, the findings, the settled rows.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "reports/analiza_klasouzytkow.h"
#include "reports/przeciecia.h"
#include "reports/rozliczenie_uzytkow.h"
#include "reports/wzde_stan_nowy.h"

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

/// The project's classes as layers of a map, each searched by its box index.
class mapa_bench final : public mapa_uslugi, public mapa_warstwy {
 public:
  explicit mapa_bench(kit::db::store& db) {
    for (const char* typ : {"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego", "EGB_KonturKlasyfikacyjny",
                            "GES_PrzewodWodociagowy"}) {
      auto& l = m_warstwy[typ];
      l = std::make_unique<kit::gis::vector_layer>();
      dodaj_pola_warstwy(*l);
      auto c = db.fill_prepare("Obj", "typ=? order by id", {std::string(typ)});
      for (auto r = db.new_record("Obj"); c.fill_one(r);) wczytaj_shp(r, *l, false);
    }
  }
  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override {
    const auto s = dira::obj_to_shp(obj);
    if (!s) return std::nullopt;
    return ksztalt(*s);
  }
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override {
    const auto it = m_warstwy.find(std::string(layer));
    if (it == m_warstwy.end()) return std::nullopt;
    std::vector<ksztalt_warstwy> out;
    for (auto* s : it->second->query({.box = kit::gis::extent{box.xmin, box.ymin, box.xmax, box.ymax}}))
      out.push_back({var_int(s->get_field("id_obj")), ksztalt(*s)});
    return out;
  }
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
    const fs::path dir = fs::temp_directory_path() / ("bench_analizy_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const char* ile = std::getenv("DIRA_BENCH_PARCELS");
    const std::string n = ile ? ile : "5000";
    const fs::path gml = dir / "mixed.gml";
    const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR +
                            "/tools/gen_gml.py' --quiet --model mixed2021 --seed 3 --parcels " + n + " --out '" +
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

kontekst kontekst_bench(projekt& p) {
  kontekst k;
  k.Database = p.db.get();
  k.gml2021 = true;
  k.mapa = p.mapa.get();
  return k;
}

void BM_przeciecie_warstwa(benchmark::State& state) {
  projekt& p = dane();
  const kontekst k = kontekst_bench(p);
  stan_raportu s;
  zaladuj_obreby(k, s);
  for (auto _ : state)
    if (przeciecie_dzialek(k, s, {.zakres = zakres_przeciecia::warstwa, .warstwa = "GES_PrzewodWodociagowy"}) !=
        wynik_przeciecia::ok)
      state.SkipWithError("the run failed");
  state.counters["dzialki"] = static_cast<double>(p.mapa->ile("EGB_DzialkaEwidencyjna"));
  state.counters["rury"] = static_cast<double>(p.mapa->ile("GES_PrzewodWodociagowy"));
  state.counters["przeciete"] = s.trap.record_count();
}
BENCHMARK(BM_przeciecie_warstwa)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_analiza_klasouzytkow(benchmark::State& state) {
  projekt& p = dane();
  const kontekst k = kontekst_bench(p);
  stan_raportu s;
  wynik_analizy_klu w;
  for (auto _ : state) {
    w = analiza_klasouzytkow(k, s, {.l_kl = true, .pow_kl = true, .prog = 1, .slow = true}, {{"R", "R", "IIIa"}});
    if (!w.ok) state.SkipWithError("the run failed");
  }
  state.counters["dzialki"] = static_cast<double>(p.mapa->ile("EGB_DzialkaEwidencyjna"));
  state.counters["kontury"] = static_cast<double>(p.mapa->ile("EGB_KonturUzytkuGruntowego"));
  state.counters["wyniki"] = s.trap.record_count();
}
BENCHMARK(BM_analiza_klasouzytkow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_rozlicz_uz(benchmark::State& state) {
  projekt& p = dane();
  const kontekst k = kontekst_bench(p);
  const auto dzialki = p.mapa->w_zasiegu("EGB_DzialkaEwidencyjna", {-1e12, -1e12, 1e12, 1e12});
  const size_t n = std::min<size_t>(1000, dzialki->size());
  kit::mem::table t;
  for (auto _ : state) {
    definiuj_trap3_wzde(t);
    int bez_numeru = 0;
    for (size_t i = 0; i < n; ++i)
      rozlicz_uz(k, (*dzialki)[i].ksztalt, (*dzialki)[i].id_obj, "", 1, {.prog_m2 = 1}, "", bez_numeru, t);
  }
  state.counters["nowe"] = static_cast<double>(n);
  state.counters["wiersze"] = t.record_count();
}
BENCHMARK(BM_rozlicz_uz)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
