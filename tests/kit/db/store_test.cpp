#include <gtest/gtest.h>

#include "db_test_util.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

using test::scalar;
using test::texts;

model obj_model() {
  model m;
  m.tables.push_back({"Obj",
                      {{"Created", col_type::create_stamp},
                       {"Time", col_type::mod_stamp},
                       {"Typ", col_type::text, "SYSTEMNOCASE"},
                       {"Visible", col_type::boolean},
                       {"Attr", col_type::json},
                       {"X", col_type::double_array},
                       {"Angle", col_type::floating},
                       {"Tag", col_type::int32},
                       {"koniecObiekt", col_type::date_time, "ISO8601"}},
                      {"Typ"}});
  m.tables.push_back({"Dok", {{"Nazwa", col_type::text}, {"Typ", col_type::int32}, {"Dok", col_type::blob}}, {}});
  return m;
}

// On a project file and on a schema of the test server (skipped without one).
class StoreTest : public ::testing::TestWithParam<test::backend> {
 protected:
  void SetUp() override {
    if (GetParam() == test::backend::server) {
      if (test::test_server().empty()) GTEST_SKIP() << test::no_server_message;
      schema = std::make_unique<test::server_schema>();
      auto c = schema->open();
      ASSERT_NE(c, nullptr);
      ASSERT_TRUE(ensure_schema(*c, obj_model())) << c->last_error();
      db = std::make_unique<store>(std::move(c), obj_model());
      return;
    }
    auto s = store::open(dir / "p.kk5", obj_model());
    ASSERT_TRUE(s.has_value()) << s.error().text;
    db = std::move(*s);
  }
  void TearDown() override {
    db.reset();
    schema.reset();
  }
  record obj(std::string typ, std::string attr, int64_t tag = 0) {
    record r = db->new_record("Obj");
    r["Typ"] = std::move(typ);
    r["Attr"] = std::move(attr);
    r["Tag"] = tag;
    r["Visible"] = true;
    return r;
  }
  dira::test::temp_dir dir;
  std::unique_ptr<test::server_schema> schema;
  std::unique_ptr<store> db;
};
INSTANTIATE_TEST_SUITE_P(Both, StoreTest, ::testing::Values(test::backend::file, test::backend::server),
                         test::backend_name);

// What only a project file has: a second connection to the same file, SQLite's triggers and
// pragmas, and jsonget's typed values (on the server a member is text).
class StoreFileTest : public StoreTest {};
INSTANTIATE_TEST_SUITE_P(File, StoreFileTest, ::testing::Values(test::backend::file), test::backend_name);

TEST_P(StoreTest, AddRetrieveUpdateRemove) {
  record r = obj("EGB_DzialkaEwidencyjna", R"({"idDzialki":"12/3"})");
  r["X"] = encode(std::vector<double>{1e20, 0, 5.5});
  r["Angle"] = 12.5;
  r["koniecObiekt"] = date_time{45360.5};
  const int64_t id = db->add("Obj", r);
  ASSERT_GT(id, 0);
  EXPECT_EQ(r.id, id);
  const auto* created = std::get_if<int64_t>(&r["Created"]);
  ASSERT_NE(created, nullptr);
  EXPECT_NEAR(static_cast<double>(*created), static_cast<double>(stamp_now()), 5000.0);
  EXPECT_EQ(r["Time"], r["Created"]);

  auto back = db->retrieve("Obj", id);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->id, id);
  EXPECT_EQ(back->v, r.v);  // every kind comes back in its record form
  EXPECT_EQ((*back)["visible"], value(true));
  EXPECT_EQ(decode_doubles(std::get<blob>((*back)["x"])), (std::vector<double>{1e20, 0, 5.5}));

  // Only the listed fields are read.
  auto part = db->retrieve("Obj", id, "id, attr");
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->id, id);
  EXPECT_EQ((*part)["Attr"], r["Attr"]);
  EXPECT_TRUE(is_null((*part)["Typ"]));
  EXPECT_FALSE(db->retrieve("Obj", id, "id, no_such_field").has_value());

  // Partial update: listed fields plus the modification stamp; the rest untouched.
  ASSERT_TRUE(db->execute("UPDATE Obj SET Time=0, Created=1"));
  record change = *part;
  change["Attr"] = std::string(R"({"idDzialki":"12/4"})");
  change["Typ"] = std::string("must not be written");
  ASSERT_TRUE(db->update("Obj", change, "attr"));
  back = db->retrieve("Obj", id);
  EXPECT_EQ((*back)["Attr"], value(std::string(R"({"idDzialki":"12/4"})")));
  EXPECT_EQ((*back)["Typ"], value(std::string("EGB_DzialkaEwidencyjna")));
  EXPECT_GT(std::get<int64_t>((*back)["Time"]), 0);
  EXPECT_EQ((*back)["Created"], value(int64_t{1}));
  EXPECT_FALSE(db->update("Obj", change, "attr,nothing"));

  ASSERT_TRUE(db->update_field("Obj", id, "tag", int64_t{7}));
  EXPECT_EQ(db->one_field_value("Obj", "Tag", "id=?", {id}), value(int64_t{7}));
  EXPECT_FALSE(db->one_field_value("Obj", "Tag", "id=?", {id + 1}).has_value());

  EXPECT_TRUE(db->remove("Obj", id));
  EXPECT_FALSE(db->remove("Obj", id));
  EXPECT_FALSE(db->retrieve("Obj", id).has_value());
  EXPECT_EQ(db->add("NoTable", r), 0);
}

TEST_P(StoreTest, WhereConditionsTakeBoundValuesOnly) {
  const std::string evil = "x') OR 1=1 --";
  for (const auto& [typ, idd] : std::vector<std::pair<std::string, std::string>>{
           {"EGB_DzialkaEwidencyjna", "12/3"}, {"EGB_DzialkaEwidencyjna", evil}, {"EGB_Budynek", "12/3"}}) {
    record r = obj(typ, R"({"idDzialki":")" + (idd == evil ? std::string("x') OR 1=1 --") : idd) + R"("})");
    ASSERT_GT(db->add("Obj", r), 0);
  }
  const char* where = R"((typ=?) and (attr is not null) and (jsonget(attr,"idDzialki")=?))";
  auto hit = db->retrieve("Obj", where, {std::string("egb_dzialkaewidencyjna"), std::string("12/3")}, "id");
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->id, 1);
  auto quoted = db->retrieve("Obj", where, {std::string("EGB_DzialkaEwidencyjna"), evil}, "id");
  ASSERT_TRUE(quoted.has_value());
  EXPECT_EQ(quoted->id, 2);
  EXPECT_FALSE(db->retrieve("Obj", where, {std::string("EGB_Budynek"), std::string("none")}).has_value());

  // A cursor walks the rows in SQL order, also with an ordering in the condition.
  cursor c = db->fill_prepare("Obj", "(jsonget(attr,'idDzialki') like ?) order by id desc", {std::string("12/%")});
  ASSERT_TRUE(c.valid());
  std::vector<int64_t> ids;
  for (record r; c.fill_one(r);) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{3, 1}));
  EXPECT_FALSE(db->fill_prepare("Obj", "typ=?", {}).valid());  // parameter count differs
}

TEST_P(StoreTest, BlobsRoundTrip) {
  record d = db->new_record("Dok");
  d["Nazwa"] = std::string("skan.pdf");
  const int64_t id = db->add("Dok", d);
  EXPECT_EQ(db->retrieve_blob("Dok", id, "Dok"), blob{});
  blob bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 31 % 251);
  ASSERT_TRUE(db->update_blob("Dok", id, "dok", bytes));
  EXPECT_EQ(db->retrieve_blob("Dok", id, "Dok"), bytes);
  EXPECT_FALSE(db->retrieve_blob("Dok", id + 1, "Dok").has_value());
  EXPECT_FALSE(db->update_blob("Dok", id + 1, "Dok", bytes));
  EXPECT_FALSE(db->retrieve_blob("Dok", id, "NoField").has_value());
}

TEST_P(StoreFileTest, ExecuteListTypesColumns) {
  record r = obj("EGB_Budynek", R"({"n":5,"a":["g1","g2"]})", 2);
  r["koniecObiekt"] = date_time{45360.5};
  db->add("Obj", r);
  const auto t = db->execute_list(
      "select id, typ, visible, angle, koniecobiekt, attr, x, tag, jsonget(attr,'n') as n, "
      "jsonget(attr,'a') as a, 1.5 * tag as half from obj where tag=?",
      {int64_t{2}});
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->names, (std::vector<std::string>{"ID", "Typ", "Visible", "Angle", "koniecObiekt", "Attr", "X", "Tag", "n",
                                                "a", "half"}));
  EXPECT_EQ(t->kinds, (std::vector<col_kind>{col_kind::integer, col_kind::text, col_kind::boolean, col_kind::floating,
                                             col_kind::date_time, col_kind::json, col_kind::array, col_kind::integer,
                                             col_kind::integer, col_kind::text, col_kind::floating}));
  ASSERT_EQ(t->rows.size(), 1u);
  EXPECT_EQ(t->rows[0][2], value(true));
  EXPECT_EQ(t->rows[0][4], value(date_time{45360.5}));
  EXPECT_EQ(t->rows[0][9], value(std::string(R"(["g1","g2"])")));
  // A computed column named like a model column takes that column's kind.
  const auto named = db->execute_list("select max(tag) as tag, 'x' as typ from obj");
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->kinds, (std::vector<col_kind>{col_kind::integer, col_kind::text}));
  // ... unless its values are texts: those are not that column's.
  const auto text = db->execute_list("select typ || '.1' as tag from obj");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->kinds, (std::vector<col_kind>{col_kind::text}));
  EXPECT_EQ(text->rows[0][0], value(std::string("EGB_Budynek.1")));
  EXPECT_FALSE(db->execute_list("select nothing from nowhere").has_value());
}

TEST_P(StoreFileTest, BatchReturnsIdsAndCommitsPerTransaction) {
  ASSERT_TRUE(db->execute("CREATE TABLE log(n INTEGER)"));
  // Counts the commits: each transaction of the batch bumps the data version seen by a second connection.
  auto other = connection::open(dir / "p.kk5");
  ASSERT_TRUE(other.has_value());
  batch b = db->start_batch("Obj", 4);
  std::vector<int64_t> versions;
  for (int i = 0; i < 10; ++i) {
    record r = obj("T", "{}", i);
    b.add(r);
    versions.push_back(std::get<int64_t>(scalar(**other, "SELECT count(*) FROM Obj")));
  }
  // Two full transactions of 4 rows are already written; the last 2 wait for send().
  EXPECT_EQ(versions, (std::vector<int64_t>{0, 0, 0, 4, 4, 4, 4, 8, 8, 8}));
  const auto ids = b.send();
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(texts(*other.value(), "SELECT Tag FROM Obj ORDER BY ID"),
            (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));

  // Updates and removes go the same way.
  batch u = db->start_batch("Obj", 1000);
  record r = *db->retrieve("Obj", 3);
  r["Tag"] = int64_t{30};
  u.update(r, "tag");
  u.remove(4);
  ASSERT_TRUE(u.send().has_value());
  EXPECT_EQ(db->one_field_value("Obj", "Tag", "id=?", {int64_t{3}}), value(int64_t{30}));
  EXPECT_FALSE(db->retrieve("Obj", 4).has_value());
}

TEST_P(StoreFileTest, BatchErrorKeepsEarlierTransactions) {
  ASSERT_TRUE(db->execute("CREATE TRIGGER no_bad BEFORE INSERT ON Obj WHEN NEW.Typ='bad' "
                          "BEGIN SELECT RAISE(ABORT, 'bad row'); END"));
  batch b = db->start_batch("Obj", 3);
  for (const char* typ : {"a", "b", "c", "d", "bad", "f", "g", "h"}) {
    record r = obj(typ, "{}");
    b.add(r);
  }
  EXPECT_FALSE(b.send().has_value());
  // The first transaction (a, b, c) stays; the one with the bad row is rolled back; later rows are dropped.
  EXPECT_EQ(texts(db->db(), "SELECT Typ FROM Obj ORDER BY ID"), (std::vector<std::string>{"a", "b", "c"}));

  // A failed update (no such row) fails the batch too.
  batch u = db->start_batch("Obj", 10);
  record missing = db->new_record("Obj");
  missing.id = 999;
  u.update(missing);
  EXPECT_FALSE(u.send().has_value());
  EXPECT_FALSE(db->start_batch("NoTable", 10).send().has_value());
}

TEST_P(StoreFileTest, SyncGuardRestoresFullOnEveryExit) {
  auto sync = [&] { return scalar(db->db(), "PRAGMA synchronous"); };
  db->db().set_synchronous(sync_mode::normal);
  try {
    sync_guard g(*db);
    EXPECT_EQ(sync(), value(int64_t{0}));
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(sync(), value(int64_t{2}));
}

// A model names the page size of the files it creates; a file that already has pages keeps
// its own (and its rows), an explicit option wins, and a cache given in KiB stays that memory.
TEST(StoreOpen, NewFilesTakeTheModelsPageSizeExistingOnesKeepTheirs) {
  struct przypadek {
    const char* name;
    std::optional<int> existing;  // page size of a file made before, with a row
    std::optional<int> option;
    int64_t expected;
  };
  const przypadek cases[] = {
      {"new file", std::nullopt, std::nullopt, 16384},
      {"existing file of 4 KiB pages", 4096, std::nullopt, 4096},
      {"existing file of 8 KiB pages", 8192, std::nullopt, 8192},
      {"new file, page size given", std::nullopt, 4096, 4096},
  };
  model m = obj_model();
  m.page_size = 16384;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dira::test::temp_dir dir;
    const auto file = dir / "p.kk5";
    if (c.existing) {
      auto old = store::open(file, obj_model(), {.page_size = *c.existing});
      ASSERT_TRUE(old.has_value());
      record r = (*old)->new_record("Obj");
      r["Typ"] = std::string("EGB_Budynek");
      ASSERT_GT((*old)->add("Obj", r), 0);
    }
    auto db = store::open(file, m, {.cache_kib = 4000, .page_size = c.option});
    ASSERT_TRUE(db.has_value()) << db.error().text;
    EXPECT_EQ(scalar((*db)->db(), "PRAGMA page_size"), value(c.expected));
    EXPECT_EQ(scalar((*db)->db(), "PRAGMA cache_size"), value(int64_t{-4000}));
    EXPECT_EQ(scalar((*db)->db(), "SELECT count(*) FROM Obj"), value(int64_t{c.existing ? 1 : 0}));
    EXPECT_EQ(scalar((*db)->db(), "PRAGMA integrity_check"), value(std::string("ok")));
  }
}

TEST_P(StoreTest, RecordJsonRoundTrip) {
  record r = obj("EGB_Budynek", R"({"a":["g1"]})");
  r["X"] = encode(std::vector<double>{1.5});
  r["koniecObiekt"] = date_time{45360.5};
  db->add("Obj", r);
  const std::string text = to_json(r);
  EXPECT_EQ(text.rfind(R"({"ID":1,"Created":)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("Attr":{"a":["g1"]})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("koniecObiekt":"2024-03-09T12:00:00")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("X":"AQAAAAAAAAAAAPg/")"), std::string::npos) << text;

  record back = db->new_record("Obj");
  ASSERT_TRUE(from_json(text, back));
  EXPECT_EQ(back.id, r.id);
  EXPECT_EQ(back.v, r.v);

  record listed = db->new_record("Obj");
  ASSERT_TRUE(from_json(R"([{"id":5,"TYP":"x","visible":1,"unknown":3,"attr":"{\"k\":1}"}])", listed));
  EXPECT_EQ(listed.id, 5);
  EXPECT_EQ(listed["Typ"], value(std::string("x")));
  EXPECT_EQ(listed["Visible"], value(true));
  EXPECT_EQ(listed["Attr"], value(std::string(R"({"k":1})")));

  record bad = db->new_record("Obj");
  EXPECT_FALSE(from_json("not json", bad));
  EXPECT_FALSE(from_json(R"({"X":"not base64!"})", bad));
  EXPECT_FALSE(from_json(R"({"koniecObiekt":"yesterday"})", bad));
  record no_def;
  EXPECT_FALSE(from_json("{}", no_def));
}

}  // namespace
}  // namespace kit::db
