// Memory tables ordered by parcel number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/srv_rekordy.h"

namespace dira {
namespace {

kit::mem::table dzialki(const std::string& pole, const std::vector<std::string>& numery) {
  kit::mem::table t;
  t.define({{"id", kit::mem::ftype::int32}, {pole, kit::mem::ftype::text, 50}});
  t.create();
  int id = 0;
  for (const auto& n : numery) {
    t.append();
    t.set("id", kit::value(int64_t{++id}));
    t.set(pole, kit::value(n));
    t.post();
  }
  return t;
}

std::vector<std::string> kolejnosc(kit::mem::table& t, const std::string& pole) {
  std::vector<std::string> out;
  for (t.first(); !t.eof(); t.next()) out.push_back(t.as_text(pole));
  return out;
}

TEST(MemSortNrDz, RowsFollowTheParcelNumberNotTheText) {
  struct przypadek {
    const char* name;
    const char* pole;      // the column holding the numbers
    const char* argument;  // what the caller names
  };
  const przypadek przypadki[] = {
      {"default field", "idd", "idd"},
      {"empty name means idd", "idd", ""},
      {"another field", "nr", "nr"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.name);
    auto t = dzialki(p.pole, {"146501_1.0001.10", "146501_1.0001.2", "146501_1.0001.1/3", "146501_1.0001.12G",
                              "146501_1.0001.11"});
    mem_sort_nr_dz(t, p.argument);
    EXPECT_EQ(t.index_name(), "ii");
    EXPECT_EQ(t.rec_no(), 1);
    EXPECT_EQ(t.as_text(p.pole), "146501_1.0001.1/3");
    EXPECT_EQ(kolejnosc(t, p.pole),
              (std::vector<std::string>{"146501_1.0001.1/3", "146501_1.0001.2", "146501_1.0001.10",
                                        "146501_1.0001.11", "146501_1.0001.12G"}));
  }
}

TEST(MemSortNrDz, ASecondSortAfterAChangeKeepsOneColumnAndOrdersAgain) {
  auto t = dzialki("idd", {"0001.3", "0001.20", "0001.100"});
  mem_sort_nr_dz(t);
  const int kolumny = t.field_count();
  ASSERT_TRUE(t.locate("idd", {kit::value(std::string("0001.3"))}));
  t.edit();
  t.set("idd", kit::value(std::string("0001.300")));
  t.post();
  mem_sort_nr_dz(t);
  EXPECT_EQ(t.field_count(), kolumny);
  EXPECT_EQ(kolejnosc(t, "idd"), (std::vector<std::string>{"0001.20", "0001.100", "0001.300"}));
}

TEST(MemSortNrDz, AnEmptyTableGetsTheColumnAndIndex) {
  auto t = dzialki("idd", {});
  mem_sort_nr_dz(t);
  EXPECT_GE(t.find_field("sort"), 0);
  EXPECT_EQ(t.index_name(), "ii");
  EXPECT_EQ(t.record_count(), 0);
}

}  // namespace
}  // namespace dira
