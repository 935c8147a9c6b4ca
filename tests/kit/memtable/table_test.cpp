#include "kit/memtable/table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/memtable/condition.h"

namespace {

using kit::mem::field_def;
using kit::mem::ftype;
using kit::mem::index_def;
using kit::mem::table;

std::string txt(const char* s) { return s; }

// Rows of (id, kw, sort) appended in the given order.
struct parcel {
  int64_t id;
  const char* kw;
  const char* sort;
};

void fill(table& t, const std::vector<parcel>& rows) {
  for (const auto& p : rows) {
    t.append();
    t.set("id", p.id);
    t.set("kw", txt(p.kw));
    t.set("sort", txt(p.sort));
    ASSERT_TRUE(t.post());
  }
}

std::vector<int64_t> ids_in_order(table& t, const char* field = "id") {
  std::vector<int64_t> out;
  for (bool ok = t.first(); ok; ok = t.next()) out.push_back(t.as_int(field));
  return out;
}

class parcels : public ::testing::Test {
 protected:
  void SetUp() override {
    t.define({{"id", ftype::int32}, {"kw", ftype::text, 20}, {"sort", ftype::text, 20}},
             {{"kw", "kw", false, false, false, false},
              {"kw_desc", "kw", false, false, true, false},
              {"sort_nocase", "sort", false, false, false, true},
              {"kw_sort", "kw;sort"},
              {"pk", "id", true, true}});
    t.create();
    fill(t, {{1, "B", "b"}, {2, "A", "Z"}, {3, "B", "a"}, {4, "A", "y"}, {5, "B", "C"}, {6, "A", "x"}});
  }
  table t;
};

TEST_F(parcels, orders_keep_insertion_order_among_equal_keys) {
  struct row {
    const char* name;
    const char* index;  // by name, or fields with a leading '='
    std::vector<int64_t> expected;
  };
  const row rows[] = {
      {"insertion order", "", {1, 2, 3, 4, 5, 6}},
      {"ascending, ties by insertion", "kw", {2, 4, 6, 1, 3, 5}},
      {"descending, ties still by insertion", "kw_desc", {1, 3, 5, 2, 4, 6}},
      {"nocase", "sort_nocase", {3, 1, 5, 6, 4, 2}},
      {"compound", "kw_sort", {2, 6, 4, 5, 3, 1}},
      {"fields list", "=kw;sort", {2, 6, 4, 5, 3, 1}},
      {"case-sensitive text order", "=sort", {5, 2, 3, 1, 6, 4}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.index[0] == '=') t.set_index_fields(r.index + 1);
    else t.set_index_name(r.index);
    EXPECT_EQ(ids_in_order(t), r.expected);
  }
}

TEST_F(parcels, last_row_of_a_key_is_the_last_inserted) {
  t.set_index_name("kw");
  ASSERT_TRUE(t.find_key({txt("B")}));
  EXPECT_EQ(t.as_int("id"), 1);
  int64_t last_b = 0;
  for (; !t.eof() && t.as_text("kw") == "B"; t.next()) last_b = t.as_int("id");
  EXPECT_EQ(last_b, 5);
}

TEST_F(parcels, unique_index_refuses_a_repeated_key_on_post) {
  t.append();
  t.set("id", int64_t{3});
  EXPECT_FALSE(t.post());
  EXPECT_TRUE(t.editing());
  t.set("id", int64_t{7});
  EXPECT_TRUE(t.post());
  EXPECT_EQ(t.record_count(), 7);
  // Editing a row may keep its own key but not take another's.
  ASSERT_TRUE(t.locate("id", {int64_t{2}}));
  t.edit();
  t.set("kw", txt("Q"));
  EXPECT_TRUE(t.post());
  t.edit();
  t.set("id", int64_t{1});
  EXPECT_FALSE(t.post());
  t.cancel();
  EXPECT_EQ(t.as_int("id"), 2);
}

TEST_F(parcels, edited_key_moves_the_row_and_the_cursor_follows) {
  t.set_index_name("kw");
  ASSERT_TRUE(t.locate("id", {int64_t{2}}));
  EXPECT_EQ(t.rec_no(), 1);
  t.edit();
  t.set("kw", txt("C"));
  ASSERT_TRUE(t.post());
  EXPECT_EQ(t.as_int("id"), 2);
  EXPECT_EQ(t.rec_no(), 6);
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{4, 6, 1, 3, 5, 2}));
}

TEST_F(parcels, locate_and_find_key_give_the_first_match_in_current_order) {
  struct row {
    const char* name;
    const char* index;
    const char* fields;
    std::vector<kit::value> values;
    kit::mem::locate_opts opts;
    bool find_key;
    int64_t expected;  // 0 = not found
  };
  const row rows[] = {
      {"locate, insertion order", "", "kw", {txt("A")}, {}, false, 2},
      {"locate, descending index", "kw_desc", "kw", {txt("A")}, {}, false, 2},
      {"locate, nocase index order", "sort_nocase", "kw", {txt("B")}, {}, false, 3},
      {"locate two fields", "", "kw;sort", {txt("A"), txt("y")}, {}, false, 4},
      {"locate case-insensitive", "", "sort", {txt("c")}, {true, false}, false, 5},
      {"locate case-sensitive misses", "", "sort", {txt("c")}, {}, false, 0},
      {"locate partial", "", "sort", {txt("Z")}, {false, true}, false, 2},
      {"locate number from text", "", "id", {txt("4")}, {}, false, 4},
      {"locate unknown field", "", "nope", {txt("4")}, {}, false, 0},
      {"find_key on kw", "kw", "", {txt("A")}, {}, true, 2},
      {"find_key on compound prefix", "kw_sort", "", {txt("B")}, {}, true, 5},
      {"find_key full compound", "kw_sort", "", {txt("B"), txt("a")}, {}, true, 3},
      {"find_key nocase", "sort_nocase", "", {txt("C")}, {}, true, 5},
      {"find_key nocase other case", "sort_nocase", "", {txt("z")}, {}, true, 2},
      {"find_key descending", "kw_desc", "", {txt("A")}, {}, true, 2},
      {"find_key misses", "kw", "", {txt("Q")}, {}, true, 0},
      {"find_key without index", "", "", {txt("A")}, {}, true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    t.set_index_name(r.index);
    t.last();
    const int64_t before = t.as_int("id");
    const bool found = r.find_key ? t.find_key(r.values) : t.locate(r.fields, r.values, r.opts);
    EXPECT_EQ(found, r.expected != 0);
    EXPECT_EQ(t.as_int("id"), found ? r.expected : before);
  }
}

TEST_F(parcels, search_skips_rows_outside_the_filter) {
  ASSERT_TRUE(t.set_filter("id>2"));
  t.set_filtered(true);
  t.set_index_name("kw");
  ASSERT_TRUE(t.find_key({txt("A")}));
  EXPECT_EQ(t.as_int("id"), 4);
  EXPECT_EQ(t.rec_no(), 1);
  ASSERT_TRUE(t.locate("kw", {txt("B")}));
  EXPECT_EQ(t.as_int("id"), 3);
  EXPECT_FALSE(t.locate("id", {int64_t{1}}));
  EXPECT_EQ(t.as_int("id"), 3);
}

TEST(table, filter_grammar) {
  table t;
  t.define({{"id", ftype::int32},
            {"obiekt", ftype::text, 10},
            {"kod", ftype::text, 10},
            {"glowna", ftype::int32},
            {"del", ftype::boolean},
            {"pow", ftype::float64},
            {"kat", ftype::memo}});
  t.create();
  struct src {
    int64_t id;
    const char* obiekt;
    const char* kod;
    kit::value glowna, del;
    double pow;
    const char* kat;
  };
  const src data[] = {
      {1, "X", "0201", int64_t{0}, false, 1.5, "O'Neil"},
      {2, "Y", "02", int64_t{1}, true, 2.25, "a"},
      {3, "X", "0302", int64_t{1}, kit::value{}, 10, ""},
      {4, "x", "02*", kit::value{}, true, -3, "it's"},
      {5, "", "1020", int64_t{2}, false, 0, "b"},
  };
  for (const auto& d : data) {
    t.append();
    t.set("id", d.id);
    t.set("obiekt", txt(d.obiekt));
    t.set("kod", txt(d.kod));
    t.set("glowna", d.glowna);
    t.set("del", d.del);
    t.set("pow", d.pow);
    t.set("kat", txt(d.kat));
    ASSERT_TRUE(t.post());
  }
  struct row {
    const char* expr;
    std::vector<int64_t> expected;
  };
  const row rows[] = {
      {"obiekt='X'", {1, 3}},
      {"id=5", {5}},
      {"glowna=0", {1}},
      {"glowna=2", {5}},
      {"del<>true", {1, 3, 5}},
      {"del=1", {2, 4}},
      {"del=false", {1, 5}},
      {"kod like '02*'", {1, 2, 4}},
      {"kod='02*'", {1, 2, 4}},
      {"kod='02'", {2}},
      {"kod like '*2'", {2, 3}},
      {"kat='O''Neil'", {1}},
      {"kat like 'it''s'", {4}},
      {"kat=''", {3}},
      {"kat=null", {}},
      {"glowna=null", {4}},
      {"glowna<>null", {1, 2, 3, 5}},
      {"pow>=2.25", {2, 3}},
      {"pow<0", {4}},
      {"pow>-3.5 and pow<1", {4, 5}},
      {"id<3 or id>4", {1, 2, 5}},
      {"not id=1", {2, 3, 4, 5}},
      {"(id=1 or id=2) and obiekt='X'", {1}},
      {"id=1 or id=2 and obiekt='X'", {1}},
      {"not (obiekt='X' or obiekt='Y')", {4, 5}},
      {"OBIEKT = 'X' AND ID <> 3", {1}},
      {"id<=2", {1, 2}},
      {"obiekt>'X'", {2, 4}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.expr);
    ASSERT_TRUE(t.set_filter(r.expr));
    t.set_filtered(true);
    EXPECT_EQ(ids_in_order(t), r.expected);
    EXPECT_EQ(t.record_count(), static_cast<int>(r.expected.size()));
    t.set_filtered(false);
  }
  for (const char* bad : {"id=", "nope=1", "id=1 and", "(id=1", "kod like", "id='x", "id 1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(t.set_filter(bad));
  }
  EXPECT_EQ(t.filter(), "obiekt>'X'");
}

// 60 KB of parentheses once overflowed the stack (parser, evaluation and destruction all
// recursed). Nesting is limited; chains of any length are flat.
TEST(table, filter_nesting_is_limited_and_long_chains_are_flat) {
  table t;
  t.define({{"id", ftype::int32}});
  t.create();
  for (int64_t id : {1, 2, 3}) {
    t.append();
    t.set("id", id);
    ASSERT_TRUE(t.post());
  }
  auto parens = [](size_t n) { return std::string(n, '(') + "id=2" + std::string(n, ')'); };
  std::string nots;
  for (unsigned i = 0; i < kit::mem::max_condition_depth; ++i) nots += "not ";
  std::string chain = "id=2";
  for (int i = 0; i < 10'000; ++i) chain += " or id=" + std::to_string(i % 2 == 0 ? 7 : 9);
  std::string ands = "id>0";
  for (int i = 0; i < 300'000; ++i) ands += " and id<3";
  struct row {
    const char* name;
    std::string expr;
    std::optional<std::vector<int64_t>> expected;  // nullopt: refused
  };
  const row rows[] = {
      {"parentheses at the limit", parens(kit::mem::max_condition_depth), std::vector<int64_t>{2}},
      {"one past the limit", parens(kit::mem::max_condition_depth + 1), std::nullopt},
      {"60 KB of parentheses", parens(30'000), std::nullopt},
      {"unclosed 60 KB", std::string(60'000, '(') + "id=1", std::nullopt},
      {"nots at the limit (even)", nots + "id=2", std::vector<int64_t>{2}},
      {"one not past the limit", nots + "not id=2", std::nullopt},
      {"10,000 ors", chain, std::vector<int64_t>{2}},
      {"300,000 ands", ands, std::vector<int64_t>{1, 2}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const bool parsed = t.set_filter(r.expr);
    EXPECT_EQ(parsed, r.expected.has_value());
    if (!parsed || !r.expected) continue;
    t.set_filtered(true);
    EXPECT_EQ(ids_in_order(t), *r.expected);
    t.set_filtered(false);
  }
}

TEST(table, cursor_and_bookmarks_over_a_filtered_view) {
  table t;
  t.define({{"id", ftype::autoinc}, {"n", ftype::int32}});
  t.create();
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.bof());
  EXPECT_FALSE(t.first());
  EXPECT_EQ(t.rec_no(), 0);
  for (int i = 0; i < 10; ++i) {
    t.append();
    t.set("n", int64_t{i % 3});
    ASSERT_TRUE(t.post());
  }
  EXPECT_EQ(t.as_int("id"), 10);  // autoinc numbered on post
  ASSERT_TRUE(t.set_filter("n=1"));
  t.set_filtered(true);
  EXPECT_EQ(t.record_count(), 3);
  EXPECT_EQ(t.rec_no(), 1);
  EXPECT_EQ(ids_in_order(t), (std::vector<int64_t>{2, 5, 8}));
  EXPECT_TRUE(t.eof());
  ASSERT_TRUE(t.set_rec_no(2));
  const auto mark = t.get_bookmark();
  EXPECT_TRUE(t.last());
  EXPECT_TRUE(t.prior());
  EXPECT_TRUE(t.prior());
  EXPECT_FALSE(t.prior());
  EXPECT_TRUE(t.bof());
  ASSERT_TRUE(t.go_to(mark));
  EXPECT_EQ(t.as_int("id"), 5);
  // Editing the row out of the filter takes it out of the view.
  t.edit();
  t.set("n", int64_t{0});
  ASSERT_TRUE(t.post());
  EXPECT_EQ(t.record_count(), 2);
  EXPECT_FALSE(t.go_to(mark));
  t.set_filtered(false);
  EXPECT_TRUE(t.go_to(mark));
  EXPECT_EQ(t.rec_no(), 5);
  // Removing keeps the cursor on the row that followed.
  EXPECT_TRUE(t.remove());
  EXPECT_EQ(t.as_int("id"), 6);
  EXPECT_EQ(t.record_count(), 9);
  EXPECT_FALSE(t.go_to(mark));
  t.last();
  EXPECT_TRUE(t.remove());
  EXPECT_EQ(t.as_int("id"), 9);
}

TEST(table, post_cuts_text_to_size_in_characters) {
  table t;
  t.define({{"s", ftype::text, 5}, {"m", ftype::memo}});
  t.create();
  struct row {
    const char* in;
    const char* expected;
  };
  const row rows[] = {
      {"Łódź", "Łódź"},
      {"Żółćąę", "Żółćą"},
      {"abcdefgh", "abcde"},
      {"ąąąąąąą", "ąąąąą"},
      {"", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    t.append();
    t.set("s", txt(r.in));
    t.set("m", txt(r.in));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.as_text("s"), r.expected);
    EXPECT_EQ(t.as_text("m"), r.in);
  }
  // An empty text stays NULL only in columns that cannot hold it.
  EXPECT_FALSE(t.is_null("s"));
}

TEST(table, values_convert_to_the_field_type) {
  table t;
  t.define({{"i", ftype::int32},
            {"f", ftype::float64},
            {"b", ftype::boolean},
            {"d", ftype::date},
            {"dt", ftype::date_time},
            {"s", ftype::text, 10}});
  t.create();
  t.append();
  t.set("i", txt("12"));
  t.set("f", txt("12,5"));
  t.set("b", int64_t{1});
  t.set("d", txt("2024-03-09T12:00:00"));
  t.set("dt", txt("2024-03-09 12:00"));
  t.set("s", int64_t{42});
  ASSERT_TRUE(t.post());
  EXPECT_EQ(t.get("i"), kit::value{int64_t{12}});
  EXPECT_DOUBLE_EQ(t.as_float("f"), 12.5);
  EXPECT_EQ(t.get("b"), kit::value{true});
  EXPECT_EQ(t.as_text("d"), "2024-03-09");
  EXPECT_EQ(t.as_text("dt"), "2024-03-09T12:00:00");
  EXPECT_EQ(std::get<kit::date_time>(t.get("dt")).days, 45360.5);
  EXPECT_EQ(t.as_text("s"), "42");
  EXPECT_EQ(t.find_field("DT"), 4);
  EXPECT_EQ(t.find_field("x"), -1);
  t.edit();
  t.set("i", txt(""));
  t.set("f", txt("abc"));
  ASSERT_TRUE(t.post());
  EXPECT_TRUE(t.is_null("i"));
  EXPECT_TRUE(t.is_null("f"));
  EXPECT_EQ(t.as_int("i"), 0);
}

TEST(table, bulk_load_without_index_upkeep_then_one_rebuild) {
  table t;
  t.define({{"id", ftype::int32}, {"k", ftype::int32}}, {{"pk", "id", true, true}, {"k", "k"}});
  t.create();
  t.set_index_name("k");
  t.disable_controls();
  t.disable_indexes();
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    t.append();
    t.set("id", int64_t{i});
    t.set("k", int64_t{(i * 7) % 10});
    ASSERT_TRUE(t.post());
  }
  t.update_indexes();
  t.enable_indexes();
  t.enable_controls();
  ASSERT_EQ(t.record_count(), n);
  int64_t prev_k = -1, prev_id = -1;
  for (bool ok = t.first(); ok; ok = t.next()) {
    const int64_t k = t.as_int("k"), id = t.as_int("id");
    ASSERT_TRUE(k > prev_k || (k == prev_k && id > prev_id));
    prev_k = k;
    prev_id = id;
  }
  // Upkeep is on again: the unique key is checked.
  t.append();
  t.set("id", int64_t{5});
  EXPECT_FALSE(t.post());
  t.cancel();
  ASSERT_TRUE(t.find_key({int64_t{3}}));
  EXPECT_EQ(t.as_int("id"), 9);
}

TEST(table, controls_send_one_reset_at_the_outermost_enable) {
  table t;
  t.define({{"n", ftype::int32}});
  t.create();
  int resets = 0, moves = 0;
  const int id = t.add_observer([&](table&, kit::mem::change c) { (c == kit::mem::change::reset ? resets : moves)++; });
  t.disable_controls();
  t.disable_controls();
  for (int i = 0; i < 5; ++i) {
    t.append();
    t.set("n", int64_t{i});
    t.post();
  }
  t.first();
  t.enable_controls();
  EXPECT_EQ(resets + moves, 0);
  t.enable_controls();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(moves, 0);
  t.next();
  EXPECT_EQ(moves, 1);
  t.remove_observer(id);
  t.next();
  EXPECT_EQ(moves, 1);
}

TEST(table, hooks_can_refuse_and_are_told) {
  table t;
  t.define({{"n", ftype::int32}});
  t.create();
  int scrolls = 0, deletes = 0;
  t.before_post = [](table& x) { return x.as_int("n") >= 0; };
  t.before_delete = [](table& x) { return x.as_int("n") != 1; };
  t.after_delete = [&](table&) { ++deletes; };
  t.after_scroll = [&](table&) { ++scrolls; };
  for (int64_t n : {0, 1, -1}) {
    t.append();
    t.set("n", n);
    EXPECT_EQ(t.post(), n >= 0);
  }
  t.cancel();
  EXPECT_EQ(t.record_count(), 2);
  t.first();
  EXPECT_EQ(scrolls, 1);
  t.next();
  EXPECT_FALSE(t.remove());
  t.first();
  EXPECT_TRUE(t.remove());
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(t.record_count(), 1);
  t.tag = 7;
  EXPECT_EQ(t.tag, 7);
}

TEST(table, structure_changes_on_an_open_table) {
  table t;
  t.define({{"a", ftype::int32}});
  t.create();
  t.append();
  t.set("a", int64_t{2});
  t.post();
  t.append();
  t.set("a", int64_t{1});
  t.post();
  t.add_field({"b", ftype::text, 10});
  EXPECT_TRUE(t.is_null("b"));
  EXPECT_TRUE(t.add_index({"a", "a"}));
  EXPECT_FALSE(t.add_index({"A", "b"}));
  EXPECT_FALSE(t.add_index({"x", "nope"}));
  t.set_index_name("a");
  EXPECT_EQ(ids_in_order(t, "a"), (std::vector<int64_t>{1, 2}));
  t.empty();
  EXPECT_EQ(t.record_count(), 0);
  EXPECT_TRUE(t.active());
  t.close();
  EXPECT_FALSE(t.active());
}

}  // namespace
