// The editor's table commands on a letter's table of percent columns: rows and columns added
// and removed, cells merged and split, the border switched; the columns keep filling the
// table (their percentages add up to 100), so the RTF's last cell still ends at the margin.
#include "kit/text/ui/rich_editor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>

#include <numeric>

namespace {

using kit::text::rich_document;

QAction* polecenie(kit::text::rich_editor& e, const QString& tekst) {
  for (QAction* a : e.tool_bar()->actions())
    if (a->menu() && a->text() == QStringLiteral("Tabela"))
      for (QAction* b : a->menu()->actions())
        if (b->text() == tekst) return b;
  return nullptr;
}

std::vector<double> szerokosci(const QTextTable& t) {
  std::vector<double> out;
  for (const QTextLength& l : t.format().columnWidthConstraints())
    out.push_back(l.type() == QTextLength::PercentageLength ? l.rawValue() : -1);
  return out;
}

TEST(RichEditorTabele, ColumnsAddedAndRemovedKeepFillingTheTableAndCellsMergeAndSplit) {
  rich_document d;
  kit::text::rich_editor e;
  e.set_document(&d);
  QTextTableFormat f;
  f.setBorder(1);
  f.setCellSpacing(0);
  f.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 20), QTextLength(QTextLength::PercentageLength, 30),
                               QTextLength(QTextLength::PercentageLength, 50)});
  QTextCursor c(&d.body());
  QTextTable* t = c.insertTable(2, 3, f);
  auto stan_w = [&](int r, int k) {
    QTextCursor w = t->cellAt(r, k).firstCursorPosition();
    e.text_edit()->setTextCursor(w);
  };
  for (const char* n : {"Wstaw wiersz", "Wstaw kolumnę", "Usuń wiersz", "Usuń kolumnę", "Połącz komórki",
                        "Podziel komórkę", "Obramowanie"})
    ASSERT_TRUE(polecenie(e, QString::fromUtf8(n))) << n;

  // A column added beside the first takes half of its width.
  stan_w(0, 0);
  polecenie(e, QStringLiteral("Wstaw kolumnę"))->trigger();
  ASSERT_EQ(t->columns(), 4);
  EXPECT_EQ(szerokosci(*t), (std::vector<double>{10, 10, 30, 50}));
  // A column removed gives its width to the one before it (the first to the one after).
  stan_w(0, 3);
  polecenie(e, QStringLiteral("Usuń kolumnę"))->trigger();
  EXPECT_EQ(szerokosci(*t), (std::vector<double>{10, 10, 80}));
  stan_w(0, 0);
  polecenie(e, QStringLiteral("Usuń kolumnę"))->trigger();
  EXPECT_EQ(szerokosci(*t), (std::vector<double>{20, 80}));

  stan_w(1, 0);
  polecenie(e, QStringLiteral("Wstaw wiersz"))->trigger();
  EXPECT_EQ(t->rows(), 3);
  polecenie(e, QStringLiteral("Usuń wiersz"))->trigger();
  EXPECT_EQ(t->rows(), 2);

  // Two cells of a row selected become one, and split again.
  QTextCursor zaz = t->cellAt(0, 0).firstCursorPosition();
  zaz.setPosition(t->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
  e.text_edit()->setTextCursor(zaz);
  polecenie(e, QStringLiteral("Połącz komórki"))->trigger();
  EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
  stan_w(0, 0);
  polecenie(e, QStringLiteral("Podziel komórkę"))->trigger();
  EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 1);

  polecenie(e, QStringLiteral("Obramowanie"))->trigger();
  EXPECT_EQ(t->format().border(), 0);
  polecenie(e, QStringLiteral("Obramowanie"))->trigger();
  EXPECT_GT(t->format().border(), 0);

  // Kept through the native format, and the RTF's cells end at 20 % and at the margin.
  rich_document z;
  ASSERT_TRUE(z.load(d.save()));
  const QByteArray rtf = z.save(kit::text::text_format::rtf);
  EXPECT_TRUE(rtf.contains("\\cellx2041")) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("\\cellx10205"));
  EXPECT_TRUE(rtf.contains("\\clbrdrl\\brdrs"));
}

}  // namespace
