#pragma once
// As-you-type spelling marks: a red wavy underline under each word its checker rejects.
// Made by spell_checker::attach() and owned by its document; GUI thread only.

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace kit::text {

class spell_checker;

class spell_highlighter : public QSyntaxHighlighter {
 public:
  spell_highlighter(QTextDocument* document, const spell_checker* checker);

  /// nullptr leaves the document unmarked (the checker is going away).
  void set_checker(const spell_checker* checker);

 protected:
  /// Words are runs of letters, digits and combining marks, with an apostrophe allowed between
  /// letters; a run holding a digit (a parcel number, a code) is not a word to check.
  void highlightBlock(const QString& text) override;

 private:
  const spell_checker* m_checker;
  QTextCharFormat m_misspelt;
};

}  // namespace kit::text
