#pragma once
// Short questions the schema code asks a database: the first value of a query and, on a served
// project, the table of the connection's schema and whether its role owns it (only the owner
// makes triggers and grants).

#include <optional>
#include <string>
#include <string_view>

#include "kit/db/connection.h"
#include "kit/db/sql_text.h"

namespace kit::db {

/// The first column of the first row as text; nothing without a row or when the query fails.
inline std::optional<std::string> first_text(connection& db, const std::string& sql) {
  statement s = db.prepare(sql);
  if (!s.valid() || s.step() != step_result::row) return std::nullopt;
  return kit::to_text(s.column(0));
}

/// On a server: the oid of the table of the connection's schema, as a subquery.
inline std::string table_oid_sql(std::string_view table) {
  return "(SELECT oid FROM pg_class WHERE relname = " + quote_literal(table) +
         " AND relkind = 'r' AND relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()))";
}

/// On a server: the connection's role owns the table of its schema (or is a member of the role
/// that does).
inline bool owns_table(connection& db, std::string_view table) {
  return first_text(db, "SELECT pg_has_role(relowner, 'USAGE')::int FROM pg_class WHERE oid = " + table_oid_sql(table)) ==
         "1";
}

}  // namespace kit::db
