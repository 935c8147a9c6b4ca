/*
 * Checks the text about the program and the way a newer version number reaches it. The first test
 * hands o_programie fixed version numbers and compares the whole label and the update flag. The
 * second parses version texts, then prepares an account database, serves it in-process and reads
 * the offered version back through a signed-in client.
 */
#include "app/o_programie.h"

#include <gtest/gtest.h>

#include "app/start.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

// An offered 0 means none. Only a number above the running one adds the update lines and sets the
// flag: against 71, neither 71 nor 70 does, 72 does.
TEST(OProgramie, TheLinesAndTheNewerVersion) {
  const struct {
    const char* nazwa;
    int wersja;
    bool mini;
    int dostepna;
    std::string lb_1;
    bool aktualizacja;
  } przypadki[] = {
      {"none offered", 71, false, 0,
       "Wersja: 71\nKompilacja z dnia: 2026-05-28\nInformacje o programie: https://dira.example", false},
      {"the same offered", 71, false, 71,
       "Wersja: 71\nKompilacja z dnia: 2026-05-28\nInformacje o programie: https://dira.example", false},
      {"an older offered", 71, true, 70,
       "Wersja [mini]: 71\nKompilacja z dnia: 2026-05-28\nInformacje o programie: https://dira.example", false},
      {"a newer offered", 71, true, 72,
       "Wersja [mini]: 71\nKompilacja z dnia: 2026-05-28\nInformacje o programie: https://dira.example\n"
       "Dostępna jest aktualizacja do wersji: 72\n"
       "Aktualizację zainstaluj menedżerem pakietów systemu (np. sudo apt update && sudo apt upgrade).",
       true},
  };
  for (const auto& p : przypadki) {
    const auto t = o_programie(p.wersja, p.mini, "2026-05-28", "https://dira.example", p.dostepna);
    EXPECT_EQ(t.lb_1, p.lb_1) << p.nazwa;
    EXPECT_EQ(t.aktualizacja, p.aktualizacja) << p.nazwa;
  }
}

TEST(OProgramie, TheAccountServerTellsTheOfferedVersion) {
  // Blanks around a number are ignored, while a text that is no plain whole number gives 0, so
  // "7.2" does not pass for 7.
  const std::pair<const char*, int> teksty[] = {{"72", 72}, {" 72 ", 72}, {"", 0}, {"7.2", 0}, {"abc", 0}, {"-3", 0}};
  for (const auto& [t, v] : teksty) EXPECT_EQ(wersja_z_tekstu(t), v) << t;

  test::temp_dir dir;
  const ustawienia_kont u{kit::db::hash_password("haslo1", 1000), "73", false};
  {
    // The block closes this store before the server opens the same file.
    auto s = kit::db::store::open(dir / "konta.db", model_serwera());
    ASSERT_TRUE(s && przygotuj_konta(**s, u));
  }
  kit::db::service_registry uslugi;
  dodaj_uslugi_serwera(uslugi, u);
  auto klient = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
  ASSERT_TRUE(klient && klient->sign_in("Admin", "haslo1"));
  const auto konto = pobierz_konto(*klient);
  ASSERT_TRUE(konto);
  EXPECT_EQ(konto->wersja_dostepna, 73);
}

}  // namespace
}  // namespace dira
