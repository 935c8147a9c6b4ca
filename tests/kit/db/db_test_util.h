#pragma once
// Small helpers shared by the kit/db tests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/db/connection.h"

namespace kit::db::test {

/// The two backends a test can run on: a project file, or a schema of a PostgreSQL server.
enum class backend { file, server };

inline std::string backend_name(const ::testing::TestParamInfo<backend>& p) {
  return p.param == backend::file ? "Plik" : "Serwer";
}

/// The conninfo of the test cluster (DIRA_PG_TEST), empty when there is none.
inline std::string test_server() {
  const char* info = std::getenv("DIRA_PG_TEST");
  return info ? info : "";
}

/// The surveyors' role of the test cluster (tools/pg-testowy.sh): it owns no table and works in
/// a project by the rights the project's owner grants it.
inline constexpr const char* surveyor_role = "dira_geodeta";

/// The test cluster signed in as the surveyors' role, empty when there is no cluster.
inline std::string surveyor_server() { return test_server().empty() ? "" : test_server() + " user=" + surveyor_role; }

/// What a conninfo gets for the server to choose parallel plans wherever it may, as it does on
/// a large project.
inline constexpr const char* parallel_plans_forced =
    " options='-c parallel_setup_cost=0 -c parallel_tuple_cost=0 -c min_parallel_table_scan_size=0'";

inline constexpr const char* no_server_message =
    "no PostgreSQL cluster: DIRA_PG_TEST is unset. make test starts one; by hand: "
    "tools/pg-testowy.sh start $(mktemp -d) and export the line it prints as DIRA_PG_TEST "
    "(tools/pg-testowy.sh stop DIR removes it)";

/// A schema of its own on the test cluster, dropped with everything in it when it goes.
class server_schema {
 public:
  server_schema() {
    std::random_device rd;
    m_name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(rd() % 1000000);
  }
  ~server_schema() {
    if (test_server().empty()) return;  // a skipped test made nothing to drop
    auto c = connection::open_server(test_server(), {.schema = "public", .create = false});
    EXPECT_TRUE(c.has_value()) << c.error().text;
    if (c) EXPECT_TRUE((*c)->exec("DROP SCHEMA \"" + m_name + "\" CASCADE")) << (*c)->last_error();
  }
  server_schema(const server_schema&) = delete;
  server_schema& operator=(const server_schema&) = delete;
  const std::string& name() const { return m_name; }
  std::unique_ptr<connection> open() const {
    auto c = connection::open_server(test_server(), {.schema = m_name});
    EXPECT_TRUE(c.has_value()) << c.error().text;
    return c ? std::move(*c) : nullptr;
  }
  /// The schema as the surveyors' role sees it, once its owner granted it the rights.
  std::unique_ptr<connection> open_as_surveyor() const {
    auto c = connection::open_server(surveyor_server(), {.schema = m_name, .create = false});
    EXPECT_TRUE(c.has_value()) << c.error().text << " (a cluster of tools/pg-testowy.sh has the role " << surveyor_role
                               << ")";
    return c ? std::move(*c) : nullptr;
  }

 private:
  std::string m_name;
};

/// The owner's connection to the served project a surveyor's connection works in (the test
/// role made it), for what only the tables' owner may do: a trigger that refuses writes, a
/// table dropped. nullptr (and a failure) when it cannot be opened.
inline std::unique_ptr<connection> owner_of(connection& c) {
  statement s = c.prepare("SELECT current_schema()");
  EXPECT_TRUE(s.valid() && s.step() == step_result::row) << c.last_error();
  if (!s.valid()) return nullptr;
  auto o = connection::open_server(test_server(), {.schema = kit::to_text(s.column(0)), .create = false});
  EXPECT_TRUE(o.has_value()) << o.error().text;
  return o ? std::move(*o) : nullptr;
}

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
