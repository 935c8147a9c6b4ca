#include "model/sasiedzi_kw.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/gis/shape.h"

namespace dira {
namespace {

namespace gis = kit::gis;

std::unique_ptr<gis::shape> kwadrat(double x, double y) {
  const auto t = [](double v) { return std::to_string(v); };
  return gis::shape::from_wkt("POLYGON ((" + t(x) + " " + t(y) + ", " + t(x + 10) + " " + t(y) + ", " + t(x + 10) +
                              " " + t(y + 10) + ", " + t(x) + " " + t(y + 10) + ", " + t(x) + " " + t(y) + "))");
}

// A row of squares 0..3 along x, 4 above 3 and 5 touching 4 only at a corner; 6 far away.
struct Sasiedzi : ::testing::Test {
  std::vector<std::unique_ptr<gis::shape>> k;
  std::vector<const gis::shape*> wsk;
  void SetUp() override {
    for (double x : {0, 10, 20, 30}) k.push_back(kwadrat(x, 0));
    k.push_back(kwadrat(30, 10));
    k.push_back(kwadrat(40, 20));
    k.push_back(kwadrat(500, 500));
    for (const auto& s : k) wsk.push_back(s.get());
  }
};

TEST_F(Sasiedzi, OneKwJoinsAlongEdgesOnlyAndTheSmallestIndexNamesTheGroup) {
  // 2 of another KW splits the row; 1 and 3 never meet; corner contact and distance do not join;
  // a parcel without KW stays alone however it lies (its shape may be missing).
  std::vector<const gis::shape*> w = wsk;
  w.push_back(nullptr);
  const std::vector<std::string> kw{"A", "A", "B", "A", "A", "A", "A", ""};
  const auto g = grupy_jednego_kw(w, kw);
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, (std::vector<size_t>{0, 0, 2, 3, 3, 5, 6, 7}));
  const auto bez_b = grupy_jednego_kw(wsk, {"A", "A", "A", "A", "A", "A", "A"});
  ASSERT_TRUE(bez_b);
  EXPECT_EQ(*bez_b, (std::vector<size_t>{0, 0, 0, 0, 0, 5, 6}));
}

TEST_F(Sasiedzi, StopsBeforeTheKwNumberTheCallerRefuses) {
  int wywolania = 0;
  const auto g = grupy_jednego_kw(wsk, {"A", "A", "B", "A", "A", "A", "A"}, [&] { return ++wywolania < 2; });
  EXPECT_FALSE(g);
  EXPECT_EQ(wywolania, 2);
  wywolania = 0;
  EXPECT_TRUE(grupy_jednego_kw(wsk, {"A", "A", "B", "A", "A", "A", "A"}, [&] { return ++wywolania > 0; }));
  EXPECT_EQ(wywolania, 2);  // once per KW number
}

}  // namespace
}  // namespace dira
