#include "kit/memtable/cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kit::mem::cells {

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads one code point; malformed bytes are taken one by one as themselves.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      len = 1;
      cp = b;
      break;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

char32_t fold_cp(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  return c;
}

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // days since 1899-12-30
}

bool valid_date(int y, int m, int d) {
  static constexpr int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= mdays[m - 1] + (m == 2 && leap ? 1 : 0);
}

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

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

std::string fold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) put_utf8(out, fold_cp(next_code_point(s, i)));
  return out;
}

int compare_nocase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = fold_cp(next_code_point(a, i));
    const char32_t y = fold_cp(next_code_point(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void cut_to_chars(std::string& s, int n) {
  if (n <= 0 || s.size() <= static_cast<size_t>(n)) return;
  size_t i = 0;
  for (int count = 0; i < s.size() && count < n; ++count) next_code_point(s, i);
  s.resize(i);
}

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
      !digits(s, 8, 2, d) || !valid_date(y, mo, d))
    return std::nullopt;
  double days = static_cast<double>(days_from_civil(y, mo, d));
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
  const double days = dt->days;
  const auto total = static_cast<int64_t>(std::llround(days * 86400.0));
  int64_t day = total / 86400;
  int64_t rem = total % 86400;
  if (rem < 0) {
    rem += 86400;
    --day;
  }
  int64_t z = day - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t dd = doy - (153 * mp + 2) / 5 + 1;
  const int64_t mm = mp < 10 ? mp + 3 : mp - 9;
  if (mm <= 2) ++y;
  char buf[48];
  if (t == ftype::date)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(mm), static_cast<int>(dd));
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(y), static_cast<int>(mm),
                  static_cast<int>(dd), static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60),
                  static_cast<int>(rem % 60));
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
      const char32_t pc = next_code_point(pattern, pn);
      const char32_t tc = next_code_point(text, tn);
      const bool eq = (one_char_wild && pc == U'_') || (nocase ? fold_cp(pc) == fold_cp(tc) : pc == tc);
      if (eq) {
        t = tn;
        p = pn;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p;
    next_code_point(text, star_t);
    t = star_t;
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

}  // namespace kit::mem::cells
