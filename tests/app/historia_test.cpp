/*
 * Checks the small stores of the application shell: an in-memory history of object ids, a
 * recent-files list, a panel layout and a window position. The history tests work on local
 * objects, while the others run in a temporary folder of their own. Those either write through the
 * application's functions and read the result back, or plant a hand-written ini file so that gaps,
 * old versions and values out of range reach the reader exactly as typed. No test relies on what
 * another leaves behind.
 */
#include <gtest/gtest.h>

#include "app/historia_obiektow.h"
#include "app/ostatnie_pliki.h"
#include "app/uklad_okien.h"
#include "app/ustawienia.h"
#include "kit/io/ini.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(HistoriaObiektow, RecordsOnlyChangesOfTheLastEntry) {
  historia_obiektow h;
  // Only the last entry is compared: the second 7 is dropped as a repeat, while the final 7 comes
  // after 8 and is recorded. Positions count from 1.
  for (int32_t id : {7, 7, 8, 7}) h.zapisz(id);
  ASSERT_EQ(h.ile(), 3);
  EXPECT_EQ(h.wpis(1), 7);
  EXPECT_EQ(h.wpis(2), 8);
  EXPECT_EQ(h.wpis(3), 7);
  EXPECT_EQ(h.pozycja(), 3);
}

TEST(HistoriaObiektow, The65thObjectDropsTheOldest) {
  historia_obiektow h;
  for (int32_t id = 1; id <= 65; ++id) h.zapisz(id);
  EXPECT_EQ(h.ile(), 64);
  EXPECT_EQ(h.pozycja(), 64);
  EXPECT_EQ(h.wpis(1), 2);
  EXPECT_EQ(h.wpis(64), 65);
}

TEST(HistoriaObiektow, ANewChoiceAfterSteppingBackKeepsTheLaterEntries) {
  historia_obiektow h;
  for (int32_t id = 1; id <= 10; ++id) h.zapisz(id);
  int32_t id = 0;
  // Ten entries leave the position at 10, and seven steps back give 10 - 7 = 3. Ids equal
  // positions here, so the id handed back is 3 as well.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(h.wstecz(id));
  EXPECT_EQ(id, 3);
  EXPECT_EQ(h.pozycja(), 3);
  // The new id goes to the very end, not after position 3, so 4 to 10 survive and nothing lies
  // ahead to step forward to.
  h.zapisz(99);
  EXPECT_EQ(h.ile(), 11);
  EXPECT_EQ(h.pozycja(), 11);
  EXPECT_FALSE(h.naprzod(id));
  historia_obiektow jeden;
  jeden.zapisz(5);
  EXPECT_FALSE(jeden.wstecz(id));
}

TEST(OstatniePliki, MovesUpDropsTheSixteenthAndStopsAtAGap) {
  dira::test::temp_dir dir;
  for (int i = 16; i >= 1; --i) ASSERT_TRUE(zapisz_last(dir.path(), "p" + std::to_string(i)));
  auto lista = czytaj_last(dir.path());
  ASSERT_EQ(lista.size(), 16u);
  EXPECT_EQ(lista[0], "p1");

  zapisz_last(dir.path(), "p5");  // entry 5 to the top, 1..4 down, 6..16 stay
  lista = czytaj_last(dir.path());
  EXPECT_EQ((std::vector<std::string>(lista.begin(), lista.begin() + 6)),
            (std::vector<std::string>{"p5", "p1", "p2", "p3", "p4", "p6"}));
  EXPECT_EQ(lista[15], "p16");

  zapisz_last(dir.path(), "nowy");  // full list: entry 16 dropped
  lista = czytaj_last(dir.path());
  EXPECT_EQ(lista.size(), 16u);
  EXPECT_EQ(lista[0], "nowy");
  EXPECT_EQ(lista[15], "p15");

  dira::test::write_file(dir / "last.ini", "[Files]\n1=a\n2=b\n3=\n4=d\n");
  EXPECT_EQ(czytaj_last(dir.path()), (std::vector<std::string>{"a", "b"}));
}

TEST(UkladOkien, OldVersionGetsEveryUpgradeOnceAndIsSavedAsSeven) {
  dira::test::temp_dir dir;
  EXPECT_FALSE(czytaj_uklad(dir.path()));
  // Without a [ver] section the layout counts as version 1, which leaves the six steps up to 7.
  // Reading also turns the old panel name into pnl_dokumenty and keeps its hidden state.
  dira::test::write_file(dir / "layout.ini", "[1]\nName=pnl_wypis_graf\nVisible=0\n[2]\nName=pnl_dz\n");
  auto u = czytaj_uklad(dir.path());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->wersja, 1);
  EXPECT_EQ(kroki_aktualizacji(u->wersja).size(), 6u);
  ASSERT_EQ(u->panele.size(), 2u);
  EXPECT_EQ(u->panele[0].nazwa, "pnl_dokumenty");
  EXPECT_FALSE(u->panele[0].widoczny);

  u->stany = {{"dock", "QUJD"}};
  // Saving writes version 7 even though this layout was read as 1, so the next read has no steps
  // left to run.
  ASSERT_TRUE(zapisz_uklad(dir.path(), *u));
  const auto znowu = czytaj_uklad(dir.path());
  ASSERT_TRUE(znowu);
  EXPECT_EQ(znowu->wersja, 7);
  EXPECT_TRUE(kroki_aktualizacji(znowu->wersja).empty());
  EXPECT_EQ(znowu->stany, u->stany);
  EXPECT_EQ(kroki_aktualizacji(5), (std::vector<krok_ukladu>{krok_ukladu::archiwum, krok_ukladu::atlas}));

  ASSERT_TRUE(usun_uklad(dir.path()));
  EXPECT_FALSE(czytaj_uklad(dir.path()));
}

TEST(UkladOkien, SavingKeepsKeysItDoesNotWrite) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "layout.ini", "[Inne]\nklucz=wartosc\n[ver]\nv=3\n");
  uklad_okien u;
  u.panele.push_back({.nazwa = "pnl_map"});
  ASSERT_TRUE(zapisz_uklad(dir.path(), u));
  const auto tekst = dira::test::read_file(dir / "layout.ini");
  EXPECT_NE(tekst.find("klucz=wartosc"), std::string::npos) << tekst;
  EXPECT_EQ(czytaj_uklad(dir.path())->wersja, 7);
}

TEST(PozycjaOkna, MissingKeysKeepTheWindowAsItIs) {
  dira::test::temp_dir dir;
  const pozycja_okna biezaca{10, 20, 600, 800};
  EXPECT_FALSE(czytaj_pozycje_okna(dir.path(), biezaca)) << "no file";
  // A negative l means no saved place, even with a usable t beside it; 0 is accepted below.
  dira::test::write_file(dir / "okno.ini", "[Pos]\nl=-1\nt=5\n");
  EXPECT_FALSE(czytaj_pozycje_okna(dir.path(), biezaca)) << "l below 0";
  dira::test::write_file(dir / "okno.ini", "[Pos]\nl=0\nw=1024\n");
  const auto p = czytaj_pozycje_okna(dir.path(), biezaca);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->l, 0);
  EXPECT_EQ(p->t, 20);
  EXPECT_EQ(p->h, 600);
  EXPECT_EQ(p->w, 1024);
}

TEST(PozycjaOkna, TheFirstStartOpensMaximised) {
  dira::test::temp_dir dir;
  EXPECT_TRUE(okno_zmaksymalizowane(dir.path())) << "no place saved yet";
  dira::test::write_file(dir / "okno.ini", "[Pos]\nl=-1\n");
  EXPECT_TRUE(okno_zmaksymalizowane(dir.path()));
  dira::test::write_file(dir / "okno.ini", "[Pos]\nl=0\nw=1024\n");
  EXPECT_FALSE(okno_zmaksymalizowane(dir.path())) << "a saved place is kept";
}

}  // namespace
}  // namespace dira
