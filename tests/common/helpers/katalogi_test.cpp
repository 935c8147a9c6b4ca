/*
 * Exercises the choice and creation of program folders, file access checks, file name cleaning,
 * the work folder scheme and the remembered save folder, on real files in temporary folders.
 * ustal_katalogi fills the global dir_ strings, which utworz_katalogi_robocze then reads, so it
 * has to run first. Those strings outlive a test, so a test that reads them sets them up anew.
 */
#include "common/katalogi.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Gives four sibling roots below one temporary folder without creating them. The braces fill the
// fields by position, so their order must follow the struct.
foldery_systemu system_under(const dira::test::temp_dir& tmp) {
  return {tmp / "prog", tmp / "local", tmp / "common", tmp / "docs"};
}

TEST(katalogi, ustal_katalogi_creates_the_data_folders) {
  dira::test::temp_dir tmp;
  // Just the program folder exists beforehand; the other three roots have to be created together
  // with the DODI_k5 folders in them.
  fs::create_directories(tmp / "prog");
  ASSERT_TRUE(ustal_katalogi(system_under(tmp)).has_value());
  // The strings end in a slash because names are appended to them directly, as in dir_user +
  // "tmp".
  EXPECT_EQ(dir_prog, (tmp / "prog").string() + "/");
  EXPECT_EQ(dir_user, (tmp / "local").string() + "/DODI_k5/");
  EXPECT_EQ(dir_common, (tmp / "common").string() + "/DODI_k5/");
  EXPECT_EQ(dir_docs, (tmp / "docs").string() + "/DODI_k5/");
  for (const auto& d : {dir_user, dir_common, dir_docs}) EXPECT_TRUE(fs::is_directory(d)) << d;
}

TEST(katalogi, shipped_files_are_found_in_the_build_tree_and_installed) {
  dira::test::temp_dir tmp;
  // The build tree: the style sets beside the executable.
  fs::create_directories(tmp / "build/app/style/Dira 2021");
  // cmake --install: bin/ and share/dirak5/.
  fs::create_directories(tmp / "usr/bin");
  fs::create_directories(tmp / "usr/share/dirak5/style/Dira 2021");
  // Beside the executable wins over an installed copy below it.
  fs::create_directories(tmp / "both/bin/style");
  // Both places hold a style folder here, so this case decides the order of the search.
  fs::create_directories(tmp / "both/share/dirak5/style");
  // Nothing shipped anywhere: the executable's folder.
  fs::create_directories(tmp / "bare/bin");
  // Another prefix than usr.
  fs::create_directories(tmp / "opt/bin");
  fs::create_directories(tmp / "opt/share/dirak5/style");
  // The settings lie beside the program where the shipped files are; installed, in etc/dirak5
  // of the prefix, beside it for a prefix named usr (/usr/bin reads /etc/dirak5/dirak5.ini).
  const struct {
    // The forms with a trailing slash matter because the parent of "usr/bin/" as a path is
    // "usr/bin" and not "usr". Taking the parent without dropping the slash would look for share
    // one level too deep.
    fs::path program, dane, ustawienia;
  } cases[] = {
      {tmp / "build/app", tmp / "build/app", tmp / "build/app/dirak5.ini"},
      {tmp / "build/app/", tmp / "build/app", tmp / "build/app/dirak5.ini"},
      {tmp / "usr/bin", tmp / "usr/share/dirak5", tmp / "etc/dirak5/dirak5.ini"},
      {tmp / "usr/bin/", tmp / "usr/share/dirak5", tmp / "etc/dirak5/dirak5.ini"},
      {tmp / "opt/bin", tmp / "opt/share/dirak5", tmp / "opt/etc/dirak5/dirak5.ini"},
      {tmp / "both/bin", tmp / "both/bin", tmp / "both/bin/dirak5.ini"},
      {tmp / "bare/bin", tmp / "bare/bin", tmp / "bare/bin/dirak5.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_danych_programu(c.program), c.dane) << c.program;
    EXPECT_EQ(plik_ustawien_programu(c.program), c.ustawienia) << c.program;
  }

  auto system = system_under(tmp);
  // With an installed layout the two strings differ: dir_prog stays at the executable and dir_dane
  // points to the shipped files.
  system.program = tmp / "usr/bin";
  ASSERT_TRUE(ustal_katalogi(system).has_value());
  EXPECT_EQ(dir_prog, (tmp / "usr/bin").string() + "/");
  EXPECT_EQ(dir_dane, (tmp / "usr/share/dirak5").string() + "/");
}

TEST(katalogi, portable_layout_moves_the_common_folders_only) {
  dira::test::temp_dir tmp;
  // A DODI_k5 folder beside the program, with this file in it, is what sets this layout apart from
  // the ordinary one.
  dira::test::write_file(tmp / "prog/DODI_k5/dxf_def.ini", "[x]\n");
  ASSERT_TRUE(ustal_katalogi(system_under(tmp)).has_value());
  const std::string portable = (tmp / "prog").string() + "/DODI_k5/";
  EXPECT_EQ(dir_common, portable);
  EXPECT_EQ(dir_docs, portable);
  EXPECT_EQ(dir_user, (tmp / "local").string() + "/DODI_k5/");
  EXPECT_TRUE(fs::is_directory(tmp / "common/DODI_k5"));  // made all the same
  EXPECT_TRUE(fs::is_directory(tmp / "docs/DODI_k5"));
}

TEST(katalogi, ustal_katalogi_fails_when_a_folder_cannot_be_made) {
  dira::test::temp_dir tmp;
  dira::test::write_file(tmp / "plik", "x");  // a file where a folder should go
  auto system = system_under(tmp);
  // A regular file blocks the creation of a folder below it even for root, whom permissions would
  // not stop.
  system.common_docs = tmp / "plik";
  EXPECT_FALSE(ustal_katalogi(system).has_value());
}

TEST(katalogi, working_folders_are_made_and_a_blocked_one_is_named) {
  dira::test::temp_dir tmp;
  // Sets dir_user and dir_docs, from which the working folders are named.
  ASSERT_TRUE(ustal_katalogi(system_under(tmp)).has_value());
  ASSERT_TRUE(utworz_katalogi_robocze().has_value());
  for (const auto& d : {dir_user + "tmp", dir_docs + "koperty", dir_docs + "zwrotki"}) EXPECT_TRUE(fs::is_directory(d)) << d;
  ASSERT_TRUE(utworz_katalogi_robocze().has_value()) << "existing folders are fine";

  fs::remove_all(dir_docs + "zwrotki");
  dira::test::write_file(dir_docs + "zwrotki", "x");  // a file where the folder should go
  const auto r = utworz_katalogi_robocze();
  ASSERT_FALSE(r.has_value());
  // The message has to contain the full path of the blocked folder, so that the user can find it.
  EXPECT_NE(r.error().text.find(dir_docs + "zwrotki/"), std::string::npos) << r.error().text;

  // The global is kept and put back for whatever runs later in the process. The check in between
  // is an EXPECT, which goes on after a failure, so the restoring line is still reached.
  const std::string docs = dir_docs;
  dir_docs.clear();  // never made relative to the current folder
  EXPECT_FALSE(utworz_katalogi_robocze().has_value());
  dir_docs = docs;
}

TEST(katalogi, linux_system_folders_follow_xdg) {
  // The result depends on the environment of the machine, so the checks ask for absolute paths and
  // an existing program folder, not for fixed names.
  const auto f = foldery_systemu_linux();
  EXPECT_TRUE(f.program.is_absolute());
  EXPECT_TRUE(fs::exists(f.program));
  EXPECT_TRUE(f.user_data.is_absolute());
  EXPECT_TRUE(f.common_docs.is_absolute());
}

TEST(katalogi, plik_dostepny) {
  dira::test::temp_dir tmp;
  // A missing file counts as available, since nothing stands in the way of writing it.
  EXPECT_TRUE(plik_dostepny(tmp / "brak.txt"));
  const auto file = tmp / "plik.txt";
  dira::test::write_file(file, "x");
  EXPECT_TRUE(plik_dostepny(file));

  {  // another holder with an exclusive lock
    // The lock belongs to this open file description, so a second open of the same file conflicts
    // with it even within one process. Closing the descriptor releases the lock, and the file is
    // available again below.
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(plik_dostepny(file));
    EXPECT_EQ(msg_brak_dostepu_do_pliku(file), "Brak dostępu do pliku \"" + file.string() +
                                                   "\"\r\nSprawdź czy nie jest on otwarty w innym programie.");
    ::close(fd);
  }
  EXPECT_TRUE(plik_dostepny(file));

  if (::geteuid() != 0) {  // root writes anything
    // Reading is still allowed, so the refusal shows that available means writable.
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_FALSE(plik_dostepny(file));
  }
}

TEST(katalogi, file_name_cleaning) {
  struct row {
    const char* in;
    const char* popraw;
    const char* czysta;
    const char* czysta_strict;
  };
  // The first form replaces forbidden characters one for one and leaves blanks at the ends. The
  // second uses blanks and trims, and two in a row inside a name become a blank and an underscore:
  // "a: b" gives "a _b". The strict form also turns dots and inner blanks into underscores, so an
  // extension does not survive it: "a_b_c_pdf".
  const row rows[] = {
      {"a:b/c.pdf", "a_b_c.pdf", "a b c.pdf", "a_b_c_pdf"},
      {"a: b", "a_ b", "a _b", "a__b"},
      {"dodi.nowa", "dodi.nowa", "dodi.nowa", "dodi_nowa"},
      {"  x y  ", "  x y  ", "x y", "x_y"},
      {"Łódź <1>|2", "Łódź _1__2", "Łódź _1 _2", "Łódź__1__2"},
      {"\tn@me?\r\n", "_n_me___", "n me", "n_me_"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(plik_nazwa_popraw(r.in), r.popraw);
    EXPECT_EQ(plik_nazwa_czysta(r.in, false), r.czysta);
    EXPECT_EQ(plik_nazwa_czysta(r.in, true), r.czysta_strict);
  }
}

// Supplies sample job data and a base path. The test framework builds a new object for each test,
// so each starts with its own temporary folder.
class folder_pracy_test : public ::testing::Test {
 protected:
  dira::test::temp_dir tmp;
  // Level codes 1, 3, 4, 7 and 8 in the tests below pick the text at that position in this list.
  // Code 9 joins parcels and purpose, 10 gives "15", 11 gives "Polna", and 0 ends the scheme.
  dane_pracy praca{"mazowieckie", "warszawski", "Łomianki", "0001", "P.1.2026", "141201_1",
                   "12/3", "podział", "15", "Polna"};
  ustawienia_folderu_pracy options() const {
    ustawienia_folderu_pracy u;
    // The base is named but not created, which lets a test check what happens when it is missing.
    u.dir_baza = (tmp / "Prace").string() + "/";
    return u;
  }
};

TEST_F(folder_pracy_test, builds_levels_with_their_separators) {
  fs::create_directories(tmp / "Prace");
  auto u = options();
  // dir_p holds the level codes and dir_z what stands between them: entry 0 joins levels 0 and 1.
  // Code 0 starts a new folder, 1 is a blank, 2 an underscore and 3 a dash. Here 4, 10 and the
  // underscore give "0001_15".
  u.dir_p = {4, 10, 0, 0, 0};
  u.dir_z = {2, 0, 0, 0, 0};
  EXPECT_EQ(folder_pracy(praca, u).folder, (tmp / "Prace/0001_15").string());
  EXPECT_TRUE(fs::is_directory(tmp / "Prace/0001_15"));

  u.dir_p = {1, 3, 8, 0, 0};
  // The first 0 opens a folder below "mazowieckie"; the 1 then joins the next two levels by a
  // blank into one name.
  u.dir_z = {0, 1, 0, 0, 0};
  EXPECT_EQ(folder_pracy(praca, u).folder, (tmp / "Prace/mazowieckie/Łomianki podział").string());

  u.dir_baza = (tmp / "Prace").string();  // Windows-style separators are read too
  for (char& c : u.dir_baza)
    if (c == '/') c = '\\';
  // The leading slash is put back so that the path stays absolute on this platform.
  if (u.dir_baza.front() == '\\') u.dir_baza.front() = '/';
  u.dir_p = {10, 0, 0, 0, 0};
  EXPECT_EQ(folder_pracy(praca, u).folder, (tmp / "Prace/15").string());
}

TEST_F(folder_pracy_test, nothing_without_base_or_first_level) {
  auto u = options();
  u.dir_p = {4, 0, 0, 0, 0};
  // Prace does not exist yet, so no folder is made and the flag reports the missing base.
  const auto bez_bazy = folder_pracy(praca, u);
  EXPECT_EQ(bez_bazy.folder, "");
  EXPECT_TRUE(bez_bazy.brak_bazy) << "the user is told";

  // From here on the base exists, so the empty result below can come only from the missing first
  // level.
  fs::create_directories(tmp / "Prace");
  u.dir_p = {0, 4, 0, 0, 0};
  EXPECT_EQ(folder_pracy(praca, u).folder, "");
  EXPECT_TRUE(fs::is_empty(tmp / "Prace"));

  u.dir_baza.clear();
  EXPECT_EQ(folder_pracy(praca, u).folder, "");
  EXPECT_FALSE(folder_pracy(praca, u).brak_bazy) << "no base set is no missing base";
}

// The whole scheme in one table: the levels and what joins them, where the levels stop, and level
// texts that hold separators or dots, each naming one folder inside the base (a number such as
// PG/5/2016 used to give no folder at all, without a word).
TEST_F(folder_pracy_test, the_scheme_names_one_folder_inside_the_base_for_any_level_text) {
  struct row {
    const char* name;
    std::array<int, 5> p, z;
    std::string numer, dzialki;
    const char* expected;  ///< under Prace/; nullptr: no folder
  };
  // Characters that would split a path are replaced before the levels are joined: "PG/5/2016"
  // becomes the single name "PG_5_2016", and a line break is replaced too. A level made up of dots
  // alone has them replaced as well, so ".." gives "__", even when an underscore and another level
  // follow. Dots inside a longer text stay, as in "a_.._..", because they no longer form a path
  // step.
  const row rows[] = {
      {"one level", {10, 0, 0, 0, 0}, {}, "15", "12/3", "15"},
      {"three levels, new folder and blank", {3, 10, 8, 0, 0}, {0, 1, 0, 0, 0}, "15", "12/3", "Łomianki/15 podział"},
      {"underscore and dash", {4, 10, 11, 0, 0}, {2, 3, 0, 0, 0}, "15", "12/3", "0001_15-Polna"},
      {"parcels and purpose", {9, 0, 0, 0, 0}, {}, "15", "7", "7 podział"},
      {"the last separator is dropped", {10, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, "15", "12/3", "15"},
      {"an empty level ends the scheme", {3, 7, 10, 0, 0}, {0, 0, 0, 0, 0}, "15", "", "Łomianki"},
      {"a level set to nothing ends it", {3, 0, 10, 0, 0}, {}, "15", "12/3", "Łomianki"},
      {"no first level, no folder", {0, 3, 0, 0, 0}, {}, "15", "12/3", nullptr},
      {"an empty first level, no folder", {10, 3, 0, 0, 0}, {}, "", "12/3", nullptr},
      {"a number with slashes", {3, 10, 0, 0, 0}, {0, 0, 0, 0, 0}, "PG/5/2016", "12/3", "Łomianki/PG_5_2016"},
      {"parcels with a slash, several lines", {7, 0, 0, 0, 0}, {}, "15", "12/3\n12/4", "12_3_12_4"},
      {"parent folder", {10, 3, 0, 0, 0}, {0, 0, 0, 0, 0}, "..", "12/3", "__/Łomianki"},
      {"parent folder as the last level", {3, 10, 0, 0, 0}, {0, 2, 0, 0, 0}, "..", "12/3", "Łomianki/__"},
      {"current folder", {10, 0, 0, 0, 0}, {}, ".", "12/3", "_"},
      {"backslashes and dots", {10, 0, 0, 0, 0}, {}, "a\\..\\..", "12/3", "a_.._.."},
      {"absolute", {10, 0, 0, 0, 0}, {}, "/etc", "12/3", "_etc"},
      {"dots joined to the next level", {10, 3, 0, 0, 0}, {2, 0, 0, 0, 0}, "..", "12/3", "___Łomianki"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A new base for each row, so that the checks for an empty base and for its neighbours see
    // this row's folders alone.
    dira::test::temp_dir base;
    fs::create_directories(base / "Prace");
    ustawienia_folderu_pracy u;
    u.dir_baza = (base / "Prace").string();
    u.dir_p = r.p;
    u.dir_z = r.z;
    // A copy, since the row overwrites the number and the parcels.
    dane_pracy p = praca;
    p.numer = r.numer;
    p.dzialki = r.dzialki;
    const auto f = folder_pracy(p, u);
    if (!r.expected) {
      EXPECT_EQ(f.folder, "");
      EXPECT_TRUE(fs::is_empty(base / "Prace"));
      continue;
    }
    EXPECT_EQ(f.folder, (base / "Prace" / r.expected).string());
    EXPECT_TRUE(fs::is_directory(base / "Prace" / r.expected));
    // Nothing was made beside the base.
    std::vector<std::string> obok;
    // A level text that climbed out of the base would leave a second entry here.
    for (const auto& e : fs::directory_iterator(base.path())) obok.push_back(e.path().filename().string());
    EXPECT_EQ(obok, std::vector<std::string>{"Prace"});
  }
}

TEST(katalogi, wersja_glowna_is_the_build_major_version) { EXPECT_GE(wersja_glowna(), 0); }

// A save dialog opens where the user last saved, never in the hidden per-user data folder, and
// a folder that is gone gives the user's documents again.
TEST(katalog_zapisu, the_last_folder_saved_to_unless_it_is_gone_or_the_programs_own) {
  // The steps share one ini file, and each lookup answers for the path remembered last, so their
  // order matters.
  dira::test::temp_dir dir;
  const fs::path user = dir / "dane_uzytkownika", dokumenty = dir / "Dokumenty", wyniki = dir / "wyniki";
  for (const auto& k : {user / "tmp", dokumenty, wyniki}) fs::create_directories(k);
  const fs::path ini = user / "opcje.ini";
  const std::string user_slash = user.string() + "/";  // as the program keeps it
  EXPECT_EQ(katalog_zapisu(ini, user_slash, dokumenty), dokumenty) << "nothing saved yet";
  // The file's folder is what is remembered; the file itself does not have to exist.
  zapamietaj_katalog_zapisu(ini, wyniki / "raport.pdf");
  EXPECT_EQ(katalog_zapisu(ini, user_slash, dokumenty), wyniki);
  // This folder exists, so it is refused for lying inside the user data folder, at whatever depth.
  zapamietaj_katalog_zapisu(ini, user / "tmp" / "x.pdf");
  EXPECT_EQ(katalog_zapisu(ini, user_slash, dokumenty), dokumenty) << "the per-user data folder";
  zapamietaj_katalog_zapisu(ini, dir / "usuniety" / "x.pdf");
  EXPECT_EQ(katalog_zapisu(ini, user_slash, dokumenty), dokumenty) << "a folder that is gone";
  // Remembered before it is created, which shows that existence counts at the time of the lookup.
  // Its name begins with that of the user data folder, so comparing bare text without the closing
  // slash would refuse it wrongly.
  zapamietaj_katalog_zapisu(ini, dir / "dane_uzytkownika_2" / "x.pdf");
  fs::create_directories(dir / "dane_uzytkownika_2");
  EXPECT_EQ(katalog_zapisu(ini, user_slash, dokumenty), dir / "dane_uzytkownika_2") << "a name that only begins alike";
}

}  // namespace
