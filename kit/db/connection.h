#pragma once
// One SQLite connection with the project conventions: jsonget, the collations
// SYSTEMNOCASE, ISO8601 and POLISH (kit/collate.h's order), double-quoted words as string literals, online backup.
// A connection and its statements stay on the thread that opened them; a worker opens
// its own connection to the same file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kit::db {

namespace detail {
struct statement_cache;
struct pg_link;
struct pg_statement;
}  // namespace detail

struct open_options {
  bool create = true;              // create the file when it is missing
  bool read_only = false;
  bool exclusive = false;          // PRAGMA locking_mode=EXCLUSIVE
  int cache_pages = 0;             // PRAGMA cache_size when > 0, in pages
  int cache_kib = 0;               // PRAGMA cache_size=-N when > 0: the same memory whatever the page size
  std::optional<int> page_size;    // PRAGMA page_size, effective on a new file (e.g. 4096)
};

/// A project served by PostgreSQL: the connection works in one schema of the database.
struct server_options {
  std::string schema = "public";
  /// Make the schema, with the functions and the collation the project's SQL needs, when missing.
  /// Without it a missing schema is refused (no_schema), and so is one whose tables the role
  /// may not read (no_rights).
  bool create = true;
};

/// Why open_server failed, in error::code. Told from what the server answered (its error
/// codes, not its texts, which follow the server's language) and from how far libpq got.
enum class server_refusal : int {
  other = 1,
  unreachable,      ///< no answer, refused, timed out, or TLS could not be agreed or verified
  password_needed,  ///< the server asks for a password and none was given (nor in ~/.pgpass)
  login,            ///< the role or its password was refused
  no_database,      ///< the database named does not exist
  no_schema,        ///< the database holds no such schema (only without server_options::create)
  no_rights,        ///< signed in, but the role may not use the database, the schema or its tables
};
inline server_refusal refusal_of(const error& e) { return static_cast<server_refusal>(e.code); }

/// libpq's conninfo (key=value or a URI) names a password; false for one that does not parse.
bool conninfo_has_password(std::string_view conninfo);
/// The conninfo in key=value form with the password added (or put in place of its own), for a
/// password asked of the user, which never goes into a command line or a file.
std::string conninfo_with_password(std::string_view conninfo, std::string_view password);

enum class sync_mode { off, normal, full };
enum class tx_kind { deferred, immediate, exclusive };
enum class step_result { row, done, error };

/// Kind of a result column, as a memory table or a record wants it.
enum class col_kind { text, integer, boolean, floating, date_time, json, blob, array };

/// A prepared statement. Parameters are 1-based, result columns 0-based (as in SQLite).
class statement {
 public:
  statement() = default;
  statement(statement&& other) noexcept;
  statement& operator=(statement&& other) noexcept;
  statement(const statement&) = delete;
  statement& operator=(const statement&) = delete;
  ~statement();

  /// False when preparing failed (the connection's last_error() says why).
  bool valid() const;
  int parameter_count() const;

  // --- parameters ---
  /// int64, double, text (UTF-8), blob, NULL; bool as 0/1; a date_time as ISO 8601 text
  /// ("2024-03-09T14:05:00"), a date_time holding no date (days < 100) as NULL.
  bool bind(int index, const value& v);
  /// Binds values to parameters 1..n; false when the count differs or a bind fails.
  bool bind_all(const std::vector<value>& values);
  /// Text or a blob bound without a copy: the bytes must stay alive and unchanged until the
  /// statement is reset (bind, step, reset in one go, as a bulk insert does).
  bool bind_text_ref(int index, std::string_view text);
  bool bind_blob_ref(int index, std::span<const std::byte> bytes);
  /// A number or NULL bound as bind() binds it, without a value made for it (a bulk insert
  /// binds tens of them a row).
  bool bind_int64(int index, int64_t v);
  bool bind_double(int index, double v);
  bool bind_null(int index);

  // --- execution and result rows ---
  step_result step();
  int column_count() const;
  /// NULL, INTEGER (int64), REAL (double), TEXT (std::string) or BLOB of the current row.
  value column(int index) const;
  std::string column_name(int index) const;
  /// Kind from the declared SQL type of a table column; for expressions, from the
  /// current row's value (text when it is NULL).
  col_kind declared_kind(int index) const;
  /// Ready to run again; bindings are cleared.
  void reset();

  /// nullptr on a server connection.
  sqlite3_stmt* native() { return m_stmt; }

 private:
  friend class connection;
  explicit statement(std::shared_ptr<detail::pg_statement> pg);  // shared: the type stays unseen here
  explicit statement(sqlite3_stmt* s) : m_stmt(s) {}
  statement(sqlite3_stmt* s, std::weak_ptr<detail::statement_cache> cache, std::string sql, uint64_t generation)
      : m_stmt(s), m_cache(std::move(cache)), m_sql(std::move(sql)), m_generation(generation) {}
  /// Back into its connection's cache of idle statements when it has one, else finalized.
  void release();
  sqlite3_stmt* m_stmt = nullptr;
  std::weak_ptr<detail::statement_cache> m_cache;
  std::string m_sql;
  uint64_t m_generation = 0;  // the cache's schema generation when it was prepared
  std::shared_ptr<detail::pg_statement> m_pg;
};

class connection;

/// RAII transaction: rolled back unless commit() succeeded. Inside another transaction
/// it is a savepoint, so nested work can be undone without losing the outer one.
class transaction {
 public:
  transaction(transaction&& other) noexcept;
  transaction& operator=(transaction&&) = delete;
  transaction(const transaction&) = delete;
  ~transaction();

  /// False when the transaction did not start.
  bool active() const { return m_db != nullptr; }
  bool commit();
  void rollback();

 private:
  friend class connection;
  transaction(connection* db, std::string savepoint) : m_db(db), m_savepoint(std::move(savepoint)) {}
  connection* m_db;
  std::string m_savepoint;  // empty for a top-level BEGIN
};

class connection {
 public:
  /// Opens (or creates) a database file; ":memory:" gives a memory database; the file() of a
  /// served project's connection gives another connection to it (the options do not apply).
  static result<std::unique_ptr<connection>> open(const std::filesystem::path& file, open_options options = {});
  /// Connects to a PostgreSQL server by libpq's conninfo ("host=... dbname=... user=...", or
  /// a postgresql:// URI); a host other than a local socket or the loopback address is
  /// reached with sslmode=verify-full unless the conninfo says otherwise. The statements
  /// take the same SQL as on a file: kit/db rewrites it for the server.
  static result<std::unique_ptr<connection>> open_server(std::string_view conninfo, server_options options = {});
  bool is_server() const { return m_pg != nullptr; }
  /// The role a served project's connection signed in as; empty for a file.
  std::string user_name() const;
  /// A file opened read-only (SQLite refuses every write on it).
  bool read_only() const;
  ~connection();
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  // --- statements ---
  /// One or more statements without result rows; false on the first error.
  bool exec(std::string_view sql);
  /// A served project only: the server's own SQL, run as written (what a model adds to its
  /// schema beyond the tables, see model::server_extras); false on a file.
  bool exec_server_sql(const std::string& sql);
  /// Values reach the statement only through '?' parameters; invalid statement on error.
  /// A query that reads is kept when its statement is done with and given out again for the
  /// same text: a register run asks the same few questions once per parcel, and parsing them
  /// anew each time cost as much as answering them. Changes of the schema empty the cache.
  statement prepare(std::string_view sql);

  // --- transactions and durability ---
  void set_synchronous(sync_mode mode);
  transaction begin(tx_kind kind = tx_kind::deferred);
  bool in_transaction() const;

  // --- state of the last statement ---
  int64_t last_insert_id() const;
  int changes() const;
  std::string last_error() const;

  /// Online copy of the whole database to dest (replaced when it exists), pages_per_step
  /// pages at a time with a pause between steps so other work on this connection can go
  /// on; waits to the end, with no time limit. False on error or when progress cancels.
  bool backup_to(const std::filesystem::path& dest, int pages_per_step = 1024,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(10), progress on_progress = {});

  /// The database file; for a served project a stand-in ("pg:N/schema") that open() of this
  /// process takes for another connection to the same server and schema, as a worker opens
  /// its own connection by the project's file.
  const std::filesystem::path& file() const { return m_file; }
  /// Escape hatch for tests only; nullptr on a server connection.
  sqlite3* native() { return m_db; }

 private:
  std::shared_ptr<detail::statement_cache> m_cache;
  connection(sqlite3* db, std::filesystem::path file) : m_db(db), m_file(std::move(file)) {}
  friend class transaction;
  sqlite3* m_db;
  std::filesystem::path m_file;
  int m_savepoints = 0;
  std::shared_ptr<detail::pg_link> m_pg;
};

/// The connection's page cache held at `kib` for one step (a pass that reads or appends pages
/// once, which a large cache would only keep in memory) and put back afterwards; a served
/// connection has no cache of its own to set.
class scoped_cache_size {
 public:
  scoped_cache_size(connection& c, int kib);
  ~scoped_cache_size();
  scoped_cache_size(const scoped_cache_size&) = delete;
  scoped_cache_size& operator=(const scoped_cache_size&) = delete;

 private:
  connection& m_c;
  std::string m_before;  // PRAGMA cache_size as it was; "" when none was read
};

}  // namespace kit::db
