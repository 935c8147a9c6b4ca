/*
 * Underlines the words a spell_checker rejects, one text block at a time as Qt asks for them;
 * set_checker marks the whole document again.
 */
#include "kit/text/ui/spell_highlighter.h"

#include <algorithm>

#include "kit/text/spell_checker.h"

namespace kit::text {

namespace {

bool word_char(QChar c) { return c.isLetterOrNumber() || c.isMark(); }
bool apostrophe(QChar c) { return c == u'\'' || c == u'\u2019'; }

}  // namespace

spell_highlighter::spell_highlighter(QTextDocument* document, const spell_checker* checker)
    : QSyntaxHighlighter(document), m_checker(checker) {
  m_misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  m_misspelt.setUnderlineColor(Qt::red);
}

void spell_highlighter::set_checker(const spell_checker* checker) {
  m_checker = checker;
  rehighlight();
}

void spell_highlighter::highlightBlock(const QString& text) {
  // Returning without setFormat leaves the block free of marks.
  if (!m_checker || !m_checker->enabled()) return;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (!word_char(text[i])) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    // "O'Neil" is one word, while "dogs'" ends before its apostrophe. text[i - 1] exists here,
    // because a word starts with a word_char and an apostrophe can only come later.
    while (i < n && (word_char(text[i]) || (apostrophe(text[i]) && i + 1 < n && text[i - 1].isLetter() &&
                                            text[i + 1].isLetter())))
      ++i;
    const QStringView word = QStringView(text).sliced(start, i - start);
    if (std::ranges::any_of(word, [](QChar c) { return c.isDigit(); })) continue;
    if (!m_checker->check(word)) setFormat(static_cast<int>(start), static_cast<int>(word.size()), m_misspelt);
  }
}

}  // namespace kit::text
