// Inner offset lines, cross hatching along a base line and embankment ticks (2021 projects).

#include <cmath>

#include "redaction_fixture.h"

namespace dira::test {
namespace {

/// Parts of a line redaction object as (x, y) vertex lists.
std::vector<std::vector<std::pair<double, double>>> czesci(const wiersz_red& r) {
  std::vector<std::vector<std::pair<double, double>>> out;
  for (size_t i = 0; i < r.x.size(); ++i) {
    if (r.x[i] > 1e19) {
      out.emplace_back();
      ++i;  // the kind or 9
      continue;
    }
    out.back().push_back({r.x[i], r.y[i]});
  }
  return out;
}

std::pair<double, double> rozpietosc(const std::vector<std::pair<double, double>>& pts, bool x) {
  double lo = 1e300, hi = -1e300;
  for (const auto& p : pts) {
    lo = std::min(lo, x ? p.first : p.second);
    hi = std::max(hi, x ? p.first : p.second);
  }
  return {lo, hi};
}

using Odsuniete = RedakcjaTest;

TEST_F(Odsuniete, SquareGetsAClosedLineInsideAtItsCodesDistance) {
  struct przypadek {
    const char* nazwa;
    const char* kod;
    double odstep;
    bool zgodnie;  // ring listed clockwise
  };
  const przypadek przypadki[] = {
      {"OTBB, 0.5 m", "OTBB", 0.5, false},
      {"OTBB clockwise, 0.5 m", "OTBB", 0.5, true},
      {"EGBT07, 0.5 m", "EGBT07", 0.5, false},
      {"OTDK, 1 m", "OTDK", 1.0, false},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const geometria g = p.zgodnie ? obszar({{100, 200}, {110, 200}, {110, 210}, {100, 210}, {100, 200}})
                                  : obszar({{100, 200}, {100, 210}, {110, 210}, {110, 200}, {100, 200}});
    const int64_t id = dodaj({.kod = p.kod, .g = g, .kolor = 5});
    uruchom({.schemat = &kodek_obj::schemat_2021()});
    const auto r = red();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].typ, std::string("RED_") + p.kod);
    EXPECT_EQ(r[0].kod, "");
    EXPECT_FALSE(r[0].kolor);
    EXPECT_EQ(r[0].redakcja, id);
    EXPECT_EQ(r[0].x[1], 2);
    const auto c = czesci(r[0]);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].front(), c[0].back());  // closed
    const auto [x0, x1] = rozpietosc(c[0], true);
    const auto [y0, y1] = rozpietosc(c[0], false);
    EXPECT_NEAR(x0, 100 + p.odstep, 1e-9);
    EXPECT_NEAR(x1, 110 - p.odstep, 1e-9);
    EXPECT_NEAR(y0, 200 + p.odstep, 1e-9);
    EXPECT_NEAR(y1, 210 - p.odstep, 1e-9);
    EXPECT_EQ(redakcja_zrodla(id), 0);
    db().execute("delete from Obj");
  }
}

TEST_F(Odsuniete, SelfIntersectingOutlineIsRepairedAndSavedBack) {
  // A bow tie: the repair splits it into two triangles.
  const int64_t id = dodaj({.kod = "OTBB", .g = obszar({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}})});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  const auto zrodlo = red("id=" + std::to_string(id));
  ASSERT_EQ(zrodlo.size(), 1u);
  EXPECT_NE(zrodlo[0].x, (wsp{1e20, 1, 0, 10, 10, 0, 0}));
  EXPECT_EQ(std::count(zrodlo[0].x.begin(), zrodlo[0].x.end(), 1e20), 2);  // two parts now
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);  // the first part's offset only
  EXPECT_EQ(czesci(r[0]).size(), 1u);
}

TEST_F(Odsuniete, TooSmallOutlineIsMarkedWithoutALineAndASecondRunLeavesItAlone) {
  const int64_t maly = dodaj({.kod = "OTDK", .g = obszar({{0, 0}, {0, 1.5}, {1.5, 1.5}, {1.5, 0}, {0, 0}})});
  const int64_t duzy = dodaj({.kod = "OTBI", .g = obszar({{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}})});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  EXPECT_EQ(redakcja_zrodla(maly), 0);
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].redakcja, duzy);
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  EXPECT_EQ(red().size(), 1u);
}

using Kreskowanie = RedakcjaTest;

/// The northings at which the strokes cross a base line running north.
std::vector<double> kreski_x(const wiersz_red& r) {
  std::vector<double> x;
  for (const auto& c : czesci(r)) {
    EXPECT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0].first, c[1].first, 1e-9);  // across a northward base line
    x.push_back(c[0].first);
  }
  return x;
}

TEST_F(Kreskowanie, StrokesEveryHalfMetreAlongTheBaseLine) {
  // 3 m along the base line (northward), 2 m across.
  const int64_t id = dodaj({.kod = "EGBS",
                            .g = obszar({{100, 500}, {103, 500}, {103, 502}, {100, 502}, {100, 500}}),
                            .attr = R"({"pos_1":"100 500","pos_2":"103 500"})"});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].redakcja, id);
  EXPECT_EQ(r[0].kod, "");
  const auto x = kreski_x(r[0]);
  ASSERT_EQ(x.size(), 5u);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], 100.5 + 0.5 * i, 1e-9);
  for (const auto& c : czesci(r[0])) EXPECT_NEAR(std::fabs(c[0].second - c[1].second), 2, 1e-9);
  EXPECT_EQ(redakcja_zrodla(id), 0);
}

TEST_F(Kreskowanie, AtMost99Strokes) {
  dodaj({.kod = "OTKS",
         .g = obszar({{0, 500}, {80, 500}, {80, 501}, {0, 501}, {0, 500}}),
         .attr = R"({"posList":"0 500 80 500"})"});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);
  const auto x = kreski_x(r[0]);
  ASSERT_EQ(x.size(), 99u);
  EXPECT_NEAR(x.back(), 49.5, 1e-9);
}

TEST_F(Kreskowanie, ConcaveOutlineGivesTwoSegmentsForOneStroke) {
  // A U shape open to the north: the strokes from 2 m on cross both arms.
  dodaj({.kod = "OTBS",
         .g = obszar({{0, 500}, {0, 506}, {4, 506}, {4, 504}, {1, 504}, {1, 502}, {4, 502}, {4, 500}, {0, 500}}),
         .attr = R"({"pos_1":"0 500","pos_2":"4 500"})"});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);
  const auto x = kreski_x(r[0]);
  EXPECT_EQ(std::count_if(x.begin(), x.end(), [](double v) { return std::fabs(v - 2) < 1e-9; }), 2);
  EXPECT_EQ(std::count_if(x.begin(), x.end(), [](double v) { return std::fabs(v - 0.5) < 1e-9; }), 1);
}

TEST_F(Kreskowanie, BaseLineEndsFromTheAttributes) {
  struct przypadek {
    const char* nazwa;
    const char* attr;
    size_t kresek;
  };
  const przypadek przypadki[] = {
      // posList after pos_1 replaces A: the base starts 1 m further, so 1.5 m remain (3 strokes).
      {"posList after pos_1", R"({"pos_1":"100 500","posList":"101 500 103 500"})", 3},
      {"pos_2 after posList", R"({"posList":"100 500 101 500","pos_2":"103 500"})", 5},
      {"no base line", R"({"x":"1"})", 0},
      {"easting not positive", R"({"pos_1":"100 0","pos_2":"103 0"})", 0},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const int64_t id = dodaj({.kod = "EGBS",
                              .g = obszar({{100, 500}, {103, 500}, {103, 502}, {100, 502}, {100, 500}}),
                              .attr = p.attr});
    uruchom({.schemat = &kodek_obj::schemat_2021()});
    const auto r = red();
    if (p.kresek == 0) {
      EXPECT_TRUE(r.empty());
    } else {
      ASSERT_EQ(r.size(), 1u);
      // A stroke at 3.0 m would lie on the end edge: none is drawn there.
      EXPECT_EQ(kreski_x(r[0]).size(), p.kresek);
    }
    EXPECT_EQ(redakcja_zrodla(id), 0);
    db().execute("delete from Obj");
  }
}

using Skarpy = RedakcjaTest;

TEST_F(Skarpy, TicksSpacedByTheMeasuredWidthAlternatingFullAndHalf) {
  // Top edge along the northing from (0, 500) to (20, 500); the embankment runs 4 m east.
  struct przypadek {
    const char* nazwa;
    geometria g;
  };
  const przypadek przypadki[] = {
      {"ring starting at A", obszar({{0, 500}, {20, 500}, {20, 504}, {0, 504}, {0, 500}})},
      // A lies after B in the ring: the walk goes from A over the ring's end round to B.
      {"top edge across the ring's start",
       obszar({{10, 500}, {20, 500}, {20, 504}, {0, 504}, {0, 500}, {10, 500}})},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const int64_t id = dodaj({.kod = "OTRU", .g = p.g, .attr = R"({"pos_1":"0 500","pos_2":"20 500"})"});
    uruchom({.schemat = &kodek_obj::schemat_2021()});
    const auto r = red();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kod, "OTRU");
    EXPECT_EQ(r[0].redakcja, id);
    const auto c = czesci(r[0]);
    ASSERT_EQ(c.size(), 4u);
    const double dl[] = {4, 2, 4, 2};
    for (size_t i = 0; i < c.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(c[i][0].first, 4.0 * (i + 1), 1e-6);  // starts on the top edge every 4 m
      EXPECT_NEAR(c[i][0].second, 500, 1e-6);
      EXPECT_NEAR(c[i][1].second - c[i][0].second, dl[i], 1e-6);
    }
    EXPECT_EQ(redakcja_zrodla(id), 0);
    db().execute("delete from Obj");
  }
}

TEST_F(Skarpy, NothingWhenTheEndsMatchTheSameVertexOrNone) {
  struct przypadek {
    const char* nazwa;
    const char* attr;
  };
  const przypadek przypadki[] = {
      {"same vertex", R"({"pos_1":"0 500","pos_2":"0.005 500"})"},
      {"no vertex for B", R"({"pos_1":"0 500","pos_2":"10 500"})"},
      {"no attributes", "{}"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const int64_t id = dodaj({.kod = "OTRU",
                              .g = obszar({{0, 500}, {20, 500}, {20, 504}, {0, 504}, {0, 500}}),
                              .attr = p.attr});
    uruchom({.schemat = &kodek_obj::schemat_2021()});
    EXPECT_TRUE(red().empty());
    EXPECT_EQ(redakcja_zrodla(id), 0);
    db().execute("delete from Obj");
  }
}

TEST_F(Skarpy, ShortSegmentIsSkippedWhileMeasuringButTickedWhenDrawing) {
  // The top edge steps 1.5 m east after 11 m and goes on 10 m north; the embankment is 4 m wide.
  dodaj({.kod = "OTRU",
         .g = obszar({{0, 500}, {11, 500}, {11, 501.5}, {21, 501.5}, {21, 505.5}, {11, 505.5}, {11, 504}, {0, 504},
                      {0, 500}}),
         .attr = R"({"pos_1":"0 500","pos_2":"21 501.5"})"});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  const auto r = red();
  ASSERT_EQ(r.size(), 1u);
  const auto c = czesci(r[0]);
  ASSERT_GE(c.size(), 3u);
  // Ticks at 4 and 8 m measured 4 m wide, the third 1 m along the step.
  EXPECT_NEAR(c[0][0].first, 4, 1e-6);
  EXPECT_NEAR(c[1][0].first, 8, 1e-6);
  EXPECT_NEAR(c[2][0].first, 11, 1e-6);
  EXPECT_NEAR(c[2][0].second, 501, 1e-6);
}

}  // namespace
}  // namespace dira::test
