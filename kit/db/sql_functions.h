#pragma once
// The SQL functions and collations every connection carries (kit/db's own use).

#include <string_view>

struct sqlite3;

namespace kit::db::detail {

/// Registers jsonget(json, member) and the collations SYSTEMNOCASE and ISO8601.
bool register_sql_functions(sqlite3* db);

/// The collations as plain comparisons (<0, 0, >0), for tests and sorting outside SQL.
int compare_nocase(std::string_view a, std::string_view b);
int compare_iso8601(std::string_view a, std::string_view b);

}  // namespace kit::db::detail
