#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <limits>

#include "kit/db/array_codec.h"

namespace kit::db {
namespace {

blob bytes(std::initializer_list<int> list) {
  blob b;
  for (int x : list) b.push_back(static_cast<std::byte>(x));
  return b;
}

TEST(ArrayCodec, DoublesRoundTripWithExactLayout) {
  const std::vector<double> cases[] = {
      {}, {1e20, 0, 5.5}, {-0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}};
  for (const auto& values : cases) {
    SCOPED_TRACE(values.size());
    const blob b = encode(values);
    EXPECT_EQ(b.size(), 4 + 8 * values.size());
    const auto back = decode_doubles(b);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(std::signbit((*back)[i]), std::signbit(values[i]));
    EXPECT_EQ(*back, values);
  }
  // 1.0 is 0x3FF0000000000000, little-endian after the count 1.
  EXPECT_EQ(encode(std::vector<double>{1.0}), bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(ArrayCodec, Int32sRoundTripWithExactLayout) {
  const std::vector<int32_t> values{0, -1, 7, std::numeric_limits<int32_t>::min()};
  EXPECT_EQ(decode_int32s(encode(values)), values);
  EXPECT_EQ(encode(std::vector<int32_t>{258, -2}), bytes({2, 0, 0, 0, 2, 1, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(ArrayCodec, MalformedBlobsAreRefused) {
  struct bad_case {
    const char* name;
    blob b;
  };
  const bad_case cases[] = {
      {"shorter than a count", bytes({1, 0})},
      {"count larger than the values", bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"bytes after the values", bytes({0, 0, 0, 0, 1})},
      {"negative count", bytes({0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_doubles(c.b).has_value());
    EXPECT_FALSE(decode_int32s(c.b).has_value());
  }
  EXPECT_EQ(decode_doubles(blob{}), std::vector<double>{});
  // Four int32 values are 16 bytes: as doubles that is a length mismatch.
  EXPECT_FALSE(decode_doubles(encode(std::vector<int32_t>{1, 2, 3, 4})).has_value());
}

TEST(TimeStamps, MillisecondsSinceEpochInUtc) {
  // 2024-03-09T14:05:00.250 local time and back.
  const date_time local{45360 + (14 * 3600 + 5 * 60 + 0.25) / 86400.0};
  const int64_t stamp = stamp_from_date_time(local);
  EXPECT_EQ(stamp % 1000, 250);
  EXPECT_NEAR(date_time_from_stamp(stamp).days, local.days, 1e-9);
  // Wall-clock difference of two local times an hour apart in winter is an hour.
  const date_time later{local.days + 1.0 / 24};
  EXPECT_EQ(stamp_from_date_time(later) - stamp, 3'600'000);
  const int64_t now = stamp_now();
  EXPECT_GT(now, int64_t{1'700'000'000'000});
  EXPECT_NEAR(static_cast<double>(stamp_from_date_time(date_time_from_stamp(now))), static_cast<double>(now), 1.0);
}

TEST(TimeStamps, LocalTimeFollowsTheZoneRules) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // 2024-01-15T12:00 in Warsaw (winter, UTC+1) is 11:00 UTC; 2024-07-15T12:00 (summer) is 10:00 UTC.
  EXPECT_EQ(stamp_from_date_time({45306.5}), int64_t{1705316400} * 1000);
  EXPECT_EQ(stamp_from_date_time({45488.5}), int64_t{1721037600} * 1000);
  EXPECT_DOUBLE_EQ(date_time_from_stamp(int64_t{1705316400} * 1000).days, 45306.5);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace kit::db
