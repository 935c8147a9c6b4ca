#include "kit/io/codepage.h"

#include "kit/utf8.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

#include "kit/io/codepage_tables.h"

namespace kit::io {

namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

const detail::high_half& table_of(codepage cp) {
  switch (cp) {
    case codepage::cp852: return detail::cp852_high;
    case codepage::mac_ce: return detail::mac_ce_high;
    case codepage::mazovia: return detail::mazovia_high;
    case codepage::iso8859_2: return detail::iso8859_2_high;
    default: return detail::cp1250_high;
  }
}

void append_utf8(std::string& out, char32_t c) { kit::utf8_append(out, c); }

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when ill-formed.
size_t decode_one(std::string_view s, size_t i, char32_t& c) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t n;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

// Reverse of one page's upper half, sorted by code point, built once.
struct reverse_entry {
  char16_t code;
  unsigned char byte;
};

std::array<reverse_entry, 128> make_reverse(const detail::high_half& t) {
  std::array<reverse_entry, 128> r{};
  for (size_t i = 0; i < 128; ++i) r[i] = {t[i], static_cast<unsigned char>(0x80 + i)};
  std::sort(r.begin(), r.end(), [](auto a, auto b) { return a.code < b.code; });
  return r;
}

const std::array<reverse_entry, 128>& reverse_of(codepage cp) {
  static const auto r1250 = make_reverse(detail::cp1250_high);
  static const auto r852 = make_reverse(detail::cp852_high);
  static const auto rmac = make_reverse(detail::mac_ce_high);
  static const auto rmaz = make_reverse(detail::mazovia_high);
  static const auto riso = make_reverse(detail::iso8859_2_high);
  switch (cp) {
    case codepage::cp852: return r852;
    case codepage::mac_ce: return rmac;
    case codepage::mazovia: return rmaz;
    case codepage::iso8859_2: return riso;
    default: return r1250;
  }
}

bool single_byte(codepage cp) {
  return cp == codepage::cp1250 || cp == codepage::cp852 || cp == codepage::mac_ce || cp == codepage::mazovia ||
         cp == codepage::iso8859_2;
}

}  // namespace

char16_t byte_to_unicode(unsigned char byte, codepage cp) {
  assert(single_byte(cp));
  return byte < 0x80 ? char16_t{byte} : table_of(cp)[byte - 0x80];
}

char16_t iso8859_2_to_unicode(unsigned char byte) {
  return byte < 0x80 ? char16_t{byte} : detail::iso8859_2_high[byte - 0x80];
}

bool valid_utf8(std::string_view s) {
  char32_t c;
  for (size_t i = 0; i < s.size();) {
    const size_t n = decode_one(s, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

codepage detect_codepage(std::span<const std::byte> bytes) {
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (s.starts_with(bom)) return codepage::utf8_bom;
  return valid_utf8(s) ? codepage::utf8 : codepage::cp1250;
}

codepage detect_polish_codepage(std::span<const std::byte> bytes) {
  polish_codepage_detector d;
  d.feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return d.result();
}

void polish_codepage_detector::feed(std::string_view s) {
  if (!m_started && !s.empty()) {
    m_started = true;
    m_bom = s.starts_with(bom);
  }
  if (m_bom) return;
  // One pass: how often each high byte occurs; well-formedness of UTF-8 on the way.
  char32_t c;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t n = m_utf8 ? decode_one(s, i, c) : 0;
    if (n == 0) {
      m_utf8 = false;
      n = 1;
    }
    for (size_t k = 0; k < n; ++k) ++m_count[static_cast<unsigned char>(s[i + k]) - 0x80];
    i += n;
  }
}

codepage polish_codepage_detector::result() const {
  if (m_bom) return codepage::utf8_bom;
  if (m_utf8) return codepage::utf8;
  static constexpr std::u16string_view polskie = u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
  // A byte that a page reads as a frame line, a block or a control character counts against
  // it: the DOS pages share many letters' bytes, and text does not hold those characters.
  const auto obce = [](char16_t c) { return (c >= 0x80 && c < 0xA0) || (c >= 0x2500 && c < 0x2600); };
  codepage najlepsza = codepage::cp1250;
  int64_t najwiecej = 0;
  for (const codepage cp : {codepage::cp1250, codepage::iso8859_2, codepage::mazovia, codepage::cp852}) {
    const auto& t = table_of(cp);
    int64_t n = 0;
    for (size_t k = 0; k < 128; ++k) {
      if (polskie.find(t[k]) != std::u16string_view::npos) n += m_count[k];
      else if (obce(t[k])) n -= m_count[k];
    }
    if (n > najwiecej) {
      najwiecej = n;
      najlepsza = cp;
    }
  }
  return najlepsza;
}

codepage guess_utf8_or_cp1250(std::span<const std::byte> bytes) {
  if (bytes.size() / 1024 > 100000) return codepage::cp1250;
  int64_t utf8 = 0, other = 0;
  for (size_t block = 0; block < bytes.size(); block += 128) {
    const size_t end = std::min(bytes.size(), block + 128);
    for (size_t i = block + 1; i < end; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if ((b & 0xC0) != 0x80) continue;
      const auto prev = static_cast<unsigned char>(bytes[i - 1]);
      if ((prev & 0xC0) == 0xC0) ++utf8;
      else if (prev < 0x80) ++other;
    }
  }
  return utf8 >= other ? codepage::utf8 : codepage::cp1250;
}

std::string to_utf8(std::string_view s, codepage cp) {
  if (cp == codepage::detect) cp = detect_codepage(as_bytes(s));
  if (!single_byte(cp)) return std::string(s.starts_with(bom) ? s.substr(bom.size()) : s);
  const auto& t = table_of(cp);
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) out += ch;
    else append_utf8(out, t[b - 0x80]);
  }
  return out;
}

std::string to_utf8(std::span<const std::byte> bytes, codepage cp) {
  return to_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), cp);
}

std::vector<std::byte> from_utf8(std::string_view s, codepage cp, bool drop_unencodable) {
  std::vector<std::byte> out;
  out.reserve(s.size() + 3);
  auto put = [&out](unsigned char b) { out.push_back(static_cast<std::byte>(b)); };
  if (!single_byte(cp)) {
    if (cp == codepage::utf8_bom)
      for (char b : bom) put(static_cast<unsigned char>(b));
    for (char b : s) put(static_cast<unsigned char>(b));
    return out;
  }
  const auto& rev = reverse_of(cp);
  char32_t c;
  for (size_t i = 0; i < s.size();) {
    size_t n = decode_one(s, i, c);
    if (n == 0) {  // a stray byte of broken UTF-8 counts as one unknown character
      n = 1;
      c = 0xFFFD;
    }
    i += n;
    if (c < 0x80) {
      put(static_cast<unsigned char>(c));
      continue;
    }
    auto it = std::lower_bound(rev.begin(), rev.end(), c, [](reverse_entry e, char32_t v) { return e.code < v; });
    if (it != rev.end() && it->code == c) put(it->byte);
    else if (!drop_unencodable) put('?');
  }
  return out;
}

}  // namespace kit::io

namespace kit::io {

std::u32string unencodable(std::string_view s, codepage cp) {
  std::u32string out;
  if (!single_byte(cp)) return out;
  const auto& rev = reverse_of(cp);
  char32_t c;
  for (size_t i = 0; i < s.size();) {
    size_t n = decode_one(s, i, c);
    if (n == 0) {
      n = 1;
      c = 0xFFFD;
    }
    i += n;
    if (c < 0x80) continue;
    auto it = std::lower_bound(rev.begin(), rev.end(), c, [](reverse_entry e, char32_t v) { return e.code < v; });
    if ((it == rev.end() || it->code != c) && out.find(c) == std::u32string::npos) out.push_back(c);
  }
  return out;
}

}  // namespace kit::io
