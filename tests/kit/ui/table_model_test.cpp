#include "kit/ui/table_model.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

using kit::mem::ftype;
using kit::mem::table;
using kit::ui::table_model;

std::string txt(const char* s) { return s; }

class model_over_table : public ::testing::Test {
 protected:
  void SetUp() override {
    t.define({{"id", ftype::autoinc},
              {"nazwa", ftype::text, 10},
              {"pow", ftype::float64},
              {"ok", ftype::boolean},
              {"d", ftype::date},
              {"dt", ftype::date_time},
              {"b", ftype::blob}},
             {{"nazwa", "nazwa", true}});
    t.create();
    add("Łąka", 1.5, true, "2024-03-09", "2024-03-09T12:30:00");
    add("Las", kit::value{}, false, "", "");
    add("Ogród", -2.0, kit::value{}, "1999-12-31", "2000-01-01T00:00:01");
    t.first();
  }
  void add(const char* nazwa, kit::value pow, kit::value ok, const char* d, const char* dt) {
    t.append();
    t.set("nazwa", txt(nazwa));
    t.set("pow", pow);
    t.set("ok", ok);
    t.set("d", txt(d));
    t.set("dt", txt(dt));
    ASSERT_TRUE(t.post());
  }
  table t;
};

TEST_F(model_over_table, shows_each_field_type) {
  table_model m(t);
  ASSERT_EQ(m.rowCount(), 3);
  ASSERT_EQ(m.columnCount(), 7);
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "nazwa");
  EXPECT_EQ(m.headerData(0, Qt::Vertical).toInt(), 1);
  struct row {
    const char* name;
    int r, c, role;
    QVariant expected;
  };
  const row rows[] = {
      {"autoinc", 0, 0, Qt::DisplayRole, QVariant::fromValue(qlonglong{1})},
      {"text with Polish letters", 0, 1, Qt::DisplayRole, QString("Łąka")},
      {"float", 0, 2, Qt::EditRole, 1.5},
      {"null float", 1, 2, Qt::DisplayRole, QVariant()},
      {"bool shown as a check", 0, 3, Qt::CheckStateRole, Qt::Checked},
      {"null bool unchecked", 2, 3, Qt::CheckStateRole, Qt::Unchecked},
      {"bool has no text", 0, 3, Qt::DisplayRole, QVariant()},
      {"bool edit value", 1, 3, Qt::EditRole, false},
      {"date", 0, 4, Qt::EditRole, QDate(2024, 3, 9)},
      {"null date", 1, 4, Qt::EditRole, QVariant()},
      {"date-time", 2, 5, Qt::EditRole, QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1))},
      {"numbers right-aligned", 0, 2, Qt::TextAlignmentRole, QVariant(Qt::AlignRight | Qt::AlignVCenter)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(m.data(m.index(r.r, r.c), r.role), r.expected);
  }
  EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(m.flags(m.index(0, 3)) & Qt::ItemIsUserCheckable);
}

TEST_F(model_over_table, edits_post_through_the_table) {
  table_model m(t);
  t.set_index_name("nazwa");  // Las, Ogród, Łąka (byte order)
  EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Las");
  ASSERT_TRUE(m.setData(m.index(0, 1), QString("Zagajnik długi")));
  EXPECT_EQ(m.data(m.index(1, 1)).toString(), "Zagajnik d");  // cut to size, moved by the index
  EXPECT_FALSE(m.setData(m.index(0, 1), QString("Łąka")));     // unique index refuses
  EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Ogród");
  EXPECT_FALSE(t.editing());
  ASSERT_TRUE(m.setData(m.index(0, 4), QDate(2001, 2, 3)));
  EXPECT_EQ(t.as_text("d"), "2001-02-03");
  ASSERT_TRUE(m.setData(m.index(0, 3), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(t.get("ok"), kit::value{true});
  ASSERT_TRUE(m.setData(m.index(0, 2), QVariant()));
  EXPECT_TRUE(t.is_null("pow"));
}

TEST_F(model_over_table, follows_batches_structure_and_cursor) {
  table_model m(t);
  int resets = 0;
  std::vector<int> current;
  QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&m, &table_model::current_row_changed, [&](int r) { current.push_back(r); });
  t.disable_controls();
  t.disable_controls();
  add("Pole", 3.0, true, "", "");
  add("Sad", 4.0, false, "", "");
  t.enable_controls();
  EXPECT_EQ(resets, 0);
  t.enable_controls();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(m.rowCount(), 5);

  t.add_field({"uwagi", ftype::memo});
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(m.columnCount(), 8);

  ASSERT_TRUE(t.set_filter("pow>0"));
  t.set_filtered(true);
  EXPECT_EQ(m.rowCount(), 3);
  current.clear();
  t.last();
  EXPECT_EQ(current, std::vector<int>{2});
  EXPECT_TRUE(m.set_current_row(0));
  EXPECT_EQ(t.as_text("nazwa"), "Łąka");
  EXPECT_EQ(m.current_row(), 0);
  EXPECT_FALSE(m.set_current_row(3));

  t.close();
  EXPECT_EQ(m.rowCount(), 0);
}

TEST_F(model_over_table, chosen_columns) {
  table_model m(t);
  m.add_column({"POW", "Powierzchnia"});
  m.add_column({"id", "", false});
  m.add_column({"nazwa", "", true, true});
  ASSERT_EQ(m.columnCount(), 2);
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Powierzchnia");
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "nazwa");
  EXPECT_EQ(m.field_of(1), 1);
  EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m.setData(m.index(0, 1), QString("x")));
}

}  // namespace
