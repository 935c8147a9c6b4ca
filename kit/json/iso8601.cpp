#include "kit/json/iso8601.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace kit::json {

namespace {

constexpr int64_t days_to_1970 = 25569;  // 1970-01-01 counted from 1899-12-30

struct civil {
  int64_t year;
  int month, day;
};

// After H. Hinnant's days_from_civil / civil_from_days, counted from 1970-01-01.
int64_t unix_days(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

civil civil_from_unix_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int month_days(int y, int m) {
  static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[static_cast<size_t>(m - 1)];
}

// Reads exactly n digits at pos and advances; false when they are not all digits.
bool digits(std::string_view s, size_t& pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool accept(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

struct fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0;
};

bool read_date(std::string_view s, size_t& pos, bool& extended, fields& f) {
  if (!digits(s, pos, 4, f.year)) return false;
  extended = accept(s, pos, '-');
  if (!digits(s, pos, 2, f.month)) return false;
  if (extended && !accept(s, pos, '-')) return false;
  return digits(s, pos, 2, f.day);
}

bool read_time(std::string_view s, size_t& pos, bool extended, fields& f) {
  if (!digits(s, pos, 2, f.hour)) return false;
  if (extended && !accept(s, pos, ':')) return false;
  if (!digits(s, pos, 2, f.minute)) return false;
  if (pos == s.size()) return true;
  if (extended && !accept(s, pos, ':')) return false;
  if (!digits(s, pos, 2, f.second)) return false;
  if (!extended || !accept(s, pos, '.')) return true;
  double scale = 0.1;
  const size_t first = pos;
  for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, scale /= 10) f.fraction += (s[pos] - '0') * scale;
  return pos > first;
}

bool valid(const fields& f) {
  return f.year >= 1 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= month_days(f.year, f.month) &&
         f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

}  // namespace

int64_t days_from_civil(int year, int month, int day) { return unix_days(year, month, day) + days_to_1970; }

std::optional<date_time> parse_iso8601(std::string_view s) {
  fields f;
  size_t pos = 0;
  bool extended = false;
  if (!read_date(s, pos, extended, f)) return std::nullopt;
  if (accept(s, pos, 'T') && !read_time(s, pos, extended, f)) return std::nullopt;
  if (pos != s.size() || !valid(f)) return std::nullopt;
  const double secs = f.hour * 3600.0 + f.minute * 60.0 + f.second + f.fraction;
  return date_time{static_cast<double>(days_from_civil(f.year, f.month, f.day)) + secs / 86400.0};
}

std::string format_iso8601(date_time d, iso_form form) {
  if (no_date(d)) return {};
  const auto total = static_cast<int64_t>(std::llround(d.days * 86400.0));
  const int64_t secs = total % 86400;
  const civil c = civil_from_unix_days(total / 86400 - days_to_1970);
  const int h = static_cast<int>(secs / 3600), mi = static_cast<int>(secs / 60 % 60), sec = static_cast<int>(secs % 60);
  const auto y = static_cast<long long>(c.year);
  char buf[64];
  switch (form) {
    case iso_form::extended_seconds:
      std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d", y, c.month, c.day, h, mi, sec);
      break;
    case iso_form::basic:
      std::snprintf(buf, sizeof buf, "%04lld%02d%02dT%02d%02d%02d", y, c.month, c.day, h, mi, sec);
      break;
    case iso_form::date:
      std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", y, c.month, c.day);
      break;
  }
  return buf;
}

date_time now_local() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  const double secs = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + (ms % 1000) / 1000.0;
  const auto days = days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return date_time{static_cast<double>(days) + secs / 86400.0};
}

std::string new_guid() {
  thread_local std::mt19937_64 gen{[] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }()};
  std::array<unsigned char, 16> b{};
  for (size_t i = 0; i < 16; i += 8) {
    const uint64_t r = gen();
    for (size_t k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace kit::json
