#include "kit/memtable/cells.h"

#include "kit/civil.h"
#include "kit/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kit::mem::cells {

namespace {

// Cells read from CR LF files may keep the CR.
std::string_view trim(std::string_view s) { return kit::trim(s, " \t\r"); }

// Reads "n" digits at s[i]; false when they are not all digits.
bool digits(std::string_view s, size_t i, size_t n, int& out) {
  if (i + n > s.size()) return false;
  out = 0;
  for (size_t k = i; k < i + n; ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    out = out * 10 + (s[k] - '0');
  }
  return true;
}

// "hh:mm[:ss[.fff]]" as a fraction of a day.
std::optional<double> parse_time(std::string_view s) {
  int h = 0, mi = 0, se = 0;
  if (!digits(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !digits(s, 3, 2, mi)) return std::nullopt;
  double frac = 0;
  size_t i = 5;
  if (i < s.size() && s[i] == ':') {
    if (!digits(s, 6, 2, se)) return std::nullopt;
    i = 8;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      double scale = 0.1;
      for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) frac += (s[i] - '0') * scale;
    }
  }
  if (h > 23 || mi > 59 || se > 59) return std::nullopt;
  return (h * 3600 + mi * 60 + se + frac) / 86400.0;
}

}  // namespace

std::string fold(std::string_view s) { return kit::fold_case(s); }

int compare_nocase(std::string_view a, std::string_view b) { return kit::compare_nocase(a, b); }

void cut_to_chars(std::string& s, int n) { kit::utf8_cut(s, n); }

std::optional<int64_t> parse_int(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> parse_double(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::string t(s);
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || p != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

std::optional<date_time> parse_date(std::string_view s) {
  s = trim(s);
  int y = 0, mo = 0, d = 0;
  if (s.size() >= 5 && s[2] == ':') {
    auto t = parse_time(s);
    if (!t) return std::nullopt;
    return date_time{*t};
  }
  if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || !kit::valid_date(y, mo, d))
    return std::nullopt;
  double days = static_cast<double>(kit::days_from_civil(y, mo, d));
  if (s.size() > 10 && (s[10] == 'T' || s[10] == ' ')) {
    if (auto t = parse_time(s.substr(11))) days += *t;
  }
  return date_time{days};
}

value convert(const value& v, ftype t) {
  if (kit::is_null(v)) return {};
  const auto* text = std::get_if<std::string>(&v);
  if (text && t != ftype::text && t != ftype::memo && t != ftype::blob && trim(*text).empty()) return {};
  switch (t) {
    case ftype::autoinc:
    case ftype::int32:
    case ftype::int64:
      if (auto i = std::get_if<int64_t>(&v)) return *i;
      if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(std::llround(*d));
      if (auto b = std::get_if<bool>(&v)) return static_cast<int64_t>(*b);
      if (text) {
        if (auto i = parse_int(*text)) return *i;
        if (auto d = parse_double(*text)) return static_cast<int64_t>(std::llround(*d));
      }
      return {};
    case ftype::float64:
      if (auto d = std::get_if<double>(&v)) return *d;
      if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
      if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
      if (auto dt = std::get_if<date_time>(&v)) return dt->days;
      if (text)
        if (auto d = parse_double(*text)) return *d;
      return {};
    case ftype::boolean:
      if (auto b = std::get_if<bool>(&v)) return *b;
      if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
      if (auto d = std::get_if<double>(&v)) return *d != 0;
      if (text) {
        const std::string f = fold(trim(*text));
        if (f == "true" || f == "1" || f == "t") return true;
        if (f == "false" || f == "0" || f == "f") return false;
      }
      return {};
    case ftype::date:
    case ftype::date_time:
    case ftype::time: {
      std::optional<double> days;
      if (auto dt = std::get_if<date_time>(&v)) days = dt->days;
      else if (auto d = std::get_if<double>(&v)) days = *d;
      else if (auto i = std::get_if<int64_t>(&v)) days = static_cast<double>(*i);
      else if (text) {
        if (auto p = parse_date(*text)) days = p->days;
      }
      if (!days) return {};
      if (t == ftype::date) return date_time{std::floor(*days)};
      if (t == ftype::time) return date_time{*days - std::floor(*days)};
      return date_time{*days};
    }
    case ftype::blob:
      if (auto b = std::get_if<blob>(&v)) return *b;
      if (text) {
        blob out(text->size());
        std::memcpy(out.data(), text->data(), text->size());
        return out;
      }
      return {};
    case ftype::text:
    case ftype::memo:
      if (text) return *text;
      if (auto dt = std::get_if<date_time>(&v)) return cells::text(*dt, ftype::date_time);
      if (auto b = std::get_if<blob>(&v)) return std::string(reinterpret_cast<const char*>(b->data()), b->size());
      return kit::to_text(v);
  }
  return {};
}

int compare(const value& a, const value& b, bool nocase) {
  const bool na = kit::is_null(a), nb = kit::is_null(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (a.index() == b.index()) {
    switch (a.index()) {
      case 1: return three(std::get<int64_t>(a), std::get<int64_t>(b));
      case 2: return three(std::get<double>(a), std::get<double>(b));
      case 3: return three(std::get<bool>(a), std::get<bool>(b));
      case 4: {
        const auto& x = std::get<std::string>(a);
        const auto& y = std::get<std::string>(b);
        if (nocase) return compare_nocase(x, y);
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      case 5: return three(std::get<date_time>(a).days, std::get<date_time>(b).days);
      case 6: {
        const auto& x = std::get<blob>(a);
        const auto& y = std::get<blob>(b);
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())   ? -1
               : std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end()) ? 1
                                                                                      : 0;
      }
    }
  }
  auto number = [](const value& v) -> std::optional<double> {
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    if (auto dt = std::get_if<date_time>(&v)) return dt->days;
    return std::nullopt;
  };
  auto x = number(a), y = number(b);
  if (x && y) return three(*x, *y);
  return three(a.index(), b.index());
}

std::string text(const value& v, ftype t) {
  const auto* dt = std::get_if<date_time>(&v);
  if (!dt) return kit::to_text(v);
  if (t == ftype::time) {
    const auto secs = static_cast<int64_t>(std::llround((dt->days - std::floor(dt->days)) * 86400.0)) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60));
    return buf;
  }
  // A date-time near 1899-12-30 still has a calendar form here; the "no date" rule is the caller's.
  const auto secs = std::llround(dt->days * 86400.0);
  const kit::civil_time c = kit::to_civil(date_time{static_cast<double>(secs) / 86400.0});
  char buf[48];
  if (t == ftype::date)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

bool like(std::string_view text, std::string_view pattern, bool nocase, bool one_char_wild) {
  // Iterative match with one back-track point per "%", over code points so "_" is one letter.
  size_t t = 0, p = 0, star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      star_p = ++p;
      star_t = t;
      continue;
    }
    if (p < pattern.size()) {
      size_t tn = t, pn = p;
      const char32_t pc = kit::utf8_next(pattern, pn);
      const char32_t tc = kit::utf8_next(text, tn);
      const bool eq = (one_char_wild && pc == U'_') || (nocase ? kit::fold_case(pc) == kit::fold_case(tc) : pc == tc);
      if (eq) {
        t = tn;
        p = pn;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p;
    kit::utf8_next(text, star_t);
    t = star_t;
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

}  // namespace kit::mem::cells
