// Location sketches and sheet PDFs of 50 sheets of a generated 2021 project of 1,000 parcels
// (DIRA_BENCH_PARCELS): one sheet per parcel (a 90 × 135 mm map at 1:500 and a 40 × 60 mm
// sketch), its map built first (not timed). BM_szkice_atlasu makes the 50 sketches at 1:10000
// from OpenStreetMap tiles already in the per-user tile cache (the mirror is a closed port, so a
// tile missing from the cache would show as a blank); BM_pdfy_atlasu prints the 50 sheets, each
// map at 500 dpi, into their stored PDFs. Goal: the PDFs under 30 s (4.5 s for the PDFs, 2.3 s
// a run for the sketches, in the sanitized debug build).
// Printed: the sheets, the sketches and PDFs stored, the tiles put in the cache.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "kit/gis/sources.h"
#include "map/mapa_projektu.h"
#include "map/mapy_atlasu.h"
#include "map/pdfy_atlasu.h"
#include "map/ramki_atlasu.h"
#include "map/szkice_atlasu.h"
#include "model/atlas.h"
#include "model/geometria_obj.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

constexpr const char* szablon_xml =
    R"(<report format="report" version="1" name="Atlas" units="mm"><band kind="report-title" name="b" height="277">)"
    R"(<picture name="dodi_500" left="0" top="0" width="90" height="135"/>)"
    R"(<picture name="szkic" left="100" top="0" width="40" height="60"/>)"
    R"(<text name="t" left="0" top="140" width="190" height="10" font="Arial" size="10">[nr_mapy] [idd] [xld] [ypg] [uklad]</text>)"
    R"(</band></report>)";

struct projekt {
  std::unique_ptr<kit::db::store> db;
  kit::gis::map map;
  std::unique_ptr<mapa_projektu> mapa;
  kit::report::report_template szablon;
  std::vector<wiersz_arkusza> arkusze;
  hosty_szkicu hosty;
  int kafle = 0;
};

/// Every tile the sketches read, written into the cache with a freshness in the future.
int wypelnij_cache(projekt& p, kit::gis::web_tiles_layer& l, const std::optional<kit::gis::coord_system>& cs) {
  const auto merc = kit::gis::coord_system::by_epsg(3857);
  if (!cs || !merc) return 0;
  QImage kafel(256, 256, QImage::Format_RGB32);
  kafel.fill(qRgb(230, 220, 200));
  const double k = 20037508.342789244;
  int n = 0;
  const int bok = bok_mapy_szkicu(dopasuj_pole(pole_z_szablonu(p.szablon)).szer);
  for (const auto& a : p.arkusze) {
    const double x = (a.yld + a.ypg) / 2, y = (a.xld + a.xpg) / 2;
    const auto box = kit::gis::transform_box(obszar_szkicu(x, y, dopasuj_pole(pole_z_szablonu(p.szablon)).szer, 10000),
                                             *cs, *merc);
    const int z = l.level_for(box.width(), bok);
    const double span = 2 * k / (1 << z);
    for (int tx = static_cast<int>(std::floor((box.xmin + k) / span)) - 1;
         tx <= static_cast<int>(std::floor((box.xmax + k) / span)) + 1; ++tx)
      for (int ty = static_cast<int>(std::floor((k - box.ymax) / span)) - 1;
           ty <= static_cast<int>(std::floor((k - box.ymin) / span)) + 1; ++ty) {
        const fs::path f = l.cache_path(z, tx, ty);
        if (fs::exists(f)) continue;
        fs::create_directories(f.parent_path());
        kafel.save(QString::fromStdString(f.string()), "PNG");
        fs::last_write_time(f, fs::file_time_type::clock::now() + std::chrono::hours(24));
        ++n;
      }
  }
  return n;
}

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g = bench_wspolne::otworz_wygenerowany("pdfy_atlasu", {.model = "egib2021", .seed = 13, .dzialek = "1000", .opcje = "--epsg 2178"});
    w->db = std::move(g.db);
    auto t = kit::report::report_template::parse(szablon_xml);
    if (!t) std::abort();
    w->szablon = *t;
    kontekst k;
    k.Database = w->db.get();
    k.schemat = &dira::kodek_obj::schemat_2021();
    zlecenie_ramek z;
    z.tryb = tryb_ramek::dzialki;
    z.atlas = "Bench";
    z.id_sz = 7;
    z.teraz = "2026-01-01T00:00:00";
    const auto ids = w->db->execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id limit 50");
    for (const auto& r : ids->rows) z.dzialki.push_back({var_int(r[0]), ""});
    if (generuj_ramki(k, w->szablon, z).arkusze != 50) std::abort();
    w->mapa = std::make_unique<mapa_projektu>(w->map);
    w->mapa->wczytaj_mape(k, 0);
    // The sketches' tiles are reprojected from the web's system into the project's.
    w->map.set_cs(*kit::gis::coord_system::by_epsg(2178));
    zlecenie_map_atlasu zm;
    zm.atlas = "Bench";
    zm.zakres = zakres_map_atlasu::wszystkie;
    zm.teraz = z.teraz;
    if (generuj_mapy_atlasu(*w->db, w->map, zm, {}).blad) std::abort();
    w->arkusze = arkusze_w_zakresie(*w->db, "Bench", {});
    char szablon_katalogu[] = "/tmp/dira-kafle.XXXXXX";
    if (!mkdtemp(szablon_katalogu)) std::abort();
    w->hosty.osm = {"http://127.0.0.1:9/{z}/{x}/{y}.png"};
    w->hosty.cache = szablon_katalogu;
    w->hosty.czas_kafla = std::chrono::milliseconds(200);
    auto tlo = warstwa_tla_szkicu(tlo_szkicu::osm, w->hosty);
    w->kafle = wypelnij_cache(*w, dynamic_cast<kit::gis::web_tiles_layer&>(*tlo), w->map.cs());
    return w;
  }();
  return *p;
}

void BM_szkice_atlasu(benchmark::State& state) {
  projekt& p = dane();
  zlecenie_szkicow z;
  z.arkusze = p.arkusze;
  z.tekst = "Szkic";
  z.szablon = [&p](int64_t) { return std::optional(p.szablon); };
  wynik_szkicow w;
  for (auto _ : state) {
    auto tlo = warstwa_tla_szkicu(tlo_szkicu::osm, p.hosty);
    w = generuj_szkice(*p.db, kodek_obj::schemat_2021(), tlo.get(), p.map.cs(), z);
    if (w.zapisane != 50) state.SkipWithError("a sketch was not stored");
  }
  state.counters["arkusze"] = static_cast<double>(p.arkusze.size());
  state.counters["szkice"] = w.zapisane;
  state.counters["kafle"] = p.kafle;
}
BENCHMARK(BM_szkice_atlasu)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_pdfy_atlasu(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  zlecenie_pdfow z;
  z.atlas = "Bench";
  z.arkusze = p.arkusze;
  z.szablony = {{7, p.szablon}};
  const std::atomic<bool> stop{false};
  wynik_pdfow w;
  for (auto _ : state) {
    w = generuj_pdfy(k, z, stop);
    if (w.zapisane != 50) state.SkipWithError("a PDF was not stored");
  }
  state.counters["pdfy"] = w.zapisane;
}
BENCHMARK(BM_pdfy_atlasu)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
