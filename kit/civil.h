#pragma once
// Calendar dates and times of day, day counts since 1899-12-30 and ISO 8601 texts:
// the one place that does calendar arithmetic for every kit module.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/value.h"

namespace kit {

struct civil_time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  friend auto operator<=>(const civil_time&, const civil_time&) = default;
};

/// "YYYY-MM-DD", "YYYY-MM-DDThh:mm[:ss[.zzz]]" or basic "YYYYMMDD[Thhmm[ss]]" (a blank may
/// stand for the T); no zone. Anything else, or an impossible date, gives nullopt.
std::optional<civil_time> parse_iso(std::string_view text);

/// Days since 1899-12-30 of a calendar date (proleptic Gregorian; no range checks).
int64_t days_from_civil(int64_t year, int month, int day);
/// The month has that day (year 1 and later).
bool valid_date(int year, int month, int day);
int month_days(int year, int month);

/// Days since 1899-12-30 of a civil time (no zone arithmetic: both sides are local).
date_time to_date_time(const civil_time& t);
/// Civil time of a day count, rounded to the millisecond.
civil_time to_civil(date_time d);

/// "YYYY-MM-DDThh:mm:ss", with ".zzz" when the milliseconds are not 0.
std::string format_iso(const civil_time& t);
/// The same text into out (no terminating zero), its length returned: for callers that format
/// one per row and keep none.
inline constexpr std::size_t format_iso_max = 64;
std::size_t format_iso(const civil_time& t, char (&out)[format_iso_max]);

}  // namespace kit
