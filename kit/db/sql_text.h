#pragma once
// Small pieces of SQL text generation (kit/db's own use).

#include <string>
#include <string_view>

namespace kit::db {

/// "name" with inner double quotes doubled: identifiers are always quoted in generated SQL.
inline std::string quote_identifier(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

/// ASCII-case-insensitive equality, as SQLite compares identifiers.
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace kit::db
