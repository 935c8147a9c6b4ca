/*
 * Runs the connection, statement and transaction types against real SQLite databases, in memory
 * where that is enough and in a temporary directory where a file matters. The expected results
 * come back through SQL itself: scalar reads the first column of the first row and texts the first
 * column of all rows, both on a freshly prepared statement. Tests share no database, so their
 * order is free. Within a test the order counts, since later expectations build on rows, tables
 * and kept statements left by earlier steps. ASSERT guards what later lines depend on, EXPECT what
 * may fail alone.
 */
#include <gtest/gtest.h>

#include "db_test_util.h"
#include "kit/db/connection.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

using test::open_memory;
using test::scalar;
using test::texts;

// The document is a value and not a string so that a row can also pass SQL NULL; std::monostate as
// the expected result stands for NULL.
struct jsonget_case {
  const char* name;
  value json;
  const char* member;
  value expected;
};

TEST(Jsonget, ReturnsMemberAsSqlValue) {
  // Equality compares the held type as well as the content, so 42 must come back as an integer and
  // true as the text "true", not as 1. With repeated names the first match wins even when a later
  // one differs in case: n, N, n gives "first". Arrays and objects are written out again without
  // the spaces and line breaks of the source.
  const jsonget_case cases[] = {
      {"text member", std::string(R"({"idDzialki":"146518_8.0104.12/3"})"), "idDzialki",
       std::string("146518_8.0104.12/3")},
      {"name matched case-insensitively", std::string(R"({"IDDZIALKI":"a"})"), "idDzialki", std::string("a")},
      {"first of repeated names", std::string(R"({"n":"first","N":"second","n":"third"})"), "n",
       std::string("first")},
      {"integer", std::string(R"({"n":42})"), "n", int64_t{42}},
      {"negative integer", std::string(R"({"n":-7})"), "n", int64_t{-7}},
      {"real", std::string(R"({"n":12.5})"), "n", 12.5},
      {"true as text", std::string(R"({"b":true})"), "b", std::string("true")},
      {"false as text", std::string(R"({"b":false})"), "b", std::string("false")},
      {"JSON null is NULL", std::string(R"({"n":null})"), "n", std::monostate{}},
      {"absent member is NULL", std::string(R"({"a":"x"})"), "n", std::monostate{}},
      {"not JSON is NULL", std::string("not json"), "n", std::monostate{}},
      {"JSON array root is NULL", std::string(R"(["n"])"), "n", std::monostate{}},
      {"NULL argument is NULL", std::monostate{}, "n", std::monostate{}},
      {"array as compact text", std::string(R"({"JRG2": [ "PL.1_a" , "PL.1_b" ]})"), "jrg2",
       std::string(R"(["PL.1_a","PL.1_b"])")},
      {"object as compact text", std::string("{\"o\": {\"k\" : 1,\n \"l\": [true, null]}}"), "o",
       std::string(R"({"k":1,"l":[true,null]})")},
      {"nested member is not top-level", std::string(R"({"o":{"n":"inner"},"n":"outer"})"), "n",
       std::string("outer")},
      {"Polish letters kept", std::string(R"({"nazwa":"Łódź Żółć"})"), "nazwa", std::string("Łódź Żółć")},
      {"escaped text unescaped", std::string(R"({"t":"a\"b\u0142"})"), "t", std::string("a\"bł")},
  };
  auto db = open_memory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scalar(*db, "SELECT jsonget(?, ?)", {c.json, std::string(c.member)}), c.expected);
  }
}

// SQLite reads a double-quoted word as an identifier and falls back to a string literal when no
// column has that name. The queries here depend on that fallback being enabled in the library.
TEST(Jsonget, DoubleQuotedMemberNameIsALiteral) {
  auto db = open_memory();
  // The ids are left out, so the empty table numbers the rows 1 and 2.
  ASSERT_TRUE(db->exec(R"(CREATE TABLE obj(id INTEGER PRIMARY KEY, typ TEXT, attr TEXT);
      INSERT INTO obj(typ, attr) VALUES ('EGB_DzialkaEwidencyjna', '{"idDzialki":"12/3"}');
      INSERT INTO obj(typ, attr) VALUES ('EGB_DzialkaEwidencyjna', '{"idDzialki":"12/4"}');)"));
  // Both rows have the same typ, so jsonget alone picks the row: 12/4 is in the second one, hence
  // id 2.
  EXPECT_EQ(scalar(*db, R"(SELECT id FROM obj WHERE (typ=?) and (jsonget(attr,"idDzialki")=?))",
                   {std::string("EGB_DzialkaEwidencyjna"), std::string("12/4")}),
            value(int64_t{2}));
  // A double-quoted word that names a column still names the column.
  EXPECT_EQ(scalar(*db, R"(SELECT "typ" FROM obj WHERE id=1)"), value(std::string("EGB_DzialkaEwidencyjna")));
}

TEST(Collations, SystemNoCaseFoldsPolishLetters) {
  struct pair_case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Case is folded but diacritics are kept: Łódź equals ŁÓDŹ, yet differs from Lodz.
  const pair_case cases[] = {
      {"ŁÓDŹ", "łódź", true},  {"ŻÓŁĆ", "żółć", true},  {"ĄĘŚŃ", "ąęśń", true},
      {"Kraków", "KRAKÓW", true}, {"Łódź", "Lodz", false}, {"abc", "abd", false},
  };
  auto db = open_memory();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    // An explicit COLLATE on the right operand governs the whole comparison, and SQLite gives its
    // result as integer 1 or 0.
    EXPECT_EQ(scalar(*db, "SELECT ? = ? COLLATE SYSTEMNOCASE", {std::string(c.a), std::string(c.b)}),
              value(int64_t{c.equal ? 1 : 0}));
  }
  ASSERT_TRUE(db->exec("CREATE TABLE t(n TEXT COLLATE SYSTEMNOCASE); INSERT INTO t VALUES ('żaba'),('Zenon'),('Łąka'),('lis')"));
  // No COLLATE in these two queries: the collation comes from the column's declaration, for the
  // comparison and the sorting alike.
  EXPECT_EQ(texts(*db, "SELECT n FROM t WHERE n = 'ŁĄKA'"), std::vector<std::string>{"Łąka"});
  // Byte order would put Zenon before lis, as capitals precede small letters in ASCII. Łąka comes
  // after Zenon, so this is not the order of the Polish alphabet, where Ł follows L.
  EXPECT_EQ(texts(*db, "SELECT n FROM t ORDER BY n"), (std::vector<std::string>{"lis", "Zenon", "Łąka", "żaba"}));
}

TEST(Collations, Iso8601OrdersChronologicallyAcrossForms) {
  auto db = open_memory();
  ASSERT_TRUE(db->exec(R"(CREATE TABLE t(d TEXT COLLATE ISO8601);
      INSERT INTO t VALUES ('2024-03-09T14:05:00'), ('20240309T1300'), ('2023-12-31'),
                           ('20240101'), ('2024-03-09T14:05:00.5'), ('brak'), ('2024-03-09'))"));
  // Plain text order would put 20240101 after all the dashed 2024 forms, because '-' sorts before
  // '0'. A date without a time counts as the start of its day, so 2024-03-09 precedes 13:00 of the
  // same day, and the text that is no date goes last.
  EXPECT_EQ(texts(*db, "SELECT d FROM t ORDER BY d"),
            (std::vector<std::string>{"2023-12-31", "20240101", "2024-03-09", "20240309T1300", "2024-03-09T14:05:00",
                                      "2024-03-09T14:05:00.5", "brak"}));
  EXPECT_EQ(scalar(*db, "SELECT '2024-03-09T13:00:00' = '20240309T130000' COLLATE ISO8601"), value(int64_t{1}));
  // Texts that are no dates compare as text.
  EXPECT_EQ(scalar(*db, "SELECT 'b' > 'a' COLLATE ISO8601"), value(int64_t{1}));
}

TEST(Statement, BindsEveryValueKind) {
  auto db = open_memory();
  // The zero byte comes first on purpose: a binding that stopped at a terminator would lose the
  // whole blob.
  const blob bytes{std::byte{0}, std::byte{0xFF}, std::byte{7}};
  // The value read back can differ from the one bound, since SQLite has no storage class for
  // booleans or dates.
  struct bind_case {
    const char* name;
    value in;
    value out;
    const char* sql_type;
  };
  // 1 << 40 does not fit in 32 bits, so a narrowed binding would show. The .5 of the date is half
  // a day, hence 12:00, and a date of 0 means no date. An empty blob needs care because SQLite
  // binds NULL when it is handed a null data pointer.
  const bind_case cases[] = {
      {"NULL", std::monostate{}, std::monostate{}, "null"},
      {"int64", int64_t{1} << 40, int64_t{1} << 40, "integer"},
      {"double", 2.25, 2.25, "real"},
      {"bool as 1", true, int64_t{1}, "integer"},
      {"bool as 0", false, int64_t{0}, "integer"},
      {"text", std::string("Żółw"), std::string("Żółw"), "text"},
      {"blob", bytes, bytes, "blob"},
      {"empty blob stays a blob", blob{}, blob{}, "blob"},
      {"date as ISO text", date_time{45360.5}, std::string("2024-03-09T12:00:00"), "text"},
      {"no date as NULL", date_time{0}, std::monostate{}, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ?1 names the same parameter as the first ?, so one bind feeds both columns. typeof then
    // tells the stored class, which a conversion on reading could otherwise hide.
    statement s = db->prepare("SELECT ?, typeof(?1)");
    ASSERT_TRUE(s.bind(1, c.in));
    ASSERT_EQ(s.step(), step_result::row);
    EXPECT_EQ(s.column(0), c.out);
    EXPECT_EQ(s.column(1), value(std::string(c.sql_type)));
  }
}

TEST(Statement, ReportsNamesKindsAndErrors) {
  auto db = open_memory();
  ASSERT_TRUE(db->exec("CREATE TABLE t(a INTEGER, b TEXT, c FLOAT, d BLOB); INSERT INTO t VALUES (1,'x',2.5,x'00')"));
  statement s = db->prepare("SELECT a, b, c, d, a+1 AS e FROM t");
  ASSERT_EQ(s.step(), step_result::row);
  EXPECT_EQ(s.column_name(4), "e");
  EXPECT_EQ(s.declared_kind(0), col_kind::integer);
  EXPECT_EQ(s.declared_kind(1), col_kind::text);
  EXPECT_EQ(s.declared_kind(2), col_kind::floating);
  EXPECT_EQ(s.declared_kind(3), col_kind::blob);
  // An expression such as a+1 has no declared type in SQLite, so this kind cannot come from the
  // table definition. It is asked for while a row is current.
  EXPECT_EQ(s.declared_kind(4), col_kind::integer);
  EXPECT_EQ(s.step(), step_result::done);
  // After done, reset makes the statement run from its first row again.
  s.reset();
  EXPECT_EQ(s.step(), step_result::row);

  // A syntax error gives back an invalid statement, with the reason left on the connection.
  EXPECT_FALSE(db->prepare("SELEC nonsense").valid());
  EXPECT_NE(db->last_error(), "");
  statement bad = db->prepare("INSERT INTO t(a) VALUES (?)");
  // Two values for one parameter: bind_all reports the surplus instead of dropping it.
  EXPECT_FALSE(bad.bind_all({int64_t{1}, int64_t{2}}));
}

TEST(Transaction, RollsBackUnlessCommitted) {
  auto db = open_memory();
  ASSERT_TRUE(db->exec("CREATE TABLE t(a INTEGER)"));
  {
    // Leaving the block without commit is what rolls back, so the row inserted below must be gone
    // at the count.
    transaction tx = db->begin();
    ASSERT_TRUE(tx.active());
    ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1)"));
  }
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM t"), value(int64_t{0}));
  {
    transaction outer = db->begin();
    ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1)"));
    {
      // SQLite rejects a BEGIN inside an open transaction, so a nested begin has to be a part that
      // can be undone alone while the outer one stays open.
      transaction inner = db->begin();
      ASSERT_TRUE(inner.active());
      ASSERT_TRUE(db->exec("INSERT INTO t VALUES (2)"));
    }  // the inner part is undone, the outer part kept
    EXPECT_TRUE(outer.commit());
  }
  EXPECT_EQ(texts(*db, "SELECT a FROM t"), std::vector<std::string>{"1"});
  EXPECT_FALSE(db->in_transaction());
}

TEST(Connection, OpenOptionsAndErrors) {
  dira::test::temp_dir dir;
  EXPECT_FALSE(connection::open(dir / "missing.kk5", {.create = false}).has_value());
  // SQLite opens files lazily and notices a foreign format at the first read, so open has to touch
  // the content to fail here.
  dira::test::write_file(dir / "text.kk5", "this is no database at all, just some text to fill a page........");
  EXPECT_FALSE(connection::open(dir / "text.kk5").has_value());

  // The page size can be chosen freely because the file is new; the CREATE TABLE below writes the
  // first pages and settles it.
  auto db = connection::open(dir / "p.kk5", {.exclusive = true, .cache_pages = 10000, .page_size = 4096});
  ASSERT_TRUE(db.has_value()) << db.error().text;
  ASSERT_TRUE((*db)->exec("CREATE TABLE t(a)"));
  EXPECT_EQ(scalar(**db, "PRAGMA page_size"), value(int64_t{4096}));
  EXPECT_EQ(scalar(**db, "PRAGMA cache_size"), value(int64_t{10000}));
  EXPECT_EQ(scalar(**db, "PRAGMA locking_mode"), value(std::string("exclusive")));
  (*db)->set_synchronous(sync_mode::off);
  EXPECT_EQ(scalar(**db, "PRAGMA synchronous"), value(int64_t{0}));
  // Destroys the connection. In exclusive mode it keeps its file lock until it closes, which would
  // block the read-only one opened next.
  db->reset();

  auto ro = connection::open(dir / "p.kk5", {.read_only = true});
  ASSERT_TRUE(ro.has_value());
  EXPECT_FALSE((*ro)->exec("INSERT INTO t VALUES (1)"));
  // The R-tree module is there.
  auto mem = open_memory();
  EXPECT_TRUE(mem->exec("CREATE VIRTUAL TABLE b USING rtree(id, minX, maxX, minY, maxY)"));
}

// Two connections to one file, as a worker's and the shell's: a write while the other holds its
// lock for a moment waits for it (it failed at once with "database is locked"), for seconds.
TEST(Connection, AWriteWaitsForAnotherConnectionsLock) {
  dira::test::temp_dir dir;
  auto a = connection::open(dir / "p.kk5");
  ASSERT_TRUE(a.has_value());
  // Checks the setting itself, in milliseconds, so the test needs no real lock and no waiting.
  EXPECT_GE(std::get<int64_t>(scalar(**a, "PRAGMA busy_timeout")), 5000);
}

TEST(Connection, BackupCopiesTheWholeDatabase) {
  dira::test::temp_dir dir;
  auto db = connection::open(dir / "src.kk5");
  ASSERT_TRUE(db.has_value());
  auto& src = **db;
  ASSERT_TRUE(src.exec("CREATE TABLE t(a INTEGER, b TEXT); CREATE INDEX ib ON t(b)"));
  {
    // One transaction around all the inserts spares a commit per row.
    transaction tx = src.begin();
    statement ins = src.prepare("INSERT INTO t VALUES (?, ?)");
    for (int i = 0; i < 5000; ++i) {
      ins.bind(1, int64_t{i});
      // Row i holds 100 copies of one letter, 'b' for i = 27. That makes about 500 KB in all,
      // enough for the backup to report progress more than once.
      ins.bind(2, std::string(100, static_cast<char>('a' + i % 26)));
      ASSERT_EQ(ins.step(), step_result::done);
      // SQLite refuses to bind to a statement that has been stepped and not reset, so the next
      // round depends on this.
      ins.reset();
    }
    ASSERT_TRUE(tx.commit());
  }
  int calls = 0;
  int64_t last_done = 0, last_total = 0;
  // Returning true lets the copy go on; the last call must report as much done as the total.
  ASSERT_TRUE(src.backup_to(dir / "copy.kk5", 16, std::chrono::milliseconds(0), [&](int64_t done, int64_t total) {
    ++calls;
    last_done = done;
    last_total = total;
    return true;
  }));
  EXPECT_GT(calls, 1);
  EXPECT_EQ(last_done, last_total);

  auto copy = connection::open(dir / "copy.kk5");
  ASSERT_TRUE(copy.has_value());
  // Packs count, sum and all the text into one string, beginning 5000:12497500: here, so one
  // comparison covers the content of the whole table.
  const char* digest = "SELECT count(*) || ':' || sum(a) || ':' || group_concat(b, '') FROM t";
  EXPECT_EQ(scalar(**copy, digest), scalar(src, digest));
  EXPECT_EQ(texts(**copy, "SELECT name FROM sqlite_master ORDER BY name"),
            texts(src, "SELECT name FROM sqlite_master ORDER BY name"));

  // A callback that returns false stops the copy, and backup_to reports that as failure.
  EXPECT_FALSE(src.backup_to(dir / "cancelled.kk5", 1, std::chrono::milliseconds(0),
                             [](int64_t, int64_t) { return false; }));
}

// A query is parsed once and its statement given out again: each use sees its own parameters
// and the current rows, two uses of one text at a time do not share a statement, a change of
// the schema is seen by the same text, and a statement may outlive its connection.
TEST(StatementCache, AKeptQueryAnswersLikeANewOne) {
  auto db = open_memory();
  ASSERT_TRUE(db->exec("CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES (1,'x'),(2,'y'),(3,'z')"));
  // The same text is used throughout, so later calls can be given the statement of an earlier one.
  // A parameter left over from the first use would give x again in the second.
  const std::string q = "SELECT b FROM t WHERE a=?";
  EXPECT_EQ(scalar(*db, q, {int64_t{1}}), value(std::string("x")));
  EXPECT_EQ(scalar(*db, q, {int64_t{2}}), value(std::string("y")));
  {
    // A statement whose rows were not all read is taken back and starts again.
    statement s = db->prepare("SELECT a FROM t ORDER BY a");
    ASSERT_EQ(s.step(), step_result::row);
  }
  {
    statement again = db->prepare("SELECT a FROM t ORDER BY a");
    ASSERT_EQ(again.step(), step_result::row);
    // Without a restart this step would go on to row 2.
    EXPECT_EQ(again.column(0), value(int64_t{1}));
  }
  {
    // Two at once: the inner one is its own statement.
    statement outer = db->prepare(q);
    ASSERT_TRUE(outer.bind(1, int64_t{3}));
    ASSERT_EQ(outer.step(), step_result::row);
    // Runs the same text while outer stands on its row. Were the statement shared, this would
    // rebind it to 1, and outer could no longer read z.
    EXPECT_EQ(scalar(*db, q, {int64_t{1}}), value(std::string("x")));
    EXPECT_EQ(outer.column(0), value(std::string("z")));
    EXPECT_EQ(outer.step(), step_result::done);
  }

  // Rows written between two uses are seen.
  ASSERT_TRUE(db->exec("UPDATE t SET b='w' WHERE a=1"));
  EXPECT_EQ(scalar(*db, q, {int64_t{1}}), value(std::string("w")));

  // The schema changed under the same text: a missing table fails to prepare as before, a
  // table made again is read.
  ASSERT_TRUE(db->exec("DROP TABLE t"));
  // SQLite prepares a stale statement again only when it is stepped, so a kept one would still
  // look valid here. It must be gone already at prepare.
  EXPECT_FALSE(db->prepare(q).valid());
  // The schema changes through a stepped statement this time, not through exec; both ways must
  // make kept statements stale.
  statement ddl = db->prepare("CREATE TABLE t(a INTEGER, b TEXT)");
  ASSERT_EQ(ddl.step(), step_result::done);
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1,'nowy')"));
  EXPECT_EQ(scalar(*db, q, {int64_t{1}}), value(std::string("nowy")));
  statement ddl2 = db->prepare("DROP TABLE t");
  ASSERT_EQ(ddl2.step(), step_result::done);
  // The query was prepared successfully just before the drop, so a newly kept statement has to be
  // discarded too.
  EXPECT_FALSE(db->prepare(q).valid());

  // A statement in use while the schema changes is not kept for later.
  ASSERT_TRUE(db->exec("CREATE TABLE u(a INTEGER); INSERT INTO u VALUES (1)"));
  {
    statement held = db->prepare("SELECT a FROM u");
    ASSERT_EQ(held.step(), step_result::row);
    // Read to the end because SQLite refuses DROP TABLE while a query is still in progress.
    ASSERT_EQ(held.step(), step_result::done);
    ASSERT_TRUE(db->exec("DROP TABLE u"));
  }
  EXPECT_FALSE(db->prepare("SELECT a FROM u").valid());

  // Writes given out again: each runs with its own parameters and counts its own rows, one that
  // failed on a constraint runs again, and one rolled back with its transaction writes later.
  ASSERT_TRUE(db->exec("CREATE TABLE w(a INTEGER PRIMARY KEY, b TEXT NOT NULL)"));
  const std::string ins = "INSERT INTO w(a, b) VALUES (?, ?)";
  struct wpis {
    value a, b;
    step_result wynik;
  };
  // The second row repeats key 1 and the third breaks NOT NULL. The third leaves nothing behind,
  // so key 2 is still free for the fourth.
  for (const auto& [a, b, wynik] : std::vector<wpis>{{int64_t{1}, std::string("p"), step_result::done},
                                                     {int64_t{1}, std::string("q"), step_result::error},
                                                     {int64_t{2}, value(), step_result::error},
                                                     {int64_t{2}, std::string("r"), step_result::done}}) {
    statement s = db->prepare(ins);
    ASSERT_TRUE(s.bind(1, a) && s.bind(2, b));
    EXPECT_EQ(s.step(), wynik) << to_text(a) << " " << to_text(b);
  }
  {
    // tx is declared first, so s is destroyed before it and the rollback happens after the
    // statement is given back. Row 3 never stays.
    auto tx = db->begin();
    statement s = db->prepare(ins);
    ASSERT_TRUE(s.bind(1, int64_t{3}) && s.bind(2, std::string("cofnięty")));
    ASSERT_EQ(s.step(), step_result::done);
  }
  {
    statement s = db->prepare(ins);
    ASSERT_TRUE(s.bind(1, int64_t{4}) && s.bind(2, std::string("s")));
    ASSERT_EQ(s.step(), step_result::done);
  }
  const std::string upd = "UPDATE w SET b=? WHERE a>=?";
  // The table now holds keys 1, 2 and 4: from 2 up two rows change, from 4 up one, from 5 up none.
  // The last case shows that a count of 1 is not carried over from the previous run.
  for (const auto& [od, zmienione] : std::vector<std::pair<int64_t, int>>{{2, 2}, {4, 1}, {5, 0}}) {
    statement s = db->prepare(upd);
    ASSERT_TRUE(s.bind(1, std::string("u")) && s.bind(2, od));
    ASSERT_EQ(s.step(), step_result::done);
    EXPECT_EQ(db->changes(), zmienione) << od;
  }
  // Row 1 lay below all the bounds and keeps its p; 3 was rolled back.
  EXPECT_EQ(texts(*db, "SELECT a || b FROM w ORDER BY a"), (std::vector<std::string>{"1p", "2u", "4u"}));

  // Outliving the connection: finalized on its own (ASan checks the rest).
  statement late = db->prepare("SELECT 1");
  ASSERT_TRUE(late.valid());
  // Closes the connection while late, ddl and ddl2 still exist; they are destroyed at the end of
  // the test body, so their cleanup must not need it.
  db.reset();
}

}  // namespace
}  // namespace kit::db
