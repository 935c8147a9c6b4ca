#include "kit/db/connection.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "kit/civil.h"
#include "kit/db/pg_backend.h"
#include "kit/db/sql_functions.h"

namespace kit::db {

// --- the cache of idle statements ---

namespace detail {

struct statement_cache {
  static constexpr size_t capacity = 64;
  uint64_t generation = 0;  // counts the emptyings: a statement prepared before one is not kept
  std::list<std::pair<std::string, sqlite3_stmt*>> idle;  // most recently returned first
  std::unordered_multimap<std::string, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator> by_sql;

  sqlite3_stmt* take(const std::string& sql) {
    const auto it = by_sql.find(sql);
    if (it == by_sql.end()) return nullptr;
    sqlite3_stmt* s = it->second->second;
    idle.erase(it->second);
    by_sql.erase(it);
    return s;
  }
  void give(std::string sql, sqlite3_stmt* s) {
    idle.emplace_front(std::move(sql), s);
    by_sql.emplace(idle.front().first, idle.begin());
    if (idle.size() > capacity) {
      auto last = std::prev(idle.end());
      for (auto [a, b] = by_sql.equal_range(last->first); a != b; ++a)
        if (a->second == last) {
          by_sql.erase(a);
          break;
        }
      sqlite3_finalize(last->second);
      idle.erase(last);
    }
  }
  void clear() {
    ++generation;
    for (auto& [sql, s] : idle) sqlite3_finalize(s);
    idle.clear();
    by_sql.clear();
  }
  ~statement_cache() { clear(); }
};

}  // namespace detail

namespace {

/// Statements after which a kept query may no longer mean what it meant.
bool changes_schema(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  std::string word;
  for (; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
  return word == "CREATE" || word == "DROP" || word == "ALTER" || word == "ATTACH" || word == "DETACH" ||
         word == "VACUUM" || word == "REINDEX" || word == "PRAGMA" || word == "ANALYZE";
}

}  // namespace

// --- statement ---

void statement::release() {
  if (!m_stmt) return;
  // Writes are kept as queries are (a merge runs the same few per row, and parsing them cost as
  // much as running them); a statement that changes the schema empties the cache and is not kept.
  if (auto cache = m_cache.lock(); cache && cache->generation == m_generation && !changes_schema(m_sql)) {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    cache->give(std::move(m_sql), m_stmt);
  } else {
    sqlite3_finalize(m_stmt);
  }
  m_stmt = nullptr;
  m_cache.reset();
}

statement::statement(std::shared_ptr<detail::pg_statement> pg) : m_pg(std::move(pg)) {}

statement::statement(statement&& other) noexcept
    : m_stmt(other.m_stmt),
      m_cache(std::move(other.m_cache)),
      m_sql(std::move(other.m_sql)),
      m_generation(other.m_generation),
      m_pg(std::move(other.m_pg)) {
  other.m_stmt = nullptr;
}

statement& statement::operator=(statement&& other) noexcept {
  if (this != &other) {
    release();
    m_stmt = other.m_stmt;
    m_cache = std::move(other.m_cache);
    m_sql = std::move(other.m_sql);
    m_generation = other.m_generation;
    m_pg = std::move(other.m_pg);
    other.m_stmt = nullptr;
  }
  return *this;
}

statement::~statement() { release(); }

bool statement::valid() const { return m_stmt != nullptr || m_pg != nullptr; }

int statement::parameter_count() const {
  if (m_pg) return m_pg->text.parameters;
  return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

bool statement::bind_text_ref(int index, std::string_view text) {
  if (m_pg) return m_pg->bind_raw(index, text, false);
  if (!m_stmt) return false;
  return sqlite3_bind_text64(m_stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8) == SQLITE_OK;
}

bool statement::bind_int64(int index, int64_t v) {
  if (m_pg) return m_pg->bind(index, value(v));
  return m_stmt && sqlite3_bind_int64(m_stmt, index, v) == SQLITE_OK;
}

bool statement::bind_double(int index, double v) {
  if (m_pg) return m_pg->bind(index, value(v));
  return m_stmt && sqlite3_bind_double(m_stmt, index, v) == SQLITE_OK;
}

bool statement::bind_null(int index) {
  if (m_pg) return m_pg->bind(index, value());
  return m_stmt && sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
}

bool statement::bind_blob_ref(int index, std::span<const std::byte> bytes) {
  if (m_pg) return m_pg->bind_raw(index, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, true);
  if (!m_stmt) return false;
  static const std::byte empty{};
  return sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? &empty : bytes.data(), bytes.size(), SQLITE_STATIC) ==
         SQLITE_OK;
}

bool statement::bind(int index, const value& v) {
  if (m_pg) return m_pg->bind(index, v);
  if (!m_stmt) return false;
  struct binder {
    sqlite3_stmt* s;
    int i;
    int operator()(std::monostate) const { return sqlite3_bind_null(s, i); }
    int operator()(int64_t x) const { return sqlite3_bind_int64(s, i, x); }
    int operator()(double x) const { return sqlite3_bind_double(s, i, x); }
    int operator()(bool x) const { return sqlite3_bind_int(s, i, x ? 1 : 0); }
    int operator()(const std::string& x) const {
      return sqlite3_bind_text64(s, i, x.data(), x.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    int operator()(date_time d) const {
      if (d.days < 100) return sqlite3_bind_null(s, i);
      char text[kit::format_iso_max];
      const auto n = kit::format_iso(kit::to_civil(d), text);
      return sqlite3_bind_text64(s, i, text, n, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    int operator()(const blob& b) const {
      // A zero-length blob must stay a blob, not NULL, so never pass a null pointer.
      static const std::byte empty{};
      return sqlite3_bind_blob64(s, i, b.empty() ? &empty : b.data(), b.size(), SQLITE_TRANSIENT);
    }
  };
  return std::visit(binder{m_stmt, index}, v) == SQLITE_OK;
}

bool statement::bind_all(const std::vector<value>& values) {
  if (static_cast<int>(values.size()) != parameter_count()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!bind(static_cast<int>(i) + 1, values[i])) return false;
  return true;
}

step_result statement::step() {
  if (m_pg) return m_pg->step();
  if (!m_stmt) return step_result::error;
  switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW: return step_result::row;
    case SQLITE_DONE: return step_result::done;
    default: return step_result::error;
  }
}

int statement::column_count() const {
  if (m_pg) return m_pg->column_count();
  return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

value statement::column(int index) const {
  if (m_pg) return m_pg->column(index);
  switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(m_stmt, index));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, index);
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
      return std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, index)));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const std::byte*>(sqlite3_column_blob(m_stmt, index));
      const auto n = static_cast<size_t>(sqlite3_column_bytes(m_stmt, index));
      return p ? blob(p, p + n) : blob{};
    }
    default: return std::monostate{};
  }
}

std::string statement::column_name(int index) const {
  if (m_pg) return m_pg->column_name(index);
  const char* n = m_stmt ? sqlite3_column_name(m_stmt, index) : nullptr;
  return n ? n : "";
}

col_kind statement::declared_kind(int index) const {
  if (m_pg) return m_pg->declared_kind(index);
  const char* decl = m_stmt ? sqlite3_column_decltype(m_stmt, index) : nullptr;
  if (decl) {
    std::string t(decl);
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // SQLite's own affinity rules, in its order.
    if (t.find("INT") != std::string::npos) return col_kind::integer;
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
        t.find("TEXT") != std::string::npos)
      return col_kind::text;
    if (t.find("BLOB") != std::string::npos) return col_kind::blob;
    if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
        t.find("DOUB") != std::string::npos)
      return col_kind::floating;
    return col_kind::text;
  }
  switch (m_stmt ? sqlite3_column_type(m_stmt, index) : SQLITE_NULL) {
    case SQLITE_INTEGER: return col_kind::integer;
    case SQLITE_FLOAT: return col_kind::floating;
    case SQLITE_BLOB: return col_kind::blob;
    default: return col_kind::text;
  }
}

void statement::reset() {
  if (m_pg) return m_pg->reset();
  if (!m_stmt) return;
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
}

// --- transaction ---

transaction::transaction(transaction&& other) noexcept : m_db(other.m_db), m_savepoint(std::move(other.m_savepoint)) {
  other.m_db = nullptr;
}

transaction::~transaction() { rollback(); }

bool transaction::commit() {
  if (!m_db) return false;
  const bool ok = m_savepoint.empty() ? m_db->exec("COMMIT") : m_db->exec("RELEASE \"" + m_savepoint + "\"");
  if (!ok) {
    rollback();
    return false;
  }
  if (!m_savepoint.empty()) --m_db->m_savepoints;
  m_db = nullptr;
  return true;
}

void transaction::rollback() {
  if (!m_db) return;
  if (m_savepoint.empty()) {
    // SQLite may already have rolled back after an error; then there is nothing to do.
    if (m_db->in_transaction()) m_db->exec("ROLLBACK");
  } else {
    m_db->exec("ROLLBACK TO \"" + m_savepoint + "\"");
    m_db->exec("RELEASE \"" + m_savepoint + "\"");
    --m_db->m_savepoints;
  }
  m_db = nullptr;
}

// --- connection ---

namespace {

// The served projects this process has reached, under the stand-in paths their connections
// give as file(): the conninfo (its password with it) stays in memory, never in a path.
struct served_places {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> places;  // conninfo, schema; index = number
};

served_places& served() {
  static served_places p;
  return p;
}

constexpr std::string_view served_prefix = "pg:";

std::filesystem::path served_path(const std::string& conninfo, const std::string& schema) {
  auto& p = served();
  const std::lock_guard guard(p.lock);
  size_t i = 0;
  while (i < p.places.size() && p.places[i] != std::pair{conninfo, schema}) ++i;
  if (i == p.places.size()) p.places.emplace_back(conninfo, schema);
  return std::string(served_prefix) + std::to_string(i) + "/" + schema;
}

std::optional<std::pair<std::string, std::string>> served_place(const std::filesystem::path& file) {
  const std::string f = file.string();
  if (!f.starts_with(served_prefix)) return std::nullopt;
  const size_t i = std::strtoull(f.c_str() + served_prefix.size(), nullptr, 10);
  auto& p = served();
  const std::lock_guard guard(p.lock);
  if (i >= p.places.size()) return std::nullopt;
  return p.places[i];
}

}  // namespace

namespace {
constexpr int busy_wait_ms = 10000;
}  // namespace

result<std::unique_ptr<connection>> connection::open(const std::filesystem::path& file, open_options options) {
  if (const auto place = served_place(file)) {
    // Another connection to a served project (a worker's): the same server and schema.
    return open_server(place->first, {.schema = place->second, .create = false});
  }
  int flags = SQLITE_OPEN_NOMUTEX;
  if (options.read_only) flags |= SQLITE_OPEN_READONLY;
  else flags |= SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.string().c_str(), &raw, flags, nullptr);
  std::unique_ptr<connection> db(new connection(raw, file));
  if (rc != SQLITE_OK) {
    std::string text = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return std::unexpected(error{file.string() + ": " + text, rc});
  }
  sqlite3_extended_result_codes(raw, 1);
  // Another connection to the file (a worker's, the shell's) holds its lock for a moment: wait
  // for it instead of failing the write at once with "database is locked".
  sqlite3_busy_timeout(raw, busy_wait_ms);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
  if (!detail::register_sql_functions(raw)) return std::unexpected(error{db->last_error(), sqlite3_errcode(raw)});
  std::string pragmas;
  if (options.page_size) pragmas += "PRAGMA page_size=" + std::to_string(*options.page_size) + ";";
  if (options.cache_pages > 0) pragmas += "PRAGMA cache_size=" + std::to_string(options.cache_pages) + ";";
  if (options.cache_kib > 0) pragmas += "PRAGMA cache_size=-" + std::to_string(options.cache_kib) + ";";
  if (options.exclusive) pragmas += "PRAGMA locking_mode=EXCLUSIVE;";
  if (!pragmas.empty() && !db->exec(pragmas)) return std::unexpected(error{db->last_error(), sqlite3_errcode(raw)});
  // Touch the schema so a file that is no database fails here, not at the first query.
  if (!db->exec("SELECT count(*) FROM sqlite_master"))
    return std::unexpected(error{file.string() + ": " + db->last_error(), sqlite3_errcode(raw)});
  return db;
}

result<std::unique_ptr<connection>> connection::open_server(std::string_view conninfo, server_options options) {
  auto link = detail::pg_connect(conninfo, options);
  if (!link) return std::unexpected(link.error());
  std::unique_ptr<connection> db(new connection(nullptr, served_path(std::string(conninfo), options.schema)));
  db->m_pg = std::move(*link);
  return db;
}

connection::~connection() {
  m_cache.reset();  // finalizes the idle statements; those still in use finalize themselves
  if (m_db) sqlite3_close_v2(m_db);
}

bool connection::read_only() const { return m_db && sqlite3_db_readonly(m_db, "main") == 1; }

bool connection::exec_server_sql(const std::string& sql) { return m_pg && detail::pg_exec_native(*m_pg, sql); }

bool connection::exec(std::string_view sql) {
  if (m_pg) return detail::pg_exec(*m_pg, sql);
  if (m_cache) m_cache->clear();
  const std::string text(sql);
  return sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

statement connection::prepare(std::string_view sql) {
  if (m_pg) {
    auto s = detail::pg_prepare(m_pg, sql);
    return s ? statement{std::move(s)} : statement{};
  }
  if (!m_cache) m_cache = std::make_shared<detail::statement_cache>();
  std::string text(sql);
  if (changes_schema(text)) m_cache->clear();
  if (sqlite3_stmt* kept = m_cache->take(text)) return statement{kept, m_cache, std::move(text), m_cache->generation};
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(m_db, text.data(), static_cast<int>(text.size()), &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return statement{};
  }
  return statement{s, m_cache, std::move(text), m_cache->generation};
}

scoped_cache_size::scoped_cache_size(connection& c, int kib) : m_c(c) {
  if (c.is_server()) return;
  {
    auto s = m_c.prepare("PRAGMA cache_size");
    if (s.valid() && s.step() == step_result::row) m_before = to_text(s.column(0));
  }
  m_c.exec("PRAGMA cache_size=-" + std::to_string(kib));
}

scoped_cache_size::~scoped_cache_size() {
  if (!m_before.empty()) m_c.exec("PRAGMA cache_size=" + m_before);
}

void connection::set_synchronous(sync_mode mode) {
  if (m_pg) {
    // The server's own durability stays; off lets a bulk job's commits not wait for the disk.
    exec(mode == sync_mode::off ? "SET synchronous_commit TO off" : "SET synchronous_commit TO on");
    return;
  }
  switch (mode) {
    case sync_mode::off: exec("PRAGMA synchronous=OFF"); break;
    case sync_mode::normal: exec("PRAGMA synchronous=NORMAL"); break;
    case sync_mode::full: exec("PRAGMA synchronous=FULL"); break;
  }
}

bool connection::in_transaction() const { return m_pg ? m_pg->in_transaction() : sqlite3_get_autocommit(m_db) == 0; }

transaction connection::begin(tx_kind kind) {
  if (in_transaction()) {
    std::string name = "kit_tx_" + std::to_string(m_savepoints + 1);
    if (!exec("SAVEPOINT \"" + name + "\"")) return transaction{nullptr, {}};
    ++m_savepoints;
    return transaction{this, std::move(name)};
  }
  const char* sql = kind == tx_kind::immediate   ? "BEGIN IMMEDIATE"
                    : kind == tx_kind::exclusive ? "BEGIN EXCLUSIVE"
                                                 : "BEGIN";
  return transaction{exec(sql) ? this : nullptr, {}};
}

int64_t connection::last_insert_id() const { return m_pg ? m_pg->last_insert_id : sqlite3_last_insert_rowid(m_db); }

int connection::changes() const { return m_pg ? m_pg->changes : sqlite3_changes(m_db); }

std::string connection::last_error() const { return m_pg ? m_pg->error : sqlite3_errmsg(m_db); }

bool connection::backup_to(const std::filesystem::path& dest, int pages_per_step, std::chrono::milliseconds pause,
                           progress on_progress) {
  if (m_pg) return false;  // a served project is backed up by the server's own tools
  sqlite3* target = nullptr;
  if (sqlite3_open_v2(dest.string().c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(target);
    return false;
  }
  sqlite3_backup* b = sqlite3_backup_init(target, "main", m_db, "main");
  if (!b) {
    sqlite3_close_v2(target);
    return false;
  }
  bool ok = true;
  for (;;) {
    const int rc = sqlite3_backup_step(b, pages_per_step > 0 ? pages_per_step : -1);
    const int total = sqlite3_backup_pagecount(b);
    if (on_progress && !on_progress(total - sqlite3_backup_remaining(b), total)) {
      ok = false;
      break;
    }
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
      ok = false;
      break;
    }
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  if (sqlite3_backup_finish(b) != SQLITE_OK) ok = false;
  sqlite3_close_v2(target);
  return ok;
}

}  // namespace kit::db
