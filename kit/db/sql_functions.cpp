#include "kit/db/sql_functions.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>

#include "kit/db/iso_time.h"
#include "kit/json/member.h"

namespace kit::db::detail {
namespace {

// --- SYSTEMNOCASE ---

// Decodes one UTF-8 code point; a stray byte stands for itself above the Unicode range,
// so broken text still orders consistently.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) -> int {
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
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
    const int c = cont(static_cast<size_t>(k));
    if (c < 0) {
      len = 0;
      break;
    }
    cp = (cp << 6) | static_cast<char32_t>(c);
  }
  if (len == 0) {
    ++i;
    return 0x110000 + b0;
  }
  i += static_cast<size_t>(len);
  return cp;
}

locale_t utf8_locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

char32_t fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Latin-1 and Latin Extended-A by table, so Polish letters fold without any locale.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (odd_upper) return (c & 1) ? c + 1 : c;
    return (c & 1) ? c : c + 1;
  }
  if (c > 0x10FFFF) return c;
  if (const locale_t loc = utf8_locale())
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
  return c;
}

int collate_nocase(void*, int n1, const void* p1, int n2, const void* p2) {
  return compare_nocase({static_cast<const char*>(p1), static_cast<size_t>(n1)},
                        {static_cast<const char*>(p2), static_cast<size_t>(n2)});
}

int collate_iso8601(void*, int n1, const void* p1, int n2, const void* p2) {
  return compare_iso8601({static_cast<const char*>(p1), static_cast<size_t>(n1)},
                         {static_cast<const char*>(p2), static_cast<size_t>(n2)});
}

int compare_binary(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// --- jsonget ---

void jsonget(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int text_len = sqlite3_value_bytes(argv[0]);
  const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  const int name_len = sqlite3_value_bytes(argv[1]);
  if (!text || !name) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto m = json::top_member({text, static_cast<size_t>(text_len)}, {name, static_cast<size_t>(name_len)});
  if (!m) {
    sqlite3_result_null(ctx);
    return;
  }
  struct result_setter {
    sqlite3_context* c;
    void operator()(std::monostate) const { sqlite3_result_null(c); }
    void operator()(const std::string& t) const { sqlite3_result_text64(c, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8); }
    void operator()(int64_t i) const { sqlite3_result_int64(c, i); }
    void operator()(double d) const { sqlite3_result_double(c, d); }
    void operator()(bool b) const { sqlite3_result_text(c, b ? "true" : "false", -1, SQLITE_STATIC); }
    void operator()(const json::json_text& j) const {
      sqlite3_result_text64(c, j.text.data(), j.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  };
  std::visit(result_setter{ctx}, *m);
}

}  // namespace

int compare_nocase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    // ASCII fast path: index keys (identifiers, class names) are mostly ASCII.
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
    const char32_t ca = fold(next_code_point(a, i));
    const char32_t cb = fold(next_code_point(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

int compare_iso8601(std::string_view a, std::string_view b) {
  const auto ta = parse_iso(a);
  const auto tb = parse_iso(b);
  if (ta && tb) {
    const auto c = *ta <=> *tb;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return compare_binary(a, b);
}

bool register_sql_functions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  return sqlite3_create_function_v2(db, "jsonget", 2, flags, nullptr, jsonget, nullptr, nullptr, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_collation_v2(db, "SYSTEMNOCASE", SQLITE_UTF8, nullptr, collate_nocase, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_collation_v2(db, "ISO8601", SQLITE_UTF8, nullptr, collate_iso8601, nullptr) == SQLITE_OK;
}

}  // namespace kit::db::detail
