#include "kit/utf8.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <locale.h>

namespace kit {

namespace {

constexpr char32_t stray_base = 0x110000;

locale_t utf8_locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

bool utf8_valid(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b == 0xE0) len = 3, lo = 0xA0;
    else if (b == 0xED) len = 3, hi = 0x9F;  // no surrogates
    else if (b >= 0xE1 && b <= 0xEF) len = 3;
    else if (b == 0xF0) len = 4, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) len = 4;
    else if (b == 0xF4) len = 4, hi = 0x8F;  // up to U+10FFFF
    else return false;
    if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

char32_t utf8_next(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F;
  else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F;
  else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07;
  for (int k = 1; k < len; ++k) {
    const size_t at = i + static_cast<size_t>(k);
    const auto b = at < s.size() ? static_cast<unsigned char>(s[at]) : 0;
    if ((b & 0xC0) != 0x80) {
      len = 0;
      break;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (len == 0) {
    ++i;
    return stray_base + b0;
  }
  i += static_cast<size_t>(len);
  return cp;
}

void utf8_append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < stray_base) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(c - stray_base);
  }
}

char32_t fold_case(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_upper) return (c & 1) ? c + 1 : c;
    return (c & 1) ? c : c + 1;
  }
  if (c > 0x10FFFF) return c;
  if (const locale_t loc = utf8_locale()) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
  return c;
}

std::string fold_case(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) utf8_append(out, fold_case(utf8_next(s, i)));
  return out;
}

int compare_nocase(std::string_view a, std::string_view b) {
  // Keys of one index often share a long prefix (a namespace before every identifier): equal
  // bytes fold alike, so the common run is passed eight bytes at a time, then back to just
  // after an ASCII byte of it, where a character starts in both.
  size_t same = 0;
  const size_t n = std::min(a.size(), b.size());
  while (same + 8 <= n && std::memcmp(a.data() + same, b.data() + same, 8) == 0) same += 8;
  while (same > 0 && static_cast<unsigned char>(a[same - 1]) >= 0x80) --same;
  size_t i = same, j = same;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    // Index keys (identifiers, class names) are mostly ASCII.
    if ((x | y) < 0x80) {
      if (x != y) {
        const unsigned fx = (x >= 'A' && x <= 'Z') ? x + 32u : x;
        const unsigned fy = (y >= 'A' && y <= 'Z') ? y + 32u : y;
        if (fx != fy) return fx < fy ? -1 : 1;
      }
      ++i;
      ++j;
      continue;
    }
    const char32_t ca = fold_case(utf8_next(a, i));
    const char32_t cb = fold_case(utf8_next(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void utf8_cut(std::string& s, int n) {
  if (n <= 0 || s.size() <= static_cast<size_t>(n)) return;
  size_t i = 0;
  for (int count = 0; i < s.size() && count < n; ++count) utf8_next(s, i);
  s.resize(i);
}

}  // namespace kit
