/*
 * Runs SQL against a real project store and checks the in-memory table each load fills: column
 * kinds and text sizes, nulls, indexes, added columns, and what a failed load leaves behind. The
 * fixture opens a new store in a temporary folder for each test and puts three Obj rows in it, so
 * the expected counts and values below depend on that seed. Tests load through the sql_do_mem
 * variants, then compare the layout with a short list of name, kind and size. The last test needs
 * no store and checks fixed layouts made by plain functions.
 */
#include "common/sql_mem.h"

#include <gtest/gtest.h>

#include "model/project_model.h"
#include "support/test_support.h"

namespace {

using kit::mem::ftype;

class sql_mem : public testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so tests may use m_store without
  // checking it.
  void SetUp() override {
    auto s = kit::db::store::open(m_dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(s.has_value()) << s.error().text;
    m_store = std::move(*s);
    ASSERT_TRUE(m_store->execute(
        "insert into Obj (Typ, GML_Id, Attr, Kolor, Tag, TagStr) values "
        "('EGB_DzialkaEwidencyjna', 'PL.1', '{\"idDzialki\":\"1\"}', 5, NULL, ''),"
        "('EGB_Budynek', 'PL.2', NULL, NULL, 1, 'x')"));
    // The third row goes in through the record calls instead of raw SQL; the test that reads Time
    // steps to this row for its stamp.
    auto obj = m_store->new_record("Obj");
    obj["Typ"] = std::string("Punkty");
    obj["X"] = kit::value(kit::blob{});
    ASSERT_GT(m_store->add("Obj", obj), 0);
  }
  // Declared before m_store so that it is destroyed after it: the store goes while its folder
  // still exists.
  dira::test::temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_store;
};

struct col {
  std::string name;
  ftype type;
  int size = 0;
};

std::vector<col> columns(const kit::mem::table& t) {
  std::vector<col> out;
  for (int i = 0; i < t.field_count(); ++i) out.push_back({t.field(i).name, t.field(i).type, t.field(i).size});
  return out;
}

// The size assertion returns from this helper only, not from the calling test; it keeps the loop
// from indexing past the shorter list.
void expect_columns(const kit::mem::table& t, const std::vector<col>& want) {
  auto got = columns(t);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].type, want[i].type);
    // Size counts for text columns alone, which is why the expected lists leave it out for other
    // kinds.
    if (want[i].type == ftype::text) {
      EXPECT_EQ(got[i].size, want[i].size);
    }
  }
}

TEST_F(sql_mem, columns_follow_the_result) {
  struct row {
    const char* name;
    const char* sql;
    std::vector<col> cols;
  };
  // The queries are in lower case, yet table columns come back in their declared spelling (gml_id
  // gives GML_Id), while an alias such as m_opis stays as written.
  const row rows[] = {
      {"ids and texts", "select id, typ, gml_id from obj",
       {{"ID", ftype::int32}, {"Typ", ftype::text, 250}, {"GML_Id", ftype::text, 250}}},
      {"json and m_ columns are memo", "select attr, typ || 'x' as m_opis from obj",
       {{"Attr", ftype::memo}, {"m_opis", ftype::memo}}},
      {"arrays and creation stamps get no column", "select x, created, time, typ from obj",
       {{"Time", ftype::date_time}, {"Typ", ftype::text, 250}}},
      {"integers, floats and computed numbers", "select kolor, angle, count(*) as n from obj group by kolor",
       {{"Kolor", ftype::int32}, {"Angle", ftype::float64}, {"n", ftype::int32}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    kit::mem::table t;
    ASSERT_TRUE(dira::sql_do_mem(m_store.get(), t, r.sql));
    expect_columns(t, r.cols);
  }
}

TEST_F(sql_mem, memo_list_applies_to_one_load) {
  kit::mem::table t;
  const char* sql = "select typ as nazwa, typ as adres, typ as nazw, typ as inna from obj";
  // "nazw" is no entry of the list but is part of "nazwa", and it too becomes a memo; "inna"
  // occurs nowhere in the list and stays text.
  ASSERT_TRUE(dira::sql_do_mem_rest(m_store.get(), t, sql, {}, {}, {}, "nazwa,adres"));
  expect_columns(t, {{"nazwa", ftype::memo}, {"adres", ftype::memo}, {"nazw", ftype::memo}, {"inna", ftype::text, 250}});
  ASSERT_TRUE(dira::sql_do_mem(m_store.get(), t, sql));
  EXPECT_EQ(t.field(0).type, ftype::text);
}

TEST_F(sql_mem, values_nulls_indexes_and_extra_columns) {
  kit::mem::table t;
  // The bound 0 lets all three rows through, and the order by id makes the cursor steps below
  // follow the order of insertion.
  ASSERT_TRUE(dira::sql_do_mem_kol(m_store.get(), t, "select id, gml_id, tag, tagstr, time from obj where id>? order by id",
                                   "#id,gml_id", "x#f,jest#i,opis", {kit::value(int64_t{0})}));
  ASSERT_EQ(t.record_count(), 3);
  t.first();
  EXPECT_TRUE(t.is_null("Tag"));     // NULL integer
  EXPECT_TRUE(t.is_null("TagStr"));  // empty text
  t.next();
  EXPECT_EQ(t.as_int("Tag"), 1);
  EXPECT_EQ(t.as_text("TagStr"), "x");
  t.next();
  ASSERT_FALSE(t.is_null("Time"));  // the store stamped it; stamps read as dates
  EXPECT_GT(std::get<kit::date_time>(t.get("Time")).days, 40000);

  // Added columns follow those of the query, in the order given: x#f becomes float64, jest#i
  // int32, and opis, with no suffix, text of 100.
  expect_columns(t, {{"ID", ftype::int32}, {"GML_Id", ftype::text, 250}, {"Tag", ftype::int32},
                     {"TagStr", ftype::text, 250}, {"Time", ftype::date_time}, {"x", ftype::float64},
                     {"jest", ftype::int32}, {"opis", ftype::text, 100}});
  ASSERT_EQ(t.indexes().size(), 2u);
  EXPECT_EQ(t.indexes()[0].name, "id");
  // The leading # of "#id" makes the index primary and unique and is not part of its name.
  EXPECT_TRUE(t.indexes()[0].primary && t.indexes()[0].unique);
  EXPECT_EQ(t.indexes()[1].name, "gml_id");
  EXPECT_FALSE(t.indexes()[1].unique);
}

TEST_F(sql_mem, a_computed_text_named_like_an_integer_column_stays_text) {
  // The parcel lists call the identifier idd, the name of the document table's integer column.
  ASSERT_TRUE(m_store->execute("update obj set attr='{\"idDzialki\":\"146502_8.0001.5/2\"}' where gml_id='PL.1'"));
  kit::mem::table t;
  ASSERT_TRUE(dira::sql_do_mem(m_store.get(), t,
                               "select id, jsonget(attr,'idDzialki') idd from obj where typ='EGB_DzialkaEwidencyjna'"));
  expect_columns(t, {{"ID", ftype::int32}, {"idd", ftype::text, 250}});
  t.first();
  EXPECT_EQ(t.as_text("idd"), "146502_8.0001.5/2");
  // A computed number under the integer column's name keeps that column's kind.
  ASSERT_TRUE(dira::sql_do_mem(m_store.get(), t, "select max(id) as idd from obj"));
  // The same table is loaded again, so the two columns of the earlier query must give way to this
  // single one.
  expect_columns(t, {{"idd", ftype::int32}});
}

TEST_F(sql_mem, failures_keep_the_table) {
  kit::mem::table t;
  ASSERT_TRUE(dira::sql_do_mem(m_store.get(), t, "select gml_id from obj"));
  const auto zle = dira::sql_do_mem_rest(m_store.get(), t, "select nonsense from nowhere", {}, {}, {}, "gml_id");
  EXPECT_FALSE(zle);
  EXPECT_TRUE(zle.blad_bazy);
  // The three rows are those of the first load; the failed query did not clear them.
  EXPECT_EQ(t.record_count(), 3);
  // The failed load's memo columns were its own: the next load lays its texts out as texts.
  kit::mem::table u;
  ASSERT_TRUE(dira::sql_do_mem(m_store.get(), u, "select gml_id from obj"));
  expect_columns(u, {{"GML_Id", ftype::text, 250}});

  // Without a store the call also fails, but unlike a bad query it closes the table and removes
  // its fields.
  const auto bez = dira::sql_do_mem_rest(nullptr, t, "select 1", {}, {});
  EXPECT_FALSE(bez);
  EXPECT_FALSE(bez.blad_bazy) << "no project is no failure of the database";
  EXPECT_FALSE(t.active());
  EXPECT_EQ(t.field_count(), 0);
}

TEST(table_layouts, fixed_layouts) {
  struct row {
    const char* name;
    void (*lay)(kit::mem::table&);
    int columns;
    const char* first;
    const char* last;
  };
  // Names are compared with their case, so "idb" and "IDB" differ. Adding a column to a layout
  // means changing its count here, and its last name too if the column goes at the end.
  const row rows[] = {
      {"owners", dira::def_tab_wlasc, 52, "id", "i"},   {"land uses", dira::def_tab_uzytki, 10, "i", "SORT"},
      {"areas", dira::def_tab_pow, 7, "id", "idb"},     {"documents", dira::def_tab_dok, 15, "id", "opis_zm"},
      {"buildings", dira::def_tab_bud, 64, "id", "NR_DZ_ZLINK"}, {"premises", dira::def_tab_lok, 21, "id", "IDB"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    kit::mem::table t;
    r.lay(t);
    EXPECT_TRUE(t.active());
    EXPECT_EQ(t.record_count(), 0);
    ASSERT_EQ(t.field_count(), r.columns);
    EXPECT_EQ(t.field(0).name, r.first);
    EXPECT_EQ(t.field(t.field_count() - 1).name, r.last);
  }

  // Documents come ordered by their date.
  kit::mem::table dok;
  dira::def_tab_dok(dok);
  // The dates are appended out of order, so reading back 44000, 45000, 46000 shows the table's own
  // ordering and not that of insertion.
  for (double d : {45000.0, 44000.0, 46000.0}) {
    dok.append();
    dok.set("data", kit::value(kit::date_time{d}));
    dok.post();
  }
  std::vector<double> order;
  for (bool ok = dok.first(); ok && !dok.eof(); ok = dok.next())
    order.push_back(std::get<kit::date_time>(dok.get("data")).days);
  EXPECT_EQ(order, (std::vector<double>{44000, 45000, 46000}));
}

}  // namespace
