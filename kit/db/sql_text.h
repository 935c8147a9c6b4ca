#pragma once
// Small pieces of SQL text generation (kit/db's own use).

#include <string>
#include <string_view>

#include "kit/utf8.h"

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
using kit::same_name;

}  // namespace kit::db
