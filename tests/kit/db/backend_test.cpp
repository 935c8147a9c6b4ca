// The same statements, transactions, blobs and SQL on both backends: a project file and a
// schema of a PostgreSQL server (the cluster of DIRA_PG_TEST, which make test starts).

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <optional>
#include <string>

#include "db_test_util.h"
#include "kit/db/connection.h"
#include "kit/db/store.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

using test::scalar;
using test::texts;

using test::backend;
using test::backend_name;

model doc_model() {
  model m;
  m.tables.push_back({"Obj",
                      {{"Time", col_type::mod_stamp},
                       {"Typ", col_type::text, "SYSTEMNOCASE"},
                       {"Attr", col_type::json},
                       {"Angle", col_type::floating},
                       {"Tag", col_type::int32}},
                      {"Typ"}});
  m.tables.push_back({"Dok", {{"Nazwa", col_type::text}, {"Dok", col_type::blob}}, {}});
  return m;
}

class Backends : public ::testing::TestWithParam<backend> {
 protected:
  void SetUp() override {
    if (GetParam() == backend::file) {
      auto c = connection::open(dir / "p.kk5");
      ASSERT_TRUE(c.has_value()) << c.error().text;
      db = std::move(*c);
      return;
    }
    if (test::test_server().empty()) GTEST_SKIP() << test::no_server_message;
    schema = std::make_unique<test::server_schema>();
    db = schema->open();
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override {
    s.reset();
    db.reset();
    schema.reset();
  }
  store& project() {
    if (!s) {
      EXPECT_TRUE(ensure_schema(*db, doc_model())) << db->last_error();
      s = std::make_unique<store>(std::move(db), doc_model());
    }
    return *s;
  }
  connection& conn() { return s ? s->db() : *db; }

  dira::test::temp_dir dir;
  std::unique_ptr<test::server_schema> schema;
  std::unique_ptr<connection> db;
  std::unique_ptr<store> s;
};

INSTANTIATE_TEST_SUITE_P(Both, Backends, ::testing::Values(backend::file, backend::server), backend_name);

TEST_P(Backends, StatementsBindStepAndReadEveryKind) {
  ASSERT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, x FLOAT, s TEXT, b BLOB)"))
      << db->last_error();
  const blob bytes{std::byte{0}, std::byte{0xFF}, std::byte{7}, std::byte{'\''}};
  struct row_case {
    const char* name;
    value n, x, s, b;
  };
  const row_case rows[] = {
      {"values of every kind", int64_t{1} << 40, 2.25, std::string("Żółw \"'\\"), bytes},
      {"NULLs", std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
      {"empty text and blob stay empty, not NULL", int64_t{-3}, -0.5, std::string(), blob{}},
      {"bool as 1", true, 1e300, std::string("x"), blob{std::byte{1}}},
  };
  statement ins = db->prepare("INSERT INTO t(n, x, s, b) VALUES (?, ?, ?, ?)");
  ASSERT_TRUE(ins.valid()) << db->last_error();
  EXPECT_EQ(ins.parameter_count(), 4);
  int64_t last = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ins.reset();
    ASSERT_TRUE(ins.bind_all({r.n, r.x, r.s, r.b}));
    ASSERT_EQ(ins.step(), step_result::done) << db->last_error();
    EXPECT_EQ(db->changes(), 1);
    EXPECT_GT(db->last_insert_id(), last);
    last = db->last_insert_id();
  }
  statement sel = db->prepare("SELECT n, x, s, b FROM t WHERE id=?");
  ASSERT_TRUE(sel.valid()) << db->last_error();
  EXPECT_EQ(sel.column_count(), 4);
  EXPECT_EQ(sel.column_name(2), "s");
  for (int64_t id = 1; id <= 4; ++id) {
    const auto& r = rows[id - 1];
    SCOPED_TRACE(r.name);
    sel.reset();
    ASSERT_TRUE(sel.bind(1, id));
    ASSERT_EQ(sel.step(), step_result::row) << db->last_error();
    EXPECT_EQ(sel.column(0), std::holds_alternative<bool>(r.n) ? value(int64_t{1}) : r.n);
    EXPECT_EQ(sel.column(1), r.x);
    EXPECT_EQ(sel.column(2), r.s);
    EXPECT_EQ(sel.column(3), r.b);
    EXPECT_EQ(sel.step(), step_result::done);
  }
  sel.reset();
  ASSERT_TRUE(sel.bind(1, int64_t{1}));
  ASSERT_EQ(sel.step(), step_result::row);
  EXPECT_EQ(sel.declared_kind(0), col_kind::integer);
  EXPECT_EQ(sel.declared_kind(1), col_kind::floating);
  EXPECT_EQ(sel.declared_kind(2), col_kind::text);
  EXPECT_EQ(sel.declared_kind(3), col_kind::blob);

  statement upd = db->prepare("UPDATE t SET n = n + 1 WHERE n IS NOT NULL");
  ASSERT_EQ(upd.step(), step_result::done);
  EXPECT_EQ(db->changes(), 3);
  EXPECT_FALSE(db->prepare("SELEC nonsense").valid());
  EXPECT_NE(db->last_error(), "");
  EXPECT_FALSE(db->prepare("SELECT brak FROM t").valid());
  statement bad = db->prepare("INSERT INTO t(n) VALUES (?)");
  EXPECT_FALSE(bad.bind_all({int64_t{1}, int64_t{2}}));
}

// The direct binds of a bulk insert store what bind() of the same value stores: kind and
// value, read back and compared in SQL.
TEST_P(Backends, NumbersBoundDirectlyAreStoredAsBoundValues) {
  ASSERT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, x FLOAT)")) << db->last_error();
  struct number_case {
    const char* name;
    std::optional<int64_t> n;
    std::optional<double> x;
  };
  const number_case cases[] = {
      {"zero", int64_t{0}, 0.0},
      {"extremes", std::numeric_limits<int64_t>::min(), std::numeric_limits<double>::max()},
      {"largest integer, smallest fraction", std::numeric_limits<int64_t>::max(), 1e-300},
      {"negative", int64_t{-3}, -0.5},
      {"beyond 32 bits, a fraction", int64_t{1} << 40, 2.25},
      {"NULLs", std::nullopt, std::nullopt},
  };
  statement ins = db->prepare("INSERT INTO t(n, x) VALUES (?, ?)");
  ASSERT_TRUE(ins.valid()) << db->last_error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ins.reset();
    ASSERT_TRUE(c.n ? ins.bind_int64(1, *c.n) : ins.bind_null(1));
    ASSERT_TRUE(c.x ? ins.bind_double(2, *c.x) : ins.bind_null(2));
    ASSERT_EQ(ins.step(), step_result::done) << db->last_error();
    ins.reset();
    ASSERT_TRUE(ins.bind_all({c.n ? value(*c.n) : value(), c.x ? value(*c.x) : value()}));
    ASSERT_EQ(ins.step(), step_result::done) << db->last_error();
  }
  statement sel = db->prepare("SELECT n, x FROM t WHERE id=?");
  statement same = db->prepare(
      "SELECT count(*) FROM t a JOIN t b ON b.id = a.id + 1 WHERE a.id % 2 = 1 AND "
      "(a.n = b.n OR (a.n IS NULL AND b.n IS NULL)) AND (a.x = b.x OR (a.x IS NULL AND b.x IS NULL))");
  ASSERT_TRUE(sel.valid() && same.valid()) << db->last_error();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    sel.reset();
    ASSERT_TRUE(sel.bind_int64(1, static_cast<int64_t>(2 * i + 1)));
    ASSERT_EQ(sel.step(), step_result::row) << db->last_error();
    EXPECT_EQ(sel.column(0), cases[i].n ? value(*cases[i].n) : value());
    EXPECT_EQ(sel.column(1), cases[i].x ? value(*cases[i].x) : value());
  }
  ASSERT_EQ(same.step(), step_result::row);
  EXPECT_EQ(same.column(0), value(static_cast<int64_t>(std::size(cases))));
  EXPECT_FALSE(ins.bind_int64(3, 1));
  EXPECT_FALSE(ins.bind_double(0, 1.0));
  EXPECT_FALSE(statement().bind_null(1));
}

TEST_P(Backends, AStatementOutlivesAChangeOfTheSchema) {
  ASSERT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER); INSERT INTO t(n) VALUES (5)"));
  statement sel = db->prepare("SELECT id, n FROM t");
  ASSERT_TRUE(sel.valid()) << db->last_error();
  ASSERT_TRUE(db->exec("CREATE TABLE u(m TEXT); CREATE INDEX un ON u(m)"));
  EXPECT_EQ(sel.column_count(), 2);
  EXPECT_EQ(sel.column_name(1), "n");
  ASSERT_EQ(sel.step(), step_result::row) << db->last_error();
  EXPECT_EQ(sel.column(1), value(int64_t{5}));
  // The new table is known by its names at once.
  EXPECT_TRUE(db->exec(R"(INSERT INTO u(m) VALUES ("tekst"))"));
  EXPECT_EQ(scalar(*db, R"(SELECT "M" FROM "U")"), value(std::string("tekst")));
}

// A step's page cache is the file's for that step only; a served connection, which has none,
// takes the guard inside a transaction without that transaction failing.
TEST_P(Backends, APageCacheHeldForAStepIsPutBack) {
  ASSERT_TRUE(db->exec("CREATE TABLE t(n INTEGER)"));
  if (!db->is_server()) ASSERT_TRUE(db->exec("PRAGMA cache_size=1234"));
  transaction tx = db->begin();
  {
    scoped_cache_size pamiec(*db, 2048);
    if (!db->is_server()) EXPECT_EQ(scalar(*db, "PRAGMA cache_size"), value(int64_t{-2048}));
    EXPECT_TRUE(db->exec("INSERT INTO t(n) VALUES (1)")) << db->last_error();
  }
  EXPECT_TRUE(tx.commit()) << db->last_error();
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM t"), value(int64_t{1}));
  if (!db->is_server()) EXPECT_EQ(scalar(*db, "PRAGMA cache_size"), value(int64_t{1234}));
}

TEST_P(Backends, TransactionsCommitRollBackAndNestAsSavepoints) {
  ASSERT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER)"));
  const auto count = [&] { return scalar(*db, "SELECT count(*) FROM t"); };
  {
    transaction tx = db->begin(tx_kind::immediate);
    ASSERT_TRUE(tx.active()) << db->last_error();
    EXPECT_TRUE(db->in_transaction());
    ASSERT_TRUE(db->exec("INSERT INTO t(n) VALUES (1)"));
  }  // rolled back
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(count(), value(int64_t{0}));
  {
    transaction outer = db->begin();
    ASSERT_TRUE(db->exec("INSERT INTO t(n) VALUES (1)"));
    {
      transaction inner = db->begin();
      ASSERT_TRUE(inner.active()) << db->last_error();
      ASSERT_TRUE(db->exec("INSERT INTO t(n) VALUES (2)"));
      inner.rollback();
    }
    {
      transaction inner = db->begin(tx_kind::exclusive);
      ASSERT_TRUE(db->exec("INSERT INTO t(n) VALUES (3)"));
      EXPECT_TRUE(inner.commit()) << db->last_error();
    }
    EXPECT_TRUE(outer.commit()) << db->last_error();
  }
  EXPECT_EQ(texts(*db, "SELECT n FROM t ORDER BY n"), (std::vector<std::string>{"1", "3"}));
  // A failed nested step is undone alone; the outer work stays.
  {
    transaction outer = db->begin();
    ASSERT_TRUE(db->exec("INSERT INTO t(n) VALUES (4)"));
    {
      transaction inner = db->begin();
      EXPECT_FALSE(db->exec("INSERT INTO brak VALUES (1)"));
    }
    EXPECT_TRUE(outer.commit()) << db->last_error();
  }
  EXPECT_EQ(count(), value(int64_t{3}));
}

TEST_P(Backends, StoreRecordsAndBlobs) {
  store& p = project();
  record o = p.new_record("Obj");
  o["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  o["Attr"] = std::string(R"({"idDzialki":"12/3"})");
  o["Angle"] = 12.5;
  o["Tag"] = int64_t{7};
  const int64_t id = p.add("Obj", o);
  ASSERT_GT(id, 0) << p.db().last_error();
  // The case-insensitive collation and jsonget find it as on a file.
  const auto found = p.retrieve("Obj", R"(Typ=? and jsonget(Attr,"idDzialki")=?)",
                                {std::string("egb_dzialkaewidencyjna"), std::string("12/3")});
  ASSERT_TRUE(found.has_value()) << p.db().last_error();
  EXPECT_EQ(found->id, id);
  EXPECT_EQ((*found)["Angle"], value(12.5));
  EXPECT_EQ((*found)["Tag"], value(int64_t{7}));
  EXPECT_TRUE(p.update_field("Obj", id, "Tag", int64_t{8}));
  EXPECT_EQ(p.one_field_value("Obj", "Tag", "ID=?", {id}), value(int64_t{8}));
  const auto list = p.execute_list("select ID, Typ, Tag from Obj");
  ASSERT_TRUE(list.has_value()) << p.db().last_error();
  ASSERT_EQ(list->rows.size(), 1u);
  EXPECT_EQ(list->kinds, (std::vector<col_kind>{col_kind::integer, col_kind::text, col_kind::integer}));

  record d = p.new_record("Dok");
  d["Nazwa"] = std::string("szkic.pdf");
  const int64_t a = p.add("Dok", d);
  const int64_t b = p.add("Dok", d);
  ASSERT_GT(b, a);
  blob bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 7 % 251);
  ASSERT_TRUE(p.update_blob("Dok", a, "Dok", bytes)) << p.db().last_error();
  EXPECT_EQ(p.retrieve_blob("Dok", a, "Dok"), bytes);
  EXPECT_EQ(p.blob_size("Dok", a, "Dok"), bytes.size());
  EXPECT_EQ(p.blob_size("Dok", b, "Dok"), 0u);

  const auto file = dir / "wej.bin";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_TRUE(p.write_blob("Dok", b, "Dok", fd, bytes.size())) << p.db().last_error();
  EXPECT_TRUE(p.blob_equals("Dok", b, "Dok", fd, bytes.size()));
  const int out = ::open((dir / "wyj.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  EXPECT_TRUE(p.read_blob("Dok", b, "Dok", out));
  EXPECT_TRUE(p.blob_equals("Dok", a, "Dok", out, bytes.size()));
  const int64_t c = p.add("Dok", d);
  EXPECT_TRUE(p.copy_blob("Dok", a, "Dok", "Dok", c));
  EXPECT_EQ(p.retrieve_blob("Dok", c, "Dok"), bytes);
  bytes[100] = std::byte{1};
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  EXPECT_FALSE(p.blob_equals("Dok", a, "Dok", fd, bytes.size()));
  ::close(fd);
  ::close(out);
}

// Rows written with their own IDs (a project's copy, the undo's restored rows) move the
// table's counter past them, whether alone, inside a transaction that adds more or as one
// INSERT ... SELECT: a record added afterwards takes a fresh ID, as on a file.
TEST_P(Backends, ARecordAddedAfterRowsWithTheirOwnIdsTakesAFreshId) {
  store& p = project();
  connection& c = p.db();
  struct write_case {
    const char* name;
    bool in_transaction;
    bool add_before_commit;
    const char* sql;
    int64_t highest;
  };
  const write_case cases[] = {
      {"alone", false, false, "INSERT INTO Obj (ID, Typ) VALUES (50, 'a')", 50},
      {"in a transaction", true, false, "INSERT INTO Obj (ID, Typ) VALUES (60, 'b'), (70, 'c')", 70},
      {"added in the same transaction", true, true, "INSERT INTO \"Obj\" (\"Typ\", \"ID\") VALUES ('d', 80)", 80},
      {"copied by a select", true, false, "INSERT INTO Obj (ID, Typ) SELECT ID + 100, Typ FROM Obj WHERE Typ <> 'nowy'", 180},
  };
  for (const auto& w : cases) {
    SCOPED_TRACE(w.name);
    std::optional<transaction> tx;
    if (w.in_transaction) tx.emplace(c.begin());
    ASSERT_TRUE(c.exec(w.sql)) << c.last_error();
    if (tx && !w.add_before_commit) ASSERT_TRUE(tx->commit()) << c.last_error();
    record o = p.new_record("Obj");
    o["Typ"] = std::string("nowy");
    const int64_t id = p.add("Obj", o);
    EXPECT_GT(id, w.highest) << c.last_error();
    if (tx && w.add_before_commit) ASSERT_TRUE(tx->commit()) << c.last_error();
    EXPECT_EQ(scalar(c, "SELECT count(*) FROM Obj WHERE Typ = 'nowy' AND ID = ?", {id}), value(int64_t{1}));
  }
  // A table whose ID is no counter (a text key) takes its rows as before.
  ASSERT_TRUE(c.exec("CREATE TABLE klucze(id TEXT PRIMARY KEY, n INTEGER)")) << c.last_error();
  {
    auto tx = c.begin();
    ASSERT_TRUE(c.exec("INSERT INTO klucze VALUES ('a', 1); INSERT INTO klucze (id, n) VALUES ('b', 2)")) << c.last_error();
    EXPECT_TRUE(tx.commit()) << c.last_error();
  }
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM klucze"), value(int64_t{2}));
  // A transaction rolled back leaves the counter where it can only go forward.
  {
    auto tx = c.begin();
    ASSERT_TRUE(c.exec("INSERT INTO Obj (ID, Typ) VALUES (500, 'x')")) << c.last_error();
  }
  record o = p.new_record("Obj");
  const int64_t after = p.add("Obj", o);
  EXPECT_GT(after, 180) << c.last_error();
}

// A server named by its host is reached only over TLS with its certificate checked, "localhost"
// and "::1" too; only 127.0.0.1 and a local socket are not. The test cluster has no TLS, so
// the connection is refused unless the conninfo asks for less.
TEST(ServerConnection, ANamedHostNeedsTls) {
  const std::string info = test::test_server();
  if (info.empty()) GTEST_SKIP() << test::no_server_message;
  for (const char* host : {"dira-test.invalid", "localhost", "::1"}) {
    SCOPED_TRACE(host);
    const std::string named = info + " host=" + host + " hostaddr=127.0.0.1";
    const auto refused = connection::open_server(named, {.create = false});
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().text.find("SSL"), std::string::npos) << refused.error().text;
    EXPECT_TRUE(connection::open_server(named + " sslmode=disable", {.create = false}).has_value());
  }
  EXPECT_TRUE(connection::open_server(info, {.create = false}).has_value());
  EXPECT_FALSE(connection::open_server("port=notanumber =", {.create = false}).has_value());
}

// A worker opens its own connection by the project's file(): for a served project that is a
// stand-in of this process for the same server and schema, with no password in it.
TEST_P(Backends, AConnectionOpensAgainByItsFile) {
  ASSERT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, s TEXT); INSERT INTO t(s) VALUES ('pierwszy')"))
      << db->last_error();
  const auto plik = db->file();
  if (GetParam() == backend::server) {
    EXPECT_TRUE(plik.string().starts_with("pg:")) << plik;
    EXPECT_EQ(plik.string().find("password"), std::string::npos) << plik;
  }
  auto drugie = store::open(plik, doc_model(), {.create = false});
  ASSERT_TRUE(drugie.has_value()) << drugie.error().text;
  EXPECT_EQ(scalar((*drugie)->db(), "SELECT s FROM t"), value(std::string("pierwszy")));
  ASSERT_TRUE((*drugie)->db().exec("INSERT INTO t(s) VALUES ('z drugiego')"));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM t"), value(int64_t{2})) << "both reach one database";
  EXPECT_EQ((*drugie)->db().file(), plik);
}

// The map's box index: the same boxes found by the same overlap query on both, the index
// made by the schema as the project makes it (a plain table on the server).
TEST_P(Backends, TheBoxIndexFindsTheSameBoxes) {
  model m;
  m.tables.push_back({"Obj_box", {{"minX"}, {"maxX"}, {"minY"}, {"maxY"}}, {}, true});
  ASSERT_TRUE(ensure_schema(*db, m)) << db->last_error();
  ASSERT_TRUE(ensure_schema(*db, m)) << "a second time finds it made: " << db->last_error();
  ASSERT_TRUE(db->exec("INSERT INTO Obj_box(ID, minX, maxX, minY, maxY) VALUES (1, 0, 10, 0, 10), (2, 20, 30, 20, 30), "
                       "(3, 5.5, 25.5, 9.5, 9.75)"))
      << db->last_error();
  const auto w = [&](double x1, double x2, double y1, double y2) {
    std::string ids;
    statement st = db->prepare("SELECT ID FROM Obj_box WHERE minX <= ? AND maxX >= ? AND minY <= ? AND maxY >= ? ORDER BY ID");
    EXPECT_TRUE(st.bind_all({x2, x1, y2, y1})) << db->last_error();
    while (st.step() == step_result::row) ids += kit::to_text(st.column(0)) + " ";
    return ids;
  };
  EXPECT_EQ(w(9, 11, 9, 11), "1 3 ");
  EXPECT_EQ(w(25, 26, 25, 26), "2 ");
  EXPECT_EQ(w(11, 19, 0, 5), "");
  EXPECT_EQ(w(25.5, 25.5, 9.75, 9.75), "3 ") << "a box touched at its corner";
}

// Each SQLite construct of the project's SQL, and what it means: the same answer on both.
TEST_P(Backends, DialectMeansTheSameOnBoth) {
  ASSERT_TRUE(db->exec(R"(CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, s TEXT COLLATE SYSTEMNOCASE, j TEXT);
      INSERT INTO t(n, s, j) VALUES (1, 'Łąka', '{"idDzialki":"12/3","Nr":"7"}');
      INSERT INTO t(n, s, j) VALUES (2, 'Zenon', '{"IDDZIALKI":"12/4"}');
      INSERT INTO t(n, s, j) VALUES (NULL, 'b', NULL);)"))
      << db->last_error();
  struct dialect_case {
    const char* construct;
    const char* sql;
    params p;
    value expected;
  };
  const dialect_case cases[] = {
      {"? parameters in order", "SELECT ? || '-' || ?", {std::string("a"), std::string("b")}, std::string("a-b")},
      {"?n numbered parameters", "SELECT ?2 || ?1", {std::string("a"), std::string("b")}, std::string("ba")},
      {"? inside strings and comments is text", "SELECT '?' || ? -- ?\n", {std::string("x")}, std::string("?x")},
      {"quotes doubled inside literals", R"(SELECT 'it''s' || "a""b")", {}, std::string("it's" "a\"b")},
      {"ifnull", "SELECT ifnull(n, 0) FROM t WHERE s = 'b'", {}, int64_t{0}},
      {"ifnull of a missing number shown as a text", "SELECT ifnull(n, 'NULL') FROM t WHERE s = 'b'", {},
       std::string("NULL")},
      {"ifnull of a text", "SELECT ifnull(j, 'brak') FROM t WHERE n IS NULL", {}, std::string("brak")},
      {"printf %d and %s", "SELECT printf('%d-%s', n, s) FROM t WHERE n = 2", {}, std::string("2-Zenon")},
      {"printf %.2f", "SELECT printf('%.2f', 2.5)", {}, std::string("2.50")},
      {"printf zero-padded", "SELECT printf('%05d', 42)", {}, std::string("00042")},
      {"printf left-aligned and %%", "SELECT printf('%-3s|%%', 'a')", {}, std::string("a  |%")},
      {"substr from and length", "SELECT substr('abcdef', 2, 3)", {}, std::string("bcd")},
      {"substr from the end", "SELECT substr('abcdef', -2)", {}, std::string("ef")},
      {"substr of letters, not bytes", "SELECT substr(s, 2, 2) FROM t WHERE n = 1", {}, std::string("ąk")},
      {"substr of a number", "SELECT substr(n + 12344, 2, 2) FROM t WHERE n = 1", {}, std::string("23")},
      {"substr nested in ifnull", "SELECT ifnull(substr(j, 1, 1), '-') FROM t WHERE n IS NULL", {}, std::string("-")},
      {"double-quoted word naming nothing is a literal", R"(SELECT "abc")", {}, std::string("abc")},
      {"double-quoted word naming a column is the column", R"(SELECT "s" FROM t WHERE n = 2)", {},
       std::string("Zenon")},
      {"names in any case", "SELECT S FROM T WHERE N = 2", {}, std::string("Zenon")},
      {"jsonget with a literal member", R"(SELECT n FROM t WHERE jsonget(j, "idDzialki") = ?)",
       {std::string("12/4")}, int64_t{2}},
      {"jsonget of an array as compact text", R"(SELECT jsonget('{"a": [ "g1" , {"k" : "x y"} ]}', 'A'))", {},
       std::string(R"(["g1",{"k":"x y"}])")},
      {"jsonget first of repeated names", R"(SELECT jsonget('{"n":"1","N":"2"}', 'n'))", {}, std::string("1")},
      {"jsonget absent member", R"(SELECT jsonget(j, "brak") FROM t WHERE n = 1)", {}, std::monostate{}},
      {"column collation SYSTEMNOCASE", "SELECT n FROM t WHERE s = 'ŁĄKA'", {}, int64_t{1}},
      {"COLLATE SYSTEMNOCASE in an expression", "SELECT ? = ? COLLATE SYSTEMNOCASE",
       {std::string("ŻÓŁĆ"), std::string("żółć")}, int64_t{1}},
      {"SYSTEMNOCASE keeps letters apart", "SELECT 'Łódź' = 'Lodz' COLLATE SYSTEMNOCASE", {}, int64_t{0}},
      {"LIKE ignores ASCII case", "SELECT n FROM t WHERE s LIKE 'zen%'", {}, int64_t{2}},
      {"NOT LIKE", "SELECT count(*) FROM t WHERE s NOT LIKE 'zen%'", {}, int64_t{2}},
      {"blob literal", "SELECT length(x'00ff07')", {}, int64_t{3}},
      {"typeof integer", "SELECT typeof(n) FROM t WHERE n = 1", {}, std::string("integer")},
      {"typeof text", "SELECT typeof(s) FROM t WHERE n = 1", {}, std::string("text")},
      {"typeof NULL", "SELECT typeof(n) FROM t WHERE s = 'b'", {}, std::string("null")},
      {"count is an integer", "SELECT count(*) FROM t", {}, int64_t{3}},
      {"sum of integers is an integer", "SELECT sum(n) FROM t", {}, int64_t{3}},
      {"text joined to a number", "SELECT 'n' || n FROM t WHERE n = 2", {}, std::string("n2")},
      {"instr from 1", R"(SELECT instr(j, '"Nr"') FROM t WHERE n = 1)", {}, int64_t{21}},
      {"instr not found", "SELECT instr(s, 'x') FROM t WHERE n = 1", {}, int64_t{0}},
      {"hex of a blob", "SELECT hex(x'00ff07')", {}, std::string("00FF07")},
      {"hex of a text, its UTF-8 bytes", "SELECT hex(s) FROM t WHERE n = 1", {}, std::string("C581C4856B61")},
      {"group_concat with ',' leaving NULLs out", "SELECT group_concat(j) FROM (SELECT j FROM t WHERE n IS NULL OR n = 2) q",
       {}, std::string(R"({"IDDZIALKI":"12/4"})")},
      {"a number alone as the condition", "SELECT count(*) FROM t WHERE 1", {}, int64_t{3}},
      {"zero alone as the condition, then a clause", "SELECT count(*) FROM t WHERE 0 LIMIT 1", {}, int64_t{0}},
      {"a number alone beside another condition", "SELECT count(*) FROM t WHERE n = 1 AND 1", {}, int64_t{1}},
      {"a number compared stays a number", "SELECT count(*) FROM t WHERE 2 = n", {}, int64_t{1}},
      {"group_concat with a separator", "SELECT group_concat(s, '; ') FROM (SELECT s FROM t WHERE n IS NOT NULL ORDER BY n) q",
       {}, std::string("Łąka; Zenon")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.construct);
    EXPECT_EQ(scalar(*db, c.sql, c.p), c.expected) << c.sql << ": " << db->last_error();
  }
  EXPECT_EQ(texts(*db, "SELECT s FROM t WHERE s <> 'Łąka' ORDER BY s COLLATE SYSTEMNOCASE"),
            (std::vector<std::string>{"b", "Zenon"}));
  // The Polish order on both: the alphabet's letters after their plain ones, unit numbers by value.
  ASSERT_TRUE(db->exec(R"(CREATE TABLE p(s TEXT);
      INSERT INTO p VALUES ('Żak'); INSERT INTO p VALUES ('Zając'); INSERT INTO p VALUES ('Łukasik');
      INSERT INTO p VALUES ('Lis'); INSERT INTO p VALUES ('Ćwik'); INSERT INTO p VALUES ('G10');
      INSERT INTO p VALUES ('G4'); INSERT INTO p VALUES ('G106');)"))
      << db->last_error();
  EXPECT_EQ(texts(*db, "SELECT s FROM p ORDER BY s COLLATE POLISH"),
            (std::vector<std::string>{"Ćwik", "G4", "G10", "G106", "Lis", "Łukasik", "Zając", "Żak"}))
      << db->last_error();
  EXPECT_TRUE(db->exec("PRAGMA cache_size=100; UPDATE t SET n = 5 WHERE n IS NULL"));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM t WHERE n = 5"), value(int64_t{1}));
}

// A bulk write inside a transaction (what an import does): the rows stored, ids and values,
// are those the same inserts give one at a time; reads in between see every row so far; a
// rolled-back savepoint takes its rows; a refused row fails the transaction and leaves
// nothing of it.
TEST_P(Backends, RowsInsertedInATransactionAreStoredAsOneByOne) {
  ASSERT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, x FLOAT, s TEXT, b BLOB)"));
  ASSERT_TRUE(db->exec("CREATE TABLE u(k TEXT UNIQUE)"));  // no ID column
  struct row {
    int64_t id;
    value n, x, s, b;
  };
  std::vector<row> written;
  const auto kind = [](int i, value v) { return i % 7 == 3 ? value() : v; };  // NULLs among them
  {
    transaction tx = db->begin();
    ASSERT_TRUE(tx.active()) << db->last_error();
    statement ins = db->prepare("insert into t (n, x, s, b) values (?, ?, ?, ?)");
    statement other = db->prepare("insert into u (k) values (?)");
    ASSERT_TRUE(ins.valid() && other.valid()) << db->last_error();
    // Over two batches' worth, the other table's rows between.
    for (int i = 0; i < 1234; ++i) {
      const std::string text = "wiersz '" + std::to_string(i) + "\" ąę";
      const blob bytes{std::byte{0}, std::byte(i % 256), std::byte{'\''}};
      row r{0, kind(i, int64_t{i * 1000003LL}), kind(i + 1, i / 8.0), kind(i + 2, text), kind(i + 4, bytes)};
      ASSERT_TRUE(ins.bind_all({r.n, r.x, r.s, r.b}));
      ASSERT_EQ(ins.step(), step_result::done) << i << ": " << db->last_error();
      r.id = db->last_insert_id();
      EXPECT_EQ(db->changes(), 1);
      ins.reset();
      if (!written.empty()) EXPECT_GT(r.id, written.back().id) << i;
      written.push_back(r);
      if (i % 10 == 0) {
        ASSERT_TRUE(other.bind_all({value(std::to_string(i))}));
        ASSERT_EQ(other.step(), step_result::done) << db->last_error();
        other.reset();
      }
      if (i == 777) {
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM t"), value(int64_t{778}));
        EXPECT_EQ(scalar(*db, "SELECT s FROM t WHERE id = ?", {written[776].id}), written[776].s);
      }
    }
    // A savepoint rolled back takes the rows written since.
    {
      transaction inner = db->begin();
      ASSERT_TRUE(db->exec("insert into t (n) values (-1)"));
      statement one = db->prepare("insert into t (n, x, s, b) values (?, ?, ?, ?)");
      ASSERT_TRUE(one.bind_all({value(int64_t{-2}), value(), value(), value()}));
      ASSERT_EQ(one.step(), step_result::done) << db->last_error();
    }
    EXPECT_TRUE(tx.commit()) << db->last_error();
  }
  statement q = db->prepare("SELECT id, n, x, s, b FROM t ORDER BY id");
  size_t i = 0;
  for (; q.step() == step_result::row; ++i) {
    ASSERT_LT(i, written.size());
    SCOPED_TRACE(i);
    EXPECT_EQ(q.column(0), value(written[i].id));
    EXPECT_EQ(q.column(1), written[i].n);
    EXPECT_EQ(q.column(2), written[i].x);
    EXPECT_EQ(q.column(3), written[i].s);
    EXPECT_EQ(q.column(4), written[i].b);
  }
  EXPECT_EQ(i, written.size());
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM u"), value(int64_t{124}));
  // A row added afterwards, out of any transaction, takes an ID above all of them.
  ASSERT_TRUE(db->exec("insert into t (n) values (5)"));
  EXPECT_GT(db->last_insert_id(), written.back().id);

  // A refused row (a key already there) is told at its insert on a file, on a server at the
  // latest by the commit, which then fails: a writer that stops at the refusal, as an import
  // does, leaves nothing of the transaction either way.
  {
    transaction tx = db->begin();
    statement ins = db->prepare("insert into t (n, x, s, b) values (?, ?, ?, ?)");
    statement other = db->prepare("insert into u (k) values (?)");
    bool refused = false;
    // Enough rows for whole batches, the refused one in the first.
    for (int k = 0; k < 1100 && !refused; ++k) {
      ASSERT_TRUE(ins.bind_all({value(int64_t{k}), value(), value(), value()}));
      refused = ins.step() != step_result::done;
      ins.reset();
      ASSERT_TRUE(other.bind_all({value(std::to_string(k == 12 ? 0 : 5000 + k))}));
      refused = refused || other.step() != step_result::done;
      other.reset();
    }
    if (refused) tx.rollback();
    else EXPECT_FALSE(tx.commit());
  }
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM t"), value(static_cast<int64_t>(written.size() + 1)));
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM u"), value(int64_t{124}));
}

// A refused row is told with its own reason: on a file by its insert, on a server (which writes
// rows in batches) by every statement after it until the rollback, a statement the server has no
// use for (a file's PRAGMA) included, so the later ones do not say only that the transaction is
// aborted. The rollback ends it, and nothing of the transaction stays.
TEST_P(Backends, ARefusedRowIsToldWithItsOwnReasonUntilTheRollback) {
  ASSERT_TRUE(db->exec("CREATE TABLE u(k TEXT UNIQUE)"));
  ASSERT_TRUE(db->exec("insert into u (k) values ('a')"));
  const auto powod = [&] {
    std::string e = db->last_error();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e.find("unique") != std::string::npos;
  };
  for (const int wiersze : {3, 1500}) {  // the refused row last of a short run, and after whole batches
    SCOPED_TRACE(wiersze);
    transaction tx = db->begin();
    statement ins = db->prepare("insert into u (k) values (?)");
    bool powiedziany = false;
    for (int i = 0; i < wiersze && !powiedziany; ++i) {
      ASSERT_TRUE(ins.bind_all({value(i + 1 == wiersze ? std::string("a") : "b" + std::to_string(i))}));
      powiedziany = ins.step() != step_result::done;
      if (powiedziany) EXPECT_TRUE(powod()) << db->last_error();
      ins.reset();
    }
    if (powiedziany) {
      EXPECT_FALSE(db->is_server() && wiersze == 3) << "a short run is held until the next statement";
      continue;
    }
    EXPECT_TRUE(db->is_server());
    EXPECT_FALSE(db->exec("PRAGMA cache_size=-2000"));
    EXPECT_TRUE(powod()) << db->last_error();
    EXPECT_FALSE(db->exec("CREATE INDEX u_k ON u(k)"));
    EXPECT_TRUE(powod()) << db->last_error();
    statement q = db->prepare("SELECT count(*) FROM u");
    EXPECT_NE(q.step(), step_result::row);
    EXPECT_TRUE(powod()) << db->last_error();
    EXPECT_FALSE(tx.commit());
    EXPECT_TRUE(powod()) << db->last_error();
  }
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM u"), value(int64_t{1}));
  EXPECT_TRUE(db->exec("insert into u (k) values ('c')")) << "the connection writes again after the rollback";
}

// A statement the server refuses inside a transaction aborts it there: every later statement
// (run as text, prepared, stepped) and the commit are told that statement's reason, not that
// the transaction is aborted. A file's transaction goes on after a refused statement.
TEST_P(Backends, AStatementRefusedInATransactionIsToldByEveryLaterOne) {
  ASSERT_TRUE(db->exec("CREATE TABLE u(k TEXT UNIQUE); insert into u (k) values ('a'); insert into u (k) values ('b')"));
  const auto powod = [&] {
    std::string e = db->last_error();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e.find("unique") != std::string::npos && e.find("aborted") == std::string::npos;
  };
  transaction tx = db->begin();
  ASSERT_TRUE(tx.active());
  EXPECT_FALSE(db->exec("update u set k = 'a' where k = 'b'"));
  EXPECT_TRUE(powod()) << db->last_error();
  if (!db->is_server()) {
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM u"), value(int64_t{2}));
    EXPECT_TRUE(tx.commit()) << db->last_error();
    return;
  }
  EXPECT_FALSE(db->exec("insert into u (k) values ('c')"));
  EXPECT_TRUE(powod()) << db->last_error();
  statement q = db->prepare("SELECT k FROM u WHERE k = ?");
  EXPECT_FALSE(q.valid());
  EXPECT_TRUE(powod()) << db->last_error();
  EXPECT_FALSE(tx.commit());
  EXPECT_TRUE(powod()) << db->last_error();
  // A refusal of the next transaction is told as its own.
  transaction tx2 = db->begin();
  EXPECT_FALSE(db->exec("insert into brak (k) values ('c')"));
  EXPECT_FALSE(db->exec("insert into u (k) values ('c')"));
  EXPECT_NE(db->last_error().find("brak"), std::string::npos) << db->last_error();
}

// A query reading members runs where the server chooses parallel plans (a large project): on a
// schema set up now, and on one set up by the former version, whose jsonget could not run in
// them. Its owner's next opening replaces the functions; a surveyor, who may not, reads on.
TEST(ServerConnection, MembersAreReadUnderParallelPlansOnNewAndFormerSchemas) {
  if (test::test_server().empty()) GTEST_SKIP() << test::no_server_message;
  const char* zapytanie = "SELECT count(*) FROM t WHERE jsonget(j, 'a') <> ''";
  const auto rownolegle = [](connection& c) {
    std::string plan;
    for (const auto& linia : texts(c, "EXPLAIN SELECT count(*) FROM t")) plan += linia + "\n";
    return plan.find("Gather") != std::string::npos;
  };
  for (const bool dawny : {false, true}) {
    SCOPED_TRACE(dawny ? "former schema" : "schema of now");
    test::server_schema schema;
    {
      auto c = schema.open();
      ASSERT_TRUE(c);
      ASSERT_TRUE(c->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, j TEXT)"));
      ASSERT_TRUE(c->exec("INSERT INTO t(j) VALUES ('{\"a\":\"1\"}'), ('{\"a\":\"\"}'), ('nie json'), (NULL)"));
      ASSERT_TRUE(c->exec_server_sql("GRANT USAGE ON SCHEMA \"" + schema.name() + "\" TO " + test::surveyor_role +
                                     "; GRANT SELECT ON ALL TABLES IN SCHEMA \"" + schema.name() + "\" TO " + test::surveyor_role));
      if (dawny)
        ASSERT_TRUE(c->exec_server_sql(
            "CREATE OR REPLACE FUNCTION jsonget(j text, member text) RETURNS text LANGUAGE plpgsql IMMUTABLE "
            "PARALLEL SAFE AS $f$ DECLARE r record; BEGIN IF j IS NULL OR member IS NULL THEN RETURN NULL; END IF; "
            "BEGIN FOR r IN SELECT key, value FROM json_each(j::json) LOOP IF lower(r.key) = lower(member) THEN "
            "RETURN r.value #>> '{}'; END IF; END LOOP; EXCEPTION WHEN others THEN RETURN NULL; END; RETURN NULL; "
            "END $f$; DROP FUNCTION kit_dialect_9(); "
            "CREATE FUNCTION kit_dialect_7() RETURNS int LANGUAGE sql IMMUTABLE AS $f$ SELECT 7 $f$"))
            << c->last_error();
    }
    for (const bool geodeta : {true, false}) {
      SCOPED_TRACE(geodeta ? "a surveyor" : "the owner");
      auto c = connection::open_server((geodeta ? test::surveyor_server() : test::test_server()) + test::parallel_plans_forced,
                                       {.schema = schema.name(), .create = false});
      ASSERT_TRUE(c.has_value()) << c.error().text;
      EXPECT_EQ(scalar(**c, zapytanie), value(int64_t{1})) << (*c)->last_error();
      if (!dawny) EXPECT_TRUE(rownolegle(**c)) << "the server chooses parallel plans here";
    }
    // The owner replaced the former functions: every role's queries may run in parallel again.
    auto c = connection::open_server(test::surveyor_server() + test::parallel_plans_forced,
                                     {.schema = schema.name(), .create = false});
    ASSERT_TRUE(c.has_value()) << c.error().text;
    EXPECT_TRUE(rownolegle(**c));
    EXPECT_EQ(scalar(**c, zapytanie), value(int64_t{1})) << (*c)->last_error();
  }
}

}  // namespace
}  // namespace kit::db
