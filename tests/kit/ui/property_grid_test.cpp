#include "kit/ui/property_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using kit::ui::combo_item;
using kit::ui::display_for;
using kit::ui::editor_kind;
using kit::ui::property_grid;

QString q(const char* s) { return QString::fromUtf8(s); }

/// Sends a key to a widget as the keyboard would.
void key(QWidget* w, int k, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

void type(QWidget* w, const QString& text) {
  for (const QChar c : text) key(w, 0, QString(c));
}

/// The in-place editor the grid opened for its focused row.
template <class W>
W* open_editor(property_grid& g) {
  QApplication::processEvents();
  auto* tree = g.findChild<QTreeWidget*>();
  for (auto* w : tree->viewport()->findChildren<W*>())
    if (w->isVisible() || w->parentWidget()) return w;
  return nullptr;
}

TEST(PropertyGrid, ShowsEachKindsValueAndKeepsWhatItCannotRead) {
  const editor_kind kody = editor_kind::image_combo({{q("1"), q("1 - dokładność 1 m2")}, {q("2"), q("2 - 100 m2")}});
  const struct {
    const char* name;
    editor_kind kind;
    const char* value;
    const char* shown;
  } cases[] = {
      {"area in four decimals", editor_kind::number(4), "0.219", "0.2190"},
      {"height in two", editor_kind::number(2), "12.345", "12.35"},
      {"whole square metres", editor_kind::number(0), "138.4", "138"},
      {"decimal comma is not reinterpreted", editor_kind::number(2), "12,5", "12,5"},
      {"a word in a number row", editor_kind::number(2), "abc", "abc"},
      {"empty number", editor_kind::number(4), "", ""},
      {"yes", editor_kind::yes_no(), "true", "TAK"},
      {"no", editor_kind::yes_no(), "false", "NIE"},
      {"code with description", kody, "2", "2 - 100 m2"},
      {"code outside the list", kody, "7", "7"},
      {"date", editor_kind::date(), "2021-03-04", "2021-03-04"},
      {"date-time", editor_kind::date_time(), "2021-03-04T10:20:30", "2021-03-04T10:20:30"},
      {"date of a date-time text", editor_kind::date(), "2021-03-04T10:20:30", "2021-03-04"},
      {"malformed date", editor_kind::date(), "04.03.2021", "04.03.2021"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_for(c.kind, q(c.value)), q(c.shown));
  }
}

TEST(PropertyGrid, RowsKeepCaptionValueTagAndOrderThroughInsertMoveRemove) {
  property_grid g;
  g.add_row(q("idDzialki"), editor_kind::text(), q("1.1"), true);
  g.add_row(q("numerKW"), editor_kind::text(), q("KW/1"));
  g.add_row(q("JRG2"), editor_kind::button_edit(), q("PL_1"), true, 1);
  // A second value of numerKW goes right after the first.
  const int r = g.insert_row(2, q("numerKW"), editor_kind::text(), q("KW/2"));
  EXPECT_EQ(r, 2);
  ASSERT_EQ(g.row_count(), 4);
  EXPECT_EQ(g.caption(3), q("JRG2"));
  EXPECT_EQ(g.tag(3), 1);
  EXPECT_TRUE(g.bold(0));
  EXPECT_FALSE(g.bold(1));

  g.move_row(3, 0);
  EXPECT_EQ(g.caption(0), q("JRG2"));
  EXPECT_EQ(g.value(0), q("PL_1"));
  EXPECT_EQ(g.value(3), q("KW/2"));

  g.remove_row(2);
  ASSERT_EQ(g.row_count(), 3);
  EXPECT_EQ(g.value(2), q("KW/2"));

  // A child row is numbered right after its parent.
  const int child = g.add_row(q("ofu"), editor_kind::text(), q("R"), false, 0, 0);
  EXPECT_EQ(child, 1);
  EXPECT_EQ(g.parent_row(1), 0);
  EXPECT_EQ(g.caption(2), q("idDzialki"));
  g.remove_row(0);  // the parent takes its child along
  EXPECT_EQ(g.row_count(), 2);
  EXPECT_EQ(g.caption(0), q("idDzialki"));
}

TEST(PropertyGrid, ATypedValueIsPostedAtOnceWithAPointAndSetValueIsSilent) {
  property_grid g;
  g.show();
  g.add_row(q("wysokosc"), editor_kind::number(2));
  int changes = 0;
  QObject::connect(&g, &property_grid::value_changed, [&](int row) {
    EXPECT_EQ(row, 0);
    ++changes;
  });
  g.set_focused_row(0);
  auto* ed = open_editor<QLineEdit>(g);
  ASSERT_NE(ed, nullptr);
  type(ed, q("12,5"));
  EXPECT_EQ(g.value(0), q("12.5"));  // posted while typing, "," read as the decimal point
  EXPECT_EQ(changes, 4);
  type(ed, q("x"));  // refused by the number editor
  EXPECT_EQ(g.value(0), q("12.5"));

  g.set_value(0, q("3"));
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(g.display_text(0), q("3.00"));
}

TEST(PropertyGrid, DeleteEmptiesListsButNotTextAndEnterMovesOn) {
  property_grid g;
  g.show();
  g.add_row(q("status"), editor_kind::image_combo({{q("i"), q("i - istniejący")}}), q("i"));
  g.add_row(q("wladajacy"), editor_kind::text(), q("PGE"));
  g.set_focused_row(0);
  auto* combo = open_editor<QComboBox>(g);
  ASSERT_NE(combo, nullptr);
  key(combo, Qt::Key_Delete);
  EXPECT_EQ(g.value(0), QString());

  g.set_focused_row(1);
  auto* text = open_editor<QLineEdit>(g);
  ASSERT_NE(text, nullptr);
  text->end(false);  // in a text editor Delete removes the character after the cursor, as anywhere
  key(text, Qt::Key_Delete);
  EXPECT_EQ(g.value(1), q("PGE"));
  g.set_focused_row(0);
  QApplication::processEvents();
  combo = open_editor<QComboBox>(g);
  ASSERT_NE(combo, nullptr);
  key(combo, Qt::Key_Return);
  EXPECT_EQ(g.focused_row(), 1);
}

TEST(PropertyGrid, ButtonRowsReportTheirButtonAndEditorsLeftUntouchedChangeNothing) {
  property_grid g;
  g.show();
  g.add_row(q("JRG2"), editor_kind::button_edit(), q("PL_1"), false, 1);
  g.add_row(q("dataPrzyjeciaDoZasobu"), editor_kind::date());
  int clicked = -1;
  QObject::connect(&g, &property_grid::button_clicked, [&](int row, int) {
    clicked = row;
    g.set_value(row, q("PL_2"));
  });
  g.set_focused_row(0);
  auto* b = open_editor<QToolButton>(g);
  ASSERT_NE(b, nullptr);
  b->click();
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(g.value(0), q("PL_2"));

  // Opening and leaving an empty date row must not write today's date into it.
  g.set_focused_row(1);
  QApplication::processEvents();
  g.post_editor();
  g.set_focused_row(0);
  EXPECT_EQ(g.value(1), QString());
  EXPECT_EQ(g.value(0), q("PL_2"));
}

}  // namespace
