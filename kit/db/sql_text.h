#pragma once
// Small pieces of SQL text generation (kit/db's own use).

#include <string>
#include <string_view>

#include "kit/utf8.h"

namespace kit::db {

/// The text between two `q`, each `q` inside doubled.
inline std::string quoted_with(std::string_view text, char q) {
  std::string s(1, q);
  for (char c : text) {
    if (c == q) s += q;
    s += c;
  }
  return s + q;
}

/// "name" with inner double quotes doubled: identifiers are always quoted in generated SQL.
inline std::string quote_identifier(std::string_view name) { return quoted_with(name, '"'); }

/// 'text' with inner single quotes doubled: a string literal both SQLite and PostgreSQL read as
/// written (for text built into a statement that a parameter cannot hold, e.g. DDL).
inline std::string quote_literal(std::string_view text) { return quoted_with(text, '\''); }

/// ASCII-case-insensitive equality, as SQLite compares identifiers.
using kit::same_name;

}  // namespace kit::db
