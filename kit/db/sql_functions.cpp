#include "kit/db/sql_functions.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kit/civil.h"
#include "kit/collate.h"
#include "kit/utf8.h"
#include "kit/json/member.h"

namespace kit::db::detail {
namespace {

// --- SYSTEMNOCASE ---

int collate_nocase(void*, int n1, const void* p1, int n2, const void* p2) {
  return compare_nocase({static_cast<const char*>(p1), static_cast<size_t>(n1)},
                        {static_cast<const char*>(p2), static_cast<size_t>(n2)});
}

int collate_iso8601(void*, int n1, const void* p1, int n2, const void* p2) {
  return compare_iso8601({static_cast<const char*>(p1), static_cast<size_t>(n1)},
                         {static_cast<const char*>(p2), static_cast<size_t>(n2)});
}

// --- POLISH: the lists people read in order (names, precincts, unit numbers) ---

int collate_polish(void*, int n1, const void* p1, int n2, const void* p2) {
  return compare_pl({static_cast<const char*>(p1), static_cast<size_t>(n1)},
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

int compare_nocase(std::string_view a, std::string_view b) { return kit::compare_nocase(a, b); }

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
         sqlite3_create_collation_v2(db, "ISO8601", SQLITE_UTF8, nullptr, collate_iso8601, nullptr) == SQLITE_OK &&
         sqlite3_create_collation_v2(db, "POLISH", SQLITE_UTF8, nullptr, collate_polish, nullptr) == SQLITE_OK;
}

}  // namespace kit::db::detail
