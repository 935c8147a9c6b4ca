/*
 * Checks reading and writing of named attributes in a JSON document. The readers go through the
 * value's text, so a number in quotes and a bare number give the same result, and a missing
 * attribute, a null and a missing document are treated alike. The writer is checked by its return
 * value and by the document text left after a chain of calls.
 */
#include "common/json_attr.h"

#include <gtest/gtest.h>

#include <string>

#include "common/konwersje.h"

namespace {

using namespace dira;
using kit::json::doc;

// The text must be valid JSON, because the result is dereferenced without a check.
doc parse(std::string_view text) { return *doc::parse(text); }

TEST(json_attr, readers_answer_not_present) {
  doc empty = doc::object();
  doc with_null = parse(R"({"a":null})");
  doc no_object = parse("[1,2]");
  // Four ways of having no value: no document, no attribute, a null attribute and a root that is
  // not an object.
  const doc* docs[] = {nullptr, &empty, &with_null, &no_object};
  for (const doc* d : docs) {
    SCOPED_TRACE(d ? d->write() : "no document");
    EXPECT_EQ(json_txt("a", d), "");
    EXPECT_EQ(json_int("a", d), 0);
    EXPECT_EQ(json_int_var("a", d), std::nullopt);
    EXPECT_EQ(json_float("a", d), std::nullopt);
    EXPECT_EQ(json_bool_var("a", d), std::nullopt);
    EXPECT_FALSE(json_bool("a", d));
    EXPECT_FALSE(json_data_var("a", d).has_value());
  }
}

TEST(json_attr, readers_convert_through_the_text) {
  const doc d = parse(R"({"Nr":"12","Frac":"12.5","PL":"12,5","Two":"1,234,5","Num":12,"Real":2.5,
      "T":"TRUE","Tak":"tak","B":true,"Zero":0,"Links":{"x":["PL.1"]},"Arr":["PL.1"],"Txt":"Łódź",
      "Zeros":"0.0"})");
  EXPECT_EQ(json_txt("txt", &d), "Łódź");  // names ignore ASCII case
  EXPECT_EQ(json_txt("Num", &d), "12");
  EXPECT_EQ(json_txt("Real", &d), "2.5");
  EXPECT_EQ(json_txt("B", &d), "True");
  EXPECT_EQ(json_txt("Arr", &d), R"(["PL.1"])");
  EXPECT_EQ(json_int("Nr", &d), 12);
  EXPECT_EQ(json_int("Num", &d), 12);
  // The plain reader gives 0 for "12.5", the same as for a missing attribute. The optional one on
  // the next line has no value instead, but it too cannot tell unreadable from missing.
  EXPECT_EQ(json_int("Frac", &d), 0);
  EXPECT_EQ(json_int_var("Frac", &d), std::nullopt);
  EXPECT_EQ(json_float("Frac", &d), 12.5);
  EXPECT_EQ(json_float("PL", &d), 12.5);
  // One comma is read as a decimal point; with two the text is no number.
  EXPECT_EQ(json_float("Two", &d), std::nullopt);
  EXPECT_EQ(json_float("Zeros", &d), 0.0);
  EXPECT_EQ(json_float("Txt", &d), std::nullopt);
  EXPECT_EQ(json_bool_var("T", &d), true);
  EXPECT_EQ(json_bool_var("Tak", &d), std::nullopt);
  EXPECT_EQ(json_bool_var("B", &d), true);
  EXPECT_TRUE(json_bool("B", &d));
  // A number counts as true when it is not zero, as 12 here and 0 on the next line show.
  EXPECT_TRUE(json_bool("Num", &d));
  EXPECT_FALSE(json_bool("Zero", &d));
  EXPECT_TRUE(json_bool("T", &d));
}

TEST(json_attr, json_data_var_reads_the_date_part) {
  struct row {
    const char* text;
    std::optional<double> days;
  };
  const double may1 = *data_z_czesci(2020, 5, 1);
  // A time or "Z" behind the date is ignored, while month 13, day 0 and year 0 give no value. The
  // last text has blanks after its dashes and is still read, though it is longer than ten
  // characters.
  const row rows[] = {
      {"2020-05-01", may1},  {"2020-05-01Z", may1},  {"2020-05-01T10:00:00", may1}, {"2020-13-01", std::nullopt},
      {"2020-05-00", std::nullopt}, {"0000-05-01", std::nullopt}, {"x", std::nullopt}, {"2020- 05- 01", may1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    doc d = doc::object();
    d.root().set_text("d", r.text);
    const auto got = json_data_var("d", &d);
    // Stops the row on a mismatch, so a value in got below guarantees one in r.days.
    ASSERT_EQ(got.has_value(), r.days.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(got->days, *r.days);
    }
  }
}

TEST(json_attr, json_ustaw_replaces_or_appends) {
  EXPECT_TRUE(json_ustaw("a", nullptr, kit::value{int64_t{1}}));
  doc d = parse(R"({"a":1,"n":null})");
  // False means that a value was already there and has been replaced; a null counts as absent, so
  // "n" below gives true. The name matches without regard to case, and the attribute keeps its own
  // spelling "a".
  EXPECT_FALSE(json_ustaw("A", &d, kit::value{std::string("x")}));
  EXPECT_FALSE(json_ustaw("a", &d, kit::value{std::string("y")}));
  EXPECT_TRUE(json_ustaw("n", &d, kit::value{true}));
  EXPECT_TRUE(json_ustaw("nowy", &d, kit::value{2.5}));
  EXPECT_EQ(d.write(), R"({"a":"y","n":true,"nowy":2.5})");
}

}  // namespace
