#include "kit/db/schema.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/catalog.h"
#include "kit/db/connection.h"
#include "kit/db/sql_text.h"

namespace kit::db {
namespace {

// The words are SQLite's; in a CREATE or ALTER to_postgres turns INTEGER into bigint, FLOAT into
// double precision and BLOB into bytea, so a new word here needs its case there.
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

// A failed bind or step reads as absent too. ensure_schema then tries create_table, whose CREATE
// TABLE has no IF NOT EXISTS and so fails on a table that is there instead of passing over it.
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
  // Read afresh for each index, so that a column which add_missing_columns added a moment ago is
  // seen.
  const auto have = existing_columns(db, t.name);
  if (std::ranges::none_of(have, [&](const std::string& h) { return same_name(h, column); })) return false;
  return db.exec(index_sql(t, column));
}

bool create_table(connection& db, const table_def& t) {
  std::string sql = "CREATE ";
  if (t.rtree) {
    // rtree_as_table must recognise this text for a server: its pattern takes a table name without
    // blanks and a column list without ')'. Coordinates carry no type, and the early return skips
    // `indexed`.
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

/// The columns whose update moves the stamp: every column the table has now (a column added
/// later is taken in at the next open) but the ID, the stamp and the unstamped ones.
std::vector<std::string> stamped_columns(const table_def& t, const std::vector<std::string>& have, const std::string& stamp) {
  std::vector<std::string> out;
  for (const auto& c : have) {
    // With ID, Name, Mod and geom in the table and Mod as the stamp, only "Name" is left, already
    // quoted for the SQL. geom is matched in exact case, the others by same_name.
    if (same_name(c, "ID") || same_name(c, stamp) || c == "geom") continue;  // geom: the server's own copy
    if (std::ranges::any_of(t.unstamped, [&](const std::string& u) { return same_name(u, c); })) continue;
    out.push_back(quote_identifier(c));
  }
  return out;
}

/// The columns joined by `sep`, each as `pre` + column + `post`.
std::string joined(const std::vector<std::string>& cols, std::string_view pre, std::string_view post, std::string_view sep) {
  std::string out;
  for (const auto& c : cols) out += (out.empty() ? "" : std::string(sep)) + std::string(pre) + c + std::string(post);
  return out;
}

// The stamp moves when the update changes a stamped column and leaves the stamp as it was; a
// row written back as it stood (an undo of an unchanged row) keeps its stamp. The trigger is
// made again only when its text differs from the one the file holds.
bool file_stamp_trigger(connection& db, const table_def& t, const std::string& stamp) {
  const std::string name = "kit_stamp_" + t.name, table = quote_identifier(t.name), col = quote_identifier(stamp);
  const auto cols = stamped_columns(t, existing_columns(db, t.name), stamp);
  if (cols.empty()) return true;
  std::string zmiana;
  // IS NOT, unlike <>, gives a truth value for NULLs: NULL to 'x' counts as a change, NULL to NULL
  // does not.
  for (const auto& c : cols) zmiana += (zmiana.empty() ? "new." : " OR new.") + c + " IS NOT old." + c;
  // The inner UPDATE sets the stamp alone, and the stamp is not in the UPDATE OF list, so the
  // trigger does not set itself off. max keeps stamps rising when the clock lags: an old stamp of
  // 5000 against a clock of 4000 gives 5001, and a NULL stamp counts as 0.
  const std::string sql = "CREATE TRIGGER " + quote_identifier(name) + " AFTER UPDATE OF " + joined(cols, "", "", ", ") +
                          " ON " + table + " FOR EACH ROW WHEN new." + col + " IS old." + col + " AND (" + zmiana +
                          ") BEGIN UPDATE " + table + " SET " + col +
                          " = max(coalesce(old." + col + ", 0) + 1, CAST((julianday('now') - 2440587.5) * 86400000 AS "
                          "INTEGER)) WHERE \"ID\" = new.\"ID\"; END";
  if (first_text(db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = " + quote_literal(name)) == sql) return true;
  return db.exec("DROP TRIGGER IF EXISTS " + quote_identifier(name)) && db.exec(sql);
}

bool server_stamp_trigger(connection& db, const table_def& t, const std::string& stamp) {
  const std::string rel = table_oid_sql(t.name);
  // Only the tables' owner may make a trigger; a surveyor's role leaves it to the owner.
  if (!owns_table(db, t.name)) return true;
  const auto schema = first_text(db, "SELECT current_schema()");
  if (!schema) return false;
  std::vector<std::string> have;
  {
    // attnum > 0 leaves out the server's system columns, and NOT attisdropped the entries that
    // dropped columns leave behind. The block ends the statement before the next query.
    statement s = db.prepare("SELECT attname::text FROM pg_attribute WHERE attrelid = " + rel +
                             " AND attnum > 0 AND NOT attisdropped ORDER BY attnum");
    while (s.valid() && s.step() == step_result::row) have.push_back(kit::to_text(s.column(0)));
  }
  const auto cols = stamped_columns(t, have, stamp);
  if (cols.empty()) return true;
  // klucz, such as `2 "Name", "Body"`, is kept as the trigger's comment and compared at the next
  // open. A change to the function text below reaches databases with the same columns only if the
  // leading number changes too.
  const std::string name = "kit_stamp_" + t.name, lista = joined(cols, "", "", ", "), klucz = "2 " + lista;
  const std::string s = quote_identifier(*schema), fn = s + "." + quote_identifier(name), col = quote_identifier(stamp),
                    table = s + "." + quote_identifier(t.name);
  if (first_text(db, "SELECT obj_description(oid, 'pg_trigger') FROM pg_trigger WHERE tgname = " + quote_literal(name) +
                         " AND tgrelid = " + rel) == klucz)
    return true;
  // A BEFORE trigger may write NEW directly, so no second UPDATE is needed as on a file. IS
  // DISTINCT FROM compares NULLs like values. The comment is set last, after the trigger it
  // describes exists.
  return db.exec_server_sql(
      "CREATE OR REPLACE FUNCTION " + fn + "() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN IF NEW." + col +
      " IS NOT DISTINCT FROM OLD." + col + " AND ROW(" + joined(cols, "NEW.", "", ", ") + ") IS DISTINCT FROM ROW(" +
      joined(cols, "OLD.", "", ", ") + ") THEN NEW." + col + " := greatest(coalesce(OLD." + col +
      ", 0) + 1, (extract(epoch FROM clock_timestamp()) * 1000)::bigint); END IF; RETURN NEW; END $f$; "
      "DROP TRIGGER IF EXISTS " + quote_identifier(name) + " ON " + table + "; CREATE TRIGGER " + quote_identifier(name) +
      " BEFORE UPDATE OF " + lista + " ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + fn + "(); COMMENT ON TRIGGER " +
      quote_identifier(name) + " ON " + table + " IS " + quote_literal(klucz));
}

bool stamp_trigger(connection& db, const table_def& t) {
  if (!t.stamp_in_database || t.rtree) return true;
  // The first mod_stamp column is the stamp; a table without one gets no trigger, whatever its
  // flag says.
  const auto c = std::ranges::find_if(t.columns, [](const column_def& d) { return d.type == col_type::mod_stamp; });
  if (c == t.columns.end()) return true;
  return db.is_server() ? server_stamp_trigger(db, t, c->name) : file_stamp_trigger(db, t, c->name);
}

}  // namespace

// The pointer leads into `tables` and holds only while that vector is not changed.
const table_def* model::find(std::string_view table) const {
  for (const auto& t : tables)
    if (same_name(t.name, table)) return &t;
  return nullptr;
}

bool ensure_schema(connection& db, const model& m) {
  // immediate takes a file's write lock at once, so no other writer can change the schema between
  // a check and the statement that rests on it. Each early return below leaves tx uncommitted.
  transaction tx = db.begin(tx_kind::immediate);
  if (!tx.active()) return false;
  for (const auto& t : m.tables) {
    const bool ok = table_exists(db, t.name) ? add_missing_columns(db, t) : create_table(db, t);
    if (!ok) return false;
  }
  if (!std::ranges::all_of(m.tables, [&](const table_def& t) { return stamp_trigger(db, t); })) return false;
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
    // An R-tree is checked for presence only, as its columns cannot be added later.
    if (t.rtree) continue;
    const auto have = existing_columns(db, t.name);
    for (const auto& c : t.columns)
      if (std::ranges::none_of(have, [&](const std::string& h) { return same_name(h, c.name); }))
        missing.push_back(t.name + "." + c.name);
  }
  return missing;
}

}  // namespace kit::db
