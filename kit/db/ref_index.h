#pragma once
// Rows of a table found by the strings that one member of a JSON column names: built once with
// a pass over the rows of the types a run reads, so that each later look-up is a search in a map
// instead of a pass over the table (a query of the form
//   (type = ?) and (jsonget(json, 'member') like '%"target"%')
// answered for every row of a long list). For runs that only read: it does not see later writes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit::db {

class store;

class ref_index {
 public:
  /// Reads the rows of `table` whose `type_column` is one of `types` and whose `json_column` is
  /// not NULL, and keeps, for each of `members`, which rows name which strings. nullptr when the
  /// rows cannot be read.
  static std::shared_ptr<const ref_index> build(store& db, std::string_view table, std::string_view type_column,
                                                std::string_view json_column, const std::vector<std::string>& types,
                                                const std::vector<std::string>& members);

  /// Whether the pair was read (type and member ASCII-case-insensitively).
  bool covers(std::string_view type, std::string_view member) const;
  /// The ids, ascending, of the rows of `type` whose member's JSON text holds `target` between
  /// double quotes, ASCII-case-insensitively: what `like '%"target"%'` over jsonget's text
  /// matches. A target holding a double quote matches nothing here (covers() then misleads:
  /// ask SQL for such a target).
  std::vector<int64_t> find(std::string_view type, std::string_view member, std::string_view target) const;

 private:
  using targets = std::unordered_map<std::string, std::vector<int64_t>>;
  std::map<std::pair<std::string, std::string>, targets> m_pairs;  // (type, member), lower-case ASCII
};

}  // namespace kit::db
