// Plane geometry, the rounding rule, number texts and the grid distortion formulas.

#include "common/geometria_plaska.h"
#include "common/znieksztalcenia.h"

#include <gtest/gtest.h>

namespace dira {
namespace {

TEST(geometria_plaska, wyrownaj_proporcjonalnie) {
  const struct {
    const char* nazwa;
    std::vector<double> pola;
    double cel;
    int miejsca;
    std::vector<double> wynik;
  } cases[] = {
      {"shares add up", {0.5, 0.3, 0.2}, 1.005, 4, {0.5025, 0.3015, 0.201}},
      {"rounded shares overshoot: the greatest gives back", {0.2, 0.2, 0.6}, 1.0003, 4, {0.2001, 0.2001, 0.6001}},
      {"the same in square metres", {2000, 2000, 6000}, 10003, 0, {2001, 2001, 6001}},
      {"halves to even; the remainder to the first greatest", {5000, 5000}, 10001, 0, {5001, 5000}},
      {"a remainder of a whole metre goes to the first", {3000, 3000, 3000}, 9001, 0, {3001, 3000, 3000}},
      {"a remainder under 0.4 m2 stays", {3000, 3000, 3000}, 9000.3, 0, {3000, 3000, 3000}},
      {"nothing to scale", {0, 0}, 5, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    auto p = c.pola;
    wyrownaj_proporcjonalnie(p, c.cel, c.miejsca);
    ASSERT_EQ(p.size(), c.wynik.size());
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], c.wynik[i], 1e-9) << i;
  }
}

TEST(geometria_plaska, zaokraglij) {
  struct przypadek {
    double v;
    int n;
    double wynik;
  };
  const przypadek przypadki[] = {{2.665, 2, 2.66},     {2.675, 2, 2.68},       {-2.665, 2, -2.66},
                                 {12345.675, 2, 12345.68}, {1.23456789, 8, 1.23456789},
                                 {1e15, 2, 1e15},      {0.125, 2, 0.12},       {1.005, 2, 1.0},
                                 {2.5, 0, 2},          {3.5, 0, 4},            {1.0005, 3, 1.0}};
  for (const auto& c : przypadki) {
    SCOPED_TRACE(testing::Message() << c.v << " / " << c.n);
    EXPECT_DOUBLE_EQ(zaokraglij(c.v, c.n), c.wynik);
    EXPECT_DOUBLE_EQ(zaokraglij_fmt(c.v, c.n), c.wynik);
  }
}

TEST(geometria_plaska, teksty_liczb) {
  EXPECT_EQ(txt_zaokr("12,345", 2), "12.34");
  EXPECT_EQ(txt_zaokr("1,5", 0), "2");
  EXPECT_EQ(txt_zaokr("abc", 2), "abc");
  EXPECT_EQ(txt_zaokr("7", 3), "7.000");
  EXPECT_EQ(txt_zaokr("1.5", 8), "1.5");
  EXPECT_EQ(str_liczby(2.675, 8, 2), "    2.68");
  EXPECT_EQ(str_liczby(123456.5, 3, 1), "123456.5");
  EXPECT_EQ(str_liczby(2e13, 30, 2), std::string(22, ' '));
  EXPECT_EQ(str_liczby_obc(123456.789, 2, 6), "123456");
  EXPECT_EQ(str_liczby_obc(2e15, 2, 0), "");
  EXPECT_EQ(str_liczby_obc(2e15, 2, 40), std::string(37, ' '));
  EXPECT_EQ(str_liczby(-0.001, 0, 2), "0.00");
}

TEST(geometria_plaska, punkty_rowne_odleglosci_azymuty) {
  EXPECT_TRUE(pkt_rowne(100.004, 5.0, 100.0, 5.0));
  EXPECT_FALSE(pkt_rowne(100.005, 0, 100.01, 0));
  EXPECT_DOUBLE_EQ(odl_xyz(0, 0, 3, 4, brak_wartosci, 0, false), 5);
  EXPECT_DOUBLE_EQ(odl_xyz(0, 0, 3, 4, 0, 12, false), 13);
  EXPECT_DOUBLE_EQ(odl_xyz(0, 0, 3, 4, 0, 12, true), 5);
  EXPECT_DOUBLE_EQ(odl_xyz(brak_wartosci, 0, 3, 4, 0, 12, false), 0);
  struct przypadek {
    double x2, y2, a;
  };
  const przypadek przypadki[] = {{10, 0, 0},    {0, 10, 100}, {-10, 0, 200}, {0, -10, 300},
                                 {10, -10, 350}, {10, 10, 50}, {-10, 10, 150}, {-10, -10, 250}};
  for (const auto& c : przypadki) {
    SCOPED_TRACE(testing::Message() << c.x2 << " " << c.y2);
    EXPECT_NEAR(azymut(0, 0, c.x2, c.y2), c.a, 1e-12);
  }
  EXPECT_DOUBLE_EQ(azymut(5, 5, 5, 5), 300);
}

TEST(geometria_plaska, uklad_linii_bazowej) {
  const TPoint_d a{100, 200}, b{100, 300};  // the line runs along y
  const TPoint_d m = pkt_wzgl_linii(a, b, 30, 4, true);
  EXPECT_DOUBLE_EQ(m.x, 96);
  EXPECT_DOUBLE_EQ(m.y, 230);
  const TPoint_d l = pkt_wzgl_linii(a, b, m.x, m.y, false);
  EXPECT_DOUBLE_EQ(l.x, 30);
  EXPECT_DOUBLE_EQ(l.y, 4);
  EXPECT_DOUBLE_EQ(pkt_wzgl_linii(a, a, 30, 4, true).x, 100);
  EXPECT_DOUBLE_EQ(pkt_wzgl_linii(a, a, 30, 4, false).y, 0);
  EXPECT_DOUBLE_EQ(pkt_wzgl_linii(a, b, brak_wartosci, 4, true).y, 200);
}

TEST(geometria_plaska, jednostki) {
  EXPECT_EQ(mm_na_twipy(25.4), 1440);
  EXPECT_NEAR(twipy_na_mm(1440), 25.4, 1e-12);
}

TEST(znieksztalcenia, przyklady) {
  struct przypadek {
    const char* epsg;
    double x, y;
    std::optional<double> ppm;
  };
  const przypadek przypadki[] = {
      {"2180", 500000, 500000, -700},
      {"2180", 500000, 700000, -208.8},
      {"2180", 500000, 1000001, std::nullopt},
      {"2178", 5800000, 7500000, -77},
      {"2177", 5800000, 7500000, std::nullopt},
      {"3120", 5467000, 4637000, -200},
      {"2172", 10000000, 4637000, std::nullopt},
      {"2175", 900000, 237000, -17},
      {"2175", 900000, 99999, std::nullopt},
      {"", 500000, 500000, std::nullopt},
      {"4326", 52, 19, std::nullopt},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(testing::Message() << c.epsg << " " << c.x << " " << c.y);
    const auto d = znieksztalcenie_epsg(c.epsg, c.x, c.y);
    ASSERT_EQ(d.has_value(), c.ppm.has_value());
    if (d) EXPECT_NEAR(*d * 1e6, *c.ppm, 1e-9);
  }
  EXPECT_FALSE(znieksztalcenie_2000(4, 5800000, 9500000));
  EXPECT_FALSE(znieksztalcenie_1965(6, 5800000, 4500000));
}

TEST(znieksztalcenia, korekty_dlugosci_i_pola) {
  // 1992 on the central meridian: d = -0.0007.
  EXPECT_NEAR(dl_korekta("2180", 500000, 500000, 0, 1000), 1000.7, 1e-9);
  const double R = 6367650, d = -0.0007, h = 300;
  EXPECT_NEAR(dl_korekta("2180", 500000, 500000, h, 1000), 1000 * R / (R - (h - d * R + h * d)), 1e-9);
  EXPECT_NEAR(pole_korekta("2180", 10000, 500000, 500000), 10000 * (1 - 2 * d), 1e-9);
  EXPECT_DOUBLE_EQ(pole_korekta("9999", 10000, 500000, 500000), 10000);
  EXPECT_DOUBLE_EQ(pole_korekta("2180", 0, 500000, 500000), 0);
  EXPECT_DOUBLE_EQ(pole_korekta("2180", brak_wartosci, 500000, 500000), 0);
}

}  // namespace
}  // namespace dira
