// GML import of a large generated file, timed beside a bare expat pass over the same file (the
// floor) and GDAL's ogr2ogr into SQLite started cold (no .gfs beside the file before or after its
// run: the tool a user would pick instead), all in the same run: the import alone in this
// process (with the batch run's labels and redaction), and the program's own batch run
// ("dirak5 -exp DBF", the real process: start-up, sign-in with a remembered login, import with
// labels and redaction, register export, close) with that process's own peak memory. The
// ratios compare the import alone with both anchors, which export nothing either; the batch
// run is told apart.
//
// Files: DIRA_BENCH_GML names an existing file, else one is generated with DIRA_BENCH_PARCELS
// parcels (default 4000, ~90 MB; 9300 give ~195 MB). Generated files, projects and the batch
// run's home folder go under DIRA_BENCH_DIR (default the temporary folder) and are removed at
// the end; with DIRA_BENCH_ZOSTAW naming a folder, copies of the two projects stay there
// (projekt.kk5 of the import alone, wsad.kk5 of the batch run), so that the rows two builds
// store can be compared.
//
// Goal: import <= 2x bare expat, ogr2ogr / import >= 2. bench/tabela/tabela.py times the same
// as whole processes.
//
// One ratio of two single runs says little on a shared machine: with --benchmark_repetitions=N
// and --benchmark_enable_random_interleaving=true every round runs each benchmark once, and the
// end prints the medians of all rounds and of their ratios (wall clock and the process's CPU
// time, user and system apart, for import / expat), so that one bench run is a verdict.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/mapa_glowna.h"
#include "bench/wspolne/wsad_procesu.h"
#include "gml/import_gml.h"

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


// One run's wall clock and this process's CPU time in it.
struct pomiar {
  double sciana = 0, uzytkownik = 0, system = 0;
  double cpu() const { return uzytkownik + system; }
};

// The process's user and system seconds so far.
pomiar cpu_procesu() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {0, s(r.ru_utime), s(r.ru_stime)};
}

// Times one run from its construction to zakoncz().
class stoper {
 public:
  stoper() : m_t0(zegar::now()), m_cpu0(cpu_procesu()) {}
  pomiar zakoncz() const {
    const pomiar c = cpu_procesu();
    return {std::chrono::duration<double>(zegar::now() - m_t0).count(), c.uzytkownik - m_cpu0.uzytkownik,
            c.system - m_cpu0.system};
  }

 private:
  zegar::time_point m_t0;
  pomiar m_cpu0;
};

// Every run of each, in the order they ran: the i-th of each make round i.
std::vector<pomiar> przebiegi_expat, przebiegi_importu;
std::vector<double> sekundy_ogr, sekundy_wsadu, szczyt_wsadu_mib;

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
    const stoper st;
    const auto t0 = zegar::now();
    // Where the time goes: the start of every step (the reading pass once).
    dira::zdarzenia_importu z;
    bool czytanie = false;
    z.krok = [&](const std::string& t) {
      const bool odczyt = t.starts_with("Odczyt pliku - obiekt");
      if (!odczyt || !czytanie) std::fprintf(stderr, "  %7.2f s  %s\n", teraz_minus(t0), t.c_str());
      czytanie = odczyt;
    };
    // As the batch run imports: the shell's label rules and the map's redaction.
    dira::ustawienia_importu u;
    u.etykieta_obj_ustal = dira::etykiety_importu({});
    dira::mapa_importu_glowna mapa("");
    u.mapa = &mapa;
    const auto w = dira::import_gml_do_projektu(plik_gml(), katalog(), "projekt", u, z);
    const pomiar p = st.zakoncz();
    przebiegi_importu.push_back(p);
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
    // ogr2ogr keeps a .gfs beside the file it read and takes it on the next run: without it
    // the run starts cold, as a user's first one does, and none is left for the next run.
    const fs::path gfs = fs::path(plik_gml()).replace_extension(".gfs");
    fs::remove(gfs);
    const std::string cmd = "ogr2ogr -f SQLite '" + out.string() + "' '" + plik_gml().string() + "' >/dev/null 2>&1";
    const auto t0 = zegar::now();
    const int rc = std::system(cmd.c_str());
    sekundy_ogr.push_back(teraz_minus(t0));
    if (rc != 0) state.SkipWithError("ogr2ogr failed or is missing");
    fs::remove(out);
    fs::remove(gfs);
  }
}

void BM_expat(benchmark::State& state) {
  for (auto _ : state) {
    const stoper st;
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
    const pomiar m = st.zakoncz();
    przebiegi_expat.push_back(m);
    if (!ok) state.SkipWithError("expat error");
    state.counters["elementy"] = static_cast<double>(elementy);
  }
}

// The program's own batch run into a -p project, in a home folder with a remembered login.
void BM_wsad(benchmark::State& state) {
  const fs::path dom = katalog() / "dom";
  fs::create_directories(dom);
  if (!bench_wsad::zapamietaj_logowanie(dom)) return state.SkipWithError("the remembered login could not be made");
  for (auto _ : state) {
    const fs::path projekt = katalog() / "wsad.kk5";
    fs::remove(projekt);
    const auto p = bench_wsad::uruchom(DIRAK5_EXE, dom, "DBF", plik_gml(), katalog() / "tabele", {"-p", projekt.string()});
    sekundy_wsadu.push_back(p.sekundy);
    szczyt_wsadu_mib.push_back(p.szczyt_mib);
    if (p.kod != 0) state.SkipWithError("the batch run failed");
    state.counters["szczyt_MiB"] = p.szczyt_mib;
    zostaw(projekt);
    fs::remove(projekt);
  }
}

// The batch run first, its process started from a bench that has not imported anything yet.
BENCHMARK(BM_wsad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_expat)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_import_dira)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ogr2ogr_sqlite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The rounds one by one, then the medians of the ratios and of the runs.
void drukuj_pary() {
  const size_t n = std::min(przebiegi_expat.size(), przebiegi_importu.size());
  if (n == 0) return;
  std::printf("\nround  expat wall (cpu)    import wall (cpu = user + sys)   import/expat wall  cpu\n");
  std::vector<double> wall, cpu, ew, iw, isys;
  for (size_t i = 0; i < n; ++i) {
    const pomiar& e = przebiegi_expat[i];
    const pomiar& m = przebiegi_importu[i];
    wall.push_back(m.sciana / e.sciana);
    cpu.push_back(m.cpu() / e.cpu());
    ew.push_back(e.sciana);
    iw.push_back(m.sciana);
    isys.push_back(m.system);
    std::printf("%5zu  %6.2f s (%5.2f s)   %6.2f s (%5.2f = %5.2f + %4.2f s)      %5.2f         %5.2f\n", i + 1, e.sciana,
                e.cpu(), m.sciana, m.cpu(), m.uzytkownik, m.system, wall.back(), cpu.back());
  }
  std::printf("median of %zu rounds: import/expat %.2f wall, %.2f cpu (goal <= 2); expat %.2f s, import %.2f s "
              "(system %.2f s); wall ratios %.2f-%.2f\n",
              n, mediana(wall), mediana(cpu), mediana(ew), mediana(iw), mediana(isys),
              *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()));
}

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
  std::printf("file: %s (%.1f MB)\n", plik_gml().c_str(), mb(plik_gml()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> sciana_importu, ogr_do_importu;
  for (size_t i = 0; i < przebiegi_importu.size(); ++i) {
    sciana_importu.push_back(przebiegi_importu[i].sciana);
    if (i < sekundy_ogr.size()) ogr_do_importu.push_back(sekundy_ogr[i] / przebiegi_importu[i].sciana);
  }
  std::printf("\nmedians: batch run (import and DBF export) %.2f s, peak memory %.0f MiB; import alone %.2f s; "
              "cold ogr2ogr -f SQLite %.2f s\n",
              mediana(sekundy_wsadu), mediana(szczyt_wsadu_mib), mediana(sciana_importu), mediana(sekundy_ogr));
  if (!ogr_do_importu.empty())
    std::printf("ogr2ogr / import alone = %.2f, median of %zu rounds (goal >= 2)\n", mediana(ogr_do_importu),
                ogr_do_importu.size());
  drukuj_pary();
  std::error_code ec;
  fs::remove_all(katalog(), ec);
  return 0;
}
