#include "kit/json/iso8601.h"

#include <cmath>
#include <regex>
#include <set>

#include <gtest/gtest.h>

namespace {

using kit::json::iso_form;

constexpr double second = 1.0 / 86400;

TEST(iso8601, parse_forms_and_invalid_texts) {
  const double day = 45360;  // 2024-03-09
  struct row {
    const char* name;
    std::string_view text;
    std::optional<double> days;
  };
  const row rows[] = {
      {"date only", "2024-03-09", day},
      {"extended minutes", "2024-03-09T14:05", day + (14 * 3600 + 5 * 60) * second},
      {"extended seconds", "2024-03-09T14:05:07", day + (14 * 3600 + 5 * 60 + 7) * second},
      {"extended millis", "2024-03-09T14:05:07.250", day + (14 * 3600 + 5 * 60 + 7.25) * second},
      {"basic date", "20240309", day},
      {"basic minutes", "20240309T1405", day + (14 * 3600 + 5 * 60) * second},
      {"basic seconds", "20240309T140507", day + (14 * 3600 + 5 * 60 + 7) * second},
      {"epoch of the count", "1899-12-30", 0.0},
      {"leap day", "2024-02-29", day - 9},
      {"month 13", "2024-13-01", std::nullopt},
      {"month 0", "2024-00-10", std::nullopt},
      {"31 April", "2024-04-31", std::nullopt},
      {"29 February of a common year", "2023-02-29", std::nullopt},
      {"hour 24", "2024-03-09T24:00", std::nullopt},
      {"minute 60", "2024-03-09T10:60", std::nullopt},
      {"mixed basic and extended", "2024-0309", std::nullopt},
      {"basic date, extended time", "20240309T14:05", std::nullopt},
      {"zone suffix", "2024-03-09T14:05:07Z", std::nullopt},
      {"trailing T", "2024-03-09T", std::nullopt},
      {"empty fraction", "2024-03-09T14:05:07.", std::nullopt},
      {"empty", "", std::nullopt},
      {"letters", "abcd-ef-gh", std::nullopt},
      {"one-digit month", "2024-3-09", std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto d = kit::json::parse_iso8601(r.text);
    ASSERT_EQ(d.has_value(), r.days.has_value());
    if (d) {
      EXPECT_NEAR(d->days, *r.days, 1e-9);
    }
  }
}

TEST(iso8601, format_each_form_rounding_to_the_second) {
  const auto d = kit::json::parse_iso8601("2024-03-09T14:05:00.4");
  ASSERT_TRUE(d);
  EXPECT_EQ(kit::json::format_iso8601(*d, iso_form::extended_seconds), "2024-03-09T14:05:00");
  EXPECT_EQ(kit::json::format_iso8601(*d, iso_form::basic), "20240309T140500");
  EXPECT_EQ(kit::json::format_iso8601(*d, iso_form::date), "2024-03-09");
  const auto late = kit::json::parse_iso8601("2023-12-31T23:59:59.6");
  EXPECT_EQ(kit::json::format_iso8601(*late), "2024-01-01T00:00:00");
  EXPECT_EQ(kit::json::format_iso8601(kit::date_time{50}), "");
}

TEST(iso8601, round_trip_over_many_days) {
  for (double days = 100; days < 80000; days += 997.123) {
    const auto text = kit::json::format_iso8601(kit::date_time{days});
    const auto back = kit::json::parse_iso8601(text);
    ASSERT_TRUE(back) << text;
    EXPECT_NEAR(back->days, days, 0.5 * second) << text;
  }
}

TEST(iso8601, now_is_a_date_and_no_date_is_below_100) {
  EXPECT_GT(kit::json::now_local().days, 45000);  // after 2023
  EXPECT_TRUE(kit::json::no_date(kit::date_time{99.9}));
  EXPECT_FALSE(kit::json::no_date(kit::date_time{100}));
}

TEST(guid, upper_case_hex_with_dashes_and_unique) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto g = kit::json::new_guid();
    ASSERT_TRUE(std::regex_match(g, form)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

// The published example of a name-based GUID (the DNS namespace and "python.org").
TEST(iso8601, name_guid_is_the_rfc_4122_version_5) {
  EXPECT_EQ(kit::json::name_guid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"),
            "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(kit::json::name_guid("6BA7B8109DAD11D180B400C04FD430C8", "python.org"),
            "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_NE(kit::json::name_guid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org."),
            "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(kit::json::name_guid("no guid", "x"), "");
  EXPECT_EQ(kit::json::name_guid("6ba7b810-9dad-11d1-80b4-00c04fd430c", "x"), "");
}

}  // namespace
