// The grid's bands, footer, groups and row dragging: groups kept ascending whatever the sort
// within them, a group's caption row marking its rows, the footer's count and sum over the rows
// shown, bands drawn over their columns, and a dragged row told with its target.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QStyleOptionViewItem>
#include <memory>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include "kit/ui/grid_view.h"

namespace {

using kit::mem::ftype;
using kit::ui::grid_band;
using kit::ui::grid_summary;
using kit::ui::grid_view;
using kit::ui::summary_kind;
using kit::ui::table_model;

class pasma : public ::testing::Test {
 protected:
  void SetUp() override {
    t.define({{"id", ftype::int32}, {"grupa", ftype::text, 20}, {"nazwa", ftype::text, 20}, {"rozmiar", ftype::float64}});
    t.create();
    add(1, "B", "Ewa", 1.5);
    add(2, "A", "Zofia", 2.25);
    add(3, "B", "Adam", 100000.0);
    add(4, "A", "Bogdan", 0.25);
    m.add_column({"grupa", "Działka główna"});
    m.add_column({"nazwa", "Nazwa"});
    m.add_column({"rozmiar", "Rozmiar"});
    g.set_model(&m);
    g.set_multiselect(true);
    g.resize(500, 300);
  }
  void add(int id, const char* grupa, const char* nazwa, double r) {
    t.append();
    t.set("id", int64_t{id});
    t.set("grupa", std::string(grupa));
    t.set("nazwa", std::string(nazwa));
    t.set("rozmiar", r);
    ASSERT_TRUE(t.post());
  }
  std::vector<int64_t> shown() const {
    std::vector<int64_t> out;
    for (const int r : g.display_order_rows()) out.push_back(g.key_of(r));
    return out;
  }
  kit::mem::table t;
  table_model m{t};
  grid_view g;
};

TEST_F(pasma, GroupsStayAscendingAndOpenWithACaptionRow) {
  g.set_group_field("grupa");
  EXPECT_EQ(g.display_groups(), (QStringList{"A", "B"}));
  g.sort_by("nazwa", Qt::DescendingOrder);
  EXPECT_EQ(g.display_groups(), (QStringList{"A", "B"}));
  EXPECT_EQ(shown(), (std::vector<int64_t>{2, 4, 1, 3}));
  g.sort_by("nazwa", Qt::AscendingOrder);
  EXPECT_EQ(shown(), (std::vector<int64_t>{4, 2, 3, 1}));
  const int h = g.view()->verticalHeader()->defaultSectionSize();
  for (int p = 0; p < 4; ++p) EXPECT_EQ(g.view()->verticalHeader()->sectionSize(p), p % 2 == 0 ? 2 * h : h) << p;
  EXPECT_TRUE(g.opens_group(2));
  EXPECT_FALSE(g.opens_group(3));
  // The caption names the group by the column's caption and its value as the column shows it.
  EXPECT_EQ(g.group_caption(g.row_of(1)), "Działka główna: B");
  g.set_value_texts("grupa", {{"B", "druga"}});
  EXPECT_EQ(g.group_caption(g.row_of(1)), "Działka główna: druga");
  g.set_value_texts("grupa", {});

  // A click on the group's part of the row indicator marks the group, a second clears it.
  g.show();
  auto* vh = g.view()->verticalHeader();
  const QPoint na_grupe(vh->width() / 2, vh->sectionViewportPosition(2) + h / 2);
  QMouseEvent press(QEvent::MouseButtonPress, na_grupe, vh->viewport()->mapToGlobal(na_grupe), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vh->viewport(), &press);
  EXPECT_EQ(g.selected_keys(kit::ui::selection_order::display), (std::vector<int64_t>{3, 1}));
  g.toggle_group("B");
  EXPECT_EQ(g.marked_count(), 0);
  // A reload keeps the grouping.
  t.first();
  t.set("grupa", std::string("C"));
  ASSERT_TRUE(t.post());
  EXPECT_EQ(g.display_groups(), (QStringList{"A", "B", "C"}));
  g.set_group_field({});
  EXPECT_TRUE(g.display_groups().isEmpty());
  EXPECT_EQ(g.view()->verticalHeader()->sectionSize(0), h);
}

// A row's own text in its indicator beside its mark: the indicator widens to hold it, the row's
// part shows it and the group's part of a row that opens a group stays as it was.
TEST_F(pasma, TheIndicatorShowsARowsTextBesideItsMarkAndNoneInTheGroupsPart) {
  g.set_group_field("grupa");
  g.show();
  auto* vh = g.view()->verticalHeader();
  QApplication::processEvents();
  const int waski = vh->width();
  const int h = vh->defaultSectionSize();
  auto obraz = [&] {
    QApplication::processEvents();
    return vh->grab().toImage();
  };
  const QImage bez = obraz();
  g.indicator_text = [&](int row) { return QString::number(100000 + g.key_of(row)); };
  g.refresh_indicator();
  const QImage z = obraz();
  EXPECT_GT(vh->width(), waski + vh->fontMetrics().horizontalAdvance("100000") / 2);
  EXPECT_EQ(bez.width(), waski);
  // The first row opens group "A": its group's part above (a mark only), the row's part below,
  // with the text beside the mark: pixels drawn in the text's place.
  auto tekst = [&](const QImage& i, int gora) { return i.copy(waski, gora + 3, i.width() - waski - 3, h - 6); };
  const int y = vh->sectionViewportPosition(0);
  const QImage rzad = tekst(z, y + h);
  bool narysowany = false;
  for (int yy = 0; yy < rzad.height() && !narysowany; ++yy)
    for (int xx = 0; xx < rzad.width() && !narysowany; ++xx)
      narysowany = rzad.pixelColor(xx, yy) != rzad.pixelColor(0, 0);
  EXPECT_TRUE(narysowany);
  const QImage grupa = tekst(z, y);
  for (int yy = 0; yy < grupa.height(); ++yy)
    for (int xx = 0; xx < grupa.width(); ++xx)
      ASSERT_EQ(grupa.pixelColor(xx, yy), grupa.pixelColor(0, 0)) << xx << "," << yy;
}

// A date-time column shown in its own format (the grid and its texts alike); its editor
// takes the format too.
TEST(GridFormat, ADateTimeColumnShowsItsDisplayFormat) {
  kit::mem::table t;
  t.define({{"id", ftype::int32}, {"kiedy", ftype::date_time}, {"godz", ftype::date_time}});
  t.create();
  t.append();
  t.set("id", int64_t{1});
  t.set("kiedy", kit::date_time{46402.0});  // 15.01.2027
  t.set("godz", kit::date_time{10.5 / 24});
  ASSERT_TRUE(t.post());
  table_model m{t};
  grid_view g;
  g.set_model(&m);
  g.set_display_format("kiedy", "dd.MM.yyyy");
  g.set_display_format("GODZ", "HH:mm");
  EXPECT_EQ(g.display_text(0, "kiedy"), "15.01.2027");
  EXPECT_EQ(g.display_text(0, "godz"), "10:30");
  auto* v = g.view();
  EXPECT_EQ(v->model()->index(0, 1).data(Qt::DisplayRole).toString(), "15.01.2027");
  QStyleOptionViewItem o;
  std::unique_ptr<QWidget> e(v->itemDelegate()->createEditor(v->viewport(), o, v->model()->index(0, 2)));
  auto* edytor = qobject_cast<QDateTimeEdit*>(e.get());
  ASSERT_TRUE(edytor);
  EXPECT_EQ(edytor->displayFormat(), "HH:mm");
  g.set_display_format("kiedy", {});
  EXPECT_NE(g.display_text(0, "kiedy"), "15.01.2027");
}

// A float column with "0.00" shows two decimals, rounded, whatever the value holds.
TEST(GridFormat, AFloatColumnShowsTheDecimalsOfItsFormat) {
  kit::mem::table t;
  t.define({{"id", ftype::int32}, {"dx", ftype::float64}});
  t.create();
  for (const double v : {-0.15999999999, 2.005001, 7.0}) {
    t.append();
    t.set("dx", v);
    ASSERT_TRUE(t.post());
  }
  table_model m{t};
  grid_view g;
  g.set_model(&m);
  g.set_display_format("dx", "0.00");
  EXPECT_EQ(g.display_text(0, "dx"), "-0.16");
  EXPECT_EQ(g.display_text(1, "dx"), "2.01");
  EXPECT_EQ(g.display_text(2, "dx"), "7.00");
  g.set_display_format("dx", "0.0");
  EXPECT_EQ(g.display_text(0, "dx"), "-0.2");
  // A coloured cell writes in a colour that reads on it; the others keep the skin's.
  g.cell_background = [](int row, const QString&) { return row == 0 ? QColor(252, 190, 190) : row == 1 ? QColor(20, 20, 90) : QColor(); };
  auto* v = g.view()->model();
  EXPECT_EQ(v->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
  EXPECT_EQ(v->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
  EXPECT_FALSE(v->index(2, 1).data(Qt::ForegroundRole).isValid());
}

// Each group closes with its own footer band: the group's sums over its rows shown, the last
// row of a group as tall as its band takes (a group of one row holds both bands), and an
// editor opens over the row's own part, not over a band.
TEST_F(pasma, AGroupsFooterSumsItsOwnRowsUnderItsLastRow) {
  add(5, "C", "Celina", 7.0);
  g.set_group_field("grupa");
  g.set_group_footer({{"rozmiar", summary_kind::sum, "%1", 2}});
  EXPECT_EQ(g.group_footer_text("rozmiar", "A"), "2,50");
  EXPECT_EQ(g.group_footer_text("rozmiar", "B"), QString("100") + QChar(0xA0) + "001,50");
  EXPECT_EQ(g.group_footer_text("nazwa", "A"), "");
  const int h = g.view()->verticalHeader()->defaultSectionSize();
  // A: rows 0-1, B: rows 2-3, C: row 4 alone.
  const int wysokosci[] = {2 * h, 2 * h, 2 * h, 2 * h, 3 * h};
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(g.closes_group(p), p == 1 || p == 3 || p == 4) << p;
    EXPECT_EQ(g.view()->verticalHeader()->sectionSize(p), wysokosci[p]) << p;
  }
  g.set_find_text("Adam");
  EXPECT_EQ(g.group_footer_text("rozmiar", "B"), QString("100") + QChar(0xA0) + "000,00");
  g.clear_find();
  QStyleOptionViewItem o;
  o.rect = QRect(0, 0, 80, 3 * h);
  QLineEdit e;
  g.view()->itemDelegate()->updateEditorGeometry(&e, o, g.view()->model()->index(4, 1));
  EXPECT_EQ(e.geometry(), QRect(0, h, 80, h));
  g.set_group_footer({});
  EXPECT_EQ(g.view()->verticalHeader()->sectionSize(1), h);
}

// Neighbouring rows of one text in a merged column share one cell, never across a group, and
// the runs follow sorting and the find panel; a merged cell closing a group keeps the group's
// footer band below it.
TEST_F(pasma, NeighbouringEqualCellsOfAMergedColumnAreOneCell) {
  const auto zakresy = [&](const char* pole) {
    std::vector<int> w;
    int c = -1;
    for (int i = 0; i < m.columnCount(); ++i)
      if (m.field_of(i) == t.find_field(pole)) c = i;
    for (int p = 0; p < g.shown_count(); ++p) w.push_back(g.view()->rowSpan(p, c));
    return w;
  };
  g.sort_by("grupa");
  g.set_merged_fields({"grupa"});
  EXPECT_EQ(zakresy("grupa"), (std::vector<int>{2, 2, 2, 2}));  // A A B B
  EXPECT_EQ(zakresy("nazwa"), (std::vector<int>{1, 1, 1, 1}));
  g.sort_by("nazwa");  // Adam B, Bogdan A, Ewa B, Zofia A: no neighbours alike
  EXPECT_EQ(zakresy("grupa"), (std::vector<int>{1, 1, 1, 1}));
  g.sort_by("grupa");
  g.set_find_text("Adam");
  EXPECT_EQ(zakresy("grupa"), (std::vector<int>{1}));
  g.clear_find();
  // Grouped by the same column: each group's run stays in the group.
  add(5, "B", "Celina", 7.0);
  g.set_group_field("grupa");
  g.set_group_footer({{"rozmiar", summary_kind::sum, "%1", 2}});
  EXPECT_EQ(zakresy("grupa"), (std::vector<int>{2, 2, 3, 3, 3}));
  const int h = g.view()->verticalHeader()->defaultSectionSize();
  QStyleOptionViewItem o;
  o.rect = QRect(0, 0, 80, 6 * h);  // rows 2-4 of B: caption, three rows, footer
  QLineEdit e;
  int c = -1;
  for (int i = 0; i < m.columnCount(); ++i)
    if (m.field_of(i) == t.find_field("grupa")) c = i;
  g.view()->itemDelegate()->updateEditorGeometry(&e, o, g.view()->model()->index(2, c));
  EXPECT_EQ(e.geometry(), QRect(0, h, 80, 4 * h));
}

TEST_F(pasma, TheFooterSumsUpTheRowsShown) {
  g.set_footer({{"nazwa", summary_kind::count, "Liczba dokumentów: %1"}, {"rozmiar", summary_kind::sum, "%1", 3}});
  EXPECT_EQ(g.footer_text("nazwa"), "Liczba dokumentów: 4");
  EXPECT_EQ(g.footer_text("rozmiar"), QString("100") + QChar(0xA0) + "004,000");
  EXPECT_EQ(g.footer_text("grupa"), "");
  g.set_find_text("Adam");
  EXPECT_EQ(g.footer_text("nazwa"), "Liczba dokumentów: 1");
  EXPECT_EQ(g.footer_text("rozmiar"), QString("100") + QChar(0xA0) + "000,000");
  // Texts shown in place of codes; the values stay for sorting and sums.
  g.set_value_texts("grupa", {{"A", "pierwsza"}, {"B", "druga"}});
  EXPECT_EQ(g.display_text(g.row_of(3), "grupa"), "druga");
  EXPECT_EQ(g.display_text(g.row_of(2), "nazwa"), "Zofia");
  // A cell's own background, asked by row and field.
  g.cell_background = [&](int row, const QString& f) {
    return f == "nazwa" && g.key_of(row) == 3 ? QColor(252, 190, 190) : QColor();
  };
  // Only Adam (3) is shown now: its name is column 1 of display row 0.
  auto* model = g.view()->model();
  auto tlo = [&](int kol) { return model->data(model->index(0, kol), Qt::BackgroundRole); };
  EXPECT_EQ(tlo(1).value<QColor>(), QColor(252, 190, 190));
  EXPECT_FALSE(tlo(0).isValid());
  g.cell_background = nullptr;
  g.set_bands({{"Dokument", {"nazwa", "rozmiar"}}});
  g.show();
  QApplication::processEvents();
  g.set_bands({});
  g.set_footer({});
  EXPECT_EQ(g.footer_text("nazwa"), "");
}

TEST_F(pasma, ADraggedRowIsToldWithItsTarget) {
  g.set_row_drag(true);
  g.show();
  QApplication::processEvents();
  std::vector<std::pair<int, int>> spy;
  QObject::connect(&g, &grid_view::row_dropped, [&](int a, int b) { spy.emplace_back(a, b); });
  auto* vp = g.view()->viewport();
  auto punkt = [&](int wiersz) { return g.view()->visualRect(g.view()->model()->index(wiersz, 1)).center(); };
  auto mysz = [&](QEvent::Type typ, QPoint p, Qt::MouseButtons b) {
    QMouseEvent e(typ, p, vp->mapToGlobal(p), Qt::LeftButton, b, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  };
  const int z = g.display_order_rows()[3], cel = g.display_order_rows()[0];
  mysz(QEvent::MouseButtonPress, punkt(3), Qt::LeftButton);
  mysz(QEvent::MouseMove, punkt(2), Qt::LeftButton);
  mysz(QEvent::MouseMove, punkt(0), Qt::LeftButton);
  mysz(QEvent::MouseButtonRelease, punkt(0), Qt::NoButton);
  ASSERT_EQ(spy.size(), 1u);
  EXPECT_EQ(spy[0], std::make_pair(z, cel));
  // Onto itself, or a click without a move: nothing.
  mysz(QEvent::MouseButtonPress, punkt(1), Qt::LeftButton);
  mysz(QEvent::MouseMove, punkt(2), Qt::LeftButton);
  mysz(QEvent::MouseMove, punkt(1), Qt::LeftButton);
  mysz(QEvent::MouseButtonRelease, punkt(1), Qt::NoButton);
  mysz(QEvent::MouseButtonPress, punkt(1), Qt::LeftButton);
  mysz(QEvent::MouseButtonRelease, punkt(1), Qt::NoButton);
  EXPECT_EQ(spy.size(), 1u);
}

}  // namespace
