#include "kit/db/pg_backend.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/civil.h"
#include "kit/db/sql_text.h"

namespace kit::db::detail {
namespace {

// Type OIDs of pg_type that the results carry.
constexpr Oid bool_oid = 16, bytea_oid = 17, int8_oid = 20, int2_oid = 21, int4_oid = 23, oid_oid = 26,
              float4_oid = 700, float8_oid = 701, numeric_oid = 1700;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The server prepares only queries and changes of rows; the rest runs as text when stepped.
bool preparable(const std::string& first_word) {
  static const char* const utility[] = {"",       "CREATE",  "ALTER", "DROP",    "BEGIN", "COMMIT",  "END",
                                        "ROLLBACK", "SAVEPOINT", "RELEASE", "PRAGMA", "SET", "ANALYZE", "VACUUM",
                                        "REINDEX", "DEALLOCATE"};
  for (const char* u : utility)
    if (first_word == u) return false;
  return true;
}

// A single-row INSERT whose VALUES are its parameters in order, with nothing after them but
// the RETURNING of the ID that the rewriting added, and which writes no ID itself: the link may
// hold its rows back (pg_link::hold). The text up to VALUES, with the ID column put first when
// the row leaves it to the counter, and the parameters per row; width 0 for any other shape.
void held_shape(const pg_text& t, std::string& head, int& width) {
  head.clear();
  width = 0;
  if (t.first_word != "INSERT" || t.changes_schema || t.parameters == 0 || t.gives_id) return;
  std::string_view sql = t.sql;
  if (!t.returning_id.empty()) {
    const std::string r = " RETURNING " + quote_identifier(t.returning_id);
    if (!sql.ends_with(r)) return;
    sql.remove_suffix(r.size());
  }
  while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.back()))) sql.remove_suffix(1);
  if (sql.empty() || sql.back() != ')') return;
  const size_t open = sql.rfind('(');
  if (open == std::string_view::npos) return;
  // "$1, $2, ... $n" and nothing else between the parentheses.
  int n = 0;
  for (size_t i = open + 1; i + 1 < sql.size();) {
    while (std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (sql[i] != '$') return;
    size_t j = i + 1;
    int k = 0;
    while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j]))) k = k * 10 + (sql[j++] - '0');
    if (j == i + 1 || k != ++n) return;
    while (std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
    if (sql[j] == ',') ++j;
    else if (j + 1 != sql.size()) return;
    i = j;
  }
  if (n != t.parameters) return;
  size_t e = open;
  while (e > 0 && std::isspace(static_cast<unsigned char>(sql[e - 1]))) --e;
  if (e < 7 || lower(sql.substr(e - 6, 6)) != "values") return;
  const char before = sql[e - 7];
  if (!std::isspace(static_cast<unsigned char>(before)) && before != ')') return;
  std::string h(sql.substr(0, e - 6));
  int w = n;
  if (!t.returning_id.empty()) {
    // The ID comes from the counter ahead of the row: it becomes the first column.
    const size_t list = h.find('(');
    if (list == std::string::npos) return;
    h.insert(list + 1, quote_identifier(t.returning_id) + ", ");
    ++w;
  }
  head = std::move(h);
  width = w;
}

std::string result_error(const PGresult* r, PGconn* conn) {
  const char* m = r ? PQresultErrorMessage(r) : nullptr;
  std::string text = m && *m ? m : PQerrorMessage(conn);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The SQLSTATE of a verbose error text ("... failed: FATAL:  28P01:  ..."): the first five
// digits or capitals, a digit among them (so no severity), between ": " and ":"; "" when the
// text has none (libpq's own failures).
std::string sqlstate_of(std::string_view text) {
  for (size_t at = text.find(": "); at != std::string_view::npos; at = text.find(": ", at + 1)) {
    size_t from = at + 2;
    while (from < text.size() && text[from] == ' ') ++from;
    if (from + 6 > text.size() || text[from + 5] != ':') continue;
    bool code = true, digit = false;
    for (size_t i = from; i < from + 5; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      digit = digit || std::isdigit(c);
      code = code && (std::isdigit(c) || std::isupper(c));
    }
    if (code && digit) return std::string(text.substr(from, 5));
  }
  return {};
}

server_refusal refusal_from(PGconn* conn, const std::string& text) {
  if (PQconnectionNeedsPassword(conn)) return server_refusal::password_needed;
  const std::string code = sqlstate_of(text);
  if (code.empty()) return server_refusal::unreachable;
  if (code == "28P01" || code == "28000") return server_refusal::login;
  if (code == "3D000") return server_refusal::no_database;
  if (code == "42501") return server_refusal::no_rights;
  // Too many connections, starting up or shutting down: the server cannot take us now.
  if (code.starts_with("53") || code.starts_with("57")) return server_refusal::unreachable;
  return server_refusal::other;
}

// The verbose form (with the SQLSTATE) is kept for the classification; the text handed on
// is its first line without the code, as libpq's usual form has it.
std::string plain_text(std::string text) {
  const std::string code = sqlstate_of(text);
  if (!code.empty()) {
    const size_t at = text.find(code + ":");
    size_t end = at + code.size() + 1;
    while (end < text.size() && text[end] == ' ') ++end;
    text.erase(at, end - at);
    text = text.substr(0, text.find('\n'));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// libpq's PQconnectdb with the connection's errors verbose from the start, and its time
// limit (connect_timeout, counted over the whole start) kept here.
PGconn* connect_verbose(const char* const* keys, const char* const* vals, int seconds) {
  PGconn* conn = PQconnectStartParams(keys, vals, 1);
  if (!conn || PQstatus(conn) == CONNECTION_BAD) return conn;
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  PostgresPollingStatusType st = PGRES_POLLING_WRITING;
  while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
    pollfd fd{PQsocket(conn), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (fd.fd < 0 || left.count() <= 0) {
      PQfinish(conn);
      return nullptr;
    }
    if (::poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      PQfinish(conn);
      return nullptr;
    }
    st = PQconnectPoll(conn);
  }
  return conn;
}

bool local_host(std::string_view host) {
  // Only the IPv4 loopback address and a local socket pass unchecked; "localhost" is a name the
  // resolver may answer for otherwise, and "::1" gets no exception of its own.
  return host.empty() || host.front() == '/' || host == "127.0.0.1";
}

// The schema has the functions of this version of the set-up.
bool set_up(pg_link& link, const char* schema_name) {
  const std::string check = "SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                            "WHERE n.nspname = $1 AND p.proname = '" + std::string(pg_dialect_mark) + "'";
  PGresult* r = PQexecParams(link.conn, check.c_str(), 1, nullptr, &schema_name, nullptr, nullptr, 0);
  const bool ready = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
  PQclear(r);
  return ready;
}

// A schema set up by an earlier version: its owner replaces the functions; any other role, who
// may not, keeps its queries off parallel plans, in which the former jsonget failed.
bool bring_up_to_date(pg_link& link, const char* schema_name, const std::string& schema) {
  const char* owner = "SELECT 1 FROM pg_namespace WHERE nspname = $1 AND pg_has_role(nspowner, 'USAGE')";
  PGresult* r = PQexecParams(link.conn, owner, 1, nullptr, &schema_name, nullptr, nullptr, 0);
  const bool owns = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
  PQclear(r);
  if (owns && link.run(pg_schema_setup(schema))) return true;
  return link.run("SET max_parallel_workers_per_gather = 0");
}

}  // namespace

// --- link ---

pg_link::~pg_link() {
  for (auto& [sql, p] : statements) PQclear(p.description);
  for (PGresult* r : retired) PQclear(r);
  if (conn) PQfinish(conn);
}

bool pg_link::note(PGresult* r) {
  const auto status = PQresultStatus(r);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
    const char* n = PQcmdTuples(r);
    changes = n && *n ? std::atoi(n) : 0;
    return true;
  }
  note_failure(r);
  return false;
}

void pg_link::note_failure(const PGresult* r) {
  const std::string text = result_error(r, conn);
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // A transaction the server aborted refuses every later statement with "current transaction
  // is aborted": the one that failed first is the cause worth telling.
  if (state && std::string_view(state) == "25P02" && !first_failure.empty()) {
    error = first_failure;
    return;
  }
  error = text;
  first_failure = text;
}

std::string pg_link::rolled_back() const {
  std::string text = "the transaction failed before its commit and was rolled back";
  if (!first_failure.empty()) text += ": " + first_failure;
  return text;
}

bool pg_link::run(const std::string& sql) {
  if (!finish_batch()) return false;
  PGresult* r = PQexec(conn, sql.c_str());
  const bool ok = note(r);
  PQclear(r);
  return ok;
}

bool pg_link::sequence_of(const std::string& table, std::string& seq) {
  seq.clear();
  const auto cols = names.columns.find(lower(table));
  if (cols == names.columns.end()) return true;
  const auto id = cols->second.find("id");
  if (id == cols->second.end()) return true;
  auto known = counters.find(table);
  if (known == counters.end()) {
    if (!finish_batch()) return false;
    // Asked once per table: an ID that is no counter (a text key, a plain column) has none.
    const std::string qualified = quote_identifier(schema) + "." + quote_identifier(table);
    const char* params[] = {qualified.c_str(), id->second.c_str()};
    PGresult* r = PQexecParams(conn, "SELECT pg_get_serial_sequence($1, $2)", 2, nullptr, params, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      note_failure(r);
      PQclear(r);
      return false;
    }
    known = counters.emplace(table, PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "").first;
    PQclear(r);
  }
  seq = known->second;
  return true;
}

bool pg_link::move_counter(const std::string& table) {
  std::string seq;
  if (!sequence_of(table, seq)) return false;
  if (seq.empty()) return true;
  const std::string& id = names.columns.at(lower(table)).at("id");
  // Only forward: another surveyor's open transaction may hold numbers above the rows seen here.
  const std::string sql = "SELECT setval($1::regclass, m) FROM (SELECT max(" + quote_identifier(id) +
                          ") AS m FROM " + quote_identifier(table) +
                          ") q WHERE m > coalesce(pg_sequence_last_value($1::regclass), 0)";
  const char* params[] = {seq.c_str()};
  if (!finish_batch()) return false;
  PGresult* r = PQexecParams(conn, sql.c_str(), 1, nullptr, params, nullptr, nullptr, 0);
  const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok) note_failure(r);
  PQclear(r);
  return ok;
}

bool pg_link::before(const pg_text& text) {
  if (counters_behind.empty()) return true;
  if ((text.first_word == "COMMIT" || text.first_word == "END") && !failed_transaction()) {
    for (const auto& t : counters_behind)
      if (!move_counter(t)) return false;
    counters_behind.clear();
  } else if (!text.returning_id.empty() && !text.gives_id && counters_behind.erase(text.insert_table)) {
    return move_counter(text.insert_table);
  }
  return true;
}

bool pg_link::after(const pg_text& text, const PGresult* r) {
  if (text.gives_id && !text.returning_id.empty() && PQntuples(r) > 0) counters_behind.insert(text.insert_table);
  if (counters_behind.empty() || in_transaction()) return true;
  // Out of a transaction: a rollback took the rows with it, a single statement committed them.
  if (text.first_word == "ROLLBACK") {
    counters_behind.clear();
    return true;
  }
  bool ok = true;
  for (const auto& t : counters_behind) ok = move_counter(t) && ok;
  counters_behind.clear();
  return ok;
}

bool pg_link::in_transaction() const { return PQtransactionStatus(conn) != PQTRANS_IDLE; }
bool pg_link::failed_transaction() const { return PQtransactionStatus(conn) == PQTRANS_INERROR; }

namespace {

// The most rows one statement of held rows takes: the protocol counts parameters in 16 bits,
// and past a few hundred rows a batch saves no more time.
int rows_per_batch(int width) { return std::clamp(65535 / std::max(width, 1), 1, 500); }

std::string batch_sql(const std::string& head, int width, int rows) {
  std::string sql = head + "VALUES ";
  sql.reserve(sql.size() + static_cast<size_t>(rows * width) * 7);
  int n = 0;
  for (int r = 0; r < rows; ++r) {
    sql += r ? ",(" : "(";
    for (int c = 0; c < width; ++c) {
      if (c) sql += ',';
      sql += '$';
      sql += std::to_string(++n);
    }
    sql += ')';
  }
  return sql;
}

}  // namespace

bool pg_link::finish_batch() {
  if (!batch_in_flight) return !batch_failed;
  batch_in_flight = false;
  bool ok = true;
  while (PGresult* r = PQgetResult(conn)) {
    if (ok && !note(r)) ok = false;
    PQclear(r);
  }
  if (!ok) batch_failed = true;
  return ok && !batch_failed;
}

bool pg_link::send_held(bool wait) {
  // Whatever fails here leaves the server's transaction aborted: told as a refused batch.
  const auto refused = [this] {
    batch_failed = true;
    return false;
  };
  std::vector<held_rows> batches = std::move(held);
  held.clear();
  if (!finish_batch()) return false;
  for (auto& b : batches) {
    const int most = rows_per_batch(b.width);
    for (int from = 0; from < b.rows; from += most) {
      const int rows = std::min(most, b.rows - from);
      const size_t first = static_cast<size_t>(from) * static_cast<size_t>(b.width);
      const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(b.width);
      std::vector<const char*> ptrs(count);
      std::vector<int> lengths(count);
      for (size_t i = 0; i < count; ++i) {
        const auto& v = b.values[first + i];
        ptrs[i] = v ? v->data() : nullptr;
        lengths[i] = v ? static_cast<int>(v->size()) : 0;
      }
      const std::string sql = batch_sql(b.head, b.width, rows);
      PGresult* r = nullptr;
      if (rows == most) {
        // Full batches come again and again in a bulk write: prepared once.
        auto it = statements.find(sql);
        if (it == statements.end()) {
          const std::string id = "kit_" + std::to_string(++next_name);
          PGresult* p = PQprepare(conn, id.c_str(), sql.c_str(), 0, nullptr);
          const bool ok = note(p);
          PQclear(p);
          if (!ok) return refused();
          it = statements.emplace(sql, prepared{id, nullptr}).first;
        }
        if (!wait && batches.size() == 1 && from + rows == b.rows) {
          // The last batch of a bulk write: the server stores it while the caller goes on.
          if (!PQsendQueryPrepared(conn, it->second.name.c_str(), static_cast<int>(count), ptrs.data(), lengths.data(),
                                   b.formats.data() + first, 0)) {
            error = result_error(nullptr, conn);
            return refused();
          }
          batch_in_flight = true;
          continue;
        }
        r = PQexecPrepared(conn, it->second.name.c_str(), static_cast<int>(count), ptrs.data(), lengths.data(),
                           b.formats.data() + first, 0);
      } else {
        r = PQexecParams(conn, sql.c_str(), static_cast<int>(count), nullptr, ptrs.data(), lengths.data(),
                         b.formats.data() + first, 0);
      }
      const bool ok = note(r);
      PQclear(r);
      if (!ok) return refused();
    }
  }
  return true;
}

bool pg_link::take_id(const std::string& table, const std::string& seq, int64_t& id) {
  auto& b = reserved[table];
  if (b.at >= b.ids.size()) {
    if (!finish_batch()) return false;
    // Blocks double from one ID, so a transaction of a few rows gives up few numbers.
    b.size = std::clamp<int64_t>(b.size * 2, 1, 4096);
    const std::string n = std::to_string(b.size);
    const char* params[] = {seq.c_str(), n.c_str()};
    PGresult* r = PQexecParams(conn, "SELECT nextval($1::regclass) FROM generate_series(1, $2::int)", 2, nullptr,
                               params, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      note_failure(r);
      PQclear(r);
      return false;
    }
    b.ids.clear();
    b.at = 0;
    for (int i = 0; i < PQntuples(r); ++i) b.ids.push_back(std::strtoll(PQgetvalue(r, i, 0), nullptr, 10));
    PQclear(r);
    if (b.ids.empty()) return false;
  }
  id = b.ids[b.at++];
  return true;
}

int pg_link::hold(const pg_text& text, const std::string& head, int width,
                  const std::vector<std::optional<std::string>>& row, const std::vector<int>& row_formats) {
  if (batch_failed) return -1;
  const auto status = PQtransactionStatus(conn);
  if (status != PQTRANS_INTRANS && !(status == PQTRANS_ACTIVE && batch_in_flight)) return 0;
  const bool reserve = !text.returning_id.empty();
  int64_t id = 0;
  if (reserve) {
    // A counter behind rows with their own IDs is moved by the statement itself, at once.
    if (counters_behind.contains(text.insert_table)) return 0;
    std::string seq;
    if (!sequence_of(text.insert_table, seq)) return -1;
    if (seq.empty()) return 0;
    if (!take_id(text.insert_table, seq, id)) return -1;
  }
  auto b = std::ranges::find(held, head, &held_rows::head);
  if (b == held.end()) {
    held.push_back({head, width, {}, {}, 0});
    b = held.end() - 1;
  }
  if (reserve) {
    b->values.emplace_back(std::to_string(id));
    b->formats.push_back(0);
  }
  b->values.insert(b->values.end(), row.begin(), row.end());
  b->formats.insert(b->formats.end(), row_formats.begin(), row_formats.end());
  ++b->rows;
  if (reserve) last_insert_id = id;
  if (b->rows >= rows_per_batch(width)) {
    held_rows full = std::move(*b);
    held.erase(b);
    std::vector<held_rows> others = std::move(held);
    held.clear();
    held.push_back(std::move(full));
    const bool ok = send_held(false);
    held = std::move(others);
    if (!ok) {
      held.clear();
      return -1;
    }
  }
  changes = 1;
  return 1;
}

bool pg_link::before_any(const pg_text& text) {
  const bool answered = finish_batch();
  if (text.first_word == "ROLLBACK") {
    batch_failed = false;
    // What is held came after the last statement sent, so after any savepoint: the rollback takes it.
    held.clear();
    std::string upper = text.sql;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(" TO ") == std::string::npos) reserved.clear();
    return true;
  }
  // A refused batch aborted the server's transaction: every statement until the rollback is
  // refused with the batch's own reason, which the server's "transaction is aborted" would hide
  // from whoever tells it.
  if (!answered) return false;
  if (!held.empty() && !send_held()) return false;
  if (text.first_word == "COMMIT" || text.first_word == "END") reserved.clear();
  return true;
}

bool pg_link::load_names() {
  PGresult* r = PQexec(conn,
                       "SELECT c.relname, a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                       "WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
                       "AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
                       "ORDER BY c.oid, a.attnum");
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    note_failure(r);
    PQclear(r);
    return false;
  }
  names = {};
  for (int i = 0; i < PQntuples(r); ++i) {
    const std::string table = PQgetvalue(r, i, 0), column = PQgetvalue(r, i, 1);
    names.names.emplace(lower(table), table);
    names.names.emplace(lower(column), column);
    names.columns[lower(table)].emplace(lower(column), column);
  }
  PQclear(r);
  return true;
}

void pg_link::schema_changed() {
  reserved.clear();
  // A plan made before may no longer fit its tables: prepare anew.
  for (auto& [sql, p] : statements) retired.push_back(p.description);
  statements.clear();
  counters.clear();
  ++generation;
  if (!failed_transaction()) {
    PGresult* r = PQexec(conn, "DEALLOCATE ALL");
    PQclear(r);
    load_names();
  }
}

// --- statement ---

pg_statement::~pg_statement() { PQclear(result); }

bool pg_statement::ensure_prepared() {
  if (name.empty() || generation == link->generation) return true;
  auto it = link->statements.find(text.sql);
  if (it == link->statements.end()) {
    const std::string id = "kit_" + std::to_string(++link->next_name);
    PGresult* r = PQprepare(link->conn, id.c_str(), text.sql.c_str(), 0, nullptr);
    const bool ok = link->note(r);
    PQclear(r);
    if (!ok) return false;
    PGresult* d = PQdescribePrepared(link->conn, id.c_str());
    if (PQresultStatus(d) != PGRES_COMMAND_OK) {
      link->note_failure(d);
      PQclear(d);
      return false;
    }
    it = link->statements.emplace(text.sql, pg_link::prepared{id, d}).first;
  }
  name = it->second.name;
  description = it->second.description;
  generation = link->generation;
  return true;
}

bool pg_statement::bind_raw(int index, std::string_view bytes, bool binary) {
  if (index < 1 || index > static_cast<int>(values.size())) return false;
  values[static_cast<size_t>(index - 1)] = std::string(bytes);
  formats[static_cast<size_t>(index - 1)] = binary ? 1 : 0;
  return true;
}

bool pg_statement::bind(int index, const value& v) {
  if (index < 1 || index > static_cast<int>(values.size())) return false;
  struct binder {
    pg_statement& s;
    int i;
    bool operator()(std::monostate) const {
      s.values[static_cast<size_t>(i - 1)].reset();
      return true;
    }
    bool operator()(int64_t x) const { return s.bind_raw(i, std::to_string(x), false); }
    bool operator()(double x) const {
      char buf[32];
      const int n = std::snprintf(buf, sizeof buf, "%.17g", x);
      return s.bind_raw(i, std::string_view(buf, static_cast<size_t>(n)), false);
    }
    bool operator()(bool x) const { return s.bind_raw(i, x ? "1" : "0", false); }
    bool operator()(const std::string& x) const { return s.bind_raw(i, x, false); }
    bool operator()(date_time d) const {
      if (d.days < 100) return (*this)(std::monostate{});
      return s.bind_raw(i, kit::format_iso(kit::to_civil(d)), false);
    }
    // Blobs travel as bytes (binary format): no escaping, and a bytea parameter takes them as they are.
    bool operator()(const blob& b) const {
      return s.bind_raw(i, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), true);
    }
  };
  return std::visit(binder{*this, index}, v);
}

step_result pg_statement::step() {
  if (at == state::rows) {
    if (++row < PQntuples(result)) return step_result::row;
    at = state::finished;
    return step_result::done;
  }
  // Done before: run again, as SQLite does after its last row.
  PQclear(result);
  result = nullptr;
  row = -1;
  if (held_width > 0) {
    const int h = link->hold(text, held_head, held_width, values, formats);
    if (h != 0) {
      at = state::finished;
      return h > 0 ? step_result::done : step_result::error;
    }
  }
  if (!link->before_any(text)) {
    at = state::finished;
    return step_result::error;
  }
  if (!ensure_prepared()) return step_result::error;
  std::vector<const char*> ptrs(values.size());
  std::vector<int> lengths(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    ptrs[i] = values[i] ? values[i]->data() : nullptr;
    lengths[i] = values[i] ? static_cast<int>(values[i]->size()) : 0;
  }
  if (!link->before(text)) {
    at = state::finished;
    return step_result::error;
  }
  const bool was_failed = link->failed_transaction();
  if (name.empty())
    result = PQexecParams(link->conn, text.sql.c_str(), static_cast<int>(values.size()), nullptr, ptrs.data(),
                          lengths.data(), formats.data(), 0);
  else
    result = PQexecPrepared(link->conn, name.c_str(), static_cast<int>(values.size()), ptrs.data(), lengths.data(),
                            formats.data(), 0);
  if (!link->note(result)) {
    at = state::finished;
    return step_result::error;
  }
  // COMMIT of a transaction that failed is the server's ROLLBACK: no success.
  if (was_failed && (text.first_word == "COMMIT" || text.first_word == "END")) {
    link->error = link->rolled_back();
    at = state::finished;
    return step_result::error;
  }
  if (text.changes_schema) link->schema_changed();
  if (!link->after(text, result)) {
    at = state::finished;
    return step_result::error;
  }
  if (!text.returning_id.empty()) {
    const int n = PQntuples(result);
    if (n > 0) link->last_insert_id = std::strtoll(PQgetvalue(result, n - 1, 0), nullptr, 10);
    link->changes = n;
    at = state::finished;
    return step_result::done;
  }
  if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
    at = state::rows;
    row = 0;
    return step_result::row;
  }
  at = state::finished;
  return step_result::done;
}

int pg_statement::column_count() const {
  const PGresult* r = shape();
  return r && text.returning_id.empty() ? PQnfields(r) : 0;
}

value pg_statement::column(int index) const {
  if (at != state::rows || index < 0 || index >= PQnfields(result) || PQgetisnull(result, row, index))
    return std::monostate{};
  const char* p = PQgetvalue(result, row, index);
  const auto n = static_cast<size_t>(PQgetlength(result, row, index));
  switch (PQftype(result, index)) {
    case int2_oid:
    case int4_oid:
    case int8_oid:
    case oid_oid: return static_cast<int64_t>(std::strtoll(p, nullptr, 10));
    case bool_oid: return static_cast<int64_t>(p[0] == 't' ? 1 : 0);
    case float4_oid:
    case float8_oid: return std::strtod(p, nullptr);
    case numeric_oid: {
      // A sum of integers is numeric on the server and an integer on SQLite.
      if (std::strpbrk(p, ".eEN") == nullptr) {
        int64_t i = 0;
        if (std::from_chars(p, p + n, i).ec == std::errc{}) return i;
      }
      return std::strtod(p, nullptr);
    }
    case bytea_oid: {
      size_t len = 0;
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &len);
      if (!bytes) return blob{};
      blob b(reinterpret_cast<const std::byte*>(bytes), reinterpret_cast<const std::byte*>(bytes) + len);
      PQfreemem(bytes);
      return b;
    }
    default: return std::string(p, n);
  }
}

std::string pg_statement::column_name(int index) const {
  const PGresult* r = shape();
  const char* n = r && index >= 0 && index < PQnfields(r) ? PQfname(r, index) : nullptr;
  return n ? n : "";
}

col_kind pg_statement::declared_kind(int index) const {
  const PGresult* r = shape();
  if (!r || index < 0 || index >= PQnfields(r)) return col_kind::text;
  switch (PQftype(r, index)) {
    case int2_oid:
    case int4_oid:
    case int8_oid:
    case oid_oid:
    case bool_oid: return col_kind::integer;
    case float4_oid:
    case float8_oid:
    case numeric_oid: return col_kind::floating;
    case bytea_oid: return col_kind::blob;
    default: return col_kind::text;
  }
}

void pg_statement::reset() {
  PQclear(result);
  result = nullptr;
  row = -1;
  at = state::fresh;
  for (auto& v : values) v.reset();
  for (auto& f : formats) f = 0;
}

// --- opening, preparing, running ---

result<std::shared_ptr<pg_link>> pg_connect(std::string_view conninfo, const server_options& options) {
  const std::string info(conninfo);
  char* parse_error = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(info.c_str(), &parse_error);
  if (!parsed) {
    std::string text = parse_error ? parse_error : "invalid connection string";
    PQfreemem(parse_error);
    return std::unexpected(error{text, 1});
  }
  bool has_sslmode = false, has_name = false, remote = false;
  int timeout = 10;
  for (const PQconninfoOption* o = parsed; o->keyword; ++o) {
    if (!o->val) continue;
    const std::string_view k = o->keyword;
    if (k == "sslmode") has_sslmode = true;
    if (k == "connect_timeout") timeout = std::max(2, std::atoi(o->val));
    if (k == "application_name") has_name = true;
    if (k == "host" || k == "hostaddr") {
      std::string_view hosts = o->val;
      while (!hosts.empty()) {
        const size_t comma = hosts.find(',');
        if (!local_host(hosts.substr(0, comma))) remote = true;
        if (comma == std::string_view::npos) break;
        hosts.remove_prefix(comma + 1);
      }
    }
  }
  PQconninfoFree(parsed);
  const auto refused = [](server_refusal why, std::string text) {
    return std::unexpected(error{std::move(text), static_cast<int>(why)});
  };
  // A server across the network is trusted only with its certificate checked against its name.
  std::vector<const char*> keys{"dbname"}, vals{info.c_str()};
  if (!has_sslmode && remote) keys.push_back("sslmode"), vals.push_back("verify-full");
  if (!has_name) keys.push_back("application_name"), vals.push_back("dirak5");
  keys.push_back(nullptr);
  vals.push_back(nullptr);
  auto link = std::make_shared<pg_link>();
  link->conn = connect_verbose(keys.data(), vals.data(), timeout);
  if (!link->conn) return refused(server_refusal::unreachable, "timeout expired");
  if (PQstatus(link->conn) != CONNECTION_OK) {
    const std::string text = result_error(nullptr, link->conn);
    return refused(refusal_from(link->conn, text), plain_text(text));
  }
  PQsetErrorVerbosity(link->conn, PQERRORS_DEFAULT);
  PQsetClientEncoding(link->conn, "UTF8");
  // The server's notices (what a DROP ... CASCADE took with it) are no errors: not printed.
  PQsetNoticeProcessor(link->conn, [](void*, const char*) {}, nullptr);
  link->schema = options.schema;
  const std::string schema = quote_identifier(options.schema);
  const char* schema_name = options.schema.c_str();
  if (options.create) {
    // Made once per schema: the check keeps parallel openings from replacing each other's functions.
    if (!set_up(*link, schema_name) && !link->run(pg_schema_setup(schema))) return refused(server_refusal::other, link->error);
  } else {
    // The schema is the project: missing, or closed to this role, it is told as such rather
    // than as the first query that fails.
    const char* check = "SELECT has_schema_privilege(n.oid, 'USAGE'), "
                        "(SELECT count(*) FROM pg_class c WHERE c.relnamespace = n.oid AND c.relkind IN ('r', 'p', 'v') "
                        "AND NOT has_table_privilege(c.oid, 'SELECT')) "
                        "FROM pg_namespace n WHERE n.nspname = $1";
    PGresult* r = PQexecParams(link->conn, check, 1, nullptr, &schema_name, nullptr, nullptr, 0);
    const bool answered = PQresultStatus(r) == PGRES_TUPLES_OK;
    const bool found = answered && PQntuples(r) > 0;
    const bool usable = found && std::string_view(PQgetvalue(r, 0, 0)) == "t" && std::string_view(PQgetvalue(r, 0, 1)) == "0";
    std::string text = answered ? "" : result_error(r, link->conn);
    PQclear(r);
    if (!answered) return refused(server_refusal::other, text);
    if (!found) return refused(server_refusal::no_schema, "schema \"" + options.schema + "\" does not exist");
    if (!usable) return refused(server_refusal::no_rights, "permission denied for schema \"" + options.schema + "\"");
    if (!set_up(*link, schema_name) && !bring_up_to_date(*link, schema_name, schema))
      return refused(server_refusal::other, link->error);
  }
  if (!link->run("SET search_path TO " + schema) || !link->load_names()) return refused(server_refusal::other, link->error);
  return link;
}

std::unique_ptr<pg_statement> pg_prepare(const std::shared_ptr<pg_link>& link, std::string_view sqlite_sql) {
  // A refused batch is told by the statement's step; prepared now, the server's answer would
  // be only that the transaction is aborted.
  const bool answered = link->finish_batch();
  auto s = std::make_unique<pg_statement>();
  s->link = link;
  s->text = to_postgres(sqlite_sql, link->names);
  s->values.assign(static_cast<size_t>(s->text.parameters), std::nullopt);
  s->formats.assign(static_cast<size_t>(s->text.parameters), 0);
  held_shape(s->text, s->held_head, s->held_width);
  if (preparable(s->text.first_word)) {
    s->name = "?";  // set by ensure_prepared
    s->generation = link->generation + 1;
    if (answered && !s->ensure_prepared()) return nullptr;
  }
  return s;
}

bool pg_exec(pg_link& link, std::string_view sqlite_sql) {
  for (const std::string_view piece : split_statements(sqlite_sql)) {
    const pg_text text = to_postgres(piece, link.names);
    if (!link.before_any(text) || !link.before(text)) return false;
    const bool was_failed = link.failed_transaction();
    PGresult* r = PQexec(link.conn, text.sql.c_str());
    bool ok = link.note(r);
    if (ok && !text.returning_id.empty() && PQntuples(r) > 0)
      link.last_insert_id = std::strtoll(PQgetvalue(r, PQntuples(r) - 1, 0), nullptr, 10);
    if (ok) ok = link.after(text, r);
    PQclear(r);
    if (!ok) return false;
    if (was_failed && (text.first_word == "COMMIT" || text.first_word == "END")) {
      link.error = link.rolled_back();
      return false;
    }
    if (text.changes_schema) link.schema_changed();
  }
  return true;
}

bool pg_exec_native(pg_link& link, const std::string& sql) {
  pg_text none;
  if (!link.before_any(none) || !link.run(sql)) return false;
  link.schema_changed();
  return true;
}

}  // namespace kit::db::detail

namespace kit::db {

std::string connection::user_name() const {
  if (!m_pg || !m_pg->conn) return {};
  const char* u = PQuser(m_pg->conn);
  return u ? u : "";
}

// --- conninfo ---

bool conninfo_has_password(std::string_view conninfo) {
  PQconninfoOption* parsed = PQconninfoParse(std::string(conninfo).c_str(), nullptr);
  if (!parsed) return false;
  bool has = false;
  for (const PQconninfoOption* o = parsed; o->keyword; ++o)
    if (o->val && std::string_view(o->keyword) == "password") has = true;
  PQconninfoFree(parsed);
  return has;
}

std::string conninfo_with_password(std::string_view conninfo, std::string_view password) {
  const auto quoted = [](std::string_view v) {
    std::string q = "'";
    for (const char c : v) {
      if (c == '\\' || c == '\'') q += '\\';
      q += c;
    }
    return q + "'";
  };
  std::string out;
  if (PQconninfoOption* parsed = PQconninfoParse(std::string(conninfo).c_str(), nullptr)) {
    for (const PQconninfoOption* o = parsed; o->keyword; ++o)
      if (o->val && std::string_view(o->keyword) != "password")
        out += std::string(o->keyword) + "=" + quoted(o->val) + " ";
    PQconninfoFree(parsed);
  }
  return out + "password=" + quoted(password);
}

}  // namespace kit::db
