// Transformer between systems: datum shift, height modes, range, system guess, the 1965
// correction tables and the geoid model as data given by the test.

#include "common/geoida.h"
#include "common/uklady_korekta_65.h"
#include "common/uklady_transform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace dira {
namespace {

// A geoid grid file with the constant separation n_mm everywhere.
void zapisz_geoide(const std::filesystem::path& plik, std::uint16_t n_mm) {
  // TGeoida_dat::rozmiar is a size in bytes and a node takes two, so half as many values are
  // written. The low byte goes first whatever the machine: 31250 is 0x7A12 and is stored as 12 7A.
  // The stream closes on return, so the file is complete before a test looks up a height.
  std::ofstream o(plik, std::ios::binary);
  for (std::size_t i = 0; i < TGeoida_dat::rozmiar / 2; ++i) {
    const char b[2] = {static_cast<char>(n_mm & 0xff), static_cast<char>(n_mm >> 8)};
    o.write(b, 2);
  }
}

// The forward check allows 1 m because the reference used another set of shift parameters. The
// return check allows only 2e-8 degree, about 2 mm, as it tests the transformer against itself: a
// shift that were not undone by its inverse would fail here even when the first check passed.
TEST(Ttransf_m_ukladami, WGS84_do_1965_przez_przesuniecie_datum_jak_PROJ_co_do_metra) {
  // From PROJ: cs2cs EPSG:4326 EPSG:3120 / EPSG:2175 (Helmert of EPSG, stated accuracy 1 m).
  struct przypadek {
    int st_po;
    double fi, la, x, y;
  };
  const przypadek przypadki[] = {{0, 52.1, 20.9, 5631125.8189, 4624561.6101},
                                 {4, 52.1, 20.9, 1076286.1235, 370169.5751},
                                 {4, 50.0, 20.2, 841625.1890, 326144.3552}};
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.st_po);
    Ttransf_m_ukladami t;
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 0) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1965, c.st_po));
    const auto w = t.przelicz({c.fi, c.la, 100});
    EXPECT_NEAR(w.p.x, c.x, 1.0);
    EXPECT_NEAR(w.p.y, c.y, 1.0);
    const auto z = t.przelicz_odw(w.p);  // the two parameter sets are inverse to the millimetre
    EXPECT_NEAR(z.p.x, c.fi, 2e-8);
    EXPECT_NEAR(z.p.y, c.la, 2e-8);
  }
}

// Source and target share one ellipsoid, so a change of height comes from the mode alone. The
// correction is added to the mode's result, 10 + 0.5 = 10.5. A missing height stays missing in the
// two geoid modes and raises no bez_geoidy, although this transformer was given no geoid.
TEST(Ttransf_m_ukladami, tryby_wysokosci) {
  struct przypadek {
    const char* nazwa;
    Ttrf_h tryb;
    double pop_v, z_we, z_wy;
  };
  const przypadek przypadki[] = {
      {"old, one ellipsoid", Ttrf_h::trf_h_old, 0, 100, 100},
      {"no height", Ttrf_h::trf_h_brak, 0, 100, brak_wartosci},
      {"equal", Ttrf_h::trf_h_rowny, 0, 123.25, 123.25},
      {"to ellipsoid, missing input", Ttrf_h::trf_h_elips, 0, brak_wartosci, brak_wartosci},
      {"to geoid, missing input", Ttrf_h::trf_h_goida, 0, brak_wartosci, brak_wartosci},
      {"equal + 0.5", Ttrf_h::trf_h_rowny, 0.5, 10, 10.5},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    Ttransf_m_ukladami t;
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u1992, 0) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u2000, 2));
    t.ustaw_trf_h(c.tryb, c.pop_v, "pop");
    const auto w = t.przelicz({500000, 600000, c.z_we});
    // The marker needs an exact comparison; a tolerance would suit a computed height but would
    // blur the difference between a value and its absence.
    if (c.z_wy == brak_wartosci) EXPECT_EQ(w.p.z, brak_wartosci);
    else EXPECT_NEAR(w.p.z, c.z_wy, 1e-6);
    EXPECT_FALSE(w.bez_geoidy);
  }
  // A new transformer, because the mode set in the loop would otherwise stay in force. Here
  // ustaw_trf_h is not called, so the default mode is what gets tested.
  Ttransf_m_ukladami t;
  ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u1992, 0) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u2000, 2));
  // A missing height counts as 0 in the cartesian step: about 0, not the marker.
  EXPECT_NEAR(t.przelicz({500000, 600000, brak_wartosci}).p.z, 0, 1e-6);
}

class z_geoida : public ::testing::Test {
 protected:
  // Declared before the geoid, whose initialiser uses its path. Members are built in this order
  // and destroyed in the reverse one, so the directory outlives the object reading from it. The
  // grid file does not exist yet at this point.
  test::temp_dir tmp;
  TGeoida_dat geoida{tmp / "ggg.bbb"};
};

TEST_F(z_geoida, krasowski_do_grs_dodaje_odstep_geoidy_a_bez_pliku_mowi_o_tym) {
  Ttransf_m_ukladami t(&geoida);
  ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u1965, 4) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1992, 0));
  const TPoint_d_3D p{1076286.1235, 370169.5751, 100};
  // Without the grid file the point is still transformed and its height passes through unchanged;
  // bez_geoidy is the one sign that the separation was not added.
  auto w = t.przelicz(p);
  EXPECT_TRUE(w.bez_geoidy);
  EXPECT_NEAR(w.p.z, 100, 1e-6);

  // The file appears after a lookup has already failed. The same geoid object and transformer must
  // find it on the next call, so a failed read may not be remembered for good.
  zapisz_geoide(tmp / "ggg.bbb", 31250);  // 31.25 m everywhere
  w = t.przelicz(p);
  EXPECT_FALSE(w.bez_geoidy);
  EXPECT_NEAR(w.p.z, 131.25, 1e-6);
  // The way back subtracts the separation: 131.25 - 31.25 = 100. The plane position closes to 1 mm
  // as well, so the height change does not disturb it.
  const auto z = t.przelicz_odw(w.p);
  EXPECT_NEAR(z.p.z, 100, 1e-6);
  EXPECT_NEAR(z.p.x, p.x, 0.001);
  EXPECT_NEAR(z.p.y, p.y, 0.001);

  // The geoid mode reverses the sign. Forward gives 100 - 31.25 = 68.75, and the inverse call adds
  // the separation to give 131.25. The inverse therefore has to undo the chosen mode and not
  // repeat it.
  t.ustaw_trf_h(Ttrf_h::trf_h_goida, 0, "");
  EXPECT_NEAR(t.przelicz(p).p.z, 100 - 31.25, 1e-9);
  EXPECT_NEAR(t.przelicz_odw({w.p.x, w.p.y, 100}).p.z, 131.25, 1e-9);
}

// Between two Krasovsky systems the geoid's separation is looked up where the point lies on
// GRS 80, as across the ellipsoids.
TEST_F(z_geoida, miedzy_ukladami_krasowskiego_odstep_geoidy_tez_jest) {
  // With a constant grid the expected height does not depend on the exact place of the lookup, so
  // this test shows that the separation is applied, +31.25 or -31.25 by mode, and not where it was
  // read.
  zapisz_geoide(tmp / "ggg.bbb", 31250);
  Ttransf_m_ukladami t(&geoida);
  ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u1965, 4) &&
              t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1942, 1));
  const TPoint_d_3D p{1076286.1235, 370169.5751, 100};
  t.ustaw_trf_h(Ttrf_h::trf_h_elips, 0, "");
  auto w = t.przelicz(p);
  EXPECT_FALSE(w.bez_geoidy);
  EXPECT_NEAR(w.p.z, 131.25, 1e-9);
  t.ustaw_trf_h(Ttrf_h::trf_h_goida, 0, "");
  w = t.przelicz(p);
  EXPECT_FALSE(w.bez_geoidy);
  EXPECT_NEAR(w.p.z, 100 - 31.25, 1e-9);
}

TEST(Ttransf_m_ukladami, punkt_poza_ukladem_daje_znaczniki) {
  Ttransf_m_ukladami t;
  ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u1965, 0) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1992, 0));
  // The point lies 1 m beyond the 400 km limit of the 1965 zone. With the second argument true the
  // range is enforced, and each numeric field of the result carries the marker, so a caller cannot
  // pick up a half-computed point.
  const auto w = t.przelicz({5467000 + 400001, 4637000, 0}, true);
  EXPECT_FALSE(w.w_zakresie);
  EXPECT_EQ(w.p.x, brak_wartosci);
  EXPECT_EQ(w.p.y, brak_wartosci);
  EXPECT_EQ(w.p.z, brak_wartosci);
  EXPECT_EQ(w.gamma, brak_wartosci);
  EXPECT_EQ(w.sigma, brak_wartosci);
  EXPECT_EQ(w.dl, brak_wartosci);
  // The point is passed by reference and przesun changes it in place, to 280 km from the centre.
  // The return value is still false: it tells about the point as given, not as moved.
  TPoint_d_3D p{5467000 + 400001, 4637000, 0};
  EXPECT_FALSE(t.sprawdz_zakres(strona_przeliczenia::zrodlo, p, Ttransf_m_ukladami::poza_zakresem::przesun));
  EXPECT_DOUBLE_EQ(p.x, 5467000 + 280000);
}

// The valid choice comes first so that the failed one has something to remove. After an error the
// side is empty and does not keep the previous system, so a caller who ignores the result gets no
// coordinates in a stale system.
TEST(Ttransf_m_ukladami, zly_wybor_ukladu_zostawia_strone_pusta) {
  Ttransf_m_ukladami t;
  EXPECT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u2000, 3));
  EXPECT_FALSE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u2000, 4));
  EXPECT_EQ(t.pier(), nullptr);
  EXPECT_FALSE(t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1965, 5));
  EXPECT_FALSE(t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::z_pliku, 0));
  // With both sides empty a conversion reports the point as out of range, and the range check
  // below returns false in the same way, so neither call needs a test for systems beforehand.
  EXPECT_FALSE(t.przelicz({1, 1, 1}).w_zakresie);
  TPoint_d_3D p{};
  EXPECT_FALSE(t.sprawdz_zakres(strona_przeliczenia::zrodlo, p, Ttransf_m_ukladami::poza_zakresem::zostaw));
}

// Two opposite corners of an extent go in and one code comes out, 0 when no system fits. Some
// extents fit two 1965 zones at once and then get a code of their own, as the row with code 2
// shows.
TEST(Ttransf_m_ukladami, jaki_uklad) {
  struct przypadek {
    const char* nazwa;
    double x1, y1, x2, y2;
    int kod;
  };
  const przypadek przypadki[] = {
      {"2000 zone 6", 5500000, 6550000, 5600000, 6560000, 36},
      {"1992", 500000, 600000, 510000, 610000, 3},
      {"1965 zone 5", 800000, 200000, 810000, 210000, 82},
      {"1965 zones 1 and 2", 5600000, 4400000, 5700000, 4500000, 2},
      {"1965 zone 1", 5100000, 4600000, 5200000, 4700000, 18},
      {"1965 zone 3", 5900000, 3300000, 6000000, 3400000, 50},
      {"2000 zone 9", 5500000, 9200000, 5600000, 9300000, 84},
      {"nothing", 0, 0, 10, 10, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    EXPECT_EQ(jaki_uklad(c.x1, c.y1, c.x2, c.y2), c.kod);
    // The corners are swapped to show that their order does not matter; a caller need not sort
    // them into minimum and maximum.
    EXPECT_EQ(jaki_uklad(c.x2, c.y2, c.x1, c.y1), c.kod);
  }
}

// The zone argument counts from 0, so 2172 gives 1 and 2179 gives 3, while an unknown code gives
// an empty result. The height texts need only the target side, as no source is set here.
TEST(Ttransf_m_ukladami, uklad_z_epsg_i_teksty_wysokosci) {
  EXPECT_EQ(uklad_z_epsg("2172")->st_po, 1);
  EXPECT_TRUE(uklad_z_epsg("2175")->kor_65);
  EXPECT_EQ(uklad_z_epsg("2180")->ukl, rodzaj_ukladu::u1992);
  EXPECT_EQ(uklad_z_epsg("2179")->st_po, 3);
  EXPECT_FALSE(uklad_z_epsg("2181"));
  Ttransf_m_ukladami t;
  t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1992, 0);
  t.ustaw_trf_h(Ttrf_h::trf_h_elips, 0.5, "Kronsztadt");
  const auto n = t.uklad_odniesienia();
  EXPECT_EQ(n.n0, "Przeliczenie wysokości nad geoidą do wysokości nad elipsoidą");
  EXPECT_EQ(n.n1, "Kronsztadt");
  EXPECT_EQ(n.n2, "0.5");
  // The height mode and its correction are still set, yet the description turns empty: it depends
  // on the target system as well as on the mode.
  t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::geograficzny, 2);
  EXPECT_EQ(t.uklad_odniesienia().n0, "");
}

// ---------------------------------------------------------------- 1965 correction tables

// A table text whose polynomials move every point by (dx, dy) forward and back.
std::string tablice_przesuniecia(double dx, double dy) {
  // For each zone the scale and the centre of the normalised square, forward and inverse. A
  // polynomial works on u = (x - cx) * s and v = (y - cy) * s. The shift is constant only when
  // these numbers equal those used to evaluate the table, so they must change together.
  const double s[5][2] = {{3.16701285208058e-06, 3.16700906695084e-06},
                          {3.66728860991941e-06, 3.66728281183833e-06},
                          {3.76506426727652e-06, 3.76507921820784e-06},
                          {3.38504778871894e-06, 3.38505646756076e-06},
                          {4.68604484483043e-06, 4.6860488749539e-06}};
  const double c[5][4] = {{5517488.50603, 4598889.1111, 5517488.53158, 4598889.14168},
                          {5796241.28401, 4559496.86327, 5796241.21486, 4559496.99075},
                          {5970419.49328, 3548547.30784, 5970419.3611, 3548547.29359},
                          {5619707.60717, 3751470.35185, 5619707.74836, 3751470.26874},
                          {908669.91787, 244104.09992, 908670.18005, 244104.06678}};
  std::ostringstream o;
  // Seventeen significant digits let a double survive the passage through text unchanged. The
  // default six would spoil coefficients such as 1 / s by decimetres.
  o.precision(17);
  o << "# test shift\n";
  for (int z = 1; z <= 5; ++z)
    for (int odw = 0; odw < 2; ++odw) {
      // Coefficients form a triangle of n rows, one for each power of u, and each row is one
      // shorter than the last. That makes 17 * 18 / 2 = 153 numbers, or 13 * 14 / 2 = 91 for zone
      // 5.
      const int n = z == 5 ? 13 : 17, ile = n * (n + 1) / 2;
      // cx and cy are the centre subtracted from the input in this direction, ox and oy the centre
      // of the other direction, to which the result is added.
      const double cx = odw ? c[z - 1][2] : c[z - 1][0], cy = odw ? c[z - 1][3] : c[z - 1][1];
      const double ox = odw ? c[z - 1][0] : c[z - 1][2], oy = odw ? c[z - 1][1] : c[z - 1][3];
      const double sgn = odw ? -1 : 1;
      for (int os = 0; os < 2; ++os) {
        o << "strefa " << z << (odw ? " odwrotnie " : " wprost ") << (os ? "y" : "x") << "\n";
        for (int k = 0; k < ile; ++k) {
          double v = 0;
          // The constant term trades one centre for the other and adds the shift, with its sign
          // turned for the inverse. For x in zone 1, forward, with dx = 0.25: 5517488.50603 -
          // 5517488.53158 + 0.25 = 0.22445.
          if (k == 0) v = os ? cy - oy + sgn * dy : cx - ox + sgn * dx;
          if (os == 1 && k == 1) v = 1 / s[z - 1][odw];  // v¹
          // Row zero holds the n pure powers of v, so the first power of u stands at index n. The
          // factor 1 / s cancels the normalisation and gives back x - cx in metres.
          if (os == 0 && k == n) v = 1 / s[z - 1][odw];  // u¹
          o << v << (k % 8 == 7 ? "\n" : " ");
        }
        o << "\n";
      }
    }
  return o.str();
}

class korekta_65_test : public ::testing::Test {
 protected:
  // The installed tables are shared by the whole process, so they are removed after each test;
  // otherwise a later test of 1965 could depend on the order of running.
  void TearDown() override { ustaw_korekte_65(nullptr); }
};

TEST_F(korekta_65_test, bez_tablic_uklad_dziala_i_mowi_o_braku) {
  ustaw_korekte_65(nullptr);
  Ttransf_m_ukladami t;
  ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 0) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1965, 0));
  // The correction is off until asked for, and then its absence is no reason for a flag. Once it
  // is asked for without tables, the same uncorrected point comes back with bez_korekty_65 set.
  const auto bez = t.przelicz({52.1, 20.9, 100});
  EXPECT_FALSE(bez.bez_korekty_65);
  t.set_kor_65(strona_przeliczenia::cel, true);
  const auto z = t.przelicz({52.1, 20.9, 100});
  EXPECT_TRUE(z.bez_korekty_65);
  EXPECT_DOUBLE_EQ(z.p.x, bez.p.x);
}

TEST_F(korekta_65_test, tablice_z_pliku_przesuwaja_punkt_i_wracaja) {
  test::temp_dir tmp;
  // The reader is given the directory and looks for the file under the fixed name plik_korekty_65,
  // so the test has to write it under that name.
  test::write_file(tmp / plik_korekty_65, tablice_przesuniecia(0.25, -0.4));
  ASSERT_TRUE(wczytaj_korekte_65(tmp.path()));
  for (int st_po = 0; st_po < 5; ++st_po) {
    SCOPED_TRACE(st_po);
    Ttransf_m_ukladami t;
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 0) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1965, st_po));
    // One point for each zone, near enough to its centre to fall inside the normalised square:
    // 51.2, 21.2 for zones 1 and 2, 52.8, 17.4 for zones 3 and 4, and 51.2, 17.4 for zone 5.
    const TPoint_d_3D p{st_po == 2 || st_po == 3 ? 52.8 : 51.2, st_po < 2 ? 21.2 : 17.4, 0};
    // Taken before the correction is switched on. The difference of the two results is then the
    // table's shift alone, and the datum shift, equal in both, drops out.
    const auto bez = t.przelicz(p);
    t.transf(true, 0);
    const auto z = t.przelicz(p);
    EXPECT_FALSE(z.bez_korekty_65);
    EXPECT_NEAR(z.p.x - bez.p.x, 0.25, 1e-6);
    EXPECT_NEAR(z.p.y - bez.p.y, -0.4, 1e-6);
    const auto w = t.przelicz_odw(z.p);  // the datum shift returns to about a millimetre
    EXPECT_NEAR(w.p.x, p.x, 2e-8);
    EXPECT_NEAR(w.p.y, p.y, 2e-8);
  }
  // Outside the normalised square the point is projected without correction.
  EXPECT_DOUBLE_EQ(korekta_65(5517488.5 + 400000, 4598889.1, 1, false).p.x, 5517488.5 + 400000);
}

TEST_F(korekta_65_test, zly_plik_nie_jest_instalowany) {
  test::temp_dir tmp;
  EXPECT_FALSE(wczytaj_korekte_65(tmp.path()));  // missing
  // A zone that does not exist, too few coefficients, numbers before any header, a coefficient
  // that is not a number, and an unknown direction. In each case the whole file is refused and the
  // table pointer stays null, so a partly read table is never used.
  const std::string przypadki[] = {"strefa 6 wprost x\n1\n", "strefa 1 wprost x\n1 2 3\n",
                                   "1 2 3\n", "strefa 1 wprost x\n1 a\n", "strefa 1 w bok x\n"};
  for (const auto& tekst : przypadki) {
    SCOPED_TRACE(tekst);
    test::write_file(tmp / plik_korekty_65, tekst);
    EXPECT_FALSE(wczytaj_korekte_65(tmp.path()));
    EXPECT_EQ(korekta_65_tablice(), nullptr);
  }
}

}  // namespace
}  // namespace dira
