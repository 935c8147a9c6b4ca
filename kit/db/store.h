#pragma once
// Records of the tables of one model over one connection: read, add, update, remove,
// batches, blobs and typed result lists. A store is used from one thread; a worker opens
// its own store on the same file.
//
// Table and field names are checked against the model and always quoted; a `where` text
// is the caller's own condition (it may end with "order by ...") whose values travel only
// as '?' parameters.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kit/db/connection.h"
#include "kit/db/schema.h"
#include "kit/value.h"

namespace kit::db {

using params = std::vector<value>;

/// One row of a table. `v` holds one value per column of `def`, in the model's order:
/// texts and JSON as std::string, integers and stamps as int64, booleans as bool,
/// floats as double, date-times as date_time, blobs and arrays as blob; NULL as monostate.
struct record {
  int64_t id = 0;
  std::vector<value> v;
  const table_def* def = nullptr;

  /// The column's value, named ASCII-case-insensitively. The column must exist.
  value& operator[](std::string_view col);
  const value& operator[](std::string_view col) const;
  /// Index into v, or -1.
  int index_of(std::string_view col) const;
};

/// Result rows of execute_list with the kind of each column.
struct result_table {
  std::vector<std::string> names;
  std::vector<col_kind> kinds;
  std::vector<std::vector<value>> rows;
};

class store;

/// Rows of a query, one at a time, in the order SQL gives them.
class cursor {
 public:
  /// False when the query could not be prepared.
  bool valid() const { return m_stmt.valid(); }
  /// Next row into r (its def and value count are set); false at the end or on error.
  bool fill_one(record& r);
  /// The same query again from its start with other parameters (one prepared statement for
  /// many look-ups); false when they cannot be bound.
  bool restart(const params& p);

 private:
  friend class store;
  cursor(statement s, const table_def* def, std::vector<int> columns_at)
      : m_stmt(std::move(s)), m_def(def), m_slots(std::move(columns_at)) {}
  statement m_stmt;
  const table_def* m_def = nullptr;
  std::vector<int> m_slots;  // per result column: index into record::v, -1 for ID
};

class batch;

/// Why store::open_read_only failed, in error::code.
enum class read_only_refusal : int {
  other = 1,
  missing,       ///< no such file
  not_database,  ///< the file is no SQLite database
  busy,          ///< another program holds the file locked for itself
  not_model,     ///< a database lacking tables or columns of the model (named in the text)
};
inline read_only_refusal read_only_refusal_of(const error& e) { return static_cast<read_only_refusal>(e.code); }

class store {
 public:
  store(std::unique_ptr<connection> db, model m);
  ~store();
  /// Opens the file and makes its schema hold the model (ensure_schema).
  static result<std::unique_ptr<store>> open(const std::filesystem::path& file, model m, open_options options = {});
  /// Opens an existing file to read alone, as another file is read beside the open project:
  /// nothing is created or added to its schema, no lock is kept between reads (its own
  /// program may hold it open), and SQLite refuses every write. A file lacking a table or
  /// column of the model is refused, since the reads of the model's tables would fail on it.
  static result<std::unique_ptr<store>> open_read_only(const std::filesystem::path& file, model m);

  connection& db() { return *m_db; }
  const model& schema() const { return m_model; }
  /// A record of the table with every column NULL; def is nullptr for an unknown table.
  record new_record(std::string_view table) const;

  // --- reading ---
  /// fields: "*" or a comma list of column names ("id,attr"); the others stay NULL.
  std::optional<record> retrieve(std::string_view table, int64_t id, std::string_view fields = "*");
  /// First row matching where (empty: any row).
  std::optional<record> retrieve(std::string_view table, std::string_view where, const params& p,
                                 std::string_view fields = "*");
  cursor fill_prepare(std::string_view table, std::string_view where, const params& p, std::string_view fields = "*");
  /// The field of the first matching row; nullopt when no row matches or on error.
  std::optional<value> one_field_value(std::string_view table, std::string_view field, std::string_view where,
                                       const params& p);

  // --- writing ---
  /// Inserts r (with send_all false: a row of default values) and sets r.id; creation and
  /// modification stamps are set in r and in the row. Returns the new id, 0 on failure.
  int64_t add(std::string_view table, record& r, bool send_all = true);
  /// Writes all columns, or those of the comma list fields ("x,y"); the modification stamp
  /// is always written. False on an unknown field or when no row has r.id.
  bool update(std::string_view table, const record& r, std::string_view fields = {});
  bool update_field(std::string_view table, int64_t id, std::string_view field, const value& v);
  bool remove(std::string_view table, int64_t id);

  // --- SQL of the caller ---
  /// A statement without result rows ("update obj set tag=0"); without params the text may
  /// hold several statements.
  bool execute(std::string_view sql, const params& p = {});
  /// All rows with per-column kinds: a column named like a column of a model table gets
  /// that column's kind (from its table where SQLite knows it), others the kind of their values.
  std::optional<result_table> execute_list(std::string_view sql, const params& p = {});

  // --- blobs ---
  std::optional<blob> retrieve_blob(std::string_view table, int64_t id, std::string_view field);
  bool update_blob(std::string_view table, int64_t id, std::string_view field, std::span<const std::byte> bytes);
  // Blobs too large to hold in memory go between a file and the row a piece at a time.
  /// The blob's length in bytes (0 for NULL); nullopt without the row or the field.
  std::optional<uint64_t> blob_size(std::string_view table, int64_t id, std::string_view field);
  /// The field becomes the `size` bytes read from fd at offset 0.
  bool write_blob(std::string_view table, int64_t id, std::string_view field, int fd, uint64_t size);
  /// The blob written to fd from its current offset; false when it cannot be read or written.
  bool read_blob(std::string_view table, int64_t id, std::string_view field, int fd);
  /// The blob equals the `size` bytes of fd from offset 0.
  bool blob_equals(std::string_view table, int64_t id, std::string_view field, int fd, uint64_t size);
  /// The field of row to_id of to_table becomes a copy of the blob of row from_id.
  bool copy_blob(std::string_view from_table, int64_t from_id, std::string_view field, std::string_view to_table,
                 int64_t to_id);

  // --- bulk work ---
  batch start_batch(std::string_view table, int rows_per_transaction);

 private:
  friend class batch;
  struct field_list {
    std::string sql;         // quoted names for SELECT/SET lists
    std::vector<int> columns_at;  // index into record::v, -1 for ID
  };
  std::optional<field_list> select_fields(const table_def& t, std::string_view fields) const;
  std::string select_sql(const table_def& t, const field_list& f, std::string_view where) const;
  void stamp(const table_def& t, record& r, bool inserting) const;
  std::string insert_sql(const table_def& t, bool send_all) const;
  void bind_insert(statement& s, const table_def& t, const record& r, bool send_all) const;
  std::optional<std::string> update_sql(const table_def& t, std::string_view fields, std::vector<int>& columns_at) const;
  static bool bind_update(statement& s, const table_def& t, const record& r, const std::vector<int>& columns_at, int64_t now);

  std::unique_ptr<connection> m_db;
  model m_model;
  // The SELECT of each read by its table, condition and fields ("\x1f" between them): the
  // register lists ask the same few reads once per parcel, and spelling out a table's quoted
  // column list took longer than the read. The model does not change under a store.
  struct read_sql {
    std::string sql;
    std::vector<int> columns_at;
  };
  std::unordered_map<std::string, read_sql> m_reads;
  static constexpr size_t max_reads = 256;  // conditions written with their values are not all kept
};

/// Queued adds, updates and removes of one table, written one transaction per
/// rows_per_transaction rows. A full transaction's worth is written as soon as it is
/// queued, so memory stays bounded; send() writes the rest.
class batch {
 public:
  batch(batch&&) noexcept;
  ~batch();

  void add(record& r, bool send_all = true);
  void update(const record& r, std::string_view fields = {});
  void remove(int64_t id);
  /// Writes what is queued. New ids in add order; nullopt when any row failed (rows
  /// committed in earlier transactions stay committed). The batch is empty afterwards.
  std::optional<std::vector<int64_t>> send();

 private:
  friend class store;
  struct op;
  batch(store& s, const table_def* def, int rows_per_transaction);
  void queue(op o);
  bool flush();
  statement& cached(const std::string& sql);

  store* m_store;
  const table_def* m_def;
  int m_rows_per_transaction;
  std::vector<op> m_ops;
  std::vector<int64_t> m_ids;
  std::map<std::string, statement> m_statements;
  std::string m_insert_sql[2];  // without / with all columns
  bool m_failed = false;
};

/// synchronous OFF for bulk work, FULL again when the guard goes (on every exit path).
class sync_guard {
 public:
  explicit sync_guard(connection& db) : m_db(db) { m_db.set_synchronous(sync_mode::off); }
  explicit sync_guard(store& s) : sync_guard(s.db()) {}
  ~sync_guard() { m_db.set_synchronous(sync_mode::full); }
  sync_guard(const sync_guard&) = delete;
  sync_guard& operator=(const sync_guard&) = delete;

 private:
  connection& m_db;
};

// --- record JSON, the body form of the REST calls ---

/// {"ID":n,"Col":value,...}: dates as ISO text, blobs and arrays as Base64, JSON columns
/// embedded as JSON when they hold valid JSON.
std::string to_json(const record& r);
/// Reads {...} or [{...}] (the first element) into r, whose def must be set; members are
/// matched to columns ASCII-case-insensitively, unknown ones ignored. False on invalid input.
bool from_json(std::string_view json, record& r);

}  // namespace kit::db
