/*
 * Checks which words the spell checker underlines in a QTextDocument. The fixture loads two
 * dictionaries and a user word file, then fills a two-line document; each test attaches the
 * checker and compares the red wavy ranges, read from the block layouts, with expected positions.
 * Later tests change the settings, the user's words, the text or the checker's lifetime and read
 * the marks again.
 */
#include "kit/text/ui/spell_highlighter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>
#include <utility>
#include <vector>

#include "kit/text/dictionary_fixtures.h"
#include "kit/text/spell_checker.h"
#include "support/test_support.h"

namespace {

using namespace Qt::StringLiterals;

// Position of one underline: start and length count characters within the block, not within the
// document.
struct mark {
  int block, start, length;
  friend bool operator==(const mark&, const mark&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of mark;
// failures then print as {0,4,3} instead of raw bytes.
void PrintTo(const mark& m, std::ostream* os) { *os << "{" << m.block << "," << m.start << "," << m.length << "}"; }

// QSyntaxHighlighter puts its formats in each block's layout and leaves the document's own
// character formats alone, so the layouts are read here. Marks come out in block order.
std::vector<mark> misspelt_marks(const QTextDocument& doc) {
  std::vector<mark> marks;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (const auto& range : b.layout()->formats())
      if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline && range.format.underlineColor() == Qt::red)
        marks.push_back({b.blockNumber(), range.start, range.length});
  return marks;
}

class spell_highlighter_test : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::text::test::write_utf8_dictionary(tmp.path(), "maly");
    kit::text::test::write_latin2_dictionary(tmp.path(), "latin2");
    checker->add_folder(tmp.path());
    ASSERT_TRUE(checker->open_user_dictionary(tmp / "slownik.txt"));
    // Wrong: "kto" at 4 and "psy" at 18 of the first line, "zolw" at 0 and "d'om" at 15 of the
    // second; "12a" and "123/4" hold digits and are not words.
    doc.documentLayout();  // an editor's document has one; without it no change is signalled
    doc.setPlainText(u"kot kto żółw, 12a psy.\nzolw 123/4 dom d'om koty"_s);
  }

  dira::test::temp_dir tmp;
  // Held by pointer so that a test can destroy the checker while the document lives on.
  std::unique_ptr<kit::text::spell_checker> checker = std::make_unique<kit::text::spell_checker>();
  QTextDocument doc;
};

TEST_F(spell_highlighter_test, marks_exactly_the_misspelt_words) {
  checker->attach(&doc);
  EXPECT_EQ(misspelt_marks(doc), (std::vector<mark>{{0, 4, 3}, {0, 18, 3}, {1, 0, 4}, {1, 15, 4}}));
}

TEST_F(spell_highlighter_test, attaching_a_document_again_keeps_its_one_highlighter) {
  // Attaching must be idempotent: a second highlighter on the same document would do the work
  // twice. Another document gets its own.
  QSyntaxHighlighter* first = checker->attach(&doc);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(checker->attach(&doc), first);
  EXPECT_EQ(doc.findChildren<QSyntaxHighlighter*>().size(), 1);
  EXPECT_EQ(misspelt_marks(doc), (std::vector<mark>{{0, 4, 3}, {0, 18, 3}, {1, 0, 4}, {1, 15, 4}}));
  QTextDocument other;
  other.setPlainText(u"kto"_s);
  EXPECT_NE(checker->attach(&other), first);
  EXPECT_EQ(misspelt_marks(other), (std::vector<mark>{{0, 0, 3}}));
}

TEST_F(spell_highlighter_test, marks_follow_switching_user_words_and_the_checker_going_away) {
  checker->attach(&doc);
  checker->set_enabled(false);
  // No events are processed in between, so the marks must go at once when checking is switched
  // off.
  EXPECT_TRUE(misspelt_marks(doc).empty());
  checker->set_enabled(true);
  checker->add_user_word(u"kto"_s);
  EXPECT_EQ(misspelt_marks(doc), (std::vector<mark>{{0, 18, 3}, {1, 0, 4}, {1, 15, 4}}));

  // The document outlives the checker here, so the marks must vanish with it.
  checker.reset();
  EXPECT_TRUE(misspelt_marks(doc).empty());
  QCoreApplication::processEvents();
  // Typing after the checker has gone must not reach it.
  QTextCursor(&doc).insertText(u"xyz "_s);
  EXPECT_TRUE(misspelt_marks(doc).empty());
}

TEST_F(spell_highlighter_test, typing_rechecks_the_changed_block) {
  checker->attach(&doc);
  QCoreApplication::processEvents();  // the editor's event loop runs before the first key
  QTextCursor cursor(doc.lastBlock());
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.insertText(u" mlot"_s);
  const auto marks = misspelt_marks(doc);
  ASSERT_FALSE(marks.empty());
  // The second line has 24 characters, 0 to 23. The inserted space takes 24, so "mlot" starts at
  // 25 and is 4 long.
  EXPECT_EQ(marks.back(), (mark{1, 25, 4}));
}

}  // namespace
