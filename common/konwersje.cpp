/*
 * Turns texts, numbers, day counts and kit::value fields into one another, and cuts and cleans
 * texts. Two strict parsers, parse_int and parse_float, accept a text only as a whole and report
 * failure as an empty optional; the public readers built on them swap that for a neutral result.
 * Dates are days counted from 1899-12-30: data_z_czesci builds the count from calendar parts and
 * ymd_of takes it apart for data_txt. The cutting functions that take a std::string& change the
 * caller's text, so a loop can peel off items. The only state kept between calls is the random
 * engine of nowy_guid, one per thread.
 */
#include "common/konwersje.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "kit/utf8.h"

namespace dira {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Days between 1899-12-30 and 1970-01-01.
constexpr int unix_epoch_day = 25569;

// Digits must run to the very end after the optional spaces and sign, so "12 " and "1.0" fail.
std::optional<int> parse_int(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !std::all_of(s.begin(), s.end(), is_digit)) return std::nullopt;
  int64_t value = 0;
  for (char c : s) {
    value = value * 10 + (c - '0');
    // The bound is one above the int maximum because the sign is applied later: "-2147483648" must
    // pass here, while "2147483648" is turned down below. Leaving at the first excess also keeps a
    // long run of digits from overflowing 64 bits.
    if (value > int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

// A number with "." as decimal separator; leading spaces, a sign and an exponent allowed.
std::optional<double> parse_float(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  // from_chars takes no leading "+", so the sign is removed by hand and put back at the end.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would also take "inf" and "nan", which are not numbers to a user.
  if (s.empty() || !(is_digit(s.front()) || s.front() == '.')) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // An end short of the text means trailing characters, as in "1.5m" or "1.2.3"; ec also reports a
  // number beyond the range of double.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return negative ? -value : value;
}

std::chrono::year_month_day ymd_of(double days) {
  // floor and not a plain cast, so that a time of day drops to the same day below zero too: -0.5
  // belongs to day -1.
  const auto whole = static_cast<int>(std::floor(days));
  return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{whole - unix_epoch_day}}};
}

// `format` must hold exactly three int conversions; a result over 31 bytes would be cut.
std::string date_parts_text(const char* format, int a, int b, int c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

}  // namespace

// --- cutting lists and texts ---

std::string literal_js(std::string_view tekst) {
  std::string w;
  w.reserve(tekst.size() + 2);
  w += '"';
  for (size_t i = 0; i < tekst.size(); ++i) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
    // control characters, so letters such as "ł" would be escaped byte by byte.
    const auto c = static_cast<unsigned char>(tekst[i]);
    switch (c) {
      case '"': w += "\\\""; break;
      case '\\': w += "\\\\"; break;
      case '\n': w += "\\n"; break;
      case '\r': w += "\\r"; break;
      case '\t': w += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          w += buf;
        } else if (c == 0xe2 && i + 2 < tekst.size() && static_cast<unsigned char>(tekst[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(tekst[i + 2]) == 0xa8 || static_cast<unsigned char>(tekst[i + 2]) == 0xa9)) {
          // U+2028 and U+2029 end a line in older script engines even inside a literal.
          w += static_cast<unsigned char>(tekst[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
          // Together with the loop's own step this passes all three bytes of the separator.
          i += 2;
        } else {
          w += static_cast<char>(c);
        }
    }
  }
  w += '"';
  return w;
}

std::string wytnij_token(std::string& text, char sep) {
  const auto pos = text.find(sep);
  // Emptying `text` is what ends a caller's loop, such as the one in sortuj_liczby_txt.
  if (pos == std::string::npos) return std::exchange(text, std::string());
  std::string head = text.substr(0, pos);
  // The new string is complete before it replaces `text`, so the view into the old content stays
  // valid while it is read. "a, b,c" returns "a" and leaves "b,c".
  text = std::string(kit::trim(std::string_view(text).substr(pos + 1), " "));
  return head;
}

std::string wytnij_token_txt(std::string& text, std::string_view sep) {
  // An empty separator would be found at position 0 and cut nothing, so a loop over the text would
  // never end.
  const auto pos = sep.empty() ? std::string::npos : text.find(sep);
  if (pos == std::string::npos) return std::exchange(text, std::string());
  std::string head = text.substr(0, pos);
  text = std::string(kit::trim(std::string_view(text).substr(pos + sep.size()), " "));
  return head;
}

std::string wytnij_ostatni(std::string& text, char sep) {
  const auto pos = text.rfind(sep);
  // Unlike wytnij_token, this leaves `text` filled, so a loop waiting for it to become empty would
  // not stop. "a/b/c" gives "c" and leaves "a/b".
  if (pos == std::string::npos) return text;
  std::string tail = text.substr(pos + 1);
  text.resize(pos);
  return tail;
}

std::string przed_znakiem(std::string_view text, char c) {
  return std::string(text.substr(0, text.find(c)));
}

std::string param_wartosc(std::string_view key, std::string_view text) {
  const auto pos = text.find(key);
  if (key.empty() || pos == std::string_view::npos) return {};
  const std::string_view rest = kit::trim(text.substr(pos + key.size()), " ");
  if (!rest.empty() && rest.front() == '"') {
    const std::string_view inner = rest.substr(1);
    // A quote that is never closed gives npos, and the value then runs to the end of the text.
    return std::string(inner.substr(0, inner.find('"')));
  }
  return std::string(rest.substr(0, rest.find(' ')));
}

// --- trimming and cleaning ---

std::string obetnij_spacje(std::string_view text) { return std::string(kit::trim(text, " ")); }

std::string obetnij_crlf(std::string_view text) {
  auto is_break = [](char c) { return c == '\r' || c == '\n' || c == '\t'; };
  while (!text.empty() && is_break(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_break(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string bez_spacji(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != ' '; });
  return out;
}

// "0012" becomes "12", "0.5" becomes ".5", and a text of zeros alone becomes empty.
std::string bez_zer_wiodacych(std::string_view text) {
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  return std::string(text);
}

std::string bez_zer_koncowych(std::string_view text) {
  if (text == "0") return {};
  // Without this check "100" would lose its zeros and become "1".
  if (text.find('.') == std::string_view::npos) return std::string(text);
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

std::string tylko_cyfry(std::string_view text) {
  std::string out;
  // Signs and separators go as well: "-1.5" gives "15".
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), is_digit);
  return out;
}

std::string tylko_cyfry2(std::string_view text) { return tylko_cyfry(text); }

// --- field values to plain values ---

std::string var_txt(const kit::value& v) { return kit::to_text(v); }

int var_int(const kit::value& v) {
  struct visitor {
    int operator()(std::monostate) const { return -1; }
    int operator()(int64_t i) const {
      return i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max() ? 0 : static_cast<int>(i);
    }
    int operator()(double d) const {
      // Under the default rounding mode halves go to the even number: 2.5 gives 2, 3.5 gives 4.
      // The range is tested before the cast because casting a double outside int is undefined; NaN
      // and infinities give 0.
      const double r = std::nearbyint(d);
      return std::isfinite(r) && std::abs(r) <= std::numeric_limits<int>::max() ? static_cast<int>(r) : 0;
    }
    int operator()(bool b) const { return b ? 1 : 0; }
    int operator()(const std::string& s) const { return txt_int(s); }
    int operator()(kit::date_time d) const { return (*this)(d.days); }
    int operator()(const kit::blob&) const { return 0; }
  };
  return std::visit(visitor{}, v);
}

double var_float(const kit::value& v) {
  struct visitor {
    double operator()(std::monostate) const { return 0; }
    double operator()(int64_t i) const { return static_cast<double>(i); }
    double operator()(double d) const { return d; }
    double operator()(bool b) const { return b ? 1 : 0; }
    double operator()(const std::string& s) const { return txt_float(s); }
    double operator()(kit::date_time d) const { return d.days; }
    double operator()(const kit::blob&) const { return 0; }
  };
  return std::visit(visitor{}, v);
}

std::string var_tak_nie(const kit::value& v) {
  auto word = [](bool b) { return std::string(b ? "TAK" : "NIE"); };
  struct visitor {
    // A local struct cannot use the enclosing function's variables, so the lambda travels as a
    // member.
    decltype(word) w;
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(int64_t i) const { return w(i != 0); }
    std::string operator()(double d) const { return w(d != 0); }
    std::string operator()(bool b) const { return w(b); }
    std::string operator()(const std::string& s) const {
      // Words are tried first, then numbers: "True" gives "TAK", "0.0" gives "NIE". No comma is
      // replaced here as in txt_float, so "0,5" gives "".
      if (const auto t = txt_tak_nie(s); !t.empty()) return t;
      if (const auto n = parse_float(s)) return w(*n != 0);
      return {};
    }
    std::string operator()(kit::date_time d) const { return w(d.days != 0); }
    std::string operator()(const kit::blob&) const { return {}; }
  };
  return std::visit(visitor{word}, v);
}

// --- texts to numbers, booleans and dates ---

int txt_int(std::string_view text) { return parse_int(text).value_or(0); }

bool txt_jest_int(std::string_view text) { return parse_int(text).has_value(); }

double txt_float(std::string_view text) {
  std::string s(text);
  // "1,5" reads as 1.5, but "1,234,5" becomes "1.234,5", which parse_float refuses, so the result
  // is 0.
  if (const auto comma = s.find(','); comma != std::string::npos) s[comma] = '.';
  return parse_float(s).value_or(0);
}

std::string txt_tak_nie(std::string_view text) {
  const std::string lower = kit::ascii_lower(std::string(text));
  if (lower == "true") return "TAK";
  if (lower == "false") return "NIE";
  return {};
}

double kat_z_gml(std::string_view text, opcje_kata o) {
  // Only "." works as the decimal separator here. An unreadable text counts as 0, which the radian
  // form below turns into -90 degrees.
  const double number = parse_float(text).value_or(0);
  if (o.zapis_wprost && o.direct) return o.negate ? -number : number;
  // "180" gives 90 degrees, about 1.5708. `direct` without `zapis_wprost` also ends here, with
  // `negate` ignored.
  return (number - 90) * 0.0174532925199432;
}

std::optional<double> data_z_czesci(int year, int month, int day) {
  // Checked before the conversion below, where a negative or large int would wrap in the small
  // unsigned types of chrono and could look valid. ok() then rejects what depends on the month and
  // year, such as 30 February.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  // 1970-01-01 gives 25569 and 1900-01-01 gives 2.
  return static_cast<double>(std::chrono::sys_days{ymd}.time_since_epoch().count() + unix_epoch_day);
}

namespace {

// `first_char` counts from 1. A text that is too short gives an empty view, which parse_int
// refuses, where substr alone would throw.
std::string_view part(std::string_view text, size_t first_char, size_t count) {
  return first_char - 1 < text.size() ? text.substr(first_char - 1, count) : std::string_view();
}

std::optional<double> date_from_parts(std::string_view y, std::string_view m, std::string_view d) {
  // parse_int skips leading spaces, so a padded "2024- 3- 5" is read too.
  const auto year = parse_int(y), month = parse_int(m), day = parse_int(d);
  if (!year || !month || !day) return std::nullopt;
  return data_z_czesci(*year, *month, *day);
}

}  // namespace

kit::date_time txt_data_iso(std::string_view text) {
  // Whatever follows the tenth character is ignored: "2024-03-05T10:15" gives 45356, without the
  // time.
  return {date_from_parts(part(text, 1, 4), part(text, 6, 2), part(text, 9, 2)).value_or(0)};
}

kit::date_time txt_data(std::string_view text) {
  // In "05-03-2024" the ISO year would be "05-0", which is no integer, so the day-first reading
  // below gets its turn.
  if (const auto iso = txt_data_iso(text); iso.days != 0) return iso;
  return {date_from_parts(part(text, 7, 4), part(text, 4, 2), part(text, 1, 2)).value_or(0)};
}

bool data_txt_ok(std::string_view text) {
  // The fifth character is "-" in "2024-03-05" but a digit in "05-03-2024".
  const bool day_first = text.size() >= 5 && is_digit(text[4]);
  const auto y = day_first ? part(text, 7, 4) : part(text, 1, 4);
  const auto m = day_first ? part(text, 4, 2) : part(text, 6, 2);
  const auto d = day_first ? part(text, 1, 2) : part(text, 9, 2);
  const auto year = parse_int(y);
  return year && *year >= 1900 && *year <= 3100 && date_from_parts(y, m, d).has_value();
}

// --- values to texts ---

std::string liczba_txt(double number, int decimals) {
  if (number > 1e19 || !std::isfinite(number)) return {};
  decimals = std::clamp(decimals, 0, 18);
  // Round the decimal digits, not the binary value: 1.005 with 2 decimals gives "1.01"
  // as the number is written, as a surveyor reads it.
  char buf[40];
  // Gives 15 significant digits and an exponent: 12345.6 becomes "1.23456000000000e+04", hence
  // digits "123456000000000" and int_digits 5. The sign is left for the end.
  std::snprintf(buf, sizeof buf, "%.14e", std::abs(number));
  std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
  int int_digits = std::atoi(std::strchr(buf, 'e') + 1) + 1;
  // From 1e15 up the 15 digits no longer reach the units, so the text takes exponent form and
  // ignores `decimals`.
  if (int_digits > 15) {
    std::snprintf(buf, sizeof buf, "%.14E", number);
    return buf;
  }
  // The number of leading digits that survive: 1.005 with 2 decimals keeps 3, and the fourth
  // digit, 5, rounds "100" up to "101".
  const int keep = int_digits + decimals;
  if (keep < 15) {
    // A negative `keep` means that the first digit lies beyond the rounding place, as for 0.0001
    // with 2 decimals, so nothing rounds up.
    const bool up = keep >= 0 && digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(std::max(keep, 0)));
    if (up) {
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
      // The carry ran past the first digit, or no digit was kept. 9.995 with 2 decimals goes from
      // "999" to "1000" with int_digits 2, giving "10.00"; 0.005 goes from no digits to "1",
      // giving "0.01".
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++int_digits;
      } else {
        ++digits[static_cast<size_t>(i)];
      }
    }
  }
  std::string int_part, frac_part;
  if (int_digits <= 0) {
    int_part = "0";
    frac_part = std::string(static_cast<size_t>(-int_digits), '0') + digits;
  } else {
    if (digits.size() < static_cast<size_t>(int_digits)) digits.resize(static_cast<size_t>(int_digits), '0');
    int_part = digits.substr(0, static_cast<size_t>(int_digits));
    frac_part = digits.substr(static_cast<size_t>(int_digits));
  }
  frac_part.resize(static_cast<size_t>(decimals), '0');
  // The sign is decided after rounding, so -0.001 with 2 decimals gives "0.00" without a minus.
  const bool zero = (int_part + frac_part).find_first_not_of('0') == std::string::npos;
  std::string out = (number < 0 && !zero) ? "-" : "";
  out += int_part;
  if (decimals > 0) out += "." + frac_part;
  return out;
}

std::string data_txt(kit::date_time date, int layout) {
  if (date.days < 100) return {};
  const auto ymd = ymd_of(date.days);
  const int y = static_cast<int>(ymd.year());
  const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
  const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
  // Indexed by month - 1. In UTF-8 "paź" takes four bytes, so layout 3 is one byte longer in
  // October.
  static constexpr std::array<const char*, 12> months = {"sty", "lut", "mar", "kwi", "maj", "cze",
                                                         "lip", "sie", "wrz", "paź", "lis", "gru"};
  switch (layout) {
    case 2:
      return date_parts_text("%04d-%02d-%02d", y, m, d);
    case 3: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%02d-%s-%04d", d, months[static_cast<size_t>(m - 1)], y);
      return buf;
    }
    case 9:
      return date_parts_text("%02d.%02d.%04d", d, m, y);
    default:
      return date_parts_text("%02d-%02d-%04d", d, m, y);
  }
}

std::string nowy_guid() {
  // Seeded on a thread's first call and then carried on; threads share no engine, so no lock is
  // needed.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<int> nibble(0, 15);
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    int v = nibble(engine);
    if (i == 12) v = 4;                    // version 4: random
    // Keeps two random bits, so the digit is 8, 9, A or B: 14 becomes 8 | 2 = 10, written "A".
    if (i == 16) v = 8 | (v & 3);          // RFC 4122 variant
    out += hex[v];
  }
  return out;
}

std::string stream_na_txt(std::istream& stream) {
  // seekg does nothing while the fail bit is set, so the state is cleared first. The old read
  // position is not restored.
  stream.clear();
  stream.seekg(0);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string sortuj_liczby_txt(std::string_view text) {
  if (kit::trim(text, " ").empty()) return {};
  std::set<int> values;
  std::string rest(text);
  while (!rest.empty()) {
    const auto value = parse_int(wytnij_token(rest, ','));
    // One bad item gives up the whole list: "1,,2" comes back as it was. A trailing comma leaves
    // nothing to cut, so "5," gives "5".
    if (!value) return std::string(text);
    values.insert(*value);
  }
  std::string out;
  // The set has already sorted and removed repeats: "10, 2,2" gives "2, 10".
  for (int v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
  return out;
}

}  // namespace dira
