#pragma once
// UTF-8 code points, case folding and the small text helpers shared by the kit modules
// (collations, memory-table indexes and filters, names, trimming). Ill-formed bytes are kept, never dropped: each one decodes to a
// value above the Unicode range and encodes back to the same byte.

#include <string>
#include <string_view>

namespace kit {

/// The code point at s[i], advancing i; a stray byte b gives 0x110000 + b.
char32_t utf8_next(std::string_view s, size_t& i);

/// True when s is well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing past
/// U+10FFFF), so that it can go into JSON and come back out unchanged.
bool utf8_valid(std::string_view s);

/// Appends a code point (or a stray byte from utf8_next) as UTF-8.
void utf8_append(std::string& out, char32_t c);

/// Lower case: Latin-1 and Latin Extended-A (all Polish letters) by table, other letters
/// through the C.UTF-8 locale; stray bytes unchanged.
char32_t fold_case(char32_t c);

/// The text with every letter folded.
std::string fold_case(std::string_view s);

/// Compares after folding; -1, 0 or 1. ASCII text takes a fast path.
int compare_nocase(std::string_view a, std::string_view b);

/// ASCII letters lowered, every other byte as it is.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// The text with its ASCII letters lowered.
inline std::string ascii_lower(std::string s) {
  for (char& c : s) c = ascii_lower(c);
  return s;
}

/// Equality with ASCII letters without case, as names compare everywhere in the kit (fields, SQL
/// identifiers, JSON members, HTTP headers, encodings).
constexpr bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

/// s without the given blank bytes at either end.
constexpr std::string_view trim(std::string_view s, std::string_view blanks = " \t") {
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

/// Cuts s after n code points (nothing when it is shorter or n <= 0).
void utf8_cut(std::string& s, int n);

}  // namespace kit
