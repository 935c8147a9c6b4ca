#pragma once
// Rows of a table found by a text column as "(column = ?)" under the projects' case-blind
// collation finds them: built with one pass over the column, so that a run looking up many
// single rows by that key (objects by their GML identifier) seeks each row by its id instead
// of descending the column's index first. For runs that only read: it does not see later writes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::db {

class store;

class key_index {
 public:
  /// Reads `column` of every row of `table`. nullptr when the rows cannot be read or a value
  /// holds a byte outside ASCII (the collation folds such texts by Unicode rules this index
  /// does not copy: SQL answers for that table).
  static std::shared_ptr<const key_index> build(store& db, std::string_view table, std::string_view column);

  /// The ids, ascending, of the rows whose value equals `key` ASCII-case-insensitively (empty
  /// for none); nothing for a key outside ASCII, which Unicode folding may make equal to a
  /// stored value: ask SQL for it.
  std::optional<std::span<const int64_t>> find(std::string_view key) const;

 private:
  // Flat, with no allocation per row (a project has hundreds of thousands): the folded keys one
  // after another in m_keys, the rows sorted by (hash, key, id), their ids alike in m_ids.
  struct wpis {
    uint64_t hash;
    uint32_t od, dlugosc;
  };
  std::string_view key(const wpis& w) const { return std::string_view(m_keys).substr(w.od, w.dlugosc); }
  std::string m_keys;
  std::vector<wpis> m_wpisy;
  std::vector<int64_t> m_ids;
};

}  // namespace kit::db
