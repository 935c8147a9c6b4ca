#include "common/identyfikatory.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "common/konwersje.h"

namespace dira {
namespace {

constexpr size_t field_width = 20;

size_t char_count(std::string_view s) {
  // UTF-8: every byte that is not a continuation byte starts a character.
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string right(std::string_view s) {
  const size_t n = char_count(s);
  return std::string(n < field_width ? field_width - n : 0, ' ') + std::string(s);
}

std::string left(std::string_view s) {
  const size_t n = char_count(s);
  return std::string(s) + std::string(n < field_width ? field_width - n : 0, ' ');
}

struct parcel_parts {
  std::string prefix, number, sub_number;
};

// Walks from the end: the last dot ends the number, a "/" closes the sub-number.
parcel_parts split_parcel(std::string_view text, bool drop_g) {
  parcel_parts p;
  std::string current;
  for (size_t i = text.size(); i-- > 0;) {
    const char c = text[i];
    if (c == '.') {
      p.prefix = std::string(text.substr(0, i));
      break;
    }
    if (c == '/') {
      p.sub_number = std::exchange(current, std::string());
    } else if (!(drop_g && c == 'G')) {
      current.insert(current.begin(), c);
    }
  }
  p.number = std::move(current);
  return p;
}

std::string key_of(const parcel_parts& p) { return right(p.prefix) + right(p.number) + right(p.sub_number); }

}  // namespace

std::string id_dz_czesc(std::string_view identifier, czesc_id czesc, bool ar_map) {
  if (czesc == czesc_id::calosc) return std::string(identifier);
  const bool sheet = identifier.find(".AR_") != std::string_view::npos;
  const size_t wanted = czesc == czesc_id::obreb_i_numer ? (sheet ? 3 : 2) : (ar_map && sheet ? 2 : 1);
  const size_t dots = static_cast<size_t>(std::count(identifier.begin(), identifier.end(), '.'));
  if (dots == 0) return std::string(identifier);
  if (czesc == czesc_id::prefiks) return std::string(identifier.substr(0, identifier.rfind('.') + 1));
  if (dots < wanted) return std::string(identifier.substr(identifier.find('.') + 1));
  size_t pos = identifier.size();
  for (size_t k = 0; k < wanted; ++k) pos = identifier.rfind('.', pos - 1);
  return std::string(identifier.substr(pos + 1));
}

std::string klucz_sort_dz(std::string_view identifier) { return key_of(split_parcel(identifier, false)); }

std::string klucz_sort_idd(std::string_view key) {
  if (key.empty() || key.front() != '#') return key_of(split_parcel(key, true));
  parcel_parts p = split_parcel(key.substr(std::min<size_t>(7, key.size())), true);
  // A "#" key carries its unit in characters 2-7: chars 3-7, then char 2, lead the prefix.
  const std::string_view unit = key.substr(std::min<size_t>(2, key.size()), 5);
  const std::string_view kind = key.substr(1, 1);
  p.prefix = std::string(unit) + std::string(kind) + p.prefix;
  return key_of(p);
}

std::string klucz_sort_pkt(std::string_view number) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t end_digits = number.size();
  while (end_digits > 0 && !is_digit(number[end_digits - 1])) --end_digits;
  size_t start_digits = end_digits;
  while (start_digits > 0 && is_digit(number[start_digits - 1])) --start_digits;
  const std::string_view prefix = number.substr(0, start_digits);
  const std::string_view digits = number.substr(start_digits, end_digits - start_digits);
  const std::string_view suffix = number.substr(end_digits);
  if (suffix.empty() && !prefix.empty() && prefix.back() == '_')
    return std::string(field_width, ' ') + right(prefix.substr(0, prefix.size() - 1)) + right(digits);
  return right(prefix) + right(digits) + left(suffix);
}

std::string sortuj_nr_dz_txt(std::string_view list) {
  std::string rest = obetnij_spacje(list);
  if (rest.empty()) return {};
  if (rest.back() == ',') rest.pop_back();
  std::vector<std::pair<std::string, std::string>> items;  // key, item
  std::set<std::string> seen;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t comma = std::min(rest.find(',', start), rest.size());
    std::string item = obetnij_spacje(std::string_view(rest).substr(start, comma - start));
    if (seen.insert(item).second) items.emplace_back(klucz_sort_idd(item), std::move(item));
    start = comma + 1;
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ", ") + items[i].second;
  return out;
}

}  // namespace dira
