#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "kit/db/sql_text.h"

namespace kit::db {

struct batch::op {
  enum class kind { add, update, remove } what;
  record r;
  bool send_all = true;
  std::string fields;
};

batch::batch(store& s, const table_def* def, int rows_per_transaction)
    : m_store(&s), m_def(def), m_rows_per_transaction(rows_per_transaction > 0 ? rows_per_transaction : 1),
      m_failed(def == nullptr || def->rtree) {
  if (m_failed) return;
  m_insert_sql[0] = s.insert_sql(*def, false);
  m_insert_sql[1] = s.insert_sql(*def, true);
}

batch::batch(batch&&) noexcept = default;
batch::~batch() = default;

batch store::start_batch(std::string_view table, int rows_per_transaction) {
  return batch(*this, m_model.find(table), rows_per_transaction);
}

void batch::add(record& r, bool send_all) {
  if (m_failed) return;
  m_store->stamp(*m_def, r, true);
  queue({op::kind::add, r, send_all, {}});
}

void batch::update(const record& r, std::string_view fields) {
  if (m_failed) return;
  queue({op::kind::update, r, true, std::string(fields)});
}

void batch::remove(int64_t id) {
  if (m_failed) return;
  record r;
  r.id = id;
  queue({op::kind::remove, std::move(r), true, {}});
}

void batch::queue(op o) {
  m_ops.push_back(std::move(o));
  if (static_cast<int>(m_ops.size()) >= m_rows_per_transaction) flush();
}

statement& batch::cached(const std::string& sql) {
  auto it = m_statements.find(sql);
  if (it == m_statements.end()) it = m_statements.emplace(sql, m_store->db().prepare(sql)).first;
  it->second.reset();
  return it->second;
}

// Writes the queued rows in one transaction; on any failure the transaction is rolled
// back, the batch is marked failed and later rows are dropped.
bool batch::flush() {
  if (m_failed || m_ops.empty()) {
    m_ops.clear();
    return !m_failed;
  }
  connection& db = m_store->db();
  std::vector<int64_t> ids;
  bool ok = true;
  transaction tx = db.begin(tx_kind::immediate);
  ok = tx.active();
  const int64_t now = stamp_now();
  for (auto& o : m_ops) {
    if (!ok) break;
    switch (o.what) {
      case op::kind::add: {
        statement& s = cached(m_insert_sql[o.send_all ? 1 : 0]);
        m_store->bind_insert(s, *m_def, o.r, o.send_all);
        ok = s.valid() && s.step() == step_result::done;
        if (ok) ids.push_back(db.last_insert_id());
        break;
      }
      case op::kind::update: {
        std::vector<int> columns_at;
        const auto sql = m_store->update_sql(*m_def, o.fields, columns_at);
        if (!sql || o.r.id == 0) {
          ok = false;
          break;
        }
        statement& s = cached(*sql);
        ok = store::bind_update(s, *m_def, o.r, columns_at, now) && s.step() == step_result::done && db.changes() == 1;
        break;
      }
      case op::kind::remove: {
        statement& s = cached("DELETE FROM " + quote_identifier(m_def->name) + " WHERE " + quote_identifier("ID") + "=?");
        ok = s.valid() && s.bind(1, o.r.id) && s.step() == step_result::done && db.changes() == 1;
        break;
      }
    }
  }
  m_ops.clear();
  // Statements must not hold the transaction open past its end.
  for (auto& [sql, s] : m_statements) s.reset();
  if (ok) ok = tx.commit();
  if (!ok) {
    tx.rollback();
    m_failed = true;
    return false;
  }
  m_ids.insert(m_ids.end(), ids.begin(), ids.end());
  return true;
}

std::optional<std::vector<int64_t>> batch::send() {
  const bool ok = flush();
  std::vector<int64_t> ids = std::move(m_ids);
  m_ids.clear();
  m_statements.clear();
  const bool failed = m_failed || !ok;
  m_failed = m_def == nullptr || m_def->rtree;
  if (failed) return std::nullopt;
  return ids;
}

}  // namespace kit::db
