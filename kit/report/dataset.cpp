/*
 * Lets report bands walk a memory table: each move goes to the table first, then its hook is
 * called, and the move's own result is returned whatever the hook does to the table.
 */
#include "kit/report/dataset.h"

#include "kit/memtable/table.h"

namespace kit::report {

namespace {

class table_source final : public dataset {
 public:
  table_source(kit::mem::table& t, dataset_hooks h) : m_t(t), m_h(std::move(h)) {}
  bool first() override {
    const bool ok = m_t.first();
    if (m_h.on_first) m_h.on_first();
    return ok;
  }
  bool next() override {
    const bool ok = m_t.next();
    if (m_h.on_next) m_h.on_next();
    return ok;
  }
  bool prior() override {
    const bool ok = m_t.prior();
    if (m_h.on_prior) m_h.on_prior();
    return ok;
  }
  // An empty table counts as ended, whatever position the table itself reports.
  bool eof() const override { return m_t.eof() || m_t.record_count() == 0; }
  QString field(QStringView name) const override {
    const std::string n = name.toString().toStdString();
    // as_text() is asked only for a known column of a table with rows.
    if (m_t.record_count() == 0 || m_t.find_field(n) < 0) return {};
    return QString::fromStdString(m_t.as_text(n));
  }

 private:
  kit::mem::table& m_t;
  dataset_hooks m_h;
};

}  // namespace

std::unique_ptr<dataset> table_dataset(kit::mem::table& table, dataset_hooks hooks) {
  return std::make_unique<table_source>(table, std::move(hooks));
}

}  // namespace kit::report
