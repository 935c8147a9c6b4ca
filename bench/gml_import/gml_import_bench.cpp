// GML import of a large generated file, timed beside a bare expat pass over the same file (the
// floor) and GDAL's ogr2ogr into SQLite started cold (the tool a user would pick instead), and
// the peak memory of the batch run's import (labels and redaction too) of a second, larger file.
//
// Files: DIRA_BENCH_GML names an existing file for the times, else one is generated with
// DIRA_BENCH_PARCELS parcels (default 4000, ~90 MB; 9300 give ~210 MB). DIRA_BENCH_GML_DUZY
// names the file for the peak memory (else the same file). Generated files and projects go
// under DIRA_BENCH_DIR (default the temporary folder) and are removed at the end; with
// DIRA_BENCH_ZOSTAW naming a folder, copies of the two projects stay there (projekt.kk5,
// wsad.kk5), so that the rows two builds store can be compared.
//
// Goal: import <= 2x bare expat, ogr2ogr / import >= 2, batch peak < 100 MB at any size.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gml/import_gml.h"
#include "gml/import_mapa.h"
#include "gml/redakcja_mapy.h"
#include "kit/json/doc.h"
#include "model/etykiety_reguly.h"

namespace {

namespace fs = std::filesystem;
using zegar = std::chrono::steady_clock;

fs::path katalog() {
  static const fs::path k = [] {
    const char* d = std::getenv("DIRA_BENCH_DIR");
    return (d ? fs::path(d) : fs::temp_directory_path()) / ("bench_gml_import_" + std::to_string(::getpid()));
  }();
  return k;
}

const fs::path& plik_gml() {
  static const fs::path plik = []() -> fs::path {
    if (const char* p = std::getenv("DIRA_BENCH_GML")) return p;
    fs::create_directories(katalog());
    const char* ile = std::getenv("DIRA_BENCH_PARCELS");
    const fs::path out = katalog() / "egib2021.gml";
    const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR + "/tools/gen_gml.py' --quiet --model egib2021 "
                            "--seed 7 --epsg 2178 --parcels " + (ile ? ile : "4000") + " --out '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) return fs::path();
    return out;
  }();
  return plik;
}

fs::path plik_duzy() {
  const char* p = std::getenv("DIRA_BENCH_GML_DUZY");
  return p ? fs::path(p) : plik_gml();
}

double sekundy_importu = 0, sekundy_ogr = 0, sekundy_expat = 0;
long szczyt_kib = 0;

// A copy of a project for DIRA_BENCH_ZOSTAW.
void zostaw(const fs::path& projekt) {
  const char* z = std::getenv("DIRA_BENCH_ZOSTAW");
  if (!z) return;
  std::error_code ec;
  fs::copy_file(projekt, fs::path(z) / projekt.filename(), fs::copy_options::overwrite_existing, ec);
}

double teraz_minus(zegar::time_point t0) { return std::chrono::duration<double>(zegar::now() - t0).count(); }

void BM_import_dira(benchmark::State& state) {
  for (auto _ : state) {
    fs::create_directories(katalog());
    const fs::path projekt = katalog() / "projekt.kk5";
    fs::remove(projekt);
    const auto t0 = zegar::now();
    // Where the time goes: the start of every step (the reading pass once).
    dira::zdarzenia_importu z;
    bool czytanie = false;
    z.krok = [&](const std::string& t) {
      const bool odczyt = t.starts_with("Odczyt pliku - obiekt");
      if (!odczyt || !czytanie) std::fprintf(stderr, "  %7.2f s  %s\n", teraz_minus(t0), t.c_str());
      czytanie = odczyt;
    };
    const auto w = dira::import_gml_do_projektu(plik_gml(), katalog(), "projekt", {}, z);
    sekundy_importu = teraz_minus(t0);
    if (!w.ok) state.SkipWithError(w.komunikat.c_str());
    state.counters["obiekty"] = w.ile;
    zostaw(projekt);
    fs::remove(projekt);
  }
}

void BM_ogr2ogr_sqlite(benchmark::State& state) {
  for (auto _ : state) {
    fs::create_directories(katalog());
    const fs::path out = katalog() / "ogr.sqlite";
    fs::remove(out);
    const std::string cmd = "ogr2ogr -f SQLite '" + out.string() + "' '" + plik_gml().string() + "' >/dev/null 2>&1";
    const auto t0 = zegar::now();
    const int rc = std::system(cmd.c_str());
    sekundy_ogr = teraz_minus(t0);
    if (rc != 0) state.SkipWithError("ogr2ogr failed or is missing");
    // ogr2ogr keeps a .gfs beside the file it read: without it every run starts cold.
    fs::remove(fs::path(plik_gml()).replace_extension(".gfs"));
    fs::remove(out);
  }
}

void BM_expat(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = zegar::now();
    XML_Parser p = XML_ParserCreate(nullptr);
    long elementy = 0;
    XML_SetUserData(p, &elementy);
    XML_SetStartElementHandler(p, [](void* d, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(d); });
    std::ifstream in(plik_gml(), std::ios::binary);
    std::vector<char> buf(1 << 16);
    bool ok = true;
    while (ok && in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      ok = XML_Parse(p, buf.data(), static_cast<int>(in.gcount()), in.eof()) == XML_STATUS_OK;
    }
    XML_ParserFree(p);
    sekundy_expat = teraz_minus(t0);
    if (!ok) state.SkipWithError("expat error");
    state.counters["elementy"] = static_cast<double>(elementy);
  }
}

// The batch run's part of the map: the redaction on the import's connection.
struct redakcja_wsadu : dira::mapa_importu {
  bool redakcja_mapy(kit::db::store& db, double skala, int dodi, int ob_id, bool gml2021) override {
    dira::ustawienia_redakcji u;
    u.skala_mapy = skala;
    u.dodi = dodi;
    u.ob_id = ob_id;
    u.gml2021 = gml2021;
    return dira::redakcja_mapy(db, u).ok;
  }
  void odswiez_po_imporcie() override {}
};

// The peak resident memory so far (VmHWM), in KiB.
long szczyt_teraz() {
  std::ifstream in("/proc/self/status");
  std::string linia;
  while (std::getline(in, linia))
    if (linia.starts_with("VmHWM:")) return std::atol(linia.c_str() + 6);
  return 0;
}

// The batch run's import (label rules and redaction) in a child process of its own, so that its
// peak resident memory is the import's alone; the peak so far is printed at every step.
void BM_wsad_szczyt_pamieci(benchmark::State& state) {
  for (auto _ : state) {
    fs::create_directories(katalog());
    const pid_t pid = fork();
    if (pid == 0) {
      redakcja_wsadu mapa;
      dira::ustawienia_importu u;
      u.mapa = &mapa;
      u.etykieta_obj_ustal = [](std::string_view gml_id, std::string_view klasa, std::string_view kod,
                                std::string_view attr, kit::mem::table* rzedne, dira::etykieta_rekord& r) {
        const auto doc = kit::json::doc::parse(attr);
        dira::pola_etykiety e{r.etykieta, r.size, r.kolor};
        dira::etykieta_obj_ustal({}, gml_id, klasa, kod, doc ? &*doc : nullptr, rzedne, e);
        r = {e.etykieta, e.size, e.kolor};
      };
      dira::zdarzenia_importu z;
      const auto t0 = zegar::now();
      bool czytanie = false;
      z.krok = [&](const std::string& t) {
        const bool odczyt = t.starts_with("Odczyt pliku - obiekt");
        if (!odczyt || !czytanie)
          std::fprintf(stderr, "  %7.2f s  peak %4ld MiB  %s\n", teraz_minus(t0), szczyt_teraz() / 1024, t.c_str());
        czytanie = odczyt;
      };
      const auto w = dira::import_gml_do_projektu(plik_duzy(), katalog(), "wsad", u, z);
      _exit(w.ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    szczyt_kib = ru.ru_maxrss;
    zostaw(katalog() / "wsad.kk5");
    fs::remove(katalog() / "wsad.kk5");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the batch import failed");
    state.counters["szczyt_MiB"] = static_cast<double>(szczyt_kib) / 1024.0;
  }
}

// The batch import first: its child starts from a parent that has not yet imported anything.
BENCHMARK(BM_wsad_szczyt_pamieci)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expat)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_import_dira)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ogr2ogr_sqlite)->Iterations(1)->Unit(benchmark::kMillisecond);

double mb(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0.0 : static_cast<double>(n) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (plik_gml().empty()) {
    std::fprintf(stderr, "gen_gml.py failed\n");
    return 1;
  }
  std::printf("times: %s (%.1f MB); peak memory: %s (%.1f MB)\n", plik_gml().c_str(), mb(plik_gml()),
              plik_duzy().c_str(), mb(plik_duzy()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nimport alone %.2f s, bare expat %.2f s, cold ogr2ogr -f SQLite %.2f s\n", sekundy_importu,
              sekundy_expat, sekundy_ogr);
  if (sekundy_expat > 0 && sekundy_importu > 0)
    std::printf("import / bare expat   = %.2f (goal <= 2)\n", sekundy_importu / sekundy_expat);
  if (sekundy_ogr > 0 && sekundy_importu > 0)
    std::printf("ogr2ogr / import      = %.2f (goal >= 2)\n", sekundy_ogr / sekundy_importu);
  if (szczyt_kib > 0) std::printf("batch import peak memory %.0f MiB (goal < 100)\n", static_cast<double>(szczyt_kib) / 1024.0);
  std::error_code ec;
  fs::remove_all(katalog(), ec);
  return 0;
}
