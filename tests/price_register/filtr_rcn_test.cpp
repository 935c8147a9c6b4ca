// The download's filter as the program sends it and the server reads it back.
#include "price_register/filtr_rcn.h"

#include <gtest/gtest.h>

namespace dira {
namespace {

// Sends a full filter through JSON and back, expects an equal one, then checks the SQL text and
// the values bound to its question marks, in their order.
TEST(FiltrRcn, TheServerReadsBackWhatWasSentAndBuildsItsConditionOfValues) {
  const filtr_rcn f{.woj = "14", .pow = "1412", .gmi = "141201", .obreb = "141201_1.0001", .data_od = "2023-01-01",
                    .data_do = "2023-12-31", .rr = "2", .rt = "1", .sk = "3", .ss = "4", .tid = "A'1"};
  const auto z = filtr_z_json(filtr_do_json(f));
  ASSERT_TRUE(z) << z.error().text;
  EXPECT_EQ(*z, f);
  const auto w = warunek(f);
  // The precinct alone sets the place: woj, pow and gmi are filled too but add no condition.
  EXPECT_EQ(w.sql,
            "Teryt=? and Data>=? and Data<? and jsonget(Attr,'rr')=? and jsonget(Attr,'rt')=? and "
            "jsonget(Attr,'sk')=? and jsonget(Attr,'ss')=? and TId=?");
  ASSERT_EQ(w.p.size(), 8u);
  // The end date 2023-12-31 is bound as the next day, because the comparison is a strict
  // less-than.
  EXPECT_EQ(kit::to_text(w.p[2]), "2024-01-01") << "the last day whole";
  EXPECT_EQ(kit::to_text(w.p[7]), "A'1") << "a quote stays in the value";
  EXPECT_EQ(warunek({.woj = "02"}).sql, "Woj=?");
  EXPECT_EQ(kit::to_text(warunek({.woj = "02"}).p[0]), "2");
}

}  // namespace
}  // namespace dira
