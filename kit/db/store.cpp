#include "kit/db/store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <vector>

#include "kit/db/array_codec.h"
#include "kit/db/record_values.h"
#include "kit/db/sql_text.h"
#include "kit/utf8.h"

namespace kit::db {
namespace {

std::vector<std::string_view> split_fields(std::string_view fields) {
  std::vector<std::string_view> out;
  while (!fields.empty()) {
    const size_t comma = fields.find(',');
    const auto part = trim(fields.substr(0, comma));
    if (!part.empty()) out.push_back(part);
    if (comma == std::string_view::npos) break;
    fields.remove_prefix(comma + 1);
  }
  return out;
}

bool is_id(std::string_view name) { return same_name(name, "ID") || same_name(name, "RowID"); }

int column_index(const table_def& t, std::string_view name) {
  for (size_t i = 0; i < t.columns.size(); ++i)
    if (same_name(t.columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::string where_clause(std::string_view where) {
  return trim(where).empty() ? std::string() : " WHERE " + std::string(where);
}

}  // namespace

// --- record ---

int record::index_of(std::string_view col) const { return def ? column_index(*def, col) : -1; }

value& record::operator[](std::string_view col) {
  const int i = index_of(col);
  assert(i >= 0 && static_cast<size_t>(i) < v.size() && "record has no such column");
  if (i < 0 || static_cast<size_t>(i) >= v.size()) {
    thread_local value none;
    none = std::monostate{};
    return none;
  }
  return v[static_cast<size_t>(i)];
}

const value& record::operator[](std::string_view col) const { return const_cast<record&>(*this)[col]; }

// --- cursor ---

bool cursor::fill_one(record& r) {
  if (m_stmt.step() != step_result::row) return false;
  r.def = m_def;
  r.id = 0;
  r.v.assign(m_def->columns.size(), std::monostate{});
  for (size_t c = 0; c < m_slots.size(); ++c) {
    const int slot = m_slots[c];
    value raw = m_stmt.column(static_cast<int>(c));
    if (slot < 0) {
      if (const auto* i = std::get_if<int64_t>(&raw)) r.id = *i;
    } else {
      r.v[static_cast<size_t>(slot)] = detail::typed_value(std::move(raw), m_def->columns[static_cast<size_t>(slot)].type);
    }
  }
  return true;
}

bool cursor::restart(const params& p) {
  if (!m_stmt.valid()) return false;
  m_stmt.reset();
  return m_stmt.bind_all(p);
}

// --- store: set-up ---

store::store(std::unique_ptr<connection> db, model m) : m_db(std::move(db)), m_model(std::move(m)) {}

store::~store() = default;

result<std::unique_ptr<store>> store::open(const std::filesystem::path& file, model m, open_options options) {
  if (!options.page_size) options.page_size = m.page_size;
  auto db = connection::open(file, options);
  if (!db) return std::unexpected(db.error());
  if (!options.read_only && !ensure_schema(**db, m))
    return std::unexpected(error{file.string() + ": " + (*db)->last_error(), 1});
  return std::make_unique<store>(std::move(*db), std::move(m));
}

result<std::unique_ptr<store>> store::open_read_only(const std::filesystem::path& file, model m) {
  const auto refused = [&](read_only_refusal why, const std::string& text) {
    return std::unexpected(error{file.string() + ": " + text, static_cast<int>(why)});
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return refused(read_only_refusal::missing, "no such file");
  auto db = connection::open(file, {.create = false, .read_only = true});
  if (!db) {
    switch (db.error().code & 0xff) {  // the primary SQLite code of an extended one
      case SQLITE_NOTADB: return refused(read_only_refusal::not_database, db.error().text);
      case SQLITE_BUSY:
      case SQLITE_LOCKED: return refused(read_only_refusal::busy, db.error().text);
      default: return std::unexpected(error{db.error().text, static_cast<int>(read_only_refusal::other)});
    }
  }
  const auto missing = missing_from(**db, m);
  if (!missing.empty()) {
    std::string names;
    for (const auto& n : missing) names += (names.empty() ? "" : ", ") + n;
    return refused(read_only_refusal::not_model, "lacks " + names);
  }
  return std::make_unique<store>(std::move(*db), std::move(m));
}

record store::new_record(std::string_view table) const {
  record r;
  r.def = m_model.find(table);
  if (r.def) r.v.assign(r.def->columns.size(), std::monostate{});
  return r;
}

std::optional<store::field_list> store::select_fields(const table_def& t, std::string_view fields) const {
  field_list f;
  f.sql = quote_identifier("ID");
  f.columns_at.push_back(-1);
  const auto add = [&](int i) {
    f.sql += ", " + quote_identifier(t.columns[static_cast<size_t>(i)].name);
    f.columns_at.push_back(i);
  };
  if (trim(fields) == "*" || trim(fields).empty()) {
    for (size_t i = 0; i < t.columns.size(); ++i) add(static_cast<int>(i));
    return f;
  }
  for (auto name : split_fields(fields)) {
    if (is_id(name)) continue;  // always read first
    const int i = column_index(t, name);
    if (i < 0) return std::nullopt;
    add(i);
  }
  return f;
}

std::string store::select_sql(const table_def& t, const field_list& f, std::string_view where) const {
  return "SELECT " + f.sql + " FROM " + quote_identifier(t.name) + where_clause(where);
}

// --- store: reading ---

cursor store::fill_prepare(std::string_view table, std::string_view where, const params& p, std::string_view fields) {
  const table_def* t = m_model.find(table);
  if (!t || t->rtree) return cursor{statement{}, t, {}};
  std::string key;
  key.reserve(table.size() + where.size() + fields.size() + 2);
  key.append(table).append(1, '\x1f').append(where).append(1, '\x1f').append(fields);
  auto it = m_reads.find(key);
  if (it == m_reads.end()) {
    const auto f = select_fields(*t, fields);
    if (!f) return cursor{statement{}, t, {}};
    if (m_reads.size() >= max_reads) m_reads.clear();
    it = m_reads.emplace(std::move(key), read_sql{select_sql(*t, *f, where), f->columns_at}).first;
  }
  statement s = m_db->prepare(it->second.sql);
  if (!s.valid() || !s.bind_all(p)) return cursor{statement{}, t, {}};
  return cursor{std::move(s), t, it->second.columns_at};
}

std::optional<record> store::retrieve(std::string_view table, std::string_view where, const params& p,
                                      std::string_view fields) {
  cursor c = fill_prepare(table, where, p, fields);
  record r;
  if (!c.valid() || !c.fill_one(r)) return std::nullopt;
  return r;
}

std::optional<record> store::retrieve(std::string_view table, int64_t id, std::string_view fields) {
  return retrieve(table, quote_identifier("ID") + "=?", {id}, fields);
}

std::optional<value> store::one_field_value(std::string_view table, std::string_view field, std::string_view where,
                                            const params& p) {
  const table_def* t = m_model.find(table);
  if (!t) return std::nullopt;
  const int i = column_index(*t, field);
  if (i < 0 && !is_id(field)) return std::nullopt;
  const std::string col = quote_identifier(i < 0 ? "ID" : t->columns[static_cast<size_t>(i)].name);
  statement s = m_db->prepare("SELECT " + col + " FROM " + quote_identifier(t->name) + where_clause(where));
  if (!s.valid() || !s.bind_all(p) || s.step() != step_result::row) return std::nullopt;
  return i < 0 ? s.column(0) : detail::typed_value(s.column(0), t->columns[static_cast<size_t>(i)].type);
}

// --- store: writing ---

void store::stamp(const table_def& t, record& r, bool inserting) const {
  const int64_t now = stamp_now();
  r.v.resize(t.columns.size());
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const col_type type = t.columns[i].type;
    if (type == col_type::mod_stamp || (inserting && type == col_type::create_stamp)) r.v[i] = now;
  }
}

std::string store::insert_sql(const table_def& t, bool send_all) const {
  std::string names, marks;
  for (const auto& c : t.columns) {
    const bool stamp_col = c.type == col_type::create_stamp || c.type == col_type::mod_stamp;
    if (!send_all && !stamp_col) continue;
    names += (names.empty() ? "" : ", ") + quote_identifier(c.name);
    marks += marks.empty() ? "?" : ", ?";
  }
  if (names.empty()) return "INSERT INTO " + quote_identifier(t.name) + " DEFAULT VALUES";
  return "INSERT INTO " + quote_identifier(t.name) + " (" + names + ") VALUES (" + marks + ")";
}

void store::bind_insert(statement& s, const table_def& t, const record& r, bool send_all) const {
  int k = 1;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const col_type type = t.columns[i].type;
    const bool stamp_col = type == col_type::create_stamp || type == col_type::mod_stamp;
    if (!send_all && !stamp_col) continue;
    s.bind(k++, i < r.v.size() ? r.v[i] : value{});
  }
}

int64_t store::add(std::string_view table, record& r, bool send_all) {
  const table_def* t = m_model.find(table);
  if (!t || t->rtree) return 0;
  stamp(*t, r, true);
  statement s = m_db->prepare(insert_sql(*t, send_all));
  if (!s.valid()) return 0;
  bind_insert(s, *t, r, send_all);
  if (s.step() != step_result::done) return 0;
  r.id = m_db->last_insert_id();
  r.def = t;
  return r.id;
}

std::optional<std::string> store::update_sql(const table_def& t, std::string_view fields,
                                             std::vector<int>& columns_at) const {
  columns_at.clear();
  const auto listed = [&](int i) { return std::ranges::find(columns_at, i) != columns_at.end(); };
  if (trim(fields).empty()) {
    // Every column but the creation stamp, which belongs to the insert.
    for (size_t i = 0; i < t.columns.size(); ++i)
      if (t.columns[i].type != col_type::create_stamp) columns_at.push_back(static_cast<int>(i));
  } else {
    for (auto name : split_fields(fields)) {
      if (is_id(name)) continue;
      const int i = column_index(t, name);
      if (i < 0) return std::nullopt;
      if (!listed(i)) columns_at.push_back(i);
    }
    for (size_t i = 0; i < t.columns.size(); ++i)
      if (t.columns[i].type == col_type::mod_stamp && !listed(static_cast<int>(i))) columns_at.push_back(static_cast<int>(i));
  }
  if (columns_at.empty()) return std::nullopt;
  std::string sql = "UPDATE " + quote_identifier(t.name) + " SET ";
  for (size_t k = 0; k < columns_at.size(); ++k)
    sql += (k ? ", " : "") + quote_identifier(t.columns[static_cast<size_t>(columns_at[k])].name) + "=?";
  return sql + " WHERE " + quote_identifier("ID") + "=?";
}

bool store::bind_update(statement& s, const table_def& t, const record& r, const std::vector<int>& columns_at, int64_t now) {
  int k = 1;
  for (int i : columns_at) {
    const auto idx = static_cast<size_t>(i);
    const bool mod = t.columns[idx].type == col_type::mod_stamp;
    if (!s.bind(k++, mod ? value(now) : (idx < r.v.size() ? r.v[idx] : value{}))) return false;
  }
  return s.bind(k, r.id);
}

bool store::update(std::string_view table, const record& r, std::string_view fields) {
  const table_def* t = m_model.find(table);
  if (!t || t->rtree || r.id == 0) return false;
  std::vector<int> columns_at;
  const auto sql = update_sql(*t, fields, columns_at);
  if (!sql) return false;
  statement s = m_db->prepare(*sql);
  if (!s.valid() || !bind_update(s, *t, r, columns_at, stamp_now())) return false;
  return s.step() == step_result::done && m_db->changes() == 1;
}

bool store::update_field(std::string_view table, int64_t id, std::string_view field, const value& v) {
  record r = new_record(table);
  if (!r.def) return false;
  const int i = r.index_of(field);
  if (i < 0) return false;
  r.id = id;
  r.v[static_cast<size_t>(i)] = v;
  return update(table, r, r.def->columns[static_cast<size_t>(i)].name);
}

bool store::remove(std::string_view table, int64_t id) {
  const table_def* t = m_model.find(table);
  if (!t) return false;
  statement s = m_db->prepare("DELETE FROM " + quote_identifier(t->name) + " WHERE " + quote_identifier("ID") + "=?");
  return s.valid() && s.bind(1, id) && s.step() == step_result::done && m_db->changes() == 1;
}

// --- store: SQL of the caller ---

bool store::execute(std::string_view sql, const params& p) {
  if (p.empty()) return m_db->exec(sql);
  statement s = m_db->prepare(sql);
  if (!s.valid() || !s.bind_all(p)) return false;
  step_result r;
  while ((r = s.step()) == step_result::row) {
  }
  return r == step_result::done;
}

std::optional<result_table> store::execute_list(std::string_view sql, const params& p) {
  statement s = m_db->prepare(sql);
  if (!s.valid() || !s.bind_all(p)) return std::nullopt;
  result_table out;
  const int n = s.column_count();
  // Model kinds first: the column's own table when SQLite knows it, else the first model
  // table with a column of that name.
  std::vector<std::optional<col_kind>> model_kinds(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c) {
    out.names.push_back(s.column_name(c));
    // A server says no column's origin here; the name alone then finds the model's kind.
    const char* origin_table = s.native() ? sqlite3_column_table_name(s.native(), c) : nullptr;
    const char* origin_column = s.native() ? sqlite3_column_origin_name(s.native(), c) : nullptr;
    const std::string name = origin_column ? origin_column : out.names.back();
    if (is_id(name)) {
      if (origin_column) model_kinds[static_cast<size_t>(c)] = col_kind::integer;
      continue;
    }
    const auto from = [&](const table_def& t) {
      const int i = column_index(t, name);
      if (i >= 0) model_kinds[static_cast<size_t>(c)] = detail::kind_of(t.columns[static_cast<size_t>(i)].type);
      return i >= 0;
    };
    if (const table_def* t = origin_table ? m_model.find(origin_table) : nullptr; t && from(*t)) continue;
    for (const auto& t : m_model.tables)
      if (from(t)) break;
  }
  step_result r;
  while ((r = s.step()) == step_result::row) {
    auto& row = out.rows.emplace_back();
    row.reserve(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) row.push_back(s.column(c));
  }
  if (r != step_result::done) return std::nullopt;
  // A computed column only borrows the kind of a model column of its name; a text where that
  // kind wants a number (an identifier aliased idd beside the documents' integer Idd) keeps
  // the kind of its values, or the text would be read as a number.
  for (int c = 0; c < n; ++c) {
    auto& k = model_kinds[static_cast<size_t>(c)];
    if (!k || (s.native() && sqlite3_column_origin_name(s.native(), c))) continue;
    if (*k != col_kind::integer && *k != col_kind::boolean && *k != col_kind::floating) continue;
    for (const auto& row : out.rows)
      if (std::holds_alternative<std::string>(row[static_cast<size_t>(c)])) {
        k.reset();
        break;
      }
  }
  for (auto& row : out.rows)
    for (int c = 0; c < n; ++c)
      if (const auto& k = model_kinds[static_cast<size_t>(c)])
        row[static_cast<size_t>(c)] = detail::value_of_kind(std::move(row[static_cast<size_t>(c)]), *k);
  // Computed columns: the kind of their first non-NULL value.
  for (int c = 0; c < n; ++c) {
    if (const auto& k = model_kinds[static_cast<size_t>(c)]) {
      out.kinds.push_back(*k);
      continue;
    }
    col_kind k = col_kind::text;
    for (const auto& row : out.rows) {
      const value& v = row[static_cast<size_t>(c)];
      if (is_null(v)) continue;
      k = std::holds_alternative<int64_t>(v)  ? col_kind::integer
          : std::holds_alternative<double>(v) ? col_kind::floating
          : std::holds_alternative<blob>(v)   ? col_kind::blob
                                              : col_kind::text;
      break;
    }
    out.kinds.push_back(k);
  }
  return out;
}

// --- store: blobs ---

std::optional<blob> store::retrieve_blob(std::string_view table, int64_t id, std::string_view field) {
  const table_def* t = m_model.find(table);
  const int i = t ? column_index(*t, field) : -1;
  if (i < 0) return std::nullopt;
  statement s = m_db->prepare("SELECT " + quote_identifier(t->columns[static_cast<size_t>(i)].name) + " FROM " +
                              quote_identifier(t->name) + " WHERE " + quote_identifier("ID") + "=?");
  if (!s.valid() || !s.bind(1, id) || s.step() != step_result::row) return std::nullopt;
  value v = s.column(0);
  if (auto* b = std::get_if<blob>(&v)) return std::move(*b);
  if (const auto* text = std::get_if<std::string>(&v)) {
    const auto* p = reinterpret_cast<const std::byte*>(text->data());
    return blob(p, p + text->size());
  }
  return blob{};  // NULL: the row exists, its blob is empty
}

bool store::update_blob(std::string_view table, int64_t id, std::string_view field, std::span<const std::byte> bytes) {
  return update_field(table, id, field, blob(bytes.begin(), bytes.end()));
}

namespace {

constexpr size_t blob_piece = size_t{1} << 20;

/// An open handle on one blob for incremental reads and writes.
class blob_handle {
 public:
  blob_handle(sqlite3* db, const std::string& table, const std::string& column, int64_t id, bool write) {
    if (sqlite3_blob_open(db, "main", table.c_str(), column.c_str(), id, write ? 1 : 0, &m_blob) != SQLITE_OK) {
      sqlite3_blob_close(m_blob);
      m_blob = nullptr;
    }
  }
  ~blob_handle() { sqlite3_blob_close(m_blob); }
  blob_handle(const blob_handle&) = delete;
  blob_handle& operator=(const blob_handle&) = delete;
  explicit operator bool() const { return m_blob != nullptr; }
  uint64_t size() const { return m_blob ? static_cast<uint64_t>(sqlite3_blob_bytes(m_blob)) : 0; }
  bool read(void* out, size_t n, uint64_t at) const {
    return sqlite3_blob_read(m_blob, out, static_cast<int>(n), static_cast<int>(at)) == SQLITE_OK;
  }
  bool write(const void* in, size_t n, uint64_t at) {
    return sqlite3_blob_write(m_blob, in, static_cast<int>(n), static_cast<int>(at)) == SQLITE_OK;
  }

 private:
  sqlite3_blob* m_blob = nullptr;
};

bool read_all(int fd, void* out, size_t n, uint64_t at) {
  auto* p = static_cast<char*>(out);
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    at += static_cast<uint64_t>(r);
  }
  return true;
}

bool write_all(int fd, const void* in, size_t n) {
  const auto* p = static_cast<const char*>(in);
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

std::optional<uint64_t> store::blob_size(std::string_view table, int64_t id, std::string_view field) {
  const table_def* t = m_model.find(table);
  const int i = t ? column_index(*t, field) : -1;
  if (i < 0) return std::nullopt;
  statement s = m_db->prepare("SELECT length(" + quote_identifier(t->columns[static_cast<size_t>(i)].name) +
                              ") FROM " + quote_identifier(t->name) + " WHERE " + quote_identifier("ID") + "=?");
  if (!s.valid() || !s.bind(1, id) || s.step() != step_result::row) return std::nullopt;
  const value v = s.column(0);
  const auto* n = std::get_if<int64_t>(&v);
  return n ? static_cast<uint64_t>(*n) : 0;
}

bool store::write_blob(std::string_view table, int64_t id, std::string_view field, int fd, uint64_t size) {
  const table_def* t = m_model.find(table);
  const int i = t ? column_index(*t, field) : -1;
  if (i < 0 || size > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
  if (m_db->is_server()) {
    // A server's bytea goes in one piece.
    blob bytes(static_cast<size_t>(size));
    return (size == 0 || read_all(fd, bytes.data(), bytes.size(), 0)) && update_blob(table, id, field, bytes);
  }
  const std::string& column = t->columns[static_cast<size_t>(i)].name;
  auto tx = m_db->begin();
  // Room first (zeroblob takes no memory), then the bytes a piece at a time.
  statement s = m_db->prepare("UPDATE " + quote_identifier(t->name) + " SET " + quote_identifier(column) +
                              "=zeroblob(?) WHERE " + quote_identifier("ID") + "=?");
  if (!s.valid() || !s.bind(1, static_cast<int64_t>(size)) || !s.bind(2, id) || s.step() != step_result::done ||
      m_db->changes() != 1)
    return false;
  if (size > 0) {
    blob_handle b(m_db->native(), t->name, column, id, true);
    if (!b) return false;
    std::vector<char> piece(std::min<uint64_t>(size, blob_piece));
    for (uint64_t at = 0; at < size;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at));
      if (!read_all(fd, piece.data(), n, at) || !b.write(piece.data(), n, at)) return false;
      at += n;
    }
  }
  return tx.commit();
}

bool store::read_blob(std::string_view table, int64_t id, std::string_view field, int fd) {
  const table_def* t = m_model.find(table);
  const int i = t ? column_index(*t, field) : -1;
  if (i < 0) return false;
  const auto size = blob_size(table, id, field);
  if (!size) return false;
  if (*size == 0) return true;
  if (m_db->is_server()) {
    const auto bytes = retrieve_blob(table, id, field);
    return bytes && write_all(fd, bytes->data(), bytes->size());
  }
  blob_handle b(m_db->native(), t->name, t->columns[static_cast<size_t>(i)].name, id, false);
  if (!b) return false;
  std::vector<char> piece(std::min<uint64_t>(b.size(), blob_piece));
  for (uint64_t at = 0; at < b.size();) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), b.size() - at));
    if (!b.read(piece.data(), n, at) || !write_all(fd, piece.data(), n)) return false;
    at += n;
  }
  return true;
}

bool store::blob_equals(std::string_view table, int64_t id, std::string_view field, int fd, uint64_t size) {
  const table_def* t = m_model.find(table);
  const int i = t ? column_index(*t, field) : -1;
  if (i < 0 || blob_size(table, id, field) != size) return false;
  if (size == 0) return true;
  if (m_db->is_server()) {
    const auto bytes = retrieve_blob(table, id, field);
    blob theirs(static_cast<size_t>(size));
    return bytes && read_all(fd, theirs.data(), theirs.size(), 0) && *bytes == theirs;
  }
  blob_handle b(m_db->native(), t->name, t->columns[static_cast<size_t>(i)].name, id, false);
  if (!b) return false;
  std::vector<char> mine(std::min<uint64_t>(size, blob_piece)), theirs(mine.size());
  for (uint64_t at = 0; at < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(mine.size(), size - at));
    if (!b.read(mine.data(), n, at) || !read_all(fd, theirs.data(), n, at) ||
        std::memcmp(mine.data(), theirs.data(), n) != 0)
      return false;
    at += n;
  }
  return true;
}

bool store::copy_blob(std::string_view from_table, int64_t from_id, std::string_view field, std::string_view to_table,
                      int64_t to_id) {
  const table_def* f = m_model.find(from_table);
  const table_def* t = m_model.find(to_table);
  const int fi = f ? column_index(*f, field) : -1;
  const int ti = t ? column_index(*t, field) : -1;
  if (fi < 0 || ti < 0) return false;
  const auto size = blob_size(from_table, from_id, field);
  if (!size) return false;
  if (m_db->is_server()) {
    const auto bytes = retrieve_blob(from_table, from_id, field);
    return bytes && update_blob(to_table, to_id, field, *bytes);
  }
  const std::string& to_column = t->columns[static_cast<size_t>(ti)].name;
  auto tx = m_db->begin();
  statement s = m_db->prepare("UPDATE " + quote_identifier(t->name) + " SET " + quote_identifier(to_column) +
                              "=zeroblob(?) WHERE " + quote_identifier("ID") + "=?");
  if (!s.valid() || !s.bind(1, static_cast<int64_t>(*size)) || !s.bind(2, to_id) || s.step() != step_result::done ||
      m_db->changes() != 1)
    return false;
  if (*size > 0) {
    blob_handle from(m_db->native(), f->name, f->columns[static_cast<size_t>(fi)].name, from_id, false);
    blob_handle to(m_db->native(), t->name, to_column, to_id, true);
    if (!from || !to) return false;
    std::vector<char> piece(std::min<uint64_t>(*size, blob_piece));
    for (uint64_t at = 0; at < *size;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), *size - at));
      if (!from.read(piece.data(), n, at) || !to.write(piece.data(), n, at)) return false;
      at += n;
    }
  }
  return tx.commit();
}

}  // namespace kit::db
