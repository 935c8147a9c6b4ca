#pragma once
// Text encodings of the files we exchange: UTF-8 (with or without BOM) and the single-byte
// Polish code pages of Windows, ISO, DOS and the old Macintosh.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::io {

enum class codepage {
  utf8,
  utf8_bom,
  cp1250,   // Windows Central European
  cp852,    // DOS Latin 2
  mac_ce,   // Mac Central European (Windows 10029)
  mazovia,  // DOS Mazovia (IBM 437 with Polish letters)
  iso8859_2,  // ISO Latin 2
  detect,   // reading only: BOM → UTF-8, else valid UTF-8 → UTF-8, else CP1250
};

/// Decodes bytes to UTF-8. UTF-8 input is passed through without a leading BOM.
std::string to_utf8(std::span<const std::byte> bytes, codepage cp);
std::string to_utf8(std::string_view bytes, codepage cp);

/// Encodes UTF-8 text; characters outside the target page become '?' (with drop_unencodable they
/// are left out, as iconv-based recoding leaves them). utf8_bom puts a BOM first.
std::vector<std::byte> from_utf8(std::string_view utf8, codepage cp, bool drop_unencodable = false);
/// The characters of UTF-8 text that a single-byte page cannot hold (each once, in order of
/// appearance; broken UTF-8 counts as U+FFFD); empty for the UTF-8 pages.
std::u32string unencodable(std::string_view utf8, codepage cp);

/// The `detect` rule: utf8_bom when a BOM leads, utf8 when the bytes are valid UTF-8, else cp1250.
codepage detect_codepage(std::span<const std::byte> bytes);

/// The heuristic of the text importers: in 128-byte blocks (pairs across blocks are not looked at),
/// a continuation byte after a lead byte (top bits 11) counts for UTF-8, one after an ASCII byte
/// against; ties, plain ASCII included, give utf8. Data over 100000 KiB gives cp1250 unread.
codepage guess_utf8_or_cp1250(std::span<const std::byte> bytes);

/// The encoding of a whole text in Polish, decided once from all its bytes: utf8_bom or utf8 when
/// the bytes are well-formed UTF-8 (plain ASCII included), else the one of cp1250, iso8859_2,
/// mazovia and cp852 under which the bytes above 0x7F are most often Polish letters (less
/// often frame lines, blocks or control characters); a tie, or no Polish letter at all, gives
/// cp1250. Reads the data once, in any length.
codepage detect_polish_codepage(std::span<const std::byte> bytes);

/// The same decision over a text read a piece at a time: the pieces, given in order, must not
/// cut a UTF-8 sequence (whole lines do not).
class polish_codepage_detector {
 public:
  void feed(std::string_view piece);
  codepage result() const;

 private:
  int64_t m_count[128] = {};
  bool m_utf8 = true, m_bom = false, m_started = false;
};

/// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool valid_utf8(std::string_view bytes);

/// Unicode of one byte of a single-byte page (cp1250, cp852, mac_ce, mazovia, iso8859_2);
/// bytes below 0x80 are ASCII.
char16_t byte_to_unicode(unsigned char byte, codepage cp);
char16_t iso8859_2_to_unicode(unsigned char byte);

inline std::span<const std::byte> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

}  // namespace kit::io
