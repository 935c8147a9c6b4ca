// SWDE import of generated county files into new projects: a small file and a large one, each
// imported by a process of its own (this program started again), whose peak memory the kernel
// reports when it ends; beside them the bare read of the large file (code page, decoding,
// records) in this process. The goal: the large file's peak within 64 MiB of the small one's.
// Sizes: DIRA_BENCH_SMALL (default 1000 parcels, ~1 MB) and DIRA_BENCH_PARCELS (default 84000,
// ~80 MB); code page DIRA_BENCH_STRONA (default mazovia).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "exchange/swde_import.h"
#include "exchange/swde_plik.h"
#include "kit/db/store.h"
#include "model/project_model.h"

namespace {

namespace fs = std::filesystem;
using zegar = std::chrono::steady_clock;

double sekundy(zegar::time_point t0) { return std::chrono::duration<double>(zegar::now() - t0).count(); }

fs::path katalog() {
  static const fs::path k = fs::temp_directory_path() / ("bench_swde_import_" + std::to_string(::getpid()));
  return k;
}

fs::path generuj(const char* zmienna, const char* domyslnie, const std::string& nazwa) {
  const char* ile = std::getenv(zmienna);
  const char* strona = std::getenv("DIRA_BENCH_STRONA");
  const fs::path out = katalog() / nazwa;
  const std::string cmd = std::string("python3 '") + DIRA_SOURCE_DIR + "/tools/gen_swde.py' --parcels " +
                          (ile ? ile : domyslnie) + " --strona " + (strona ? strona : "mazovia") + " --out '" +
                          out.string() + "'";
  return std::system(cmd.c_str()) == 0 ? out : fs::path();
}

// The child: one import into a new project; prints its time, exits 0 when it went through.
int importuj(const fs::path& plik, const fs::path& projekt) {
  // The project opened as the import dialog opens it.
  kit::db::open_options o;
  o.cache_kib = 40000;
  auto db = kit::db::store::open(projekt, dira::model_projektu(), o);
  if (!db) return 2;
  const auto t0 = zegar::now();
  const auto w = dira::importuj_swd(**db, plik, {});
  const double s = sekundy(t0);
  if (!w.ok) {
    std::fprintf(stderr, "%s\n", w.komunikat.c_str());
    return 1;
  }
  int obiekty = 0;
  for (const auto& [klasa, n] : w.dodane) obiekty += n;
  std::printf("%.3f %d\n", s, obiekty);
  return 0;
}

struct pomiar {
  bool ok = false;
  double sekundy = 0, mib = 0;
  int obiekty = 0;
};

// This program started again on the file; its peak resident memory from the kernel.
pomiar w_procesie(const char* program, const fs::path& plik, const std::string& nazwa) {
  pomiar m;
  const fs::path projekt = katalog() / (nazwa + ".kk5");
  const fs::path wynik = katalog() / (nazwa + ".txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(wynik.c_str(), "w", stdout)) ::_exit(3);
    ::execl(program, program, "--importuj", plik.c_str(), projekt.c_str(), static_cast<char*>(nullptr));
    ::_exit(4);
  }
  int status = 0;
  rusage r{};
  if (pid < 0 || ::wait4(pid, &status, 0, &r) != pid) return m;
  m.mib = static_cast<double>(r.ru_maxrss) / 1024.0;
  if (std::FILE* f = std::fopen(wynik.c_str(), "r")) {
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::fscanf(f, "%lf %d", &m.sekundy, &m.obiekty) == 2;
    std::fclose(f);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--importuj") return importuj(argv[2], argv[3]);
  fs::create_directories(katalog());
  const fs::path maly = generuj("DIRA_BENCH_SMALL", "1000", "maly.swd");
  const fs::path duzy = generuj("DIRA_BENCH_PARCELS", "84000", "duzy.swd");
  if (maly.empty() || duzy.empty()) {
    std::fprintf(stderr, "gen_swde.py failed\n");
    return 1;
  }
  const auto mb = [](const fs::path& p) { return static_cast<double>(fs::file_size(p)) / 1e6; };
  const pomiar m = w_procesie("/proc/self/exe", maly, "maly");
  const pomiar d = w_procesie("/proc/self/exe", duzy, "duzy");
  const auto t0 = zegar::now();
  auto p = dira::swde::plik::wczytaj(duzy);
  const double odczyt = sekundy(t0);
  std::printf("small file %.1f MB: import %.2f s, %d objects, peak %.0f MiB%s\n", mb(maly), m.sekundy, m.obiekty, m.mib,
              m.ok ? "" : " (FAILED)");
  std::printf("large file %.1f MB: import %.2f s, %d objects, peak %.0f MiB%s\n", mb(duzy), d.sekundy, d.obiekty, d.mib,
              d.ok ? "" : " (FAILED)");
  std::printf("large file read alone (code page, decoding, records): %.2f s, %zu records\n", odczyt,
              p ? p->ile_rekordow() : size_t{0});
  std::printf("peak large - small = %.0f MiB (goal at most 64 MiB): %s\n", d.mib - m.mib,
              m.ok && d.ok && d.mib - m.mib <= 64 ? "met" : "NOT met");
  std::error_code ec;
  fs::remove_all(katalog(), ec);
  return 0;
}
