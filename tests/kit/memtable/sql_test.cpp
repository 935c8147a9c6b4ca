#include "kit/memtable/sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::mem::field_def;
using kit::mem::ftype;
using kit::mem::sql_engine;
using kit::mem::table;

std::string txt(const char* s) { return s; }

std::vector<std::string> column(table& t, const char* field) {
  std::vector<std::string> out;
  for (bool ok = t.first(); ok; ok = t.next()) out.push_back(t.is_null(field) ? "<null>" : t.as_text(field));
  return out;
}

class land_use : public ::testing::Test {
 protected:
  void SetUp() override {
    t.define({{"i", ftype::autoinc},
              {"id", ftype::int32},
              {"OFU", ftype::text, 10},
              {"PEW", ftype::float64},
              {"data", ftype::date},
              {"ok", ftype::boolean}});
    t.create();
    struct src {
      int64_t id;
      const char* ofu;
      kit::value pew;
      const char* data;
      bool ok;
    };
    const src rows[] = {
        {1, "R", 0.5, "2020-01-02", true},    {2, "Ł", 1.25, "2021-05-06", false}, {1, "B", kit::value{}, "", true},
        {3, "R", 2.0, "2019-12-31", false},   {2, "Ps", 0.25, "2022-01-01", true},
    };
    for (const auto& r : rows) {
      t.append();
      t.set("id", r.id);
      t.set("OFU", txt(r.ofu));
      t.set("PEW", r.pew);
      t.set("data", txt(r.data));
      t.set("ok", r.ok);
      ASSERT_TRUE(t.post());
    }
    sql.register_table("tt", t);
  }
  table t;
  sql_engine sql;
};

TEST_F(land_use, delete_and_update_run_natively_and_keep_row_order) {
  struct row {
    const char* stmt;
    const char* field;
    std::vector<std::string> expected;  // the column after the statement, in insertion order
  };
  const row rows[] = {
      {"update tt set OFU='X' where id=2", "OFU", {"R", "X", "B", "R", "X"}},
      {"update TT set ofu = 'Ł''s', pew=-1 where (ofu like 'r' or pew is null) and not id=3", "OFU",
       {"Ł's", "X", "Ł's", "R", "X"}},
      {"update tt set pew=null where ofu<>'X'", "PEW", {"<null>", "1.25", "<null>", "<null>", "0.25"}},
      {"update tt set ofu='abcdefghijklmnop' where pew is not null and data>'2022-01-01'", "OFU",
       {"Ł's", "X", "Ł's", "R", "X"}},
      {"update tt set ofu='abcdefghijklmnop' where pew is not null and data>='2022-01-01'", "OFU",
       {"Ł's", "X", "Ł's", "R", "abcdefghij"}},
      {"delete from tt where ofu like '_''s'", "id", {"2", "3", "2"}},
      {"delete from tt where ok=true", "id", {"2", "3"}},
      {"delete from tt;", "id", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.stmt);
    ASSERT_TRUE(sql.exec(r.stmt)) << sql.last_error();
    EXPECT_EQ(column(t, r.field), r.expected);
  }
}

TEST_F(land_use, structure_statements) {
  ASSERT_TRUE(sql.exec("alter table tt add column adres char(5)"));
  ASSERT_TRUE(sql.exec("alter table tt add jest integer"));
  ASSERT_TRUE(sql.exec("alter table tt add x float"));
  ASSERT_TRUE(sql.exec("alter table tt add column b blob"));
  EXPECT_EQ(t.field(t.field_count() - 4).size, 5);
  EXPECT_EQ(t.field(t.field_count() - 3).type, ftype::int32);
  EXPECT_EQ(t.field(t.field_count() - 2).type, ftype::float64);
  EXPECT_EQ(t.field(t.field_count() - 1).type, ftype::blob);
  EXPECT_EQ(column(t, "adres"), (std::vector<std::string>(5, "<null>")));
  ASSERT_TRUE(sql.exec("create index id on tt (id)"));
  ASSERT_TRUE(sql.exec("create index ii on tt (data)"));
  t.set_index_name("ii");
  EXPECT_EQ(column(t, "data"), (std::vector<std::string>{"<null>", "2019-12-31", "2020-01-02", "2021-05-06", "2022-01-01"}));
  t.set_index_name("id");
  EXPECT_EQ(column(t, "OFU"), (std::vector<std::string>{"R", "B", "Ł", "Ps", "R"}));
  for (const char* bad : {"alter table nope add c integer", "alter table tt add adres integer", "alter table tt add c varchar",
                          "create index id on tt (id)", "create index q on tt (nope)", "update tt set nope=1",
                          "update tt set id=1 where nope=2", "update tt set id=", "delete from nope", "drop table tt",
                          "delete from tt where id=="}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(sql.exec(bad));
    EXPECT_FALSE(sql.last_error().empty());
  }
  EXPECT_EQ(t.record_count(), 5);
}

TEST_F(land_use, queries_run_on_a_copy_and_keep_column_kinds) {
  auto all = sql.query("select * from tt where pew > 0.3 order by data desc");
  ASSERT_TRUE(all) << sql.last_error();
  ASSERT_EQ(all->field_count(), 6);
  EXPECT_EQ(all->field(0).type, ftype::autoinc);
  EXPECT_EQ(all->field(2).type, ftype::text);
  EXPECT_EQ(all->field(2).size, 10);
  EXPECT_EQ(all->field(4).type, ftype::date);
  EXPECT_EQ(all->field(5).type, ftype::boolean);
  EXPECT_EQ(column(*all, "data"), (std::vector<std::string>{"2021-05-06", "2020-01-02", "2019-12-31"}));
  EXPECT_EQ(column(*all, "ok"), (std::vector<std::string>{"false", "true", "false"}));

  auto grouped = sql.query("select id, count(*) as n, sum(pew) as d from tt group by id order by id");
  ASSERT_TRUE(grouped) << sql.last_error();
  EXPECT_EQ(grouped->field(0).type, ftype::int32);
  EXPECT_EQ(grouped->field(1).type, ftype::int64);
  EXPECT_EQ(grouped->field(2).type, ftype::float64);
  EXPECT_EQ(column(*grouped, "n"), (std::vector<std::string>{"2", "2", "1"}));
  EXPECT_EQ(column(*grouped, "d"), (std::vector<std::string>{"0.5", "1.5", "2"}));

  auto sum = sql.query("select sum(pew) as d from tt");
  ASSERT_TRUE(sum);
  sum->first();
  EXPECT_DOUBLE_EQ(sum->as_float("d"), 4.0);

  auto polish = sql.query("select ofu from tt where ofu = 'Ł'");
  ASSERT_TRUE(polish);
  EXPECT_EQ(polish->record_count(), 1);

  for (const char* not_a_select : {"select * from nope", "attach database 'x.db' as x", "delete from tt",
                                    "with a as (select 1) delete from tt"}) {
    SCOPED_TRACE(not_a_select);
    EXPECT_FALSE(sql.query(not_a_select));
  }
  EXPECT_FALSE(sql.last_error().empty());
  EXPECT_EQ(t.record_count(), 5);  // the source stays as it was
}

}  // namespace
