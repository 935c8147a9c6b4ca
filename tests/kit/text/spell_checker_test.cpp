/*
 * Runs the spell checker on small Hunspell-style .aff/.dic pairs and user word files written
 * afresh into a temporary folder. Tests load dictionaries singly or by folder, then ask check()
 * and suggest() about words, so loading, text encoding and lookup are exercised together. User
 * words follow a second path: they are added through the checker, read back as raw file bytes and,
 * in one test, reopened by a second checker. As check() accepts every word while no dictionary is
 * loaded, a rejected word also proves that one is in use.
 */
#include "kit/text/spell_checker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/text/dictionary_fixtures.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using kit::text::dictionary_fault;
using kit::text::spell_checker;

class spell_checker_test : public ::testing::Test {
 protected:
  // Declared before the checker and so destroyed after it: the folder outlives the object that
  // loaded files from it.
  dira::test::temp_dir tmp;
  spell_checker checker;
};

TEST_F(spell_checker_test, folder_pairs_are_found_by_stem_and_orphans_skipped) {
  kit::text::test::write_utf8_dictionary(tmp.path(), "maly");
  kit::text::test::write_latin2_dictionary(tmp.path(), "latin2");
  // An .aff without its .dic is no pair, so "sierota" must not appear among the stems.
  dira::test::write_file(tmp / "sierota.aff", "SET UTF-8\n");
  dira::test::write_file(tmp / "notatki.txt", "nic\n");

  // "maly" is written first but "latin2" is expected first: the result is ordered by stem, not by
  // creation. A folder that does not exist gives an empty list, not an error.
  std::vector<std::string> stems;
  for (const auto& f : kit::text::dictionaries_in(tmp.path())) stems.push_back(f.stem());
  EXPECT_EQ(stems, (std::vector<std::string>{"latin2", "maly"}));
  EXPECT_TRUE(kit::text::dictionaries_in(tmp / "brak").empty());
}

// Two pairs in one folder, one UTF-8 and one ISO-8859-2: every word is judged by both.
TEST_F(spell_checker_test, words_are_checked_against_every_dictionary_of_a_folder) {
  kit::text::test::write_utf8_dictionary(tmp.path(), "maly");
  kit::text::test::write_latin2_dictionary(tmp.path(), "latin2");
  const auto outcome = checker.add_folder(tmp.path());
  EXPECT_EQ(outcome.loaded, (std::vector<std::string>{"latin2", "maly"}));
  EXPECT_TRUE(outcome.failed.empty());

  struct row {
    const char* name;
    QString word;
    bool expected;
  };
  // A word passes if either dictionary knows it: "kot" comes from the UTF-8 one, "żółw" from the
  // Latin-2 one. The Cyrillic "кот" only looks like "kot" and has no ISO-8859-2 form, so it must
  // be rejected, not lost in conversion. Text without letters, the empty string included, is never
  // an error.
  const row rows[] = {
      {"UTF-8 dictionary word", u"kot"_s, true},
      {"affixed form", u"koty"_s, true},
      {"Latin-2 word with Polish letters", u"żółw"_s, true},
      {"Latin-2 word with two soft letters", u"źdźbło"_s, true},
      {"capitalised at a sentence start", u"Żółw"_s, true},
      {"unknown word", u"kto"_s, false},
      {"Polish letters left out", u"zolw"_s, false},
      {"letter outside Latin-2", u"кот"_s, false},
      {"digits only", u"12345"_s, true},
      {"parcel number", u"123/4"_s, true},
      {"punctuation only", u"—!?"_s, true},
      {"empty", QString(), true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(checker.check(r.word), r.expected);
  }
}

TEST_F(spell_checker_test, suggestions_come_back_as_utf8_without_repeats) {
  kit::text::test::write_utf8_dictionary(tmp.path(), "maly");
  kit::text::test::write_latin2_dictionary(tmp.path(), "latin2");
  checker.add_folder(tmp.path());

  // The suggestion comes from the ISO-8859-2 dictionary, so its bytes must be decoded by that
  // dictionary's own encoding before they are merged with the others.
  EXPECT_TRUE(checker.suggest(u"zółw").contains(u"żółw"_s));
  EXPECT_TRUE(checker.suggest(u"źdźbo").contains(u"źdźbło"_s));
  EXPECT_TRUE(checker.suggest(u"kto").contains(u"kot"_s));
  // "dom" is in both dictionaries.
  EXPECT_EQ(checker.suggest(u"dim").count(u"dom"_s), 1);
  // A number passes check(), so there is nothing to suggest for it.
  EXPECT_TRUE(checker.suggest(u"123").isEmpty());
}

// With nothing to judge by, every word is accepted; otherwise a machine without dictionaries would
// show whole texts as misspelt.
TEST_F(spell_checker_test, without_dictionaries_nothing_is_marked_wrong) {
  EXPECT_TRUE(checker.check(u"cokolwiek"));
  EXPECT_TRUE(checker.suggest(u"cokolwiek").isEmpty());
}

TEST_F(spell_checker_test, user_words_persist_across_reopening) {
  kit::text::test::write_utf8_dictionary(tmp.path(), "maly");
  const fs::path user_file = tmp / "uzytkownik" / "slownik.txt";  // the folder does not exist yet
  ASSERT_TRUE(checker.add_dictionary({tmp / "maly.aff", tmp / "maly.dic"}));
  ASSERT_TRUE(checker.open_user_dictionary(user_file));
  // Rejected first, so that the later acceptance can come only from the user's word.
  EXPECT_FALSE(checker.check(u"Kowalski"));
  EXPECT_TRUE(checker.add_user_word(u"Kowalski"_s));
  // Spaces around a word are trimmed before it is stored. A repeated word below still reports
  // success but is not written twice, while a blank one and one with an inner space are refused.
  EXPECT_TRUE(checker.add_user_word(u" źdźbłowy "_s));
  EXPECT_TRUE(checker.add_user_word(u"Kowalski"_s));
  EXPECT_FALSE(checker.add_user_word(u"   "_s));
  EXPECT_FALSE(checker.add_user_word(u"dwa słowa"_s));
  EXPECT_TRUE(checker.check(u"Kowalski"));
  // Three calls succeeded, yet the file holds two lines. It is read while the checker is still
  // alive, so words must reach the disk as they are added, not when the checker is destroyed.
  EXPECT_EQ(dira::test::read_file(user_file), "Kowalski\nźdźbłowy\n");

  spell_checker again;
  ASSERT_TRUE(again.add_dictionary({tmp / "maly.aff", tmp / "maly.dic"}));
  ASSERT_TRUE(again.open_user_dictionary(user_file));
  EXPECT_TRUE(again.check(u"Kowalski"));
  EXPECT_TRUE(again.check(u"źdźbłowy"));
  // Guards against a reopened checker that simply accepts everything.
  EXPECT_FALSE(again.check(u"Nowak"));
}

TEST_F(spell_checker_test, user_word_is_appended_on_a_new_line_after_a_file_without_one) {
  const fs::path user_file = tmp / "slownik.txt";
  // The literal is split because a hex escape takes every hex digit after it: "\xBFalfa" would
  // swallow the first "a". The file has a byte order mark, a CRLF and no final line break.
  dira::test::write_file(user_file, "\xEF\xBB\xBF" "alfa\r\nbeta");
  ASSERT_TRUE(checker.open_user_dictionary(user_file));
  EXPECT_EQ(checker.user_words(), (std::set<QString>{u"alfa"_s, u"beta"_s}));
  EXPECT_TRUE(checker.add_user_word(u"gamma"_s));
  // The old bytes stay as they were, mark and CRLF included. A line break goes in before the new
  // word, or the last line would read "betagamma".
  EXPECT_EQ(dira::test::read_file(user_file), "\xEF\xBB\xBF" "alfa\r\nbeta\ngamma\n");
}

// A user word known before a dictionary loads still gets that dictionary's case rules.
TEST_F(spell_checker_test, user_words_reach_dictionaries_loaded_later) {
  // The order matters here: the word is added while no dictionary is loaded, and the one loaded
  // afterwards must still learn it, or the capitalised form would be rejected.
  ASSERT_TRUE(checker.open_user_dictionary(tmp / "slownik.txt"));
  checker.add_user_word(u"żółwik"_s);
  kit::text::test::write_latin2_dictionary(tmp.path(), "latin2");
  ASSERT_TRUE(checker.add_dictionary({tmp / "latin2.aff", tmp / "latin2.dic"}));
  EXPECT_TRUE(checker.check(u"Żółwik"));
}

TEST_F(spell_checker_test, unusable_dictionaries_fail_clearly_and_change_nothing) {
  kit::text::test::write_utf8_dictionary(tmp.path(), "maly");
  // A good dictionary goes in first, so the end of the test can show that the failed loads left it
  // in place.
  ASSERT_TRUE(checker.add_dictionary({tmp / "maly.aff", tmp / "maly.dic"}));
  dira::test::write_file(tmp / "bez_liczby.aff", "SET UTF-8\n");
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end and leave the file empty.
  dira::test::write_file(tmp / "bez_liczby.dic", std::string("\x00\x01\xFFzz\nkot\n", 8));
  dira::test::write_file(tmp / "olbrzym.dic", "900000000\nkot\n");
  dira::test::write_file(tmp / "obce.aff", "SET NIEZNANE-99\n");
  dira::test::write_file(tmp / "obce.dic", "1\nkot\n");
  fs::create_directories(tmp / "katalog.dic");

  struct row {
    const char* name;
    kit::text::dictionary_files files;
    dictionary_fault expected;
  };
  const row rows[] = {
      {"missing .aff", {tmp / "brak.aff", tmp / "maly.dic"}, dictionary_fault::unreadable},
      {"missing .dic", {tmp / "maly.aff", tmp / "brak.dic"}, dictionary_fault::unreadable},
      {"folder in place of .dic", {tmp / "maly.aff", tmp / "katalog.dic"}, dictionary_fault::unreadable},
      {"no word count", {tmp / "bez_liczby.aff", tmp / "bez_liczby.dic"}, dictionary_fault::damaged},
      {"word count beyond the file", {tmp / "maly.aff", tmp / "olbrzym.dic"}, dictionary_fault::damaged},
      {"unknown encoding", {tmp / "obce.aff", tmp / "obce.dic"}, dictionary_fault::unknown_encoding},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto result = checker.add_dictionary(r.files);
    // An assertion rather than an expectation, as the lines below read the error, which a
    // successful result does not have.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, static_cast<int>(r.expected));
    EXPECT_FALSE(result.error().text.empty());
  }
  EXPECT_EQ(checker.dictionaries(), (std::vector<std::string>{"maly"}));
  // "kto" would pass if the failures had emptied the checker; its rejection shows that "maly"
  // still judges words.
  EXPECT_FALSE(checker.check(u"kto"));
}

TEST_F(spell_checker_test, folder_load_reports_bad_pairs_and_honours_skips) {
  kit::text::test::write_utf8_dictionary(tmp.path(), "maly");
  kit::text::test::write_latin2_dictionary(tmp.path(), "latin2");
  dira::test::write_file(tmp / "zepsuty.aff", "SET UTF-8\n");
  dira::test::write_file(tmp / "zepsuty.dic", "");

  // The skip list is in capitals while the files are in lower case: stems are compared without
  // regard to case. A skipped pair counts neither as loaded nor as failed.
  const std::vector<std::string> skip{"MALY"};
  const auto outcome = checker.add_folder(tmp.path(), skip);
  EXPECT_EQ(outcome.loaded, (std::vector<std::string>{"latin2"}));
  ASSERT_EQ(outcome.failed.size(), 1u);
  EXPECT_NE(outcome.failed[0].text.find("zepsuty.dic"), std::string::npos);
  // "kot" is only in the skipped dictionary, so it is wrong here.
  EXPECT_FALSE(checker.check(u"kot"));

  // Loading the same folder again adds no second copy.
  checker.add_folder(tmp.path(), skip);
  EXPECT_EQ(checker.dictionaries(), (std::vector<std::string>{"latin2"}));
}

// Depends on the machine: without an installed pl_PL dictionary the test is skipped, not failed.
TEST_F(spell_checker_test, system_polish_dictionary_when_installed) {
  const auto dirs = kit::text::system_dictionary_dirs();
  const auto files = kit::text::find_dictionary("pl_PL", dirs);
  if (!files) GTEST_SKIP() << "no pl_PL Hunspell dictionary installed";
  ASSERT_TRUE(checker.add_dictionary(*files));
  EXPECT_TRUE(checker.check(u"żółw"));
  EXPECT_TRUE(checker.check(u"źdźbło"));
  EXPECT_TRUE(checker.check(u"Działka"));
  EXPECT_FALSE(checker.check(u"zółw"));
  EXPECT_TRUE(checker.suggest(u"zółw").contains(u"żółw"_s));
}

}  // namespace
