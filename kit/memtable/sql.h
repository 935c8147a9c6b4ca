#pragma once
// SQL-shaped statements over memory tables registered by name.
// Changing statements run natively on the tables (row order kept); SELECTs run on
// SQLite :memory: copies of the tables they name and come back as new tables.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/memtable/table.h"

namespace kit::mem {

struct token;

class sql_engine {
 public:
  /// The table must outlive the engine (or be registered again); a name is ASCII-case-insensitive.
  void register_table(std::string name, table& t);

  /// Runs natively, false on a parse error or an unknown table or column:
  ///   alter table T add [column] C char(n)|varchar(n)|integer|float|blob|memo|boolean|date|datetime
  ///   create [unique] index I on T (C[, C2 ...])
  ///   update T set C=literal[, C2=literal ...] [where cond]
  ///   delete from T [where cond]
  /// cond: and/or/not, parentheses, = <> < > <= >=, is [not] null, [not] like with % and _.
  bool exec(std::string_view sql);

  /// Runs any SELECT on SQLite copies of the registered tables it names; nullopt on error.
  /// Columns taken straight from a table keep their kind and text size; computed ones take
  /// the kind their values show (integer, float, otherwise memo).
  std::optional<table> query(std::string_view sql);

  /// Why the last exec or query failed ("" after success).
  const std::string& last_error() const { return m_error; }

 private:
  table* find(std::string_view name) const;
  bool fail(std::string text);
  bool alter(const std::vector<token>& t);
  bool create_index(const std::vector<token>& t);
  bool update(const std::vector<token>& t, std::string_view sql);
  bool remove(const std::vector<token>& t, std::string_view sql);

  std::vector<std::pair<std::string, table*>> m_tables;
  std::string m_error;
};

}  // namespace kit::mem
