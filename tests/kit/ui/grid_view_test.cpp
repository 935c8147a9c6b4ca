// The grid over a memory table: sorting by a hidden key, marks that survive sorting and
// filters, the filter box, the filter row, the find panel in both modes, the navigator, the
// row indicator's check boxes and the column chooser.
#include "kit/ui/grid_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

namespace {

using kit::mem::ftype;
using kit::ui::filter_item;
using kit::ui::find_mode;
using kit::ui::grid_view;
using kit::ui::selection_order;
using kit::ui::table_model;

// Four rows in a memory table, shown by a grid through a model. The "id" field is no column, but
// it is the key by which the tests name rows: lists such as {2, 1, 3, 4} are ids in display order.
class grid : public ::testing::Test {
 protected:
  void SetUp() override {
    t.define({{"id", ftype::int32}, {"idd", ftype::text, 40}, {"obr", ftype::text, 20}, {"klucz", ftype::text, 20}});
    t.create();
    // The key makes 2 < 10 < 10/1 although the texts order otherwise.
    add(1, "A.10", "Tros", "k10");
    // As plain text "A.10" and "A.10/1" come before "A.2"; by the keys k02, k10, k10/1, l07 the
    // order is 2, 1, 3, 4.
    add(2, "A.2", "Tros", "k02");
    add(3, "A.10/1", "Leszno", "k10/1");
    add(4, "B.7", "Leszno", "l07");
    m.add_column({"idd", "Ident. dz."});
    m.add_column({"obr", "Obręb"});
    m.add_column({"klucz", "klucz"});
    g.set_model(&m);
    g.set_multiselect(true);
    // Sorting the "idd" column compares "klucz" instead, while the cells go on showing "idd".
    g.set_sort_key("idd", "klucz");
    g.sort_by("idd");
  }
  // Appends and posts one row. The integer is widened to int64_t and the texts are made
  // std::string to suit the field setter.
  void add(int id, const char* idd, const char* obr, const char* klucz) {
    t.append();
    t.set("id", int64_t{id});
    t.set("idd", std::string(idd));
    t.set("obr", std::string(obr));
    t.set("klucz", std::string(klucz));
    ASSERT_TRUE(t.post());
  }
  // Turns the rows on display, in their order from the top, into keys, so expectations do not
  // depend on where a row lies in the table.
  std::vector<int64_t> shown() const {
    std::vector<int64_t> out;
    for (const int r : g.display_order_rows()) out.push_back(g.key_of(r));
    return out;
  }
  kit::mem::table t;
  table_model m{t};
  grid_view g;
};

TEST_F(grid, a_column_sorts_by_its_hidden_key_and_other_columns_by_their_values) {
  EXPECT_EQ(shown(), (std::vector<int64_t>{2, 1, 3, 4}));
  g.sort_by("idd", Qt::DescendingOrder);
  EXPECT_EQ(shown(), (std::vector<int64_t>{4, 3, 1, 2}));
  // "obr" has no key of its own, so its own text decides and a Leszno row comes before the Tros
  // ones.
  g.sort_by("obr");
  EXPECT_EQ(g.display_text(g.display_order_rows().front(), "obr"), "Leszno");
}

// A text column without a key: the Polish alphabet and numbers by value, both ways.
TEST_F(grid, a_text_column_sorts_in_the_polish_order) {
  // By character code Ć, Ł and Ż would all fall after Z, and "Wola 10" would come before "Wola 9".
  // Ids follow the array from 1, so Ćmielów is 5 and Żelazowa Wola is 1.
  const char* obreby[] = {"Żelazowa Wola", "Zaborów", "Łazy", "Lasek", "Ćmielów", "Wola 10", "Wola 9"};
  // The refill happens between disabling and enabling the controls, so the grid meets the seven
  // rows as one change.
  t.disable_controls();
  t.empty();
  for (int i = 0; i < 7; ++i) add(i + 1, "", obreby[i], "");
  t.enable_controls();
  g.sort_by("obr");
  // Ćmielów, Lasek, Łazy, Wola 9, Wola 10, Zaborów, Żelazowa Wola (the order of ICU's pl_PL).
  EXPECT_EQ(shown(), (std::vector<int64_t>{5, 4, 3, 7, 6, 2, 1}));
  g.sort_by("obr", Qt::DescendingOrder);
  EXPECT_EQ(shown(), (std::vector<int64_t>{1, 2, 6, 7, 3, 4, 5}));
}

TEST_F(grid, a_table_built_anew_is_sorted_by_the_key_again) {
  // A reload defines the table afresh: the proxy sorts while the model resets.
  t.disable_controls();
  // The fields are dropped and defined again, so a sort key remembered by field position alone
  // could go stale.
  t.close();
  t.clear_definitions();
  t.define({{"id", ftype::int32}, {"idd", ftype::text, 40}, {"obr", ftype::text, 20}, {"klucz", ftype::text, 20}});
  t.create();
  add(5, "A.10", "Tros", "k10");
  add(6, "A.9", "Tros", "k09");
  t.enable_controls();
  // By text "A.10" would come before "A.9" and give 5, 6. The order 6, 5 shows that the keys k09
  // and k10 are compared, though neither the sort key nor the sort was set again.
  EXPECT_EQ(shown(), (std::vector<int64_t>{6, 5}));
}

TEST_F(grid, marks_live_by_key_through_sorting_and_filters_but_hidden_rows_take_no_part) {
  ASSERT_TRUE(g.set_marked(3, true));
  ASSERT_TRUE(g.set_marked(2, true));
  EXPECT_FALSE(g.set_marked(99, true)) << "no such row";
  // Marks are remembered in the order they were made, 3 then 2; the display order of the same rows
  // is 2 then 3.
  EXPECT_EQ(g.selected_keys(selection_order::selection), (std::vector<int64_t>{3, 2}));
  EXPECT_EQ(g.selected_keys(selection_order::display), (std::vector<int64_t>{2, 3}));

  g.add_filter({"obr", "Tros", "Obręb: Tros"});
  // Row 3 is in Leszno and now hidden. Its mark is kept but is not counted or returned.
  EXPECT_EQ(g.marked_count(), 1);
  EXPECT_EQ(g.selected_keys(), (std::vector<int64_t>{2}));
  // Both shown rows, 1 and 2, become marked and the inversion clears them again. Row 3, being
  // hidden, is touched by neither step, so it alone is left once the filter is cleared.
  g.mark_all_shown();
  g.invert_shown();
  EXPECT_TRUE(g.is_marked(3)) << "a hidden row keeps its mark";
  EXPECT_FALSE(g.is_marked(1));
  EXPECT_FALSE(g.is_marked(2));

  g.clear_filter();
  EXPECT_EQ(g.selected_keys(), (std::vector<int64_t>{3}));
  g.sort_by("idd", Qt::DescendingOrder);
  EXPECT_EQ(g.selected_keys(), (std::vector<int64_t>{3}));
}

TEST_F(grid, rows_that_leave_the_table_take_their_marks_and_locate_fails_on_hidden_rows) {
  g.set_marked(1, true);
  g.set_marked(4, true);
  // remove() takes the table's current row, so the cursor must be put on row 1 first. Its mark
  // goes with it and row 4 keeps its own.
  ASSERT_TRUE(t.locate("id", {int64_t{1}}));
  t.remove();
  EXPECT_EQ(g.selected_keys(), (std::vector<int64_t>{4}));
  g.add_filter({"idd", "A.%", "A"});
  // Row 4 is "B.7" and fails the filter "A.%": the row exists, but a hidden row cannot take the
  // focus.
  EXPECT_FALSE(g.locate_key(4));
  EXPECT_TRUE(g.locate_key(3));
  EXPECT_EQ(g.focused_key(), 3);
}

TEST_F(grid, filter_items_combine_and_can_be_switched_off) {
  // "%.1" finds nothing, as "A.10/1" ends in "/1" and not ".1"; "A._" takes "A.2" but not "A.10",
  // which has two characters after the dot. In the last case "leszno" matches "Leszno", so case is
  // ignored, and both items must hold, which leaves row 3.
  struct {
    const char* name;
    std::vector<filter_item> items;
    std::vector<int64_t> rows;
  } cases[] = {
      {"prefix", {{"idd", "A.%", "A"}}, {2, 1, 3}},
      {"ends with a dot and the number", {{"idd", "%.1", ""}}, {}},
      {"one character", {{"idd", "A._", ""}}, {2}},
      {"wildcard typed by the user", {{"idd", "%.1%", ""}}, {1, 3}},
      {"both", {{"idd", "A.%", ""}, {"obr", "leszno", "Obręb: Leszno"}}, {3}},
  };
  for (const auto& c : cases) {
    g.clear_filter();
    for (const auto& i : c.items) g.add_filter(i);
    EXPECT_EQ(shown(), c.rows) << c.name;
  }
  // An item without a caption is described by its field and pattern, one with a caption by the
  // caption, and the two are joined with "i". This reads the filters left by the loop, so the
  // order of the cases matters.
  EXPECT_EQ(g.filter_text(), "idd like A.% i Obręb: Leszno") << "the last case";
  g.set_filter_active(false);
  EXPECT_EQ(g.shown_count(), 4);
  EXPECT_FALSE(g.filter_active());
}

TEST_F(grid, the_record_filter_and_the_filter_row_narrow_the_rows_too) {
  g.set_marked(4, true);
  // The hook gets a table row and must turn it into a key itself, because marks are kept by key.
  g.record_filter = [&](int row) { return g.is_marked(g.key_of(row)); };
  g.refresh_filter();
  EXPECT_EQ(shown(), (std::vector<int64_t>{4}));
  g.clear_marks();
  // The hook's answer depends on marks the filter does not watch, so the test asks for a refresh
  // after clearing them.
  g.refresh_filter();
  EXPECT_EQ(g.shown_count(), 0) << "only marked rows, and none is marked";
  g.record_filter = {};
  g.show_filter_row(true);
  auto* box = g.findChild<QLineEdit*>("filter_row_obr");
  ASSERT_NE(box, nullptr);
  // Part of a word is enough and case is ignored: "lesz" finds both Leszno rows. The box is found
  // by its object name, "filter_row_" and the field.
  box->setText("lesz");
  EXPECT_EQ(shown(), (std::vector<int64_t>{3, 4}));
}

TEST_F(grid, the_find_panel_filters_or_goes_to_matches) {
  g.show_find_panel(true, 0, "Szukaj...", find_mode::filter);
  // Row 1 has "Tros" and "A.10". Row 2 has the first word but no "10", and row 3 has "10" but lies
  // in Leszno.
  g.set_find_text("tros 10");
  EXPECT_EQ(shown(), (std::vector<int64_t>{1})) << "every word must occur, in any column";
  // Quotes make one phrase and are not searched for themselves; only "A.10/1" contains "A.10/".
  g.set_find_text("\"A.10/\"");
  EXPECT_EQ(shown(), (std::vector<int64_t>{3}));
  g.clear_find();
  EXPECT_EQ(g.shown_count(), 4);

  g.set_find_mode(find_mode::search);
  g.set_find_text("leszno");
  EXPECT_EQ(g.shown_count(), 4) << "searching hides nothing";
  // Setting the text already moves to the first match, row 3, so the first find_next() goes on to
  // row 4 and the second returns to row 3.
  EXPECT_EQ(g.focused_key(), 3);
  EXPECT_TRUE(g.find_next());
  EXPECT_EQ(g.focused_key(), 4);
  EXPECT_TRUE(g.find_next());
  EXPECT_EQ(g.focused_key(), 3) << "wraps";
  g.set_find_text("nic takiego");
  EXPECT_FALSE(g.find_next());
}

TEST_F(grid, the_navigator_counts_the_shown_and_the_marked_rows) {
  g.set_navigator_text("[RecordIndex] z [RecordCount] (zaz. [MarkedCount])");
  // Display rows count from 0 but the navigator from 1, so display row 1 reads as "2 z 4".
  ASSERT_TRUE(g.focus_display_row(1));
  g.set_marked(1, true);
  g.set_marked(4, true);
  EXPECT_EQ(g.navigator_text(), "2 z 4 (zaz. 2)");
  g.add_filter({"obr", "Tros", ""});
  // The filter hides row 4 and its mark leaves the count. Only the last 8 characters, the length
  // of "(zaz. 1)", are compared, so the record position is left open.
  EXPECT_EQ(g.navigator_text().right(8), "(zaz. 1)");
}

TEST_F(grid, check_boxes_in_the_indicator_and_the_corner_and_the_space_bar_toggle_marks) {
  g.resize(400, 300);
  g.show();
  // The grid is shown and laid out first, because the click position is worked out from the
  // header's real geometry.
  QApplication::processEvents();
  auto* header = g.view()->verticalHeader();
  // The middle of the first row's section; x = 5 falls on the check box near the left edge.
  const int y = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, y), header->viewport()->mapToGlobal(QPointF(5, y)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &press);
  EXPECT_EQ(g.selected_keys(), (std::vector<int64_t>{2})) << "the first shown row";

  QAbstractButton* corner = nullptr;
  // QTableView's corner button has no public accessor. Searching direct children only keeps
  // buttons deeper in the view from being taken for it.
  for (auto* b : g.view()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) corner = b;
  ASSERT_NE(corner, nullptr);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), corner->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  // Row 2 is already marked from the click above, so this first release starts from a partly
  // marked list and the second from a fully marked one.
  QApplication::sendEvent(corner, &up);
  EXPECT_EQ(g.marked_count(), 4) << "not all were marked: all are";
  QApplication::sendEvent(corner, &up);
  EXPECT_EQ(g.marked_count(), 0) << "all were marked: none is";

  // The focus is set first because the space bar acts on the focused row.
  ASSERT_TRUE(g.locate_key(4));
  QKeyEvent space_down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QKeyEvent space_up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(g.view(), &space_down);
  EXPECT_FALSE(g.is_marked(4)) << "the release toggles";
  QApplication::sendEvent(g.view(), &space_up);
  EXPECT_TRUE(g.is_marked(4));
  EXPECT_EQ(g.focused_key(), 4) << "marking does not move the focus";
}

TEST_F(grid, keys_go_to_the_hook_first) {
  std::string seen;
  // Collects the text of each key it is given, so the comparison below also shows that one press
  // reaches the hook exactly once.
  g.key_hook = [&](QKeyEvent* e) {
    seen += e->text().toStdString();
    return e->text() == "7";
  };
  QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
  QApplication::sendEvent(g.view(), &seven);
  EXPECT_EQ(seen, "7");
}

TEST_F(grid, the_column_chooser_offers_only_choosable_columns) {
  // A column that cannot be chosen is left out of the menu, while a hidden one stays in it
  // unchecked, or the user could not bring it back. Of three columns two remain.
  g.set_column_choosable("klucz", false);
  g.set_column_visible("obr", false);
  const auto menu = g.column_chooser_menu();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Ident. dz.");
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_EQ(menu->actions()[1]->text(), "Obręb");
  EXPECT_FALSE(menu->actions()[1]->isChecked());
  // Checking the menu entry is itself the command: the column appears without any further call.
  menu->actions()[1]->setChecked(true);
  EXPECT_TRUE(g.column_visible("obr"));
  // A reload of the table keeps what the user chose.
  g.set_column_visible("klucz", false);
  // Disabling and enabling the controls stands for a reload. "klucz" is not choosable, yet code
  // may still hide it, and that choice must last as well.
  t.disable_controls();
  t.enable_controls();
  EXPECT_FALSE(g.column_visible("klucz"));
  EXPECT_TRUE(g.column_visible("obr"));
  // A hidden column is not searched.
  g.set_column_visible("obr", false);
  g.show_find_panel(true, 0);
  // "Tros" occurs only in "obr", which is hidden, so no row matches.
  g.set_find_text("Tros");
  EXPECT_EQ(g.shown_count(), 0);
}

// A pattern must cover the whole text: "%.1" refuses a text ending in ".12", while "%.1%" accepts
// one ending in ".11". "_" takes exactly one character, so "a_c" refuses "ac"; "%" also takes
// none, so it matches the empty text. Case is ignored. The "_" in "146501_1.0001%" is a wildcard
// too and simply matches the underscore in the text.
TEST(like, follows_sql_like) {
  struct {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"146501_1.0001.12", "146501_1.0001%", true}, {"146501_1.0001.12", "%.12", true},
      {"146501_1.0001.112", "%.12", false},         {"146501_1.0001.12", "%.1", false},
      {"146501_1.0001.11", "%.1%", true},           {"abc", "a_c", true},
      {"ac", "a_c", false},                         {"ABC", "abc", true},
      {"", "%", true},                              {"x", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::ui::like(c.text, c.pattern), c.match) << c.text << " like " << c.pattern;
}

}  // namespace
