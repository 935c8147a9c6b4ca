// The program's spell-checker set-up from wpspell.ini, dir_docs and dir_user.
#include "app/pisownia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/text/dictionary_fixtures.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using dira::test::write_file;
using kit::text::test::write_latin2_dictionary;
using kit::text::test::write_utf8_dictionary;

// Each row gets a fresh temp folder as dir_docs, so one row's wpspell.ini cannot reach the next.
// The list in pomin may be split by semicolons or commas, blanks are trimmed and empty entries
// dropped: " en_US; de_DE,,pl_PL " gives three names. A wlaczona that is not a number, such as
// "tak", leaves the default true.
TEST(ustawienia_pisowni, read_from_wpspell_ini_with_defaults) {
  struct row {
    const char* name;
    const char* ini;  // nullptr: no file
    bool wlaczona;
    std::vector<std::string> pomijane;
  };
  const row rows[] = {
      {"no file", nullptr, true, {}},
      {"switched off", "[Pisownia]\nwlaczona=0\n", false, {}},
      {"skip list with blanks and both separators", "[Pisownia]\npomin= en_US; de_DE,,pl_PL \n", true,
       {"en_US", "de_DE", "pl_PL"}},
      {"unreadable value keeps the default", "[Pisownia]\nwlaczona=tak\n", true, {}},
      {"other section only", "[Inne]\nwlaczona=0\n", true, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    dira::test::temp_dir docs;
    if (r.ini) write_file(docs / "wpspell.ini", r.ini);
    const auto u = dira::czytaj_ustawienia_pisowni(docs.path());
    EXPECT_EQ(u.wlaczona, r.wlaczona);
    EXPECT_EQ(u.pomijane, r.pomijane);
  }
}

// A fake system folder stands in for /usr/share/hunspell, so the tests need no installed dictionary.
class pisownia_test : public ::testing::Test {
 protected:
  // The user folder stays empty here, so a test that needs a word list or a wpspell.ini must write
  // it before calling ustaw().
  void SetUp() override {
    write_utf8_dictionary(system / "pl_PL", "pl_PL");
    write_utf8_dictionary(docs.path(), "maly");
    write_latin2_dictionary(docs.path(), "latin2");
  }
  // Passes the fixture's own checker and the fake system folder. A test may call it repeatedly on
  // the same checker, changing files in between.
  dira::wynik_pisowni ustaw() {
    const std::vector<fs::path> foldery{system / "pl_PL"};
    return dira::ustaw_pisownie(checker, docs.path(), user.path(), foldery);
  }

  dira::test::temp_dir system, docs, user;
  kit::text::spell_checker checker;
};

TEST_F(pisownia_test, system_dictionary_every_pair_of_dir_docs_and_user_words) {
  write_file(user / "slownik_uzytkownika.txt", "Kowalski\n");
  const auto w = ustaw();
  // The system dictionary comes first, then the dir_docs pairs by name: latin2 precedes maly
  // although SetUp writes maly first.
  EXPECT_EQ(w.slowniki, (std::vector<std::string>{"pl_PL", "latin2", "maly"}));
  EXPECT_TRUE(w.bledy.empty());
  EXPECT_TRUE(w.wlaczona);
  EXPECT_TRUE(checker.enabled());
  EXPECT_TRUE(checker.check(u"żółw"));
  EXPECT_TRUE(checker.check(u"Kowalski"));
  EXPECT_FALSE(checker.check(u"Nowak"));

  // New user words go to dir_user.
  EXPECT_TRUE(checker.add_user_word(QStringLiteral("Nowak")));
  // The new word is on disk as soon as add_user_word returns, after the existing one and on its
  // own line, with no separate save.
  EXPECT_EQ(dira::test::read_file(user / "slownik_uzytkownika.txt"), "Kowalski\nNowak\n");
}

TEST_F(pisownia_test, settings_switch_checking_off_and_skip_dictionaries) {
  // Skipped names match whatever their letter case: LATIN2 leaves out latin2.
  write_file(docs / "wpspell.ini", "[Pisownia]\nwlaczona=0\npomin=pl_PL;LATIN2\n");
  const auto w = ustaw();
  // Switching checking off does not stop the loading; the one pair not skipped is still listed.
  EXPECT_EQ(w.slowniki, (std::vector<std::string>{"maly"}));
  EXPECT_FALSE(w.wlaczona);
  EXPECT_FALSE(checker.enabled());
  EXPECT_FALSE(checker.check(u"żółw"));
}

TEST_F(pisownia_test, a_pl_PL_pair_in_dir_docs_replaces_the_system_one) {
  write_latin2_dictionary(docs.path(), "pl_PL");
  const auto w = ustaw();
  // The position tells which copy was loaded: pl_PL now stands last, sorted among the dir_docs
  // pairs, instead of first as the system one. It is also listed just once.
  EXPECT_EQ(w.slowniki, (std::vector<std::string>{"latin2", "maly", "pl_PL"}));
}

TEST_F(pisownia_test, a_damaged_pair_is_reported_and_the_rest_still_loads) {
  write_file(docs / "zepsuty.aff", "SET UTF-8\n");
  // A .dic file starts with its word count, so a first line of text makes this pair unreadable.
  write_file(docs / "zepsuty.dic", "bez liczby\n");
  const auto w = ustaw();
  EXPECT_EQ(w.slowniki, (std::vector<std::string>{"pl_PL", "latin2", "maly"}));
  // Has to be fatal, because the next line reads bledy[0].
  ASSERT_EQ(w.bledy.size(), 1u);
  EXPECT_NE(w.bledy[0].text.find("zepsuty.dic"), std::string::npos);
}

TEST_F(pisownia_test, setting_up_again_starts_from_scratch) {
  ustaw();
  checker.set_enabled(false);
  // Without its .dic the leftover maly.aff is no pair, so the second set-up must drop a dictionary
  // that the first one loaded. It must also undo set_enabled(false), as there is no wpspell.ini to
  // switch checking off.
  fs::remove(docs / "maly.dic");
  const auto w = ustaw();
  EXPECT_EQ(checker.dictionaries(), (std::vector<std::string>{"pl_PL", "latin2"}));
  EXPECT_EQ(w.slowniki, checker.dictionaries());
  EXPECT_TRUE(checker.enabled());
}

// The program-wide checker; pl_PL is skipped so the result does not depend on the machine.
TEST_F(pisownia_test, program_wide_checker_is_the_one_set_up) {
  write_file(docs / "wpspell.ini", "[Pisownia]\nwlaczona=0\npomin=pl_PL\n");
  const auto w = dira::ustaw_pisownie(docs.path(), user.path());
  EXPECT_EQ(dira::pisownia().dictionaries(), (std::vector<std::string>{"latin2", "maly"}));
  EXPECT_EQ(w.slowniki, dira::pisownia().dictionaries());
  EXPECT_FALSE(dira::pisownia().enabled());
  // This checker outlives the test. Left as it is, later tests in the same process would find it
  // switched off and holding dictionaries from a deleted temp folder.
  dira::pisownia().clear();
  dira::pisownia().set_enabled(true);
}

}  // namespace
