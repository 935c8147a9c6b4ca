// Index upkeep switched off: every index keeps its last order until it is switched on again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/memtable/sql.h"
#include "kit/memtable/table.h"

namespace {

using kit::mem::ftype;
using kit::mem::table;

std::vector<int64_t> ids_in_order(table& t) {
  std::vector<int64_t> out;
  for (bool ok = t.first(); ok; ok = t.next()) out.push_back(t.as_int("id"));
  return out;
}

// "a".."f" turned around ("a" <-> "f"): every key moves to the other end of the order.
std::string flipped(const std::string& k) { return std::string(1, static_cast<char>('a' + 'f' - k[0])); }

class stale_index : public ::testing::Test {
 protected:
  void SetUp() override {
    last_id = 0;
    t.define({{"id", ftype::int32}, {"k", ftype::text, 10}, {"grp", ftype::int32}},
             {{"k", "k"}, {"k_desc", "k", false, false, true}, {"grp_k", "grp;k"}, {"pk", "id", true, true}});
    t.create();
    // By "k": 4 2 6 1 5 3.
    const std::pair<const char*, int64_t> rows[] = {{"d", 1}, {"b", 2}, {"f", 1}, {"a", 2}, {"e", 1}, {"c", 2}};
    for (const auto& [k, grp] : rows) add(std::string(k), grp);
  }
  void add(const std::string& k, int64_t grp) {
    t.append();
    t.set("id", ++last_id);
    t.set("k", k);
    t.set("grp", grp);
    ASSERT_TRUE(t.post());
  }
  void order_by(const char* index) {
    if (index[0] == '=') t.set_index_fields(index + 1);
    else t.set_index_name(index);
  }
  table t;
  int64_t last_id = 0;
};

TEST_F(stale_index, a_walk_that_edits_every_key_visits_each_row_once_in_the_old_order) {
  struct walk {
    const char* name;
    const char* index;  // by name, or fields with a leading '='
    const char* filter;
    std::vector<int64_t> before, after;
  };
  const walk walks[] = {
      {"ascending", "k", "", {4, 2, 6, 1, 5, 3}, {3, 5, 1, 6, 2, 4}},
      {"descending", "k_desc", "", {3, 5, 1, 6, 2, 4}, {4, 2, 6, 1, 5, 3}},
      {"compound", "grp_k", "", {1, 5, 3, 4, 2, 6}, {3, 5, 1, 6, 2, 4}},
      {"fields list", "=k", "", {4, 2, 6, 1, 5, 3}, {3, 5, 1, 6, 2, 4}},
      {"filtered", "k", "grp=1", {1, 5, 3}, {3, 5, 1}},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.name);
    SetUp();
    order_by(w.index);
    ASSERT_TRUE(t.set_filter(w.filter));
    t.set_filtered(w.filter[0] != '\0');
    t.disable_indexes();
    std::vector<int64_t> visited;
    for (bool ok = t.first(); ok; ok = t.next()) {  // next() posts the edit
      visited.push_back(t.as_int("id"));
      t.set("k", flipped(t.as_text("k")));
    }
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(visited, w.before);
    EXPECT_EQ(ids_in_order(t), w.before);
    t.enable_indexes();
    EXPECT_EQ(ids_in_order(t), w.after);
  }
}

TEST_F(stale_index, every_index_keeps_its_order_and_removed_rows_leave) {
  t.set_index_name("k");
  t.disable_indexes();
  ASSERT_TRUE(t.locate("id", {int64_t{4}}));  // "a", first by "k"
  t.set("k", std::string("z"));
  ASSERT_TRUE(t.post());
  ASSERT_TRUE(t.locate("id", {int64_t{6}}));
  ASSERT_TRUE(t.remove());
  EXPECT_EQ(t.as_int("id"), 1);  // the row that followed it
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{4, 2, 1, 5, 3}));
  // An index not shown while the key changed keeps its old place for the row too.
  t.set_index_name("k_desc");
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{3, 5, 1, 2, 4}));
  t.enable_indexes();
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{4, 3, 5, 1, 2}));
  t.set_index_name("k");
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{2, 1, 5, 3, 4}));
}

TEST_F(stale_index, new_rows_come_last_until_the_indexes_sort_again_with_the_cursor_on_its_row) {
  t.set_index_name("k");
  int resets = 0;
  t.add_observer([&](table&, kit::mem::change c) { resets += c == kit::mem::change::reset; });
  t.disable_indexes();
  add("0", 1);  // id 7, first by key
  add("c", 2);  // id 8, ties with 6 and follows it
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{4, 2, 6, 1, 5, 3, 7, 8}));
  ASSERT_TRUE(t.locate("id", {int64_t{7}}));
  EXPECT_EQ(t.rec_no(), 7);
  const auto row = t.get_bookmark();
  resets = 0;
  t.enable_indexes();
  EXPECT_EQ(resets, 1);  // the view's order changed
  EXPECT_EQ(t.get_bookmark(), row);
  EXPECT_EQ(t.rec_no(), 1);
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{7, 4, 2, 6, 8, 1, 5, 3}));
}

TEST_F(stale_index, update_indexes_sorts_once_while_upkeep_stays_off) {
  t.set_index_name("k");
  t.disable_indexes();
  ASSERT_TRUE(t.locate("id", {int64_t{4}}));
  t.set("k", std::string("z"));
  ASSERT_TRUE(t.post());
  t.update_indexes();
  EXPECT_EQ(t.as_int("id"), 4);
  EXPECT_EQ(t.rec_no(), 6);
  // Still off: the next edit keeps its place again.
  ASSERT_TRUE(t.first());
  t.set("k", std::string("zz"));
  ASSERT_TRUE(t.post());
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{2, 6, 1, 5, 3, 4}));
}

TEST_F(stale_index, key_searches_go_by_the_keys_rows_hold_now) {
  t.set_index_name("k");
  t.disable_indexes();
  // Turn every key around: by "k" the rows still stand 4 2 6 1 5 3, now holding f e d c b a.
  for (bool ok = t.first(); ok; ok = t.next()) t.set("k", flipped(t.as_text("k")));
  ASSERT_TRUE(t.first());
  t.set("k", std::string("a"));  // id 4 shares "a" with id 3 and stands before it
  ASSERT_TRUE(t.post());
  add("e", 1);  // id 7 shares "e" with id 2 and comes last
  struct search {
    const char* name;
    const char* filter;
    std::vector<kit::value> key;
    int64_t found;  // 0 = none
  };
  const search searches[] = {
      {"moved key", "", {std::string("b")}, 5},
      {"equal keys: the first shown, not the first added", "", {std::string("a")}, 4},
      {"the filter hides the first match", "grp=1", {std::string("a")}, 3},
      {"a new row at the end", "grp=1", {std::string("e")}, 7},
      {"key nobody holds", "", {std::string("z")}, 0},
      {"key only a hidden row holds", "grp=1", {std::string("d")}, 0},
  };
  for (const auto& s : searches) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(t.set_filter(s.filter));
    t.set_filtered(s.filter[0] != '\0');
    ASSERT_TRUE(t.first());
    const auto before = t.get_bookmark();
    EXPECT_EQ(t.find_key(s.key), s.found != 0);
    if (s.found != 0) EXPECT_EQ(t.as_int("id"), s.found);
    else EXPECT_EQ(t.get_bookmark(), before);
    const bool located = t.locate("k", s.key);
    EXPECT_EQ(located, s.found != 0);
    if (located) EXPECT_EQ(t.as_int("id"), s.found);
  }
}

TEST_F(stale_index, unique_keys_edited_without_upkeep_are_checked_by_their_new_values) {
  t.disable_indexes();
  ASSERT_TRUE(t.locate("id", {int64_t{2}}));
  t.set("id", int64_t{20});
  ASSERT_TRUE(t.post());
  t.enable_indexes();
  t.append();
  t.set("id", int64_t{20});
  EXPECT_FALSE(t.post());
  t.set("id", int64_t{2});
  EXPECT_TRUE(t.post());
  t.set_index_name("pk");
  ASSERT_TRUE(t.find_key({int64_t{20}}));
  EXPECT_EQ(t.as_text("k"), "b");
}

TEST_F(stale_index, sql_update_leaves_rows_in_place_until_upkeep_is_back) {
  kit::mem::sql_engine sql;
  sql.register_table("t", t);
  t.set_index_name("k");
  t.disable_indexes();
  ASSERT_TRUE(sql.exec("update t set k='z' where grp=2"));
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{4, 2, 6, 1, 5, 3}));
  t.enable_indexes();
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{1, 5, 3, 2, 4, 6}));
  // With upkeep on the same statement sorts at once.
  ASSERT_TRUE(sql.exec("update t set k='0' where id=6"));
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{6, 1, 5, 3, 2, 4}));
}

}  // namespace
