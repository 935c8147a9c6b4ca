#pragma once
// The project's SQL (SQLite's dialect) as PostgreSQL takes it (kit/db's own use): the one
// place where the text of a statement changes for the server backend. What the text cannot
// say by itself - which double-quoted words are names - comes from the names of the
// connection's schema.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit::db::detail {

/// Tables and columns of a schema: lower-case name -> the name as the schema spells it, and
/// per table (lower case) its columns the same way.
struct schema_names {
  std::unordered_map<std::string, std::string> names;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> columns;
};

struct pg_text {
  std::string sql;
  int parameters = 0;         // the highest $n
  bool changes_schema = false;
  std::string returning_id;   // an INSERT given RETURNING of its table's ID: that column's name
  std::string insert_table;   // and its table, as the schema spells it
  bool gives_id = false;      // and the INSERT writes that ID itself
  std::string first_word;     // of the (last) statement, upper case: SELECT, INSERT, CREATE...
};

/// Rewrites: '?' and '?n' parameters to $n; a double-quoted word naming a table or column
/// of the schema to that name, any other to a string literal (in DDL every quoted word is a
/// name); bare names to their spelling in the schema; x'..' blobs to bytea; ifnull, substr,
/// printf and typeof to functions of the schema; the collations SYSTEMNOCASE, NOCASE (a
/// case-insensitive one of the schema), POLISH (the schema's Polish one, digit runs by value),
/// BINARY and ISO8601 ("C"); LIKE to a case-insensitive
/// match; the column types of DDL; BEGIN IMMEDIATE/EXCLUSIVE to BEGIN; PRAGMA to nothing.
pg_text to_postgres(std::string_view sqlite_sql, const schema_names& names);

/// The statements of a text, each without its ';' (blank ones left out): run one at a time,
/// each rewritten with the names that those before it made, as SQLite runs them.
std::vector<std::string_view> split_statements(std::string_view sql);

/// The functions, collation and catalogue views a schema gets before the project's tables
/// (idempotent; %1 stands for the quoted schema name).
std::string pg_schema_setup(std::string_view quoted_schema);

/// The function whose presence marks a schema set up by this version of pg_schema_setup.
inline constexpr const char* pg_dialect_mark = "kit_dialect_9";

}  // namespace kit::db::detail
