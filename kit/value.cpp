#include "kit/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kit {

bool is_null(const value& v) { return std::holds_alternative<std::monostate>(v); }

namespace {

std::string double_text(double d, char dec_sep) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  if (ec != std::errc{}) return {};
  std::string s(buf, end);
  if (dec_sep != '.')
    for (char& c : s)
      if (c == '.') c = dec_sep;
  return s;
}

std::string date_text(date_time d) {
  if (d.days < 100) return {};
  // Whole seconds since the epoch of the day count, rounded to the nearest second.
  const double secs = std::round(d.days * 86400.0);
  const auto total = static_cast<int64_t>(secs);
  int64_t days = total / 86400;
  int64_t rem = total % 86400;
  // Civil date from days since 1899-12-30 (proleptic Gregorian), after H. Hinnant.
  int64_t z = days - 25569 + 719468;  // 1970-01-01 is day 25569
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t dd = doy - (153 * mp + 2) / 5 + 1;
  const int64_t mm = mp < 10 ? mp + 3 : mp - 9;
  if (mm <= 2) ++y;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(y),
                static_cast<long long>(mm), static_cast<long long>(dd), static_cast<long long>(rem / 3600),
                static_cast<long long>(rem / 60 % 60), static_cast<long long>(rem % 60));
  return buf;
}

}  // namespace

std::string to_text(const value& v, char dec_sep) {
  struct visitor {
    char sep;
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return double_text(d, sep); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(date_time d) const { return date_text(d); }
    std::string operator()(const blob& b) const { return std::to_string(b.size()); }
  };
  return std::visit(visitor{dec_sep}, v);
}

}  // namespace kit
