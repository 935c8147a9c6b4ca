// The boundary-point update over a generated 2021 project of 5,000 parcels (DIRA_BENCH_PARCELS,
// about 11,000 boundary points): BM_aktualizacja reads a survey of 10,000 of its boundary points
// (a text file, number x y and every tenth with its codes, each moved by up to 0.18 m) through
// the point-list importer into the update's point table and matches and qualifies every row.
// Goal: under 2 s (0.52 s: 10,000 rows, all matched, 2,898 changed). Printed: the rows, the
// matched rows and the changed ones.
// BM_analiza: 1,000 of those points moved by 0.2 m, analysed (the first run of "Wykonaj analizę":
// the parcels, contours and points read into a working map, every effect listed and applied to
// it). Goal: under 5 s (0.91 s: 1,000 rows, 9,548 effects). Printed: the point rows and the effects.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "common/import_tabeli.h"
#include "common/json_attr.h"
#include "common/kontekst.h"
#include "kit/db/store.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "kit/gis/map.h"
#include "points/punkty_analiza.h"
#include "points/punkty_gra.h"
#include "points/punkty_tabela.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

constexpr int punktow = 10000;

struct projekt {
  std::unique_ptr<kit::db::store> db;
  fs::path pomiar;
};

projekt& dane() {
  static projekt* p = [] {
    auto* w = new projekt;
    auto g = bench_wspolne::otworz_wygenerowany("punkty", {.model = "egib2021", .seed = 11});
    const fs::path dir = g.katalog;
    w->db = std::move(g.db);
    // The survey: the project's boundary points in their order, moved a little.
    w->pomiar = dir / "pomiar.txt";
    std::ofstream out(w->pomiar);
    auto kursor = w->db->fill_prepare("Obj", "(typ=?)", {std::string(klasa_pkt_gr)}, "id,x,y,attr");
    kit::db::record r;
    int i = 0;
    while (i < punktow && kursor.fill_one(r)) {
      const auto x = wsp_punktu(tablica_obj(r, "X")), y = wsp_punktu(tablica_obj(r, "Y"));
      const auto a = kol_json(r, "Attr");
      const std::string nr = json_txt(nazwa_rej(czlon_rej::id_punktu, true), wsk(a));
      if (!x || !y || nr.empty()) continue;
      out << nr << ' ' << std::fixed << *x + 0.03 * (i % 7) << ' ' << *y - 0.02 * (i % 5);
      if (i % 10 == 0) out << " 1 1 3";
      out << '\n';
      ++i;
    }
    if (i < punktow) std::abort();
    return w;
  }();
  return *p;
}

void BM_aktualizacja(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  ustawienia_tabeli u;
  u.separator = separator_importu::spacja;
  u.poz = {"1", "2", "3", "4", "5", "6", "brak", "brak", "brak"};
  kit::mem::table imp, tt;
  wynik_dopasowania w;
  for (auto _ : state) {
    if (!czytaj_tabele(p.pomiar, importer_tabeli::pkt, 2, u, imp).plik) std::abort();
    make_tab_gra(tt);
    dodaj_z_importu(tt, imp);
    w = dopasuj_punkty(k, tt, odchylka_domyslna);
  }
  int zmienione = 0;
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) zmienione += tt.as_int("jest") != 0;
  state.counters["wiersze"] = tt.record_count();
  state.counters["dopasowane"] = w.dopasowane;
  state.counters["zmienione"] = zmienione;
}
BENCHMARK(BM_aktualizacja)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_analiza(benchmark::State& state) {
  projekt& p = dane();
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  kit::mem::table tt;
  make_tab_gra(tt);
  {
    auto kursor = p.db->fill_prepare("Obj", "(typ=?) order by id", {std::string(klasa_pkt_gr)}, "id,x,y,attr");
    kit::db::record r;
    while (tt.record_count() < 1000 && kursor.fill_one(r)) {
      const auto x = wsp_punktu(tablica_obj(r, "X")), y = wsp_punktu(tablica_obj(r, "Y"));
      const auto a = kol_json(r, "Attr");
      const std::string nr = json_txt(nazwa_rej(czlon_rej::id_punktu, true), wsk(a));
      if (!x || !y || nr.empty()) continue;
      tt.append();
      tt.set("ido", r.id);
      tt.set("idpkt1", nr);
      tt.set("idpkt2", nr);
      tt.set("x1", *x);
      tt.set("y1", *y);
      tt.set("x2", *x + 0.2);
      tt.set("y2", *y);
      tt.set("jest", true);
      tt.post();
    }
  }
  stan_analizy s;
  for (auto _ : state) {
    kit::gis::map scena;
    wczytaj_scene_analizy(k, scena);
    analiza(k, tt, s, scena, tryb_analizy::analiza);
  }
  state.counters["wiersze"] = tt.record_count();
  state.counters["efekty"] = s.tz.record_count();
}
BENCHMARK(BM_analiza)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
