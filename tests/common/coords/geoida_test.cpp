// Geoid model over a grid written by the test: value(i, j) = 20000 + 50·i + 10·j millimetres,
// linear, so bilinear interpolation is exact.

#include "common/geoida.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>

namespace dira {
namespace {

constexpr double deg = std::numbers::pi / 180;

double wartosc(double i, double j) { return (20000 + 50 * i + 10 * j) / 1000; }

void zapisz_siatke(const std::filesystem::path& plik, std::size_t bajtow = TGeoida_dat::rozmiar) {
  std::ofstream o(plik, std::ios::binary);
  std::size_t zapisane = 0;
  for (int i = 0; i < TGeoida_dat::wiersze; ++i)
    for (int j = 0; j < TGeoida_dat::kolumny && zapisane < bajtow; ++j, zapisane += 2) {
      const auto v = static_cast<std::uint16_t>(20000 + 50 * i + 10 * j);
      const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
      o.write(b, 2);
    }
}

class geoida_test : public ::testing::Test {
 protected:
  test::temp_dir tmp;
  TGeoida_dat g{tmp / "ggg.bbb"};
};

TEST_F(geoida_test, wartosci_w_siatce_i_na_jej_brzegach) {
  zapisz_siatke(tmp / "ggg.bbb");
  struct przypadek {
    const char* nazwa;
    double fi, la;
    std::optional<double> N;
  };
  const przypadek przypadki[] = {
      {"first value", 49, 14, wartosc(0, 0)},
      {"last value", 55, 24 + 10.0 / 60, wartosc(360, 610)},
      {"cell centre", 49 + 100.5 / 60, 14 + 200.5 / 60, wartosc(100.5, 200.5)},
      {"north edge", 55, 20, wartosc(360, 360)},
      {"south of grid", 48.9999, 20, std::nullopt},
      {"east of grid", 52, 24.17, std::nullopt},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const auto N = g.delta_h(c.fi * deg, c.la * deg);
    ASSERT_EQ(N.has_value(), c.N.has_value());
    if (N) EXPECT_NEAR(*N, *c.N, 1e-9);
  }
}

TEST_F(geoida_test, bez_pliku_brak_wartosci_az_plik_sie_pojawi) {
  EXPECT_FALSE(g.delta_h(52 * deg, 19 * deg));
  EXPECT_FALSE(g.zaladowana());
  zapisz_siatke(tmp / "ggg.bbb", TGeoida_dat::rozmiar - 2);  // one value short
  EXPECT_FALSE(g.delta_h(52 * deg, 19 * deg));
  zapisz_siatke(tmp / "ggg.bbb");
  EXPECT_TRUE(g.delta_h(52 * deg, 19 * deg));
}

TEST_F(geoida_test, folder_programu_ustawia_plik) {
  ustaw_folder_geoidy(tmp.path());
  EXPECT_EQ(geoida().plik(), tmp / "ggg.bbb");
  zapisz_siatke(tmp / "ggg.bbb");
  EXPECT_NEAR(*geoida().delta_h(49 * deg, 14 * deg), 20, 1e-9);
  ustaw_folder_geoidy({});
}

}  // namespace
}  // namespace dira
