// The lookup box over a memory table: the key of the chosen row, a reload that keeps it, and
// the Delete key.
#include "kit/ui/lookup_combo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

namespace {

using kit::mem::ftype;

class lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    t.define({{"id", ftype::int32}, {"idobr", ftype::text, 20}, {"nazwa", ftype::text, 40}});
    fill({{"143204_2.0033", "Zaborów"}, {"143204_3.0033", "Zaborów"}, {"143204_2.0001", "Leszno"}});
    box.bind(t, "idobr", {"nazwa", "idobr"}, {150, 100});
    QObject::connect(&box, &kit::ui::lookup_combo::key_changed, [this](const QVariant& k) { seen.push_back(k); });
  }
  void fill(std::vector<std::pair<const char*, const char*>> rows) {
    if (!t.active()) t.create();
    // A reload as the SQL loaders do it: one reset for the watchers.
    t.disable_controls();
    t.empty();
    int id = 0;
    for (const auto& [idobr, nazwa] : rows) {
      t.append();
      t.set("id", int64_t{++id});
      t.set("idobr", std::string(idobr));
      t.set("nazwa", std::string(nazwa));
      ASSERT_TRUE(t.post());
    }
    t.enable_controls();
  }
  kit::mem::table t;
  kit::ui::lookup_combo box;
  std::vector<QVariant> seen;
};

TEST_F(lookup, two_rows_of_one_name_are_two_choices_told_apart_by_their_key) {
  EXPECT_FALSE(box.key().isValid());
  EXPECT_EQ(box.count(), 3);
  ASSERT_TRUE(box.set_key(QString("143204_3.0033")));
  EXPECT_EQ(box.text(), "Zaborów");
  EXPECT_EQ(box.key().toString(), "143204_3.0033");
  box.setCurrentIndex(0);
  EXPECT_EQ(box.key().toString(), "143204_2.0033");
  EXPECT_FALSE(box.set_key(QString("nie ma")));
  EXPECT_FALSE(box.key().isValid());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen.back().isValid());
  EXPECT_FALSE(static_cast<QTableView*>(box.view())->isColumnHidden(1)) << "both list fields in the drop-down";
}

TEST_F(lookup, a_reload_keeps_the_choice_while_its_key_is_there) {
  ASSERT_TRUE(box.set_key(QString("143204_2.0001")));
  fill({{"143204_2.0001", "Leszno"}, {"143204_2.0002", "Wyględy"}});
  EXPECT_EQ(box.key().toString(), "143204_2.0001");
  seen.clear();
  fill({{"143204_2.0002", "Wyględy"}});
  EXPECT_FALSE(box.key().isValid());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].isValid());
}

TEST_F(lookup, the_delete_key_empties_the_box) {
  box.setCurrentIndex(1);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(&box, &del);
  EXPECT_FALSE(box.key().isValid());
  EXPECT_EQ(box.text(), "");
}

}  // namespace
