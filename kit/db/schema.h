#pragma once
// Record tables described by data: what a database must hold, and the
// "add what is missing" step that makes a file hold it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit::db {

class connection;

enum class col_type {
  text,
  int32,
  int64,
  boolean,
  floating,
  date_time,     // ISO 8601 text
  create_stamp,  // INTEGER, set on insert
  mod_stamp,     // INTEGER, set on insert and update
  json,          // TEXT
  blob,
  double_array,  // BLOB, see array_codec.h
  int32_array,   // BLOB, see array_codec.h
  ref,           // int64 ID of a row of another table
};

struct column_def {
  std::string name;
  col_type type = col_type::text;
  std::string collation;  // "", "SYSTEMNOCASE", "ISO8601", "BINARY"
};

/// One table; `ID INTEGER PRIMARY KEY AUTOINCREMENT` is implicit and comes first.
struct table_def {
  std::string name;
  std::vector<column_def> columns;
  std::vector<std::string> indexed;  // non-unique single-column indexes, in creation order
  bool rtree = false;                // an R-tree virtual table; `columns` are its coordinates
  /// The database itself moves the mod_stamp column on every update of a row that leaves it
  /// as it was (a trigger, on a file and on a server, there made by the tables' owner), to at
  /// least a millisecond past its old value, so that no writer changes a row unseen; an update
  /// of only the `unstamped` columns (or of the stamp alone, as a check's lock does) does not.
  bool stamp_in_database = false;
  std::vector<std::string> unstamped;
};

struct model {
  std::string root;
  std::vector<table_def> tables;
  /// Page size of a file that store::open creates for the model (a file with pages keeps its own).
  std::optional<int> page_size;
  /// What a served project's schema gets beyond the tables (its own triggers, functions,
  /// views), made by ensure_schema after the tables in the same transaction; false fails it.
  /// Not called on a file.
  std::function<bool(connection&)> server_extras;

  const table_def* find(std::string_view table) const;  // ASCII-case-insensitive
};

/// Creates missing tables (with an index for every listed column) and missing
/// columns (with the index of that column only). Index names are
/// "Index" + table + column, created IF NOT EXISTS; existing rows are kept and
/// added columns hold NULL. False (and nothing half-done) on an SQL error.
bool ensure_schema(connection& db, const model& m);

/// What the database lacks of the model, changing nothing: "Table" for a missing table,
/// "Table.Column" for a missing column, in the model's order; empty when it holds it all.
std::vector<std::string> missing_from(connection& db, const model& m);

}  // namespace kit::db
