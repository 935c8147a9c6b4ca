#include "kit/value.h"

#include "kit/civil.h"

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
  const auto secs = std::llround(d.days * 86400.0);
  const civil_time c = to_civil(date_time{static_cast<double>(secs) / 86400.0});
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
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
