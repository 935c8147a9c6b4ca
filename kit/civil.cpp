#include "kit/civil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kit {
namespace {

// Civil dates and day counts after H. Hinnant's algorithms; day 0 is 1970-01-01.
int64_t unix_days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads exactly n digits at pos.
bool digits(std::string_view s, size_t& pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  pos += n;
  return true;
}

bool take(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool parse_time(std::string_view s, size_t& pos, bool extended, civil_time& t) {
  if (!digits(s, pos, 2, t.hour)) return false;
  if (extended && !take(s, pos, ':')) return false;
  if (!digits(s, pos, 2, t.minute)) return false;
  if (pos == s.size()) return true;
  if (extended && !take(s, pos, ':')) return false;
  if (!digits(s, pos, 2, t.second)) return false;
  if (pos == s.size()) return true;
  if (!take(s, pos, '.')) return false;
  // Fractions of any length; milliseconds are kept.
  const size_t start = pos;
  int ms = 0;
  for (size_t i = 0; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++i)
    if (i < 3) ms = ms * 10 + (s[pos] - '0');
  const size_t n = pos - start;
  if (n == 0) return false;
  for (size_t i = n; i < 3; ++i) ms *= 10;
  t.millisecond = ms;
  return true;
}

}  // namespace

int64_t days_from_civil(int64_t year, int month, int day) {
  return unix_days_from_civil(year, month, day) + 25569;  // 1970-01-01 is day 25569
}

int month_days(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

bool valid_date(int y, int m, int d) { return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= month_days(y, m); }

std::optional<civil_time> parse_iso(std::string_view s) {
  civil_time t;
  size_t pos = 0;
  if (!digits(s, pos, 4, t.year)) return std::nullopt;
  const bool extended = take(s, pos, '-');
  if (!digits(s, pos, 2, t.month)) return std::nullopt;
  if (extended && !take(s, pos, '-')) return std::nullopt;
  if (!digits(s, pos, 2, t.day)) return std::nullopt;
  if (!valid_date(t.year, t.month, t.day)) return std::nullopt;
  if (pos == s.size()) return t;
  if (!take(s, pos, 'T') && !take(s, pos, ' ')) return std::nullopt;
  if (!parse_time(s, pos, extended, t) || pos != s.size()) return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

date_time to_date_time(const civil_time& t) {
  const int64_t day = days_from_civil(t.year, t.month, t.day);
  const double ms = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond;
  return {static_cast<double>(day) + ms / 86400000.0};
}

civil_time to_civil(date_time d) {
  const auto total_ms = static_cast<int64_t>(std::llround(d.days * 86400000.0));
  int64_t day = total_ms / 86400000;
  int64_t ms = total_ms % 86400000;
  if (ms < 0) {
    ms += 86400000;
    --day;
  }
  civil_time t;
  civil_from_days(day - 25569, t.year, t.month, t.day);
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

std::size_t format_iso(const civil_time& t, char (&out)[format_iso_max]) {
  const auto w = [](char* p, int v, int n) {
    for (int i = n - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
  };
  const auto in = [](int v, int hi) { return v >= 0 && v <= hi; };
  // Digits written directly: a project's import formats four dates of every row it stores.
  if (in(t.year, 9999) && in(t.month, 99) && in(t.day, 99) && in(t.hour, 99) && in(t.minute, 99) &&
      in(t.second, 99) && in(t.millisecond, 999)) {
    char* p = out;
    w(p, t.year, 4);
    p[4] = '-';
    w(p + 5, t.month, 2);
    p[7] = '-';
    w(p + 8, t.day, 2);
    p[10] = 'T';
    w(p + 11, t.hour, 2);
    p[13] = ':';
    w(p + 14, t.minute, 2);
    p[16] = ':';
    w(p + 17, t.second, 2);
    if (t.millisecond == 0) return 19;
    p[19] = '.';
    w(p + 20, t.millisecond, 3);
    return 23;
  }
  int n = 0;
  if (t.millisecond != 0)
    n = std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, t.millisecond);
  else
    n = std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
  return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof out - 1);
}

std::string format_iso(const civil_time& t) {
  char buf[format_iso_max];
  return std::string(buf, format_iso(t, buf));
}

}  // namespace kit
