#pragma once
// The PostgreSQL side of a connection and its statements (kit/db's own use): a connection
// holds a pg_link, each of its statements a pg_statement; connection.cpp hands them the
// calls of its interface.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/db/connection.h"
#include "kit/db/sql_dialect.h"

struct pg_conn;
struct pg_result;

namespace kit::db::detail {

struct pg_link {
  pg_conn* conn = nullptr;
  std::string schema;
  schema_names names;
  // Statements prepared on the server, by their rewritten text; emptied when the schema changes.
  struct prepared {
    std::string name;
    pg_result* description = nullptr;
  };
  std::unordered_map<std::string, prepared> statements;
  // Descriptions of statements prepared before a change of the schema: a statement still
  // holding one reads its columns from it until it is prepared again.
  std::vector<pg_result*> retired;
  uint64_t generation = 0;
  uint64_t next_name = 0;
  int64_t last_insert_id = 0;
  int changes = 0;
  std::string error;

  ~pg_link();
  /// Runs text that returns no rows we keep; false (and error set) when the server refused it.
  bool run(const std::string& sql);
  bool load_names();
  void schema_changed();
  bool in_transaction() const;
  bool failed_transaction() const;
  /// Notes the outcome of a result: changes, the error. True on success.
  bool note(pg_result* r);
  /// The error of a refused result: the first refusal of the transaction when the server
  /// tells only that the transaction is aborted.
  void note_failure(const pg_result* r);
  std::string first_failure;
  /// What a commit of a failed transaction is told, with its first refusal.
  std::string rolled_back() const;

  // Tables given rows with their own IDs since their counters were last moved past them. The
  // server's identity counter does not follow such rows as SQLite's does; moving it once per
  // table, before the commit (or before an INSERT that leaves the ID to the counter), keeps a
  // bulk write from paying a query per row.
  std::unordered_set<std::string> counters_behind;
  std::unordered_map<std::string, std::string> counters;  // table -> its ID's sequence ("" none)
  /// Before a statement runs: false (error set) when a counter could not be moved.
  bool before(const pg_text& text);
  /// After a statement succeeded, with its result.
  bool after(const pg_text& text, const pg_result* r);
  bool move_counter(const std::string& table);
  /// The table's ID sequence ("" when its ID is no counter), asked once per table; false (error
  /// set) when the question failed.
  bool sequence_of(const std::string& table, std::string& seq);

  // Rows of single-row INSERTs inside a transaction are held back and sent many to a
  // statement: a bulk write (an import) pays one round trip per batch, not per row. Any other
  // statement on the link first sends what is held, so every read sees the rows; a refused
  // batch fails the statement that sent it (and so the transaction's commit). IDs for rows
  // that leave them to the counter are taken from the sequence ahead, in growing blocks, so
  // the caller's last_insert_id is known at once; the unused rest of a block is given up when
  // the transaction ends (a gap, as a rolled-back insert leaves).
  struct held_rows {
    std::string head;   // INSERT INTO t (columns) VALUES, the ID first when the rows take reserved IDs
    int width = 0;      // parameters per row
    std::vector<std::optional<std::string>> values;
    std::vector<int> formats;
    int rows = 0;
  };
  std::vector<held_rows> held;
  struct id_block {
    std::vector<int64_t> ids;  // taken from the sequence (another session's may lie between)
    size_t at = 0;             // the next one to give
    int64_t size = 0;          // of the last block
  };
  std::unordered_map<std::string, id_block> reserved;  // table -> its block
  /// Sends the held rows; false (error set, the rows dropped) when the server refused them.
  /// A full batch of a bulk write may go without waiting (`wait` false): the server stores it
  /// while the caller makes the next, and its answer is taken before anything else is sent.
  bool send_held(bool wait = true);
  bool batch_in_flight = false;  // a batch sent whose answer is not read yet
  bool batch_failed = false;     // such a batch was refused: told by each statement until the rollback
  /// Reads the answer of a batch in flight; false (error set, batch_failed) when it was refused.
  bool finish_batch();
  /// An ID of the table's counter for a held row; false (error set) when none could be taken.
  bool take_id(const std::string& table, const std::string& seq, int64_t& id);
  /// Holds the statement's row when it may: 1 held, 0 it must run now, -1 refused (error set:
  /// no ID could be taken, or the full batch it completed was refused).
  int hold(const pg_text& text, const std::string& head, int width, const std::vector<std::optional<std::string>>& values,
            const std::vector<int>& formats);
  /// Before a statement of the link runs: the held rows go first, or are dropped by a
  /// rollback. False (error set) when they were refused.
  bool before_any(const pg_text& text);
};

struct pg_statement {
  std::shared_ptr<pg_link> link;
  pg_text text;
  std::string name;          // empty: not preparable (DDL, transaction control): run as text
  uint64_t generation = 0;
  pg_result* description = nullptr;
  std::vector<std::optional<std::string>> values;
  std::vector<int> formats;
  pg_result* result = nullptr;
  int row = -1;
  // A single-row INSERT of parameters only, which the link may hold back: its text up to the
  // VALUES (with the ID column first when the row leaves the ID to the counter) and its
  // parameters per row; width 0 when it always runs at once.
  std::string held_head;
  int held_width = 0;
  enum class state { fresh, rows, finished } at = state::fresh;

  ~pg_statement();
  step_result step();
  bool bind(int index, const value& v);
  bool bind_raw(int index, std::string_view bytes, bool binary);
  int column_count() const;
  value column(int index) const;
  std::string column_name(int index) const;
  col_kind declared_kind(int index) const;
  void reset();

  /// Prepared on the server (again after a change of the schema); false when refused.
  bool ensure_prepared();

 private:
  pg_result* shape() const { return result ? result : description; }
};

/// Connects and makes the schema ready (functions, collation, catalogue views) when asked.
result<std::shared_ptr<pg_link>> pg_connect(std::string_view conninfo, const server_options& options);
/// A statement of the link, prepared on the server when it can be; nullptr (error set) when refused.
std::unique_ptr<pg_statement> pg_prepare(const std::shared_ptr<pg_link>& link, std::string_view sqlite_sql);
/// One or more statements without parameters.
bool pg_exec(pg_link& link, std::string_view sqlite_sql);
/// The server's own SQL as written (no rewriting), after what the link holds.
bool pg_exec_native(pg_link& link, const std::string& sql);

}  // namespace kit::db::detail
