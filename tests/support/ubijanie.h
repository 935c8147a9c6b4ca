#pragma once
// A project operation killed at chosen moments of its writes. The operation runs in a child
// process - this test binary again, filtered to the test's child half - whose project connection
// counts the rows it changes and the transactions it commits and kills itself (SIGKILL) at the
// k-th of either, in the middle of the write. The parent then opens the file as the program's
// next start would and reads it with the sqlite3 program: it must pass PRAGMA integrity_check
// and hold the state before the operation or the state after it, nothing between.
//
// The child half (a test of its own, skipped unless DIRA_UBIJ is set) makes its project, says
// where it is (plik_dziecka), calls ubijaj() on the project's connection and runs the operation
// (koniec_dziecka after it); with "licz" it also keeps copies of the project before and after
// the operation in the parent's folder (DIRA_UBIJ_KOPIE) and says how many rows and commits
// the operation made.

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/io/process.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira::test {

inline constexpr const char* zmienna_ubijania = "DIRA_UBIJ";  ///< "licz", "wiersz:K" or "commit:K"
inline constexpr const char* zmienna_kopii = "DIRA_UBIJ_KOPIE";

/// The child half runs only when the parent set the kill point.
inline bool dziecko_ubijania() { return std::getenv(zmienna_ubijania) != nullptr; }

struct licznik_ubijania {
  int64_t wiersze = 0, commity = 0;
  char rodzaj = 0;  ///< 'w' a row, 'c' a commit, 0 counting only
  int64_t k = 0;
};

/// In the child: the kill point of the environment set on the connection; the counts it keeps.
inline licznik_ubijania& ubijaj(sqlite3* db) {
  static licznik_ubijania l;
  const std::string v = std::getenv(zmienna_ubijania) ? std::getenv(zmienna_ubijania) : "";
  if (v.rfind("wiersz:", 0) == 0) l = {0, 0, 'w', std::stoll(v.substr(7))};
  if (v.rfind("commit:", 0) == 0) l = {0, 0, 'c', std::stoll(v.substr(7))};
  sqlite3_update_hook(
      db,
      [](void* p, int, const char*, const char*, sqlite3_int64) {
        auto& l = *static_cast<licznik_ubijania*>(p);
        if (++l.wiersze == l.k && l.rodzaj == 'w') ::kill(::getpid(), SIGKILL);
      },
      &l);
  sqlite3_commit_hook(
      db,
      [](void* p) -> int {
        auto& l = *static_cast<licznik_ubijania*>(p);
        if (++l.commity == l.k && l.rodzaj == 'c') ::kill(::getpid(), SIGKILL);
        return 0;
      },
      &l);
  return l;
}

inline bool tylko_licz() { return std::string_view(std::getenv(zmienna_ubijania)) == "licz"; }

/// A consistent copy of the open project into the parent's folder.
inline void kopia_dziecka(kit::db::store& db, const char* nazwa) {
  const char* folder = std::getenv(zmienna_kopii);
  if (folder) EXPECT_TRUE(db.db().backup_to(std::filesystem::path(folder) / nazwa));
}

/// In the child, before the operation: where the project is (counting: its copy before), and
/// the child's other folders, which a kill leaves to the parent to remove.
inline void plik_dziecka(kit::db::store& db, const std::filesystem::path& plik,
                         const std::vector<std::filesystem::path>& foldery = {}) {
  if (tylko_licz()) kopia_dziecka(db, "przed.kk5");
  for (const auto& f : foldery) std::printf("UBIJANIE FOLDER %s\n", f.c_str());
  std::printf("UBIJANIE PLIK %s\n", plik.c_str());
  std::fflush(stdout);
}

/// In the child, after the operation: the counts for the parent (and the copy after).
inline void koniec_dziecka(kit::db::store& db, const licznik_ubijania& l) {
  if (tylko_licz()) kopia_dziecka(db, "po.kk5");
  std::printf("UBIJANIE ZMIANY %lld %lld\n", static_cast<long long>(l.wiersze), static_cast<long long>(l.commity));
  std::fflush(stdout);
}

/// What a child run came to.
struct bieg_dziecka {
  bool zabity = false;
  std::filesystem::path plik;
  std::vector<std::filesystem::path> foldery;  ///< the project's folder and the child's others
  int64_t wiersze = -1, commity = -1;
  std::string wyjscie;
};

inline bieg_dziecka uruchom_dziecko(const std::string& test, const std::string& ubij, const std::filesystem::path& kopie) {
  setenv(zmienna_ubijania, ubij.c_str(), 1);
  setenv(zmienna_kopii, kopie.c_str(), 1);
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  const auto r = kit::io::run(exe, {"--gtest_filter=" + test}, std::chrono::minutes(5), true);
  unsetenv(zmienna_ubijania);
  unsetenv(zmienna_kopii);
  bieg_dziecka b;
  b.zabity = r.started && !r.timed_out && r.exit_code == -1;
  b.wyjscie = r.out + r.err;
  for (size_t at = r.out.find("UBIJANIE "); at != std::string::npos; at = r.out.find("UBIJANIE ", at + 1)) {
    const std::string linia = r.out.substr(at, r.out.find('\n', at) - at);
    if (linia.rfind("UBIJANIE PLIK ", 0) == 0) {
      b.plik = linia.substr(14);
      b.foldery.push_back(b.plik.parent_path());
    }
    if (linia.rfind("UBIJANIE FOLDER ", 0) == 0) b.foldery.push_back(linia.substr(16));
    long long w = 0, c = 0;
    if (std::sscanf(linia.c_str(), "UBIJANIE ZMIANY %lld %lld", &w, &c) == 2) b.wiersze = w, b.commity = c;
  }
  return b;
}

/// The project as the program's next start finds it (the store opens it, a killed transaction
/// rolled back): "ok" of SQLite's own PRAGMA integrity_check (through the program's connection,
/// which knows the project's collations), then the rows of each table counted by class with
/// the bytes of their geometry, attributes and documents, which a whole change or none gives
/// exactly.
inline std::string stan_projektu(const std::filesystem::path& plik) {
  auto s = kit::db::store::open(plik, model_projektu());
  if (!s) return "nie otwiera się: " + s.error().text;
  std::string out;
  for (const char* sql :
       {"pragma integrity_check",
        "select 'Obj', Typ, count(*), sum(length(X)), sum(length(Y)), sum(length(Attr)), sum(length(Links)) from Obj "
        "group by Typ order by Typ",
        "select 'ArchObj', Typ, count(*), sum(length(X)), sum(length(Attr)) from ArchObj group by Typ order by Typ",
        "select 'Obj_box', count(*) from Obj_box",
        "select 'Dok', Typ, count(*), sum(length(Dok)), group_concat(Nazwa) from Dok group by Typ order by Typ",
        "select 'Undo', count(*), count(distinct UndoGrupa) from Undo", "select 'UndoDok', count(*) from UndoDok"}) {
    const auto t = (*s)->execute_list(sql);
    if (!t) return out + "błąd: " + (*s)->db().last_error();
    for (const auto& r : t->rows) {
      for (size_t i = 0; i < r.size(); ++i) out += (i ? "|" : "") + kit::to_text(r[i]);
      out += "\n";
    }
  }
  return out;
}

/// The parent half: the operation counted once, then killed at its first, middle and last rows
/// and at each commit (at most `commity` of them, evenly spread), each time on a fresh project;
/// every state read is that before or that after the whole operation. The count of rows may
/// differ by a few from run to run (two writes of a row in one millisecond move its stamp once
/// more), so a run that ends before its last rows' kill point is counted as the whole change;
/// every other point must kill. The child folders go too.
inline void sprawdz_ubijanie(const std::string& test_dziecka, int commity = 6) {
  const temp_dir kopie;
  const auto licz = uruchom_dziecko(test_dziecka, "licz", kopie.path());
  ASSERT_FALSE(licz.zabity) << licz.wyjscie;
  ASSERT_GT(licz.wiersze, 0) << licz.wyjscie;
  const std::string przed = stan_projektu(kopie / "przed.kk5"), po = stan_projektu(kopie / "po.kk5");
  ASSERT_EQ(przed.rfind("ok\n", 0), 0u) << przed;
  ASSERT_NE(przed, po) << "the operation changed nothing";
  std::set<std::string> punkty;
  for (const int64_t w : {int64_t{1}, int64_t{2}, licz.wiersze / 3, licz.wiersze / 2, 2 * licz.wiersze / 3,
                          licz.wiersze - 1, licz.wiersze})
    if (w >= 1) punkty.insert("wiersz:" + std::to_string(w));
  for (int64_t c = 1; c <= licz.commity; c += std::max<int64_t>(1, licz.commity / commity))
    punkty.insert("commit:" + std::to_string(c));
  std::vector<std::filesystem::path> foldery;
  for (const auto& p : punkty) {
    SCOPED_TRACE(p);
    const auto b = uruchom_dziecko(test_dziecka, p, kopie.path());
    foldery.insert(foldery.end(), b.foldery.begin(), b.foldery.end());
    const bool ostatnie = p.rfind("wiersz:", 0) == 0 && std::stoll(p.substr(7)) > licz.wiersze - 5;
    if (!b.zabity && ostatnie && b.wiersze >= 0) continue;  // ended whole, a row or two short
    ASSERT_TRUE(b.zabity) << b.wyjscie;
    ASSERT_FALSE(b.plik.empty()) << b.wyjscie;
    const std::string stan = stan_projektu(b.plik);
    EXPECT_EQ(stan.rfind("ok\n", 0), 0u) << stan;
    EXPECT_TRUE(stan == przed || stan == po) << "a state between:\n" << stan << "\nbefore:\n" << przed << "\nafter:\n" << po;
  }
  std::error_code ec;
  for (const auto& f : foldery) std::filesystem::remove_all(f, ec);
}

}  // namespace dira::test
