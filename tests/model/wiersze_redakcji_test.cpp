// The one rule of a redaction row: the class the map redaction writes, "RED_" and the symbol
// code, the prefix read in either case of its letters, in C++ and in the SQL of both backends.
#include "model/wiersze_redakcji.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

const struct {
  const char* typ;
  bool redakcja;
} przypadki[] = {
    {"RED_EGBP04_02", true}, {"RED_SUSM06", true},  {"RED_", true},         {"red_SUWX", true},
    {"Red_Notatki", true},   {"rED_X", true},       {"REDAKCJA", false},    {"REDX_SUSM06", false},
    {"RED", false},          {"RED-SUSM06", false}, {"XRED_SUSM06", false}, {"EGB_DzialkaEwidencyjna", false},
    {"", false},
};

TEST(WierszeRedakcji, TheClassAsTheRedactionWritesItInEitherCase) {
  for (const auto& p : przypadki) EXPECT_EQ(wiersz_redakcji(p.typ), p.redakcja) << p.typ;
  EXPECT_EQ(klasa_redakcji("SUSM06"), "RED_SUSM06");
  EXPECT_TRUE(wiersz_redakcji(klasa_redakcji("egbp")));
}

// The SQL condition takes the rows the C++ rule takes, no more ("REDX..." is what a LIKE 'RED_%'
// would have taken too).
TEST(WierszeRedakcji, TheSqlConditionTakesTheSameRows) {
  test::temp_dir dir;
  auto db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  for (const auto& p : przypadki) {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string(p.typ);
    ASSERT_GT(db->add("Obj", r), 0);
  }
  const auto t = db->execute_list("select typ from obj where " + std::string(sql_wiersz_redakcji) + " order by id");
  ASSERT_TRUE(t);
  std::vector<std::string> wybrane, oczekiwane;
  for (const auto& w : t->rows) wybrane.push_back(var_txt(w[0]));
  for (const auto& p : przypadki)
    if (p.redakcja) oczekiwane.emplace_back(p.typ);
  EXPECT_EQ(wybrane, oczekiwane);
}

}  // namespace
}  // namespace dira
