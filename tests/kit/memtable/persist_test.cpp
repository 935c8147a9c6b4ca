#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/memtable/table.h"
#include "support/test_support.h"

namespace {

using kit::mem::csv_opts;
using kit::mem::field_def;
using kit::mem::ftype;
using kit::mem::table;
using kit::mem::text_encoding;

std::string txt(const char* s) { return s; }

// One row per kind of awkward cell: Polish letters, empty texts next to NULLs, separators,
// quotes and line breaks inside texts, dates and times, blobs.
void fill(table& t) {
  t.define({{"id", ftype::autoinc},
            {"nazwa", ftype::text, 30},
            {"opis", ftype::memo},
            {"n", ftype::int32},
            {"pow", ftype::float64},
            {"ok", ftype::boolean},
            {"d", ftype::date},
            {"dt", ftype::date_time},
            {"b", ftype::blob}},
           {{"nazwa", "nazwa", false, false, true, true}, {"pk", "id", true, true}});
  t.create();
  struct src {
    kit::value nazwa, opis, n, pow, ok, d, dt, b;
  };
  const kit::blob bytes{std::byte{0}, std::byte{0xFF}, std::byte{';'}};
  const src rows[] = {
      {txt("Żółć gęślą jaźń"), txt("linia 1\r\nlinia \"2\"; koniec"), int64_t{-5}, 1234.5678, true, txt("2024-03-09"),
       txt("2024-03-09T12:34:56"), bytes},
      {txt(""), kit::value{}, kit::value{}, kit::value{}, kit::value{}, kit::value{}, kit::value{}, kit::value{}},
      {kit::value{}, txt(""), int64_t{0}, 0.1, false, txt("1999-12-31"), txt("2000-01-01T00:00:00"), kit::blob{}},
      {txt(" spacja "), txt("ŁĄKA"), int64_t{2147483647}, -1e-7, true, kit::value{}, txt("2024-02-29T23:59:59"),
       kit::value{}},
  };
  for (const auto& r : rows) {
    t.append();
    t.set("nazwa", r.nazwa);
    t.set("opis", r.opis);
    t.set("n", r.n);
    t.set("pow", r.pow);
    t.set("ok", r.ok);
    t.set("d", r.d);
    t.set("dt", r.dt);
    t.set("b", r.b);
    ASSERT_TRUE(t.post());
  }
}

void expect_same_rows(table& a, table& b) {
  ASSERT_EQ(a.field_count(), b.field_count());
  for (int i = 0; i < a.field_count(); ++i) {
    EXPECT_EQ(a.field(i).name, b.field(i).name);
    EXPECT_EQ(a.field(i).type, b.field(i).type);
    EXPECT_EQ(a.field(i).size, b.field(i).size);
  }
  ASSERT_EQ(a.record_count(), b.record_count());
  a.set_index_name("");
  b.set_index_name("");
  for (bool ok = a.first() && b.first(); ok; ok = a.next() && b.next()) {
    for (int i = 0; i < a.field_count(); ++i) {
      SCOPED_TRACE(a.field(i).name + " of row " + std::to_string(a.rec_no()));
      EXPECT_EQ(a.get(i), b.get(i));
    }
  }
}

TEST(persist, csv_round_trips) {
  struct row {
    const char* name;
    csv_opts opts;
  };
  const row rows[] = {
      {"utf-8, header, definitions", {';', '"', true, text_encoding::utf8, true}},
      {"cp1250, comma, no header", {',', '"', false, text_encoding::cp1250, true}},
      {"tab, single quote", {'\t', '\'', true, text_encoding::utf8, true}},
  };
  dira::test::temp_dir dir;
  table src;
  fill(src);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto file = dir / "t.csv";
    ASSERT_TRUE(src.save_csv(file, r.opts));
    table back;
    ASSERT_TRUE(back.load_csv(file, r.opts));
    expect_same_rows(src, back);
  }
}

TEST(persist, csv_text_and_columns_by_header) {
  dira::test::temp_dir dir;
  table src;
  fill(src);
  const auto file = dir / "t.csv";
  ASSERT_TRUE(src.save_csv(file, {}));
  const std::string text = dira::test::read_file(file);
  EXPECT_TRUE(text.starts_with("id;nazwa;opis;n;pow;ok;d;dt;b\r\n1;Żółć gęślą jaźń;\"linia 1\r\nlinia \"\"2\"\"; koniec\";-5;"))
      << text;
  EXPECT_NE(text.find("\r\n2;\"\";;;;;;;\r\n"), std::string::npos) << text;  // empty text vs NULLs

  const std::string cp1250 = dira::test::read_file(file);
  ASSERT_TRUE(src.save_csv(file, {';', '"', true, text_encoding::cp1250, false}));
  EXPECT_NE(dira::test::read_file(file).find("\xAF\xF3\xB3\xE6"), std::string::npos);  // "Żółć" in CP1250

  // A table with its own layout takes the columns it knows, by name, in any order.
  dira::test::write_file(file, "OPIS;x;id\r\n\"a;b\";9;7\r\n;;\r\n");
  table t;
  t.define({{"id", ftype::int32}, {"opis", ftype::text, 10}});
  ASSERT_TRUE(t.load_csv(file, {}));
  ASSERT_EQ(t.record_count(), 2);
  t.first();
  EXPECT_EQ(t.as_int("id"), 7);
  EXPECT_EQ(t.as_text("opis"), "a;b");
  t.next();
  EXPECT_TRUE(t.is_null("id"));
  EXPECT_TRUE(t.is_null("opis"));
  EXPECT_FALSE(t.load_csv(dir / "missing.csv", {}));
}

TEST(persist, own_file_round_trips_definitions_indexes_and_rows) {
  dira::test::temp_dir dir;
  table src;
  fill(src);
  src.set_index_name("nazwa");
  const auto file = dir / "t.json";
  ASSERT_TRUE(src.save_file(file));
  table back;
  ASSERT_TRUE(back.load_file(file));
  EXPECT_EQ(back.index_name(), "nazwa");
  ASSERT_EQ(back.indexes().size(), 2u);
  EXPECT_TRUE(back.indexes()[0].descending);
  EXPECT_TRUE(back.indexes()[0].nocase);
  EXPECT_TRUE(back.indexes()[1].unique);
  expect_same_rows(src, back);
  // The unique index holds after loading, and the autoinc counter goes on.
  back.append();
  back.set("id", int64_t{2});
  EXPECT_FALSE(back.post());
  back.set("id", kit::value{});
  ASSERT_TRUE(back.post());
  EXPECT_EQ(back.as_int("id"), 5);

  dira::test::write_file(file, "{\"format\":\"other\",\"fields\":[],\"rows\":[]}");
  EXPECT_FALSE(back.load_file(file));
  dira::test::write_file(file, "not json");
  EXPECT_FALSE(back.load_file(file));
}

}  // namespace
