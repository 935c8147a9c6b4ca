#pragma once
// Small helpers shared by the kit/db tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/db/connection.h"

namespace kit::db::test {

inline std::unique_ptr<connection> open_memory() {
  auto db = connection::open(":memory:");
  EXPECT_TRUE(db.has_value()) << (db ? "" : db.error().text);
  return db ? std::move(*db) : nullptr;
}

/// First column of the first row; a monostate value also when the query fails
/// (the failure is reported by the test).
inline value scalar(connection& db, std::string_view sql, const std::vector<value>& params = {}) {
  statement s = db.prepare(sql);
  EXPECT_TRUE(s.valid()) << sql << ": " << db.last_error();
  EXPECT_TRUE(s.bind_all(params));
  if (s.step() != step_result::row) return std::monostate{};
  return s.column(0);
}

inline std::vector<std::string> texts(connection& db, std::string_view sql) {
  std::vector<std::string> out;
  statement s = db.prepare(sql);
  EXPECT_TRUE(s.valid()) << sql << ": " << db.last_error();
  while (s.step() == step_result::row) out.push_back(kit::to_text(s.column(0)));
  return out;
}

}  // namespace kit::db::test
