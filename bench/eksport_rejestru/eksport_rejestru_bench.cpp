// The register exports (DBF, XLSX, parcels with owners as SHP, the parcel layer as SHP with
// every attribute as "-exp SHP2" writes it, the parcel text) and the whole map as DXF of
// generated EGiB 2021 projects of three sizes. Each row prints its time per parcel ("ms/dzialka"), which
// stays the same from the smallest project to the largest when a run grows with the data.
// Sizes: DIRA_BENCH_PARCELS (default 470 parcels, about a 10 MB file; then five and ten times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/wspolne/projekt_generowany.h"
#include "exchange/eksport_dzialek_txt.h"
#include "exchange/eksport_rejestru.h"
#include "exchange/eksport_shp_wlascicieli.h"
#include "exchange/warstwy_eksport.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "model/project_model.h"

namespace {

namespace fs = std::filesystem;

// DIRA_BENCH_DIR keeps the projects and the files written there (to compare two builds' files).
fs::path katalog() {
  static const fs::path k = std::getenv("DIRA_BENCH_DIR")
                                ? fs::path(std::getenv("DIRA_BENCH_DIR"))
                                : fs::temp_directory_path() / ("bench_eksport_rejestru_" + std::to_string(::getpid()));
  return k;
}

int dzialki(int mnoznik) {
  const char* ile = std::getenv("DIRA_BENCH_PARCELS");
  return (ile ? std::atoi(ile) : 470) * mnoznik;
}

/// The project of a size, generated and imported once.
fs::path projekt(int mnoznik) {
  static std::map<int, fs::path> gotowe;
  if (auto it = gotowe.find(mnoznik); it != gotowe.end()) return it->second;
  const std::string nazwa = "egib" + std::to_string(mnoznik);
  const bench_wspolne::generowanie g{.model = "egib2021", .seed = 1, .dzialek = std::to_string(dzialki(mnoznik))};
  return gotowe[mnoznik] = bench_wspolne::zaimportuj(katalog(), nazwa, g);
}

enum rodzaj { dbf, xlsx, shp, txt, shp_warstwy, dxf };

void BM_eksport(benchmark::State& state) {
  const int mnoznik = static_cast<int>(state.range(1));
  const fs::path plik_projektu = projekt(mnoznik);
  if (plik_projektu.empty()) return state.SkipWithError("gen_gml.py or the import failed");
  auto db = kit::db::store::open(plik_projektu, dira::model_projektu(), {.create = false});
  if (!db) return state.SkipWithError("the project did not open");
  const fs::path cel = katalog() / ("wynik" + std::to_string(state.range(0)) + "_" + std::to_string(mnoznik));
  fs::create_directories(cel);
  dira::kontekst k;
  k.Database = db->get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  std::atomic<bool> stop{false};
  int n = 0;
  double ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    switch (state.range(0)) {
      case dbf:
      case xlsx: {
        dira::zadanie_eksportu_rejestru z;
        z.katalog = cel;
        z.format = state.range(0) == dbf ? dira::format_eksportu::dbf : dira::format_eksportu::xlsx;
        z.ustawienia = dira::kontekst_watku(k);
        const auto w = dira::eksportuj_rejestr(**db, z, stop);
        if (!w.ok()) return state.SkipWithError("the register export failed");
        n = w.dzialki;
        break;
      }
      case shp: {
        const auto warstwa = dira::warstwa_z_projektu(**db, "EGB_DzialkaEwidencyjna", 0);
        dira::zadanie_shp_wlascicieli z;
        z.plik = cel / "dzialki_shp.shp";
        z.ustawienia = dira::kontekst_watku(k);
        const auto w = dira::eksportuj_dzialki_shp(**db, warstwa.get(), z, stop);
        if (!w.ok()) return state.SkipWithError("the SHP export failed");
        n = w.obiekty;
        break;
      }
      case shp_warstwy: {
        const auto warstwa = dira::warstwa_z_projektu(**db, "EGB_DzialkaEwidencyjna", 0);
        dira::zadanie_shp z;
        z.plik = cel / "EGB_DzialkaEwidencyjna.shp";
        // Every attribute chosen, as a user who never changed the layer's choice has it.
        auto atrybuty = dira::atrybuty_warstwy(**db, "EGB_DzialkaEwidencyjna");
        dira::przywroc_wybor(atrybuty, "EGB_DzialkaEwidencyjna", dira::opcje_albo_brak(nullptr));
        z.atrybuty = dira::wybrane(atrybuty);
        const auto w = dira::eksportuj_shp(**db, *warstwa, z, stop);
        if (!w.ok()) return state.SkipWithError("the layer SHP export failed");
        n = static_cast<int>(warstwa->count());
        break;
      }
      case dxf: {
        // Every layer of the map, each made as the map makes it (its making is timed too).
        dira::mapa_eksportu mapa;
        dira::zadanie_dxf z;
        z.plik = cel / "mapa.dxf";
        const auto typy = (*db)->execute_list("select distinct Typ from Obj where Visible order by Typ");
        if (!typy) return state.SkipWithError("the layers could not be listed");
        for (const auto& w : typy->rows) {
          const std::string typ = kit::to_text(w[0]);
          mapa.warstwy.push_back(dira::warstwa_z_projektu(**db, typ, 0));
          z.warstwy.push_back(QString::fromStdString(typ));
        }
        const auto w = dira::eksportuj_dxf(**db, mapa, z, stop);
        if (!w.ok()) return state.SkipWithError("the DXF export failed");
        const auto* dz = mapa.znajdz("EGB_DzialkaEwidencyjna");
        n = dz ? static_cast<int>(dz->count()) : 0;
        break;
      }
      case txt: {
        dira::zadanie_dzialek_txt z;
        z.plik = cel / "dzialki.txt";
        z.ustawienia = dira::kontekst_watku(k);
        const auto w = dira::eksportuj_dzialki_txt(**db, z, stop);
        if (!w.ok()) return state.SkipWithError("the parcel text export failed");
        n = w.wiersze;
        break;
      }
    }
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["dzialki"] = n;
  state.counters["ms/dzialka"] = n > 0 ? ms / static_cast<double>(state.iterations()) / n : 0;
}

BENCHMARK(BM_eksport)
    ->ArgNames({"rodzaj", "rozmiar"})
    ->ArgsProduct({{dbf, xlsx, shp, txt, shp_warstwy, dxf}, {1, 5, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!std::getenv("DIRA_BENCH_DIR")) fs::remove_all(katalog(), ec);
  return 0;
}
