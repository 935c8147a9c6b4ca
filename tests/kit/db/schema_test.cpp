#include <gtest/gtest.h>

#include "db_test_util.h"
#include "kit/db/schema.h"

namespace kit::db {
namespace {

using test::open_memory;
using test::scalar;
using test::texts;

model sample_model() {
  model m;
  m.tables.push_back({"Obj",
                      {{"Created", col_type::create_stamp},
                       {"Typ", col_type::text, "SYSTEMNOCASE"},
                       {"Visible", col_type::boolean},
                       {"Attr", col_type::json},
                       {"X", col_type::double_array},
                       {"Angle", col_type::floating},
                       {"koniecObiekt", col_type::date_time, "ISO8601"},
                       {"Dok", col_type::blob},
                       {"Idp", col_type::int32_array},
                       {"User", col_type::ref}},
                      {"Typ", "Visible", "koniecObiekt"}});
  m.tables.push_back({"Obj_box", {{"minX", col_type::floating}, {"maxX", col_type::floating}}, {}, true});
  return m;
}

std::vector<std::string> table_info(connection& db, const std::string& table) {
  std::vector<std::string> out;
  statement s = db.prepare("SELECT name || ' ' || type || ' ' || pk FROM pragma_table_info(?)");
  s.bind(1, table);
  while (s.step() == step_result::row) out.push_back(kit::to_text(s.column(0)));
  return out;
}

TEST(EnsureSchema, CreatesTablesColumnsAndIndexes) {
  auto db = open_memory();
  ASSERT_TRUE(ensure_schema(*db, sample_model()));
  EXPECT_EQ(table_info(*db, "Obj"),
            (std::vector<std::string>{"ID INTEGER 1", "Created INTEGER 0", "Typ TEXT 0", "Visible INTEGER 0",
                                      "Attr TEXT 0", "X BLOB 0", "Angle FLOAT 0", "koniecObiekt TEXT 0",
                                      "Dok BLOB 0", "Idp BLOB 0", "User INTEGER 0"}));
  EXPECT_EQ(texts(*db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='Obj' ORDER BY name"),
            (std::vector<std::string>{"IndexObjTyp", "IndexObjVisible", "IndexObjkoniecObiekt"}));
  const auto obj_sql = kit::to_text(scalar(*db, "SELECT sql FROM sqlite_master WHERE name='Obj'"));
  EXPECT_NE(obj_sql.find("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT"), std::string::npos) << obj_sql;
  EXPECT_NE(obj_sql.find("\"Typ\" TEXT COLLATE \"SYSTEMNOCASE\""), std::string::npos) << obj_sql;
  EXPECT_NE(kit::to_text(scalar(*db, "SELECT sql FROM sqlite_master WHERE name='Obj_box'")).find("USING rtree"),
            std::string::npos);
  // The collation is in force on the column.
  ASSERT_TRUE(db->exec("INSERT INTO Obj(Typ) VALUES ('ŁĄKA')"));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM Obj WHERE Typ='łąka'"), value(int64_t{1}));
}

TEST(EnsureSchema, RunningTwiceKeepsOneIndexPerColumn) {
  auto db = open_memory();
  ASSERT_TRUE(ensure_schema(*db, sample_model()));
  ASSERT_TRUE(ensure_schema(*db, sample_model()));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='Obj'"),
            value(int64_t{3}));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name LIKE 'Obj%'"),
            value(int64_t{2 + 3}));  // Obj, Obj_box and the R-tree's three shadow tables
}

// On a project file and on a schema of the test server (skipped without one).
class EnsureSchemaBoth : public ::testing::TestWithParam<test::backend> {
 protected:
  void SetUp() override {
    if (GetParam() == test::backend::file) {
      db = open_memory();
      return;
    }
    if (test::test_server().empty()) GTEST_SKIP() << test::no_server_message;
    schema = std::make_unique<test::server_schema>();
    db = schema->open();
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override {
    db.reset();
    schema.reset();
  }
  std::unique_ptr<test::server_schema> schema;
  std::unique_ptr<connection> db;
};
INSTANTIATE_TEST_SUITE_P(Both, EnsureSchemaBoth, ::testing::Values(test::backend::file, test::backend::server),
                         test::backend_name);

TEST_P(EnsureSchemaBoth, AddsMissingColumnsToAFileWithRows) {
  ASSERT_TRUE(db->exec(R"(CREATE TABLE "Obj" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Typ" TEXT);
      INSERT INTO Obj(Typ) VALUES ('a'), ('b');
      CREATE TABLE "ArchObj" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Typ" TEXT);
      INSERT INTO ArchObj(Typ) VALUES ('c');)"))
      << db->last_error();
  model m;
  m.tables.push_back({"Obj", {{"Typ", col_type::text}, {"Dira", col_type::int32}}, {"Typ", "Dira"}});
  m.tables.push_back({"ArchObj", {{"Typ", col_type::text}, {"Dira", col_type::int32}}, {"Typ"}});
  ASSERT_TRUE(ensure_schema(*db, m));

  EXPECT_EQ(texts(*db, "SELECT Typ || ':' || ifnull(Dira, 'NULL') FROM Obj ORDER BY ID"),
            (std::vector<std::string>{"a:NULL", "b:NULL"}));
  EXPECT_EQ(texts(*db, "SELECT ifnull(Dira, 'NULL') FROM ArchObj"), std::vector<std::string>{"NULL"});
  // Only the added column gets its index; the table that lists no index on it gets none.
  EXPECT_EQ(texts(*db, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name"),
            std::vector<std::string>{"IndexObjDira"});
}

TEST_P(EnsureSchemaBoth, FailsWholeOnAnSqlError) {
  model m;
  m.tables.push_back({"Good", {{"a", col_type::text}}, {"a"}});
  m.tables.push_back({"Bad", {{"a", col_type::text}}, {"no_such_column"}});
  EXPECT_FALSE(ensure_schema(*db, m));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sqlite_master"), value(int64_t{0}));
}

TEST(Model, FindsTablesCaseInsensitively) {
  const model m = sample_model();
  ASSERT_NE(m.find("obj"), nullptr);
  EXPECT_EQ(m.find("OBJ_BOX")->name, "Obj_box");
  EXPECT_EQ(m.find("Dok"), nullptr);
}

}  // namespace
}  // namespace kit::db
