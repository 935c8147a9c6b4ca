/*
 * Turns one named member of a JSON document into text, a number, a flag or a date, and writes one
 * back. Every reader goes through member() and differs only in how it parses what that returns.
 * Except in json_bool, this is the text from text_of_member(), so the number 5 and the string "5"
 * read alike. json_ustaw is the one writer and picks the JSON type from the alternative the value
 * holds.
 */
#include "common/json_attr.h"

#include <charconv>

#include "common/konwersje.h"

namespace dira {

namespace {

// The member when present (not null), else nothing.
std::optional<kit::json::node> member(std::string_view name, const kit::json::doc* document) {
  if (!document) return std::nullopt;
  // Reading does not change the document; doc only hands out nodes from a mutable root.
  auto root = const_cast<kit::json::doc*>(document)->root();
  if (root.type() != kit::json::kind::object) return std::nullopt;
  auto found = root.find(name);
  if (!found || found->is_null()) return std::nullopt;
  return found;
}

// Booleans are respelled with a capital here, so json_bool, which compares with "true", asks
// kit::json::text_of directly.
std::string text_of_member(const kit::json::node& n) {
  if (n.type() == kit::json::kind::boolean) return kit::json::text_of(n) == "true" ? "True" : "False";
  return kit::json::text_of(n);
}

// Leading blanks and a sign, then digits; `whole` tells whether nothing else followed.
int leading_int(std::string_view s, bool& whole) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // A digit is added only while value is below 100,000,000, so the result ends at 999,999,999 at
  // most and fits an int. For 1234567890 the loop stops after nine digits and whole becomes false.
  int64_t value = 0;
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9' && value < 100'000'000) {
    value = value * 10 + (s[digits] - '0');
    ++digits;
  }
  whole = digits > 0 && digits == s.size();
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::string json_txt(std::string_view name, const kit::json::doc* document) {
  const auto m = member(name, document);
  return m ? text_of_member(*m) : std::string();
}

int json_int(std::string_view name, const kit::json::doc* document) { return json_int_var(name, document).value_or(0); }

std::optional<int> json_int_var(std::string_view name, const kit::json::doc* document) {
  const auto m = member(name, document);
  if (!m) return std::nullopt;
  const std::string text = text_of_member(*m);
  if (!txt_jest_int(text)) return std::nullopt;
  return txt_int(text);
}

std::optional<double> json_float(std::string_view name, const kit::json::doc* document) {
  const auto m = member(name, document);
  if (!m) return std::nullopt;
  std::string text = text_of_member(*m);
  // "12,5" becomes 12.5; a text with a second comma, such as "1,234,5", is refused.
  if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  if (text.find(',') != std::string::npos) return std::nullopt;
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  // std::from_chars takes no leading plus or blank, hence the stripping above, but it would accept
  // "inf", "nan" and a minus of its own. Asking for a digit or a point refuses these, and "--5"
  // too.
  if (rest.empty() || !((rest.front() >= '0' && rest.front() <= '9') || rest.front() == '.')) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // Anything left after the number, as in "12 m", or a value outside the range of double gives
  // nothing.
  if (ec != std::errc{} || end != rest.data() + rest.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<bool> json_bool_var(std::string_view name, const kit::json::doc* document) {
  const auto m = member(name, document);
  if (!m) return std::nullopt;
  const std::string word = txt_tak_nie(text_of_member(*m));
  // An empty word means neither yes nor no, which must stay apart from a plain false.
  if (word.empty()) return std::nullopt;
  return word == "TAK";
}

bool json_bool(std::string_view name, const kit::json::doc* document) {
  const auto m = member(name, document);
  if (!m) return false;
  switch (m->type()) {
    case kit::json::kind::boolean:
      return kit::json::text_of(*m) == "true";
    case kit::json::kind::integer:
    case kit::json::kind::real:
      return m->as_double().value_or(0) != 0;
    default:
      return json_bool_var(name, document).value_or(false);
  }
}

std::optional<kit::date_time> json_data_var(std::string_view name, const kit::json::doc* document) {
  const auto m = member(name, document);
  if (!m) return std::nullopt;
  std::string text = text_of_member(*m);
  bool whole_y = false, whole_m = false, whole_d = false;
  // Each call takes the next part off text, so the order year, month, day matters.
  // "2016-05-28T10:00" gives 2016, 5 and 28; the day is not whole but is still used, because only
  // a text with no whole part is refused here.
  const int year = leading_int(wytnij_token(text, '-'), whole_y);
  const int month = leading_int(wytnij_token(text, '-'), whole_m);
  const int day = leading_int(wytnij_token(text, '-'), whole_d);
  if (!whole_y && !whole_m && !whole_d) return std::nullopt;
  const auto days = data_z_czesci(year, month, day);
  if (!days) return std::nullopt;
  return kit::date_time{*days};
}

bool json_ustaw(std::string_view name, kit::json::doc* document, const kit::value& value) {
  if (!document) return true;
  auto root = document->root();
  // Asked before the write, since afterwards the member exists in any case.
  const bool was_present = root.present(name);
  struct visitor {
    kit::json::node& root;
    std::string_view name;
    void operator()(std::monostate) const { root.set_null(name); }
    void operator()(int64_t i) const { root.set_int(name, i); }
    void operator()(double d) const { root.set_double(name, d); }
    void operator()(bool b) const { root.set_bool(name, b); }
    void operator()(const std::string& s) const { root.set_text(name, s); }
    void operator()(kit::date_time d) const { root.set_text(name, kit::to_text(d)); }
    void operator()(const kit::blob&) const { root.set_null(name); }
  };
  std::visit(visitor{root, name}, value);
  return !was_present;
}

}  // namespace dira
