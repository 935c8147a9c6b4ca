// A whole batch run of the program as a user starts it: "dirak5 -exp DBF" of the county file
// (sign-in with the remembered login, import, register export, close), timed from the start of
// the process to its end. Goal: under 1.5 s in all. The remembered login is made first in a home
// folder of the bench's own, with the in-process account server the program itself uses.
// Needs an X display or QT_QPA_PLATFORM=offscreen, as the program does.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/sesja.h"
#include "app/start.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"

namespace {

namespace fs = std::filesystem;

const fs::path& dom() {
  static const fs::path d = fs::temp_directory_path() / ("bench_wsad_start_" + std::to_string(::getpid()));
  return d;
}

/// The per-user folder the program takes under HOME, with a remembered login of Admin.
bool zapamietaj_logowanie() {
  const fs::path dir_user = dom() / ".local/share/DODI_k5";
  fs::create_directories(dir_user);
  dira::ustawienia_programu u;
  u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
  auto p = dira::polacz_z_serwerem(u, dir_user);
  if (!p.klient || !p.klient->sign_in("Admin", "pierwsze")) return false;
  if (dira::zmien_haslo(*p.klient, "pierwsze", "bench-haslo") != dira::zmiana_hasla::zmienione) return false;
  if (!p.klient->sign_in("Admin", "bench-haslo")) return false;
  const auto token = dira::pobierz_token(*p.klient, "bench-haslo");
  return !token.empty() && dira::zapisz_zapamietane(dir_user, {true, "Admin", token});
}

int uruchom(const std::string& eksport) {
  const fs::path wynik = dom() / "wynik";
  fs::create_directories(wynik);
  const std::string zrodlo = std::string(DIRA_SHARED_DIR) + "/data/gml/county-2015/poprawiony.gml";
  const pid_t pid = fork();
  if (pid == 0) {
    ::setenv("HOME", dom().c_str(), 1);
    const std::string d = wynik.string();
    execl(DIRAK5_EXE, DIRAK5_EXE, "-exp", eksport.c_str(), "-s", zrodlo.c_str(), "-d", d.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_wsad(benchmark::State& state, const char* eksport) {
  static const bool gotowe = zapamietaj_logowanie();
  if (!gotowe) return state.SkipWithError("the remembered login could not be made");
  for (auto _ : state)
    if (uruchom(eksport) != 0) return state.SkipWithError("the batch run failed");
}

BENCHMARK_CAPTURE(BM_wsad, DBF, "DBF")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_wsad, SHP, "SHP")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(dom(), ec);
  return 0;
}
