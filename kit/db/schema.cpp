#include "kit/db/schema.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/db/connection.h"
#include "kit/db/sql_text.h"

namespace kit::db {
namespace {

const char* sql_type(col_type t) {
  switch (t) {
    case col_type::text:
    case col_type::date_time:
    case col_type::json: return "TEXT";
    case col_type::int32:
    case col_type::int64:
    case col_type::boolean:
    case col_type::create_stamp:
    case col_type::mod_stamp:
    case col_type::ref: return "INTEGER";
    case col_type::floating: return "FLOAT";
    case col_type::blob:
    case col_type::double_array:
    case col_type::int32_array: return "BLOB";
  }
  return "TEXT";
}

std::string column_sql(const column_def& c) {
  std::string s = quote_identifier(c.name) + " " + sql_type(c.type);
  if (!c.collation.empty()) s += " COLLATE " + quote_identifier(c.collation);
  return s;
}

std::string index_sql(const table_def& t, const std::string& column) {
  return "CREATE INDEX IF NOT EXISTS " + quote_identifier("Index" + t.name + column) + " ON " +
         quote_identifier(t.name) + "(" + quote_identifier(column) + ")";
}

bool table_exists(connection& db, const std::string& name) {
  statement s = db.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
  return s.bind(1, name) && s.step() == step_result::row;
}

std::vector<std::string> existing_columns(connection& db, const std::string& table) {
  std::vector<std::string> names;
  statement s = db.prepare("SELECT name FROM pragma_table_info(?)");
  if (!s.bind(1, table)) return names;
  while (s.step() == step_result::row) names.push_back(kit::to_text(s.column(0)));
  return names;
}

// Double-quoted words that name no column are string literals on our connections, so an
// index on a missing column would silently index a constant: refuse it instead.
bool create_index(connection& db, const table_def& t, const std::string& column) {
  const auto have = existing_columns(db, t.name);
  if (std::ranges::none_of(have, [&](const std::string& h) { return same_name(h, column); })) return false;
  return db.exec(index_sql(t, column));
}

bool create_table(connection& db, const table_def& t) {
  std::string sql = "CREATE ";
  if (t.rtree) {
    sql += "VIRTUAL TABLE " + quote_identifier(t.name) + " USING rtree(" + quote_identifier("ID");
    for (const auto& c : t.columns) sql += ", " + quote_identifier(c.name);
    return db.exec(sql + ")");
  }
  sql += "TABLE " + quote_identifier(t.name) + " (" + quote_identifier("ID") + " INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const auto& c : t.columns) sql += ", " + column_sql(c);
  if (!db.exec(sql + ")")) return false;
  return std::ranges::all_of(t.indexed, [&](const std::string& col) { return create_index(db, t, col); });
}

bool add_missing_columns(connection& db, const table_def& t) {
  if (t.rtree) return true;  // an R-tree's columns are fixed at creation
  const auto have = existing_columns(db, t.name);
  for (const auto& c : t.columns) {
    const bool present = std::ranges::any_of(have, [&](const std::string& h) { return same_name(h, c.name); });
    if (present) continue;
    if (!db.exec("ALTER TABLE " + quote_identifier(t.name) + " ADD COLUMN " + column_sql(c))) return false;
    for (const auto& col : t.indexed)
      if (same_name(col, c.name) && !create_index(db, t, col)) return false;
  }
  return true;
}

}  // namespace

const table_def* model::find(std::string_view table) const {
  for (const auto& t : tables)
    if (same_name(t.name, table)) return &t;
  return nullptr;
}

bool ensure_schema(connection& db, const model& m) {
  transaction tx = db.begin(tx_kind::immediate);
  if (!tx.active()) return false;
  for (const auto& t : m.tables) {
    const bool ok = table_exists(db, t.name) ? add_missing_columns(db, t) : create_table(db, t);
    if (!ok) return false;
  }
  if (db.is_server() && m.server_extras && !m.server_extras(db)) return false;
  return tx.commit();
}

std::vector<std::string> missing_from(connection& db, const model& m) {
  std::vector<std::string> missing;
  for (const auto& t : m.tables) {
    if (!table_exists(db, t.name)) {
      missing.push_back(t.name);
      continue;
    }
    if (t.rtree) continue;
    const auto have = existing_columns(db, t.name);
    for (const auto& c : t.columns)
      if (std::ranges::none_of(have, [&](const std::string& h) { return same_name(h, c.name); }))
        missing.push_back(t.name + "." + c.name);
  }
  return missing;
}

}  // namespace kit::db
