#pragma once
// The program's own batch run as a user starts it, for the benches: a home folder of the
// bench's own with a remembered login of Admin (made with the in-process account server the
// program itself uses), and a run of the real process timed from its start to its end with
// its own peak resident memory. Needs an X display or QT_QPA_PLATFORM=offscreen, as the
// program does (set when there is no DISPLAY).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sesja.h"
#include "app/start.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"

namespace bench_wsad {

namespace fs = std::filesystem;

/// The per-user folder the program takes under HOME, with a remembered login of Admin.
inline bool zapamietaj_logowanie(const fs::path& dom) {
  const fs::path dir_user = dom / ".local/share/DODI_k5";
  fs::create_directories(dir_user);
  // A kept home folder already has one.
  if (!dira::czytaj_zapamietane(dir_user).token.empty()) return true;
  dira::ustawienia_programu u;
  u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
  auto p = dira::polacz_z_serwerem(u, dir_user);
  if (!p.klient || !p.klient->sign_in("Admin", "pierwsze")) return false;
  if (dira::zmien_haslo(*p.klient, "pierwsze", "bench-haslo") != dira::zmiana_hasla::zmienione) return false;
  if (!p.klient->sign_in("Admin", "bench-haslo")) return false;
  const auto token = dira::pobierz_token(*p.klient, "bench-haslo");
  return !token.empty() && dira::zapisz_zapamietane(dir_user, {true, "Admin", token});
}

struct przebieg {
  int kod = -1;          ///< exit code; -1 when it did not end by itself
  double sekundy = 0;    ///< from fork to its end
  double szczyt_mib = 0; ///< the batch process's own peak resident memory
};

/// One run of `program -exp <eksport> -s <zrodlo> -d <wynik> [dodatkowe...]` with HOME = dom.
inline przebieg uruchom(const char* program, const fs::path& dom, const std::string& eksport, const fs::path& zrodlo,
                        const fs::path& wynik, const std::vector<std::string>& dodatkowe = {}) {
  fs::create_directories(wynik);
  std::vector<std::string> argumenty{program, "-exp", eksport, "-s", zrodlo.string(), "-d", wynik.string()};
  argumenty.insert(argumenty.end(), dodatkowe.begin(), dodatkowe.end());
  std::vector<char*> argv;
  for (auto& a : argumenty) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    ::setenv("HOME", dom.c_str(), 1);
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // What the run tells goes nowhere: a county file's notes would bury the figures.
    if (const int nic = ::open("/dev/null", O_WRONLY); nic >= 0) {
      ::dup2(nic, 1);
      ::dup2(nic, 2);
    }
    execv(program, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  // wait4 gives this child's own figures, whatever other children ran before it.
  wait4(pid, &status, 0, &ru);
  przebieg p;
  p.sekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  p.kod = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  p.szczyt_mib = static_cast<double>(ru.ru_maxrss) / 1024.0;
  return p;
}

}  // namespace bench_wsad
