#include "kit/value.h"

#include <gtest/gtest.h>

namespace {

TEST(value, to_text_of_each_kind) {
  struct row {
    const char* name;
    kit::value v;
    char sep;
    std::string expected;
  };
  const row rows[] = {
      {"null", std::monostate{}, '.', ""},
      {"integer", int64_t{-42}, '.', "-42"},
      {"double shortest", 0.1, '.', "0.1"},
      {"double polish separator", 12.5, ',', "12,5"},
      {"bool", true, '.', "true"},
      {"text", std::string("Łódź"), '.', "Łódź"},
      {"date 1899-12-30 + 45360.5", kit::date_time{45360.5}, '.', "2024-03-09T12:00:00"},
      {"no date", kit::date_time{50}, '.', ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(kit::to_text(r.v, r.sep), r.expected);
  }
  EXPECT_TRUE(kit::is_null(kit::value{}));
  EXPECT_FALSE(kit::is_null(kit::value{std::string()}));
}

}  // namespace
