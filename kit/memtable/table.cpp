#include "kit/memtable/table.h"

#include <cassert>

#include "kit/memtable/table_impl.h"
#include "kit/utf8.h"

namespace kit::mem {

namespace {

std::vector<std::string_view> split_list(std::string_view list) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(";,", start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view part = kit::trim(list.substr(start, end - start), " ");
    if (!part.empty()) out.push_back(part);
    start = end + 1;
  }
  return out;
}

constexpr std::pair<ftype, std::string_view> type_names[] = {
    {ftype::autoinc, "autoinc"}, {ftype::int32, "int32"},       {ftype::int64, "int64"},
    {ftype::text, "text"},       {ftype::memo, "memo"},         {ftype::float64, "float64"},
    {ftype::boolean, "boolean"}, {ftype::date, "date"},         {ftype::date_time, "date_time"},
    {ftype::time, "time"},       {ftype::blob, "blob"},
};

}  // namespace

std::string_view type_name(ftype t) {
  for (const auto& [type, name] : type_names)
    if (type == t) return name;
  return "text";
}

bool type_from_name(std::string_view name, ftype& out) {
  for (const auto& [type, n] : type_names)
    if (cells::same_name(n, name)) {
      out = type;
      return true;
    }
  return false;
}

// --- impl helpers ---

int table::impl::find_field(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (cells::same_name(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::optional<std::vector<int>> table::impl::columns(std::string_view list) const {
  std::vector<int> cols;
  for (auto name : split_list(list)) {
    const int c = find_field(name);
    if (c < 0) return std::nullopt;
    cols.push_back(c);
  }
  return cols;
}

row* table::impl::find_row(uint64_t id) const {
  auto it = std::lower_bound(rows.begin(), rows.end(), id, [](const row* r, uint64_t v) { return r->id < v; });
  return it != rows.end() && (*it)->id == id ? *it : nullptr;
}

bool table::impl::build_index(index_rt& ix, const index_def& d) const {
  auto cols = columns(d.fields);
  if (!cols || cols->empty()) return false;
  ix = index_rt{};
  ix.def = d;
  ix.cols = std::move(*cols);
  return true;
}

void table::impl::drop_rows(const std::vector<row*>& gone) {
  if (gone.empty()) return;
  std::vector<row*> sorted_gone = gone;
  std::sort(sorted_gone.begin(), sorted_gone.end());
  auto is_gone = [&](row* r) { return std::binary_search(sorted_gone.begin(), sorted_gone.end(), r); };
  // Keep the cursor on the first surviving row at or after it.
  sync();
  row* keep = nullptr;
  {
    const auto& v = view();
    for (int i = std::max(pos, 0); i < static_cast<int>(v.size()) && !keep; ++i)
      if (!is_gone(v[i])) keep = v[i];
    for (int i = std::min(pos, static_cast<int>(v.size()) - 1); i >= 0 && !keep; --i)
      if (!is_gone(v[i])) keep = v[i];
  }
  std::erase_if(rows, is_gone);
  for_each_index([&](index_rt& ix) { std::erase_if(ix.sorted, is_gone); });
  std::erase_if(fview, is_gone);
  for (row* r : sorted_gone) delete r;
  current = keep;
  pos_dirty = true;
  sync();
  if (!current) at_eof = at_bof = true;
}

// --- table ---

table::table() : m(std::make_unique<impl>()) {}
table::~table() = default;
table::table(table&&) noexcept = default;
table& table::operator=(table&&) noexcept = default;

void table::notify(change c) {
  if (m->controls_off > 0) return;
  auto list = m->observers;  // an observer may remove itself
  for (auto& [id, fn] : list) fn(*this, c);
}

void table::scrolled() {
  if (after_scroll) after_scroll(*this);
  notify(change::cursor);
}

void table::define(std::vector<field_def> fields, std::vector<index_def> indexes) {
  close();
  m->filter_cond.reset();  // parsed against the old columns; create() parses it again
  m->fields = std::move(fields);
  m->index_defs.clear();
  m->indexes.clear();
  m->active_index = -1;
  for (auto& d : indexes) add_index(std::move(d));
  notify(change::reset);
}

void table::clear_definitions() { define({}, {}); }

void table::create() {
  m->free_rows();
  m->is_active = true;
  m->next_autoinc = 1;
  m->filter_cond.reset();
  if (!m->filter_text.empty()) m->filter_cond = condition::parse(m->filter_text, m->fields, dialect::filter);
  notify(change::reset);
}

void table::open() {
  if (!m->is_active) create();
}

void table::close() {
  m->free_rows();
  m->is_active = false;
  notify(change::reset);
}

bool table::active() const { return m->is_active; }

void table::empty() {
  m->free_rows();
  m->next_autoinc = 1;
  notify(change::reset);
}

void table::add_field(field_def f) {
  m->fields.push_back(std::move(f));
  for (row* r : m->rows) r->cells.emplace_back();
  if (m->md != impl::mode::browse) m->buffer.emplace_back();
  notify(change::reset);
}

bool table::add_index(index_def d) {
  for (const auto& have : m->index_defs)
    if (cells::same_name(have.name, d.name)) return false;
  index_rt ix;
  if (!m->build_index(ix, d)) return false;
  m->index_defs.push_back(std::move(d));
  m->indexes.push_back(std::move(ix));
  return true;
}

int table::field_count() const { return static_cast<int>(m->fields.size()); }
const field_def& table::field(int i) const {
  assert(i >= 0 && i < field_count());
  return m->fields[i];
}
const std::vector<field_def>& table::fields() const { return m->fields; }
const std::vector<index_def>& table::indexes() const { return m->index_defs; }
int table::find_field(std::string_view name) const { return m->find_field(name); }

// --- cursor ---

bool table::leave_edit() { return m->md == impl::mode::browse || post(); }

bool table::move_to(size_t i, bool bof, bool eof) {
  const auto& v = m->view();
  m->pos = static_cast<int>(i);
  m->current = v[i];
  m->at_bof = bof;
  m->at_eof = eof;
  scrolled();
  return true;
}

bool table::first() {
  if (!leave_edit()) return false;
  m->sync();
  if (m->view().empty()) return false;
  return move_to(0, true, false);
}

bool table::next() {
  if (!leave_edit()) return false;
  m->sync();
  if (m->pos + 1 >= static_cast<int>(m->view().size())) {
    m->at_eof = true;
    return false;
  }
  return move_to(static_cast<size_t>(m->pos + 1));
}

bool table::prior() {
  if (!leave_edit()) return false;
  m->sync();
  if (m->pos <= 0) {
    m->at_bof = true;
    return false;
  }
  return move_to(static_cast<size_t>(m->pos - 1));
}

bool table::last() {
  if (!leave_edit()) return false;
  m->sync();
  const auto& v = m->view();
  if (v.empty()) return false;
  return move_to(v.size() - 1, false, true);
}

bool table::eof() const {
  m->sync();
  return m->at_eof || m->view().empty();
}

bool table::bof() const {
  m->sync();
  return m->at_bof || m->view().empty();
}

int table::rec_no() const {
  m->sync();
  return m->current ? m->pos + 1 : 0;
}

bool table::set_rec_no(int n) {
  if (!leave_edit()) return false;
  m->sync();
  if (n < 1 || n > static_cast<int>(m->view().size())) return false;
  return move_to(static_cast<size_t>(n - 1));
}

int table::record_count() const { return static_cast<int>(m->view().size()); }

bookmark table::get_bookmark() const {
  m->sync();
  return m->current ? bookmark{m->current->id} : bookmark{};
}

bool table::go_to(bookmark b) {
  if (!leave_edit()) return false;
  row* r = m->find_row(b.id);
  if (!r) return false;
  m->sync();
  const auto& v = m->view();
  auto it = std::find(v.begin(), v.end(), r);
  if (it == v.end()) return false;
  return move_to(static_cast<size_t>(it - v.begin()));
}

// --- editing ---

bool table::editing() const { return m->md != impl::mode::browse; }

void table::append() {
  if (!m->is_active) open();
  if (!leave_edit()) return;
  m->buffer.assign(m->fields.size(), value{});
  m->md = impl::mode::insert;
}

void table::edit() {
  if (m->md != impl::mode::browse) return;
  m->sync();
  if (!m->current) return;
  m->buffer = m->current->cells;
  m->md = impl::mode::edit;
}

bool table::post() {
  auto& s = *m;
  if (s.md == impl::mode::browse) return true;
  if (before_post && !before_post(*this)) return false;
  for (size_t i = 0; i < s.fields.size(); ++i) {
    const auto& f = s.fields[i];
    if (f.type == ftype::text)
      if (auto* text = std::get_if<std::string>(&s.buffer[i])) cells::cut_to_chars(*text, f.size);
    if (f.type == ftype::autoinc && s.md == impl::mode::insert) {
      if (kit::is_null(s.buffer[i])) s.buffer[i] = s.next_autoinc++;
      else s.next_autoinc = std::max(s.next_autoinc, std::get<int64_t>(s.buffer[i]) + 1);
    }
  }
  row* self = s.md == impl::mode::edit ? s.current : nullptr;
  if (s.maintain) {
    for (auto& ix : s.indexes) {
      if (!ix.def.unique && !ix.def.primary) continue;
      if (!ix.valid) ix.rebuild(s.rows);  // the search below needs key order
      auto it = std::lower_bound(ix.sorted.begin(), ix.sorted.end(), s.buffer,
                                 [&](const row* r, const std::vector<value>& key) { return ix.compare_key(r->cells, key) < 0; });
      for (; it != ix.sorted.end() && ix.compare_key((*it)->cells, s.buffer) == 0; ++it)
        if (*it != self) return false;
    }
  }
  if (s.md == impl::mode::insert) {
    row* r = new row{s.next_id++, std::move(s.buffer)};
    s.rows.push_back(r);
    s.for_each_index([&](index_rt& ix) {
      if (!ix.has_order()) return;  // sorted with this row at first use
      if (s.maintain && ix.valid) ix.insert(r);
      else ix.append(r);
    });
    s.changed_view();
    s.current = r;
    s.at_eof = s.at_bof = false;
  } else {
    row* r = s.current;
    const bool was_in = s.filter_on() && s.filter_cond->matches(r->cells);
    const bool is_in = s.filter_on() && s.filter_cond->matches(s.buffer);
    bool moved = was_in != is_in;
    std::vector<index_rt*> shifted;
    s.for_each_index([&](index_rt& ix) {
      if (ix.compare_key(r->cells, s.buffer) == 0 || !ix.has_order()) return;
      if (s.maintain && ix.valid) {
        if (&ix == s.active()) moved = true;
        ix.erase(r);
        shifted.push_back(&ix);
      } else {
        ix.make_stale();  // the row keeps its place until the indexes sort again
      }
    });
    r->cells = std::move(s.buffer);
    for (auto* ix : shifted)
      if (ix->valid) ix->insert(r);
    if (moved) s.changed_view();
  }
  s.buffer.clear();
  s.md = impl::mode::browse;
  notify(change::reset);
  return true;
}

void table::cancel() {
  m->md = impl::mode::browse;
  m->buffer.clear();
}

bool table::remove() {
  if (m->md == impl::mode::insert) {
    cancel();
    return true;
  }
  cancel();
  m->sync();
  if (!m->current) return false;
  if (before_delete && !before_delete(*this)) return false;
  m->drop_rows({m->current});
  if (after_delete) after_delete(*this);
  notify(change::reset);
  scrolled();
  return true;
}

value table::get(int i) const {
  if (i < 0 || i >= field_count()) return {};
  if (m->md != impl::mode::browse) return m->buffer[i];
  m->sync();
  return m->current ? m->current->cells[i] : value{};
}

value table::get(std::string_view f) const { return get(find_field(f)); }

void table::set(int i, const value& v) {
  if (i < 0 || i >= field_count()) return;
  if (m->md == impl::mode::browse) edit();
  if (m->md == impl::mode::browse) return;
  m->buffer[i] = cells::convert(v, m->fields[i].type);
}

void table::set(std::string_view f, const value& v) { set(find_field(f), v); }

std::string table::as_text(std::string_view f) const {
  const int i = find_field(f);
  return i < 0 ? std::string{} : cells::text(get(i), m->fields[i].type);
}

int64_t table::as_int(std::string_view f) const {
  const value v = cells::convert(get(f), ftype::int64);
  return kit::is_null(v) ? 0 : std::get<int64_t>(v);
}

double table::as_float(std::string_view f) const {
  const value v = cells::convert(get(f), ftype::float64);
  return kit::is_null(v) ? 0.0 : std::get<double>(v);
}

bool table::is_null(std::string_view f) const { return kit::is_null(get(f)); }

value table::cell(int view_row, int field_index) const {
  if (field_index < 0 || field_index >= field_count()) return {};
  const auto& v = m->view();
  if (view_row < 0 || view_row >= static_cast<int>(v.size())) return {};
  return v[view_row]->cells[field_index];
}

// --- order and search ---

void table::set_index_name(std::string_view name) {
  m->active_index = -1;
  for (size_t i = 0; i < m->index_defs.size() && !name.empty(); ++i)
    if (cells::same_name(m->index_defs[i].name, name)) m->active_index = static_cast<int>(i);
  m->changed_view();
  notify(change::reset);
}

void table::set_index_fields(std::string_view fields) {
  m->active_index = -1;
  if (m->build_index(m->adhoc, index_def{"", std::string(fields)})) m->active_index = -2;
  m->changed_view();
  notify(change::reset);
}

std::string table::index_name() const { return m->active_index >= 0 ? m->index_defs[m->active_index].name : ""; }

void table::disable_indexes() { m->maintain = false; }

void table::enable_indexes() {
  m->maintain = true;
  const bool order_changes = m->active() && m->active()->stale;
  m->for_each_index([&](index_rt& ix) {
    if (!ix.valid) ix.rebuild(m->rows);
  });
  m->changed_view();
  if (order_changes) notify(change::reset);
}

void table::update_indexes() {
  m->for_each_index([&](index_rt& ix) { ix.rebuild(m->rows); });
  m->changed_view();
  notify(change::reset);
}

bool table::locate(std::string_view fields, const std::vector<value>& values, locate_opts opts) {
  if (!leave_edit()) return false;
  auto cols = m->columns(fields);
  if (!cols || cols->empty() || values.size() < cols->size()) return false;
  struct wanted {
    int col;
    bool text;
    value v;
  };
  std::vector<wanted> want;
  for (size_t k = 0; k < cols->size(); ++k) {
    const ftype t = m->fields[(*cols)[k]].type;
    const bool text = t == ftype::text || t == ftype::memo;
    want.push_back({(*cols)[k], text, cells::convert(values[k], text ? ftype::memo : t)});
    if (text && opts.case_insensitive)
      if (auto* s = std::get_if<std::string>(&want.back().v)) *s = cells::fold(*s);
  }
  auto match = [&](const row* r) {
    for (const auto& w : want) {
      const value& c = r->cells[w.col];
      const auto* s = std::get_if<std::string>(&c);
      const auto* ws = std::get_if<std::string>(&w.v);
      if (w.text && s && ws) {
        const std::string have = opts.case_insensitive ? cells::fold(*s) : *s;
        if (opts.partial ? !have.starts_with(*ws) : have != *ws) return false;
      } else if (cells::compare(c, w.v) != 0) {
        return false;
      }
    }
    return true;
  };
  m->sync();
  const auto& v = m->view();
  for (size_t i = 0; i < v.size(); ++i)
    if (match(v[i])) return move_to(i);
  return false;
}

bool table::find_key(const std::vector<value>& key) {
  if (!leave_edit()) return false;
  index_rt* ix = m->active();
  if (!ix || key.empty()) return false;
  m->ensure(*ix);
  const size_t n = std::min(key.size(), ix->cols.size());
  std::vector<value> probe(m->fields.size());
  for (size_t k = 0; k < n; ++k) probe[ix->cols[k]] = cells::convert(key[k], m->fields[ix->cols[k]].type);
  auto cmp = [&](const row* r) {
    for (size_t k = 0; k < n; ++k) {
      const int c = ix->cols[k];
      const int d = cells::compare(r->cells[c], probe[c], ix->def.nocase);
      if (d != 0) return ix->def.descending ? -d : d;
    }
    return 0;
  };
  if (ix->stale) {
    // Out of key order until the indexes sort again: the first match in the order shown.
    m->sync();
    const auto& v = m->view();
    for (size_t i = 0; i < v.size(); ++i)
      if (cmp(v[i]) == 0) return move_to(i);
    return false;
  }
  auto it = std::partition_point(ix->sorted.begin(), ix->sorted.end(), [&](const row* r) { return cmp(r) < 0; });
  for (; it != ix->sorted.end() && cmp(*it) == 0; ++it) {
    if (m->filter_on() && !m->filter_cond->matches((*it)->cells)) continue;
    m->sync();
    const auto& v = m->view();
    // Unfiltered, the view is the index itself: the position is known without a search.
    auto at = m->filter_on() ? std::find(v.begin(), v.end(), *it) : v.begin() + (it - ix->sorted.begin());
    if (at == v.end()) return false;
    return move_to(static_cast<size_t>(at - v.begin()));
  }
  return false;
}

// --- filter ---

bool table::set_filter(std::string_view expr) {
  std::optional<condition> cond;
  if (!expr.empty()) {
    cond = condition::parse(expr, m->fields, dialect::filter);
    if (!cond) return false;
  }
  m->filter_text = std::string(expr);
  m->filter_cond = std::move(cond);
  m->current = nullptr;
  m->pos = 0;
  m->changed_view();
  notify(change::reset);
  return true;
}

void table::set_filtered(bool on) {
  if (m->filtered == on) return;
  m->filtered = on;
  m->current = nullptr;
  m->pos = 0;
  m->changed_view();
  notify(change::reset);
}

bool table::filtered() const { return m->filtered; }
std::string table::filter() const { return m->filter_text; }

// --- controls ---

void table::disable_controls() { ++m->controls_off; }

void table::enable_controls() {
  if (m->controls_off == 0) return;
  if (--m->controls_off == 0) notify(change::reset);
}

bool table::controls_disabled() const { return m->controls_off > 0; }

int table::add_observer(observer o) {
  const int id = m->next_observer++;
  m->observers.emplace_back(id, std::move(o));
  return id;
}

void table::remove_observer(int id) {
  std::erase_if(m->observers, [id](const auto& p) { return p.first == id; });
}

}  // namespace kit::mem
