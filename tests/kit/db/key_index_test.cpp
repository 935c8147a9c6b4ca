#include "kit/db/key_index.h"

#include <gtest/gtest.h>

#include "kit/db/store.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

model ids_model() {
  model m;
  m.tables.push_back({"Obj", {{"Typ", col_type::text}, {"GML_Id", col_type::text, "SYSTEMNOCASE"}}, {"GML_Id"}});
  return m;
}

void dodaj(store& db, const char* gml_id) {
  record r = db.new_record("Obj");
  r["Typ"] = std::string("X");
  if (gml_id) r["GML_Id"] = std::string(gml_id);
  ASSERT_GT(db.add("Obj", r), 0);
}

// The index finds the rows "(gml_id=?)" finds under the project's case-blind collation, in id order.
TEST(KeyIndex, FindsWhatTheEqualityFinds) {
  dira::test::temp_dir dir;
  auto s = store::open(dir / "p.kk5", ids_model());
  ASSERT_TRUE(s);
  store& db = **s;
  for (const char* g : std::initializer_list<const char*>{"PL.1_a", "pl.1_A", "PL.1_b", nullptr, "", "PL.1_a ", "PL.1_b", "PL.1_c", "PL.1_A"})
    dodaj(db, g);
  const auto ix = key_index::build(db, "Obj", "GML_Id");
  ASSERT_TRUE(ix);
  for (const char* key : {"PL.1_a", "PL.1_A", "pl.1_a", "PL.1_b", "PL.1_c", "PL.1_a ", "", "PL.1_", "PL.1_d", "%"}) {
    SCOPED_TRACE(std::string("'") + key + "'");
    const auto sql = db.execute_list("select id from obj where gml_id=? order by id", {value(std::string(key))});
    ASSERT_TRUE(sql);
    std::vector<int64_t> expected;
    for (const auto& row : sql->rows) expected.push_back(std::get<int64_t>(row[0]));
    const auto found = ix->find(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::vector<int64_t>(found->begin(), found->end()), expected);
  }
  // Hand count of the fixture: "PL.1_a" in three cases, rows 1, 2 and 9.
  EXPECT_EQ(ix->find("pl.1_a")->size(), 3u);
  // A key outside ASCII may fold to a stored one: the index does not answer it.
  EXPECT_FALSE(ix->find("PL.1_\xC4\x85"));
}

// A stored value outside ASCII: no index, SQL answers for the table.
TEST(KeyIndex, NoIndexOverValuesOutsideAscii) {
  dira::test::temp_dir dir;
  auto s = store::open(dir / "p.kk5", ids_model());
  ASSERT_TRUE(s);
  dodaj(**s, "PL.1_a");
  dodaj(**s, "PL.1_\xC5\x81\xC3\xB3" "d\xC5\xBA");
  EXPECT_FALSE(key_index::build(**s, "Obj", "GML_Id"));
  EXPECT_FALSE(key_index::build(**s, "Brak", "GML_Id"));
}

}  // namespace
}  // namespace kit::db
