#include "kit/db/ref_index.h"

#include <gtest/gtest.h>

#include "kit/db/store.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

model links_model() {
  model m;
  m.tables.push_back({"Obj",
                      {{"Typ", col_type::text, "SYSTEMNOCASE"}, {"Links", col_type::json}, {"GML_Id", col_type::text}},
                      {"Typ", "GML_Id"}});
  return m;
}

// The index answers what the LIKE over jsonget's text answers, for every kind of member text.
TEST(RefIndex, FindsWhatTheLikeQueryFinds) {
  dira::test::temp_dir dir;
  auto s = store::open(dir / "p.kk5", links_model());
  ASSERT_TRUE(s);
  store& db = **s;
  const std::pair<const char*, const char*> rows[] = {
      {"Udzial", R"({"JRG":["PL.1_u1"],"przedmiot":["PL.1_u2","PL.1_u1"]})"},
      {"Udzial", R"({"jrg":["pl.1_U1"]})"},                  // names and targets in another case
      {"Udzial", R"({"JRG":"PL.1_u1"})"},                    // a plain string: its text has no quotes
      {"Udzial", R"({"JRG":[{"href":"PL.1_u3"}],"JRG":["PL.1_u4"]})"},  // an object; first of two names
      {"Udzial", R"({"JRG":["PL.1_u10"]})"},                 // a longer id is another id
      {"Udzial", nullptr},                                   // no links
      {"Budynek", R"({"JRG":["PL.1_u1"]})"},                 // another class
      {"Udzial", R"({"JRG":["PL.1_u5","PL.1_u5"]})"},        // one row, named twice
      {"Udzial", R"(not json)"},
  };
  for (const auto& [typ, links] : rows) {
    record r = db.new_record("Obj");
    r["Typ"] = std::string(typ);
    if (links) r["Links"] = std::string(links);
    ASSERT_GT(db.add("Obj", r), 0);
  }
  const auto ix = ref_index::build(db, "Obj", "Typ", "Links", {"Udzial", "Budynek"}, {"JRG", "przedmiot"});
  ASSERT_TRUE(ix);

  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Udzial", "JRG", "PL.1_u1"}, {"udzial", "jrg", "pl.1_u1"}, {"Udzial", "przedmiot", "PL.1_u1"},
      {"Udzial", "JRG", "PL.1_u3"}, {"Udzial", "JRG", "PL.1_u4"}, {"Udzial", "JRG", "PL.1_u10"},
      {"Udzial", "JRG", "PL.1_u"},  {"Udzial", "JRG", "PL.1_u5"}, {"Budynek", "JRG", "PL.1_u1"},
      {"Udzial", "JRG", ","},       {"Udzial", "JRG", "href"},    {"Udzial", "JRG", ""},
  };
  for (const auto& [typ, member, target] : cases) {
    SCOPED_TRACE(std::string(typ) + " " + member + " " + target);
    std::string pattern = "%\"";
    for (const char* c = target; *c; ++c) {
      if (*c == '%' || *c == '_' || *c == '\\') pattern += '\\';
      pattern += *c;
    }
    pattern += "\"%";
    const auto sql = db.execute_list(
        "select id from obj where (typ=?) and (links is not null) and (jsonget(links,?) like ? escape '\\') "
        "order by id",
        {value(std::string(typ)), value(std::string(member)), value(pattern)});
    ASSERT_TRUE(sql);
    std::vector<int64_t> expected;
    for (const auto& row : sql->rows) expected.push_back(std::get<int64_t>(row[0]));
    EXPECT_TRUE(ix->covers(typ, member));
    EXPECT_EQ(ix->find(typ, member, target), expected);
  }
  EXPECT_FALSE(ix->covers("Lokal", "JRG"));
  EXPECT_FALSE(ix->covers("Udzial", "JRL"));
  EXPECT_TRUE(ix->find("Udzial", "JRG", "PL.1\"_u1").empty());
}

}  // namespace
}  // namespace kit::db
