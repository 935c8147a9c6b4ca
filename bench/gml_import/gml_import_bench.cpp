// GML import of a large generated file, timed beside GDAL's ogr2ogr into SQLite and a bare
// expat pass over the same file. Size: DIRA_BENCH_PARCELS (default 4000 parcels, ~90 MB).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gml/import_gml.h"

namespace {

namespace fs = std::filesystem;
using zegar = std::chrono::steady_clock;

fs::path katalog() {
  static const fs::path k = fs::temp_directory_path() / ("bench_gml_import_" + std::to_string(::getpid()));
  return k;
}

const fs::path& plik_gml() {
  static const fs::path plik = [] {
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

double sekundy_importu = 0, sekundy_ogr = 0, sekundy_expat = 0;

double teraz_minus(zegar::time_point t0) { return std::chrono::duration<double>(zegar::now() - t0).count(); }

void BM_import_dira(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path projekt = katalog() / "projekt.kk5";
    fs::remove(projekt);
    const auto t0 = zegar::now();
    const auto w = dira::import_gml_do_projektu(plik_gml(), katalog(), "projekt");
    sekundy_importu = teraz_minus(t0);
    if (!w.ok) state.SkipWithError(w.komunikat.c_str());
    state.counters["obiekty"] = w.ile;
  }
}

void BM_ogr2ogr_sqlite(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path out = katalog() / "ogr.sqlite";
    fs::remove(out);
    const std::string cmd = "ogr2ogr -f SQLite '" + out.string() + "' '" + plik_gml().string() + "' >/dev/null 2>&1";
    const auto t0 = zegar::now();
    const int rc = std::system(cmd.c_str());
    sekundy_ogr = teraz_minus(t0);
    if (rc != 0) state.SkipWithError("ogr2ogr failed or is missing");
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

BENCHMARK(BM_expat)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_import_dira)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ogr2ogr_sqlite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (plik_gml().empty()) {
    std::fprintf(stderr, "gen_gml.py failed\n");
    return 1;
  }
  std::printf("file: %s (%.1f MB)\n", plik_gml().c_str(), static_cast<double>(fs::file_size(plik_gml())) / 1e6);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nimport %.2f s, ogr2ogr -f SQLite %.2f s, bare expat %.2f s\n", sekundy_importu, sekundy_ogr,
              sekundy_expat);
  if (sekundy_ogr > 0) std::printf("import / ogr2ogr = %.2f\n", sekundy_importu / sekundy_ogr);
  if (sekundy_expat > 0) std::printf("import / expat   = %.2f\n", sekundy_importu / sekundy_expat);
  std::error_code ec;
  fs::remove_all(katalog(), ec);
  return 0;
}
