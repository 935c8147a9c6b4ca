#pragma once
// The inside of kit::mem::table, shared by its own sources and the SQL engine.

#include <algorithm>
#include <optional>

#include "kit/memtable/cells.h"
#include "kit/memtable/condition.h"
#include "kit/memtable/table.h"

namespace kit::mem {

struct row {
  uint64_t id = 0;  ///< rising with insertion: insertion order and bookmarks
  std::vector<value> cells;
};

/// One order over the rows: sorted by key, equal keys by insertion (row id).
/// With index upkeep off an index keeps its last order instead ("stale"): new rows go to the end,
/// edited rows stay where they are, so a walk in index order may change the keys it walks on.
struct index_rt {
  index_def def;
  std::vector<int> cols;
  std::vector<row*> sorted;  ///< every row once while valid or stale
  bool valid = false;        ///< sorted is in key order
  bool stale = false;        ///< sorted is the last order, keys may have moved since

  bool has_order() const { return valid || stale; }
  void make_stale() {
    if (valid) {
      valid = false;
      stale = true;
    }
  }
  int compare_key(const std::vector<value>& a, const std::vector<value>& b) const {
    for (int c : cols) {
      const int r = cells::compare(a[c], b[c], def.nocase);
      if (r != 0) return def.descending ? -r : r;
    }
    return 0;
  }
  bool less(const row* a, const row* b) const {
    const int r = compare_key(a->cells, b->cells);
    return r != 0 ? r < 0 : a->id < b->id;
  }
  void rebuild(const std::vector<row*>& rows) {
    sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [this](const row* a, const row* b) { return less(a, b); });
    valid = true;
    stale = false;
  }
  void insert(row* r) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), r, [this](const row* a, const row* b) { return less(a, b); });
    sorted.insert(it, r);
  }
  /// Puts a new row last without upkeep; the order stays valid only when its key sorts last anyway.
  void append(row* r) {
    if (!sorted.empty() && less(r, sorted.back())) make_stale();
    sorted.push_back(r);
  }
  /// Takes the row out; its cells must still hold the key it was sorted by.
  void erase(row* r) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), r, [this](const row* a, const row* b) { return less(a, b); });
    if (it != sorted.end() && *it == r) sorted.erase(it);
    else valid = stale = false;  // not where its key says: fall back to a rebuild
  }
};

struct table::impl {
  enum class mode { browse, insert, edit };

  std::vector<field_def> fields;
  std::vector<index_def> index_defs;
  std::vector<index_rt> indexes;  // parallel to index_defs
  index_rt adhoc;                 // set_index_fields
  int active_index = -1;          // -1 insertion order, -2 adhoc, else indexes[i]
  bool is_active = false;

  std::vector<row*> rows;  // insertion order (ascending id); owned
  uint64_t next_id = 1;
  int64_t next_autoinc = 1;
  bool maintain = true;

  std::string filter_text;
  std::optional<condition> filter_cond;
  bool filtered = false;
  std::vector<row*> fview;
  bool fview_dirty = true;

  int pos = -1;
  row* current = nullptr;
  bool pos_dirty = false;
  bool at_eof = true, at_bof = true;

  mode md = mode::browse;
  std::vector<value> buffer;

  int controls_off = 0;
  std::vector<std::pair<int, observer>> observers;
  int next_observer = 1;

  ~impl() { free_rows(); }

  void free_rows() {
    for (row* r : rows) delete r;
    rows.clear();
    for (auto& ix : indexes) {
      ix.sorted.clear();
      ix.valid = true;
      ix.stale = false;
    }
    adhoc.sorted.clear();
    adhoc.valid = true;
    adhoc.stale = false;
    fview.clear();
    fview_dirty = true;
    pos = -1;
    current = nullptr;
    pos_dirty = false;
    at_eof = at_bof = true;
    md = mode::browse;
    buffer.clear();
  }

  bool filter_on() const { return filtered && filter_cond.has_value(); }

  index_rt* active() {
    if (active_index >= 0) return &indexes[active_index];
    return active_index == -2 ? &adhoc : nullptr;
  }
  /// An order to walk: a stale index keeps its last one, only an index without any is sorted.
  index_rt& ensure(index_rt& ix) {
    if (!ix.has_order()) ix.rebuild(rows);
    return ix;
  }
  const std::vector<row*>& base() {
    auto* ix = active();
    return ix ? ensure(*ix).sorted : rows;
  }
  const std::vector<row*>& view() {
    if (!filter_on()) return base();
    if (fview_dirty) {
      fview.clear();
      for (row* r : base())
        if (filter_cond->matches(r->cells)) fview.push_back(r);
      fview_dirty = false;
    }
    return fview;
  }
  void changed_view() {
    fview_dirty = true;
    pos_dirty = true;
  }
  /// Keys changed in place, in any rows: with upkeep on every index sorts again,
  /// without it the indexes keep their last order.
  void keys_changed() {
    for_each_index([&](index_rt& ix) {
      if (maintain) ix.rebuild(rows);
      else ix.make_stale();
    });
    changed_view();
  }
  template <class F>
  void for_each_index(F f) {
    for (auto& ix : indexes) f(ix);
    if (active_index == -2) f(adhoc);
  }

  /// Puts the cursor back on its row after the view changed; keeps the position when the row left the view.
  void sync() {
    if (!pos_dirty) return;
    pos_dirty = false;
    const auto& v = view();
    if (v.empty()) {
      pos = -1;
      current = nullptr;
      at_eof = at_bof = true;
      return;
    }
    if (current) {
      auto it = std::find(v.begin(), v.end(), current);
      if (it != v.end()) {
        pos = static_cast<int>(it - v.begin());
        return;
      }
    }
    pos = std::clamp(pos, 0, static_cast<int>(v.size()) - 1);
    current = v[pos];
  }

  /// Columns of a field list "a;b" (or "a,b"); nullopt when a name is unknown.
  std::optional<std::vector<int>> columns(std::string_view list) const;
  int find_field(std::string_view name) const;
  row* find_row(uint64_t id) const;
  bool build_index(index_rt& ix, const index_def& d) const;
  /// Removes rows (any order), keeping indexes and the cursor sound.
  void drop_rows(const std::vector<row*>& gone);
};

}  // namespace kit::mem
