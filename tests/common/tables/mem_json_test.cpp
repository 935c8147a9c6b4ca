#include "common/mem_json.h"

#include <gtest/gtest.h>

namespace {

using kit::mem::ftype;

kit::json::doc parse(std::string_view text) {
  auto d = kit::json::doc::parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return std::move(*d);
}

/// Rows of the table as "a|b|c" texts (NULL as "∅").
std::vector<std::string> rows_of(kit::mem::table& t) {
  std::vector<std::string> out;
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
    std::string r;
    for (int c = 0; c < t.field_count(); ++c) {
      if (c) r += "|";
      auto v = t.get(c);
      r += kit::is_null(v) ? "∅" : kit::to_text(v);
    }
    out.push_back(r);
  }
  return out;
}

TEST(json_do_mem, loads_rows_in_the_order_their_numbers_rise) {
  struct row {
    const char* name;
    const char* json;
    std::vector<std::string> rows;
  };
  const row rows[] = {
      {"two rows, second lacks link", R"({"naz1":"a","link1":"x","naz2":"b"})", {"1|a|x", "2|b|∅"}},
      {"row 2 then row 1 make one row", R"({"naz2":"b","link1":"x"})", {"1|b|x"}},
      {"a jump makes one row, not two", R"({"naz1":"a","naz3":"c"})", {"1|a|∅", "2|c|∅"}},
      {"null member leaves the cell", R"({"naz1":null,"link1":"x"})", {"1|∅|x"}},
      {"unknown column is skipped", R"({"zzz1":"q","naz1":"a"})", {"1|a|∅"}},
      {"names match without case", R"({"NAZ1":"a"})", {"1|a|∅"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    kit::mem::table t;
    auto d = parse(r.json);
    dira::json_do_mem(t, d.root(), "naz,link#m");
    EXPECT_EQ(rows_of(t), r.rows);
  }
}

TEST(json_do_mem, builds_columns_from_the_specification) {
  struct col {
    const char* name;
    ftype type;
    int size;
  };
  struct row {
    const char* spec;
    std::vector<col> cols;
  };
  const row rows[] = {
      {"naz,link#m", {{"id", ftype::autoinc, 0}, {"naz", ftype::text, 100}, {"link", ftype::memo, 0}}},
      {"kw,p#b", {{"id", ftype::autoinc, 0}, {"kw", ftype::text, 100}, {"p", ftype::boolean, 0}}},
      {"kw#B", {{"id", ftype::autoinc, 0}, {"kw", ftype::text, 100}}},
      {"nazwa!x", {{"id", ftype::autoinc, 0}, {"nazwa", ftype::text, 100}}},
      {"pow!50,ter!4", {{"id", ftype::autoinc, 0}, {"pow", ftype::text, 50}, {"ter", ftype::text, 4}}},
      {"@i_sort#i, d#d,f#f",
       {{"id", ftype::autoinc, 0}, {"i_sort", ftype::int32, 0}, {"d", ftype::date, 0}, {"f", ftype::float64, 0}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.spec);
    kit::mem::table t;
    dira::json_do_mem(t, std::nullopt, r.spec);
    ASSERT_EQ(t.field_count(), static_cast<int>(r.cols.size()));
    for (int i = 0; i < t.field_count(); ++i) {
      EXPECT_EQ(t.field(i).name, r.cols[i].name);
      EXPECT_EQ(t.field(i).type, r.cols[i].type);
      if (r.cols[i].type == ftype::text) {
        EXPECT_EQ(t.field(i).size, r.cols[i].size);
      }
    }
    EXPECT_EQ(t.record_count(), 0);
  }
  kit::mem::table t;
  dira::json_do_mem(t, std::nullopt, "@i_sort#i,naz");
  std::vector<std::string> names;
  for (const auto& ix : t.indexes()) names.push_back(ix.name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "i_sort"}));
}

TEST(json_do_mem, converts_by_column_type) {
  kit::mem::table t;
  auto d = parse(R"({"n1":"12","f1":"3,75","d1":"2026-12-16T10:00:00","b1":true,"d2":"bad","n2":"x"})");
  dira::json_do_mem(t, d.root(), "n#i,f#f,d#d,b#b");
  ASSERT_EQ(t.record_count(), 2);
  t.first();
  EXPECT_EQ(t.as_int("n"), 12);
  EXPECT_DOUBLE_EQ(t.as_float("f"), 3.75);
  EXPECT_EQ(kit::to_text(t.get("d")).substr(0, 10), "2026-12-16");
  EXPECT_EQ(t.get("b"), kit::value(true));
  t.next();
  EXPECT_TRUE(t.is_null("d"));  // not a date: stays empty
  EXPECT_EQ(t.as_int("n"), 0);  // not a number: 0
}

TEST(mem_do_json, writes_members_in_row_and_column_order) {
  kit::mem::table t;
  auto d = parse(R"({"naz1":"a","link1":"x","naz2":"b"})");
  dira::json_do_mem(t, d.root(), "naz,link#m");
  EXPECT_EQ(dira::mem_do_json(t).write(), R"({"naz1":"a","link1":"x","naz2":"b"})");
  EXPECT_TRUE(t.eof());
}

TEST(mem_do_json, round_trips_what_the_flat_form_used_to_lose) {
  struct row {
    const char* name;
    const char* spec;
    const char* json;
  };
  const row rows[] = {
      {"row of empty texts survives", "naz,link", R"({"naz1":"a","naz2":"","naz3":"c"})"},
      {"nrr keeps its empty text", "nrr,naz", R"({"nrr1":"","naz1":"a"})"},
      {"column names ending in a digit", "ll1,ll10,x", R"({"x1":"p"})"},
      {"numbers, booleans and dates", "n#i,f#f,b#b,d#d", R"({"n1":7,"f1":2.5,"b1":false,"d1":"2024-03-09"})"},
      {"Polish letters", "naz", R"({"naz1":"Łódź Żółć"})"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    kit::mem::table a;
    auto d = parse(r.json);
    dira::json_do_mem(a, d.root(), r.spec);
    if (std::string(r.name) == "column names ending in a digit") {
      // Fill the digit-ending columns by hand: a flat document cannot address them as written.
      a.first();
      a.edit();
      a.set("ll1", kit::value(std::string("one")));
      a.set("ll10", kit::value(std::string("ten")));
      a.post();
    }
    const auto before = rows_of(a);
    auto written = dira::mem_do_json(a);
    kit::mem::table b;
    dira::json_do_mem(b, written.root(), r.spec);
    EXPECT_EQ(rows_of(b), before) << written.write();
  }
}

TEST(json_tab_do_mem, loads_arrays_of_row_objects) {
  struct row {
    const char* name;
    const char* json;
    std::vector<std::string> rows;
  };
  const row rows[] = {
      {"empty object", "{}", {}},
      {"empty array", "[]", {}},
      {"not JSON", "nonsense", {}},
      {"names without case, empty date is null",
       R"([{"ID":5,"NumerRoboty":"G.6640.1.2026","data":"","ok":true},
           {"id":6,"numerroboty":"x","data":"2026-12-16T08:30:00","ok":"false"}])",
       {"5|G.6640.1.2026|∅|true", "6|x|2026-12-16T08:30:00|false"}},
      {"missing member leaves null", R"([{"id":1}])", {"1|∅|∅|∅"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    kit::mem::table t;
    dira::json_tab_do_mem(t, r.json, "id#i,numerroboty,data#d,ok#b");
    EXPECT_EQ(t.field_count(), 4);
    EXPECT_EQ(rows_of(t), r.rows);
  }
  kit::mem::table t;
  dira::json_tab_do_mem(t, "[]", "a!5,b#d");
  EXPECT_EQ(t.field(0).name, "a!5");  // no sizes in this form
  EXPECT_EQ(t.field(0).size, 200);
  EXPECT_EQ(t.field(1).type, ftype::date_time);
}

}  // namespace
