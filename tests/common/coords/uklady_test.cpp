// Projections of the national systems: pinned values computed once by PROJ (cs2cs and proj -V,
// PROJ 9.1.1) so that these run without it, and the edge cases of the system class.

#include "common/uklady_transform.h"
#include "common/znieksztalcenia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace dira {
namespace {

// Multiply by it to get radians for the system class, divide by it to read a result in degrees.
constexpr double deg = std::numbers::pi / 180;

// In the plane pairs x is the northing and y the easting. The easting of a 2000 zone starts with
// the zone number, so the axis of zone 6 has y = 6500000. A zone edge gives mirrored values: at
// 16.5° zone 5 has 5605059.3977 and zone 6 has 6394940.6023, both 105059.3977 m from their axes.
struct punkt_proj {
  double fi, la;     // WGS 84 degrees
  double x92, y92;   // EPSG:2180 by cs2cs
  int st_po;         // 2000 zone argument (0-3 = zones 5-8)
  double x00, y00;   // EPSG:2176+st_po by cs2cs
};

// From PROJ: cs2cs -f %.4f EPSG:4326 EPSG:2180 / EPSG:2176..2179; zone edges 16.5°, 19.5°, 22.5°
// appear in both neighbouring zones.
constexpr punkt_proj punkty_proj[] = {
    {49.0, 14.2, 136932.7929, 149078.3351, 0, 5429517.9610, 5441467.3351},
    {53.43, 14.55, 627553.3126, 204509.2970, 0, 5922113.5076, 5470091.6540},
    {51.1, 16.5, 362218.2071, 325017.5862, 0, 5663844.9473, 5605059.3977},
    {51.1, 16.5, 362218.2071, 325017.5862, 1, 5663844.9473, 6394940.6023},
    {54.35, 18.65, 720712.9531, 477257.4115, 1, 6024604.8067, 6542262.3615},
    {54.8, 19.5, 770828.0711, 532133.3796, 1, 6075530.0440, 6596456.9587},
    {54.8, 19.5, 770828.0711, 532133.3796, 2, 6075530.0440, 7403543.0413},
    {50.05, 19.95, 242958.1680, 567992.1299, 2, 5546509.6776, 7424804.0862},
    {52.23, 21.01, 486786.3937, 637231.0903, 2, 5788489.8425, 7500683.2023},
    {49.3, 22.5, 165060.6221, 754357.8752, 2, 5463653.4614, 7609086.7326},
    {49.3, 22.5, 165060.6221, 754357.8752, 3, 5463653.4614, 8390913.2674},
    {50.3, 23.9, 281802.8081, 848795.6268, 3, 5573792.1963, 8492875.6868},
    {52.0, 24.1, 471594.9368, 849900.7538, 3, 5762904.4948, 8506867.2719},
};

// Each point runs through two separate transformers, as one holds a single target. The limit of
// 0.5 mm leaves room for the table's four decimals, which alone may be off by 0.05 mm.
TEST(uklady_proj, WGS84_na_1992_i_2000_jak_PROJ) {
  for (const auto& p : punkty_proj) {
    SCOPED_TRACE(testing::Message() << p.fi << " " << p.la << " zone arg " << p.st_po);
    Ttransf_m_ukladami t92, t00;
    ASSERT_TRUE(t92.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 0) && t92.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1992, 0));
    ASSERT_TRUE(t00.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 0) && t00.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u2000, p.st_po));
    const auto w92 = t92.przelicz({p.fi, p.la, 0});
    const auto w00 = t00.przelicz({p.fi, p.la, 0});
    EXPECT_NEAR(w92.p.x, p.x92, 0.0005);
    EXPECT_NEAR(w92.p.y, p.y92, 0.0005);
    EXPECT_NEAR(w00.p.x, p.x00, 0.0005);
    EXPECT_NEAR(w00.p.y, p.y00, 0.0005);
  }
}

// Walks 1992, 2000 and WGS 84 and then the same way back. Each later step takes the computed
// result of the one before and not the table value, so the errors of the whole chain add up in the
// last three checks. A limit of 1e-8 degree is about 1 mm on the ground.
TEST(uklady_proj, obieg_1992_2000_WGS84_wraca_co_do_milimetra) {
  for (const auto& p : punkty_proj) {
    SCOPED_TRACE(testing::Message() << p.fi << " " << p.la << " zone arg " << p.st_po);
    Ttransf_m_ukladami a, b;  // 1992 -> 2000 zone, 2000 zone -> WGS 84
    ASSERT_TRUE(a.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u1992, 0) && a.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u2000, p.st_po));
    ASSERT_TRUE(b.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u2000, p.st_po) && b.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::geograficzny, 0));
    const auto w00 = a.przelicz({p.x92, p.y92, 100});
    EXPECT_NEAR(w00.p.x, p.x00, 0.001);
    EXPECT_NEAR(w00.p.y, p.y00, 0.001);
    EXPECT_NEAR(w00.p.z, 100, 1e-6);  // one ellipsoid: the height stays
    const auto geo = b.przelicz(w00.p);
    EXPECT_NEAR(geo.p.x, p.fi, 1e-8);
    EXPECT_NEAR(geo.p.y, p.la, 1e-8);
    // The inverse calls come in reverse order, b before a, because b holds the last leg of the way
    // out.
    const auto wstecz00 = b.przelicz_odw(geo.p);
    const auto wstecz92 = a.przelicz_odw(wstecz00.p);
    EXPECT_NEAR(wstecz92.p.x, p.x92, 0.001);
    EXPECT_NEAR(wstecz92.p.y, p.y92, 0.001);
    EXPECT_NEAR(wstecz92.p.z, 100, 1e-6);
  }
}

// Scale and convergence depend on the projection's own latitude and longitude, so the 1965 rows
// are given on the Krasovsky ellipsoid and need no datum shift before use.
struct czynnik_proj {
  const char* nazwa;
  rodzaj_ukladu ukl;
  int st_po;
  double fi, la;  // on the system's own ellipsoid
  double k;       // PROJ's scale factor
  double zbieznosc_st;  // PROJ's meridian convergence, degrees
};

// From PROJ: proj -V with the EPSG definitions (1965: +ellps=krass, sterea / tmerc).
constexpr czynnik_proj czynniki_proj[] = {
    {"1992", rodzaj_ukladu::u1992, 0, 52, 19, 0.99930000, 0},
    {"1992", rodzaj_ukladu::u1992, 0, 49.2, 14.2, 1.00080137, -3.63723846},
    {"1992", rodzaj_ukladu::u1992, 0, 54.7, 23.5, 1.00033094, 3.67515777},
    {"1992", rodzaj_ukladu::u1992, 0, 50.5, 16, 0.99985568, -2.31573676},
    {"1992", rodzaj_ukladu::u1992, 0, 53.5, 22, 0.99978572, 2.41235593},
    {"2000 zone 6", rodzaj_ukladu::u2000, 1, 52, 18, 0.99992300, 0},
    {"2000 zone 6", rodzaj_ukladu::u2000, 1, 50, 16.5, 1.00006497, -1.14917604},
    {"2000 zone 6", rodzaj_ukladu::u2000, 1, 54.5, 19.5, 1.00003881, 1.22126800},
    {"2000 zone 6", rodzaj_ukladu::u2000, 1, 51.3, 17.2, 0.99996120, -0.62436031},
    {"1965 zone 1", rodzaj_ukladu::u1965, 0, 50.625, 21.0833333333, 0.99980000, 0},
    {"1965 zone 1", rodzaj_ukladu::u1965, 0, 51.5, 22.8, 0.99994701, 1.33535735},
    {"1965 zone 1", rodzaj_ukladu::u1965, 0, 49.5, 19.5, 0.99997497, -1.21410456},
    {"1965 zone 5", rodzaj_ukladu::u1965, 4, 50.3, 18.9583333333, 0.99998300, 0},
    {"1965 zone 5", rodzaj_ukladu::u1965, 4, 50.0, 20.2, 1.00008029, 0.95123389},
    {"1965 zone 5", rodzaj_ukladu::u1965, 4, 50.6, 17.9, 1.00005191, -0.81784748},
};

// Compares the point scale by two routes: sigma() of the system object, and znieksztalcenie_epsg
// fed with the plane coordinates which that object computed from B and L. An error in x() or y()
// can therefore show up in the second check as well.
TEST(uklady_proj, sigma_gamma_i_znieksztalcenie_jak_skala_PROJ) {
  for (const auto& c : czynniki_proj) {
    SCOPED_TRACE(testing::Message() << c.nazwa << " " << c.fi << " " << c.la);
    auto u = utworz_uklad(c.ukl, c.st_po);
    ASSERT_TRUE(u);
    u->set_B_(c.fi * deg);
    u->set_L(c.la * deg);
    // Parts per million, from which both scale checks derive. On the 1992 axis k = 0.9993 gives
    // -700 ppm, and since 1 cm/km is 10 ppm, sigma() has to be -70.
    const double ppm = (c.k - 1) * 1e6;
    EXPECT_NEAR(u->sigma(), ppm / 10, 0.05);  // cm/km
    // PROJ prints degrees and gamma() returns grads, 400 to the full circle: -3.63723846° becomes
    // about -4.04138. The sign must agree too, negative west of the axis.
    EXPECT_NEAR(u->gamma(), c.zbieznosc_st * 400 / 360, 0.0005);  // grads
    // This mapping covers just the rows of the table: a 2000 row is taken as zone 6, and a 1965
    // row as zone 1 for argument 0 and as zone 5 otherwise. A row for another zone needs its code
    // added here, or the distortion would be computed in the wrong projection.
    const std::string epsg = c.ukl == rodzaj_ukladu::u1992 ? "2180" : c.ukl == rodzaj_ukladu::u2000 ? "2177" : c.st_po == 0 ? "3120" : "2175";
    const auto d = znieksztalcenie_epsg(epsg, u->x(), u->y());
    ASSERT_TRUE(d);
    // The function returns a fraction, hence the factor of a million. The limit of 2 ppm is wider
    // than the 0.5 ppm allowed to sigma() above.
    EXPECT_NEAR(*d * 1e6, ppm, 2.0);
  }
}

// ---------------------------------------------------------------- the system class

TEST(TPrzeliczenia, nowy_uklad_nie_ma_wartosci) {
  // Runs through the six variants of the geographic system. The marker is compared exactly because
  // it stands for a missing value and is not the result of a calculation.
  for (int st_po = 0; st_po < 6; ++st_po) {
    auto u = utworz_uklad(rodzaj_ukladu::geograficzny, st_po);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->x(), brak_wartosci);
    EXPECT_EQ(u->y(), brak_wartosci);
    EXPECT_EQ(u->z(), brak_wartosci);
    EXPECT_EQ(u->dl(), brak_wartosci);
    // Variants for which WGS() is true are left out of the gamma and sigma checks, so this test
    // promises nothing about those two values there.
    if (!u->WGS()) {
      EXPECT_EQ(u->gamma(), brak_wartosci);
      EXPECT_EQ(u->sigma(), brak_wartosci);
    }
  }
}

TEST(TPrzeliczenia, 2000_strefa_6_w_dol_i_z_powrotem_przez_kartezjanskie) {
  // Two objects of one zone: a gets plane coordinates, b gets only the cartesian ones read from a.
  // Whatever b returns has thus passed through the cartesian to geodetic step and the projection,
  // with nothing left over from the input.
  auto a = utworz_uklad(rodzaj_ukladu::u2000, 1), b = utworz_uklad(rodzaj_ukladu::u2000, 1);
  a->set_x_(5800000);
  a->set_y_(6500000);
  a->set_z(100);
  EXPECT_NEAR(a->B() / deg, 52.333449, 5e-7);
  // y = 6500000 lies on the axis of zone 6, so the longitude has to come out as 18° without an
  // error from the series.
  EXPECT_DOUBLE_EQ(a->L() / deg, 18);
  b->set_xk_(a->xk());
  b->set_yk_(a->yk());
  b->set_zk(a->zk());
  EXPECT_NEAR(b->x(), 5800000, 1e-6);
  EXPECT_NEAR(b->y(), 6500000, 1e-6);
  EXPECT_NEAR(b->z(), 100, 1e-6);
}

// On the 19° axis y is the false easting itself, and x is the meridian arc times 0.9993 less
// 5300000. The 1965 point is the centre of zone 1, 50°37'30" and 21°05', where the projection adds
// nothing and the false coordinates 5467000 and 4637000 remain.
TEST(TPrzeliczenia, punkty_wzorcowe_1992_i_1965) {
  auto u92 = utworz_uklad(rodzaj_ukladu::u1992, 0);
  u92->set_B_(52 * deg);
  u92->set_L(19 * deg);
  EXPECT_NEAR(u92->x(), 459309.209, 0.0005);
  EXPECT_NEAR(u92->y(), 500000, 1e-6);
  auto u65 = utworz_uklad(rodzaj_ukladu::u1965, 0);
  u65->set_B_(stopnie_na_radiany(50, 37, 30));
  u65->set_L(stopnie_na_radiany(21, 5, 0));
  EXPECT_NEAR(u65->x(), 5467000, 1e-6);
  EXPECT_NEAR(u65->y(), 4637000, 1e-6);
}

TEST(TPrzeliczenia, poludnik_osiowy_gamma_zero_sigma_skala) {
  struct przypadek {
    const char* nazwa;
    rodzaj_ukladu ukl;
    int st_po;
    double L0_st, sigma;
  };
  const przypadek przypadki[] = {{"1992", rodzaj_ukladu::u1992, 0, 19, -70}, {"2000 zone 7", rodzaj_ukladu::u2000, 2, 21, -7.7},
                                 {"UTM 34", rodzaj_ukladu::utm, 34, 21, -40}};
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    auto u = utworz_uklad(c.ukl, c.st_po);
    u->set_B_(51.7 * deg);
    u->set_L(c.L0_st * deg);
    EXPECT_NEAR(u->gamma(), 0, 1e-12);
    EXPECT_NEAR(u->sigma(), c.sigma, 1e-9);
  }
}

TEST(TPrzeliczenia, wysokosc_od_10_km_i_znacznik_licza_sie_jako_zero) {
  auto u = utworz_uklad(rodzaj_ukladu::geograficzny, 4);  // GRS 80 geographic, radians
  u->set_x_(0.9);
  u->set_y_(0.33);
  u->set_z(0);
  // The reference is taken at height 0, with the same object and position, so that a later
  // difference in Z can come from the height alone.
  const double Z0 = u->zk();
  for (double h : {10000.0, 25000.0, brak_wartosci}) {
    u->set_z(h);
    EXPECT_DOUBLE_EQ(u->zk(), Z0) << h;
  }
  // Just below the limit the height counts again. Z grows by h * sin(B), here 9999 * sin(0.9),
  // about 7832 m, so the bound of 7000 m is passed with a margin.
  u->set_z(9999);
  EXPECT_GT(u->zk(), Z0 + 7000);
}

// The last argument of test_range switches on the narrower limits for Poland. Counted without the
// offset x0, the northing must then lie from 5400000 to 6200000, both ends included, which in 1992
// coordinates is 100000 to 900000. With false the same point a centimetre below the lower end is
// accepted.
TEST(TPrzeliczenia, test_range_gauss_krugera_tylko_polska) {
  auto u = utworz_uklad(rodzaj_ukladu::u1992, 0);  // x0 = -5,300,000
  const double x0 = -5300000;
  EXPECT_TRUE(u->test_range(x0 + 5400000, 500000, 0, true));
  EXPECT_TRUE(u->test_range(x0 + 6200000, 500000, 0, true));
  EXPECT_FALSE(u->test_range(x0 + 5399999.99, 500000, 0, true));
  EXPECT_TRUE(u->test_range(x0 + 5399999.99, 500000, 0, false));
  EXPECT_FALSE(u->test_range(500000, 500000 + 800001, 0, false));  // 12° zone: 800 km
  auto q = utworz_uklad(rodzaj_ukladu::u1965, 0);
  EXPECT_TRUE(q->test_range(5467000 + 400000, 4637000, 0, false));
  EXPECT_FALSE(q->test_range(5467000 + 400000.01, 4637000, 0, false));
  // The correction pulls both coordinates to 280 km from the centre, not to the 400 km limit. Here
  // y was off by 300 km, which is less than 400, and is moved as well because the point as a whole
  // was out of range.
  const TPoint_d_3D k = q->koryguj_range({5467000 + 500000, 4637000 - 300000, 0}, false);
  EXPECT_DOUBLE_EQ(k.x, 5467000 + 280000);
  EXPECT_DOUBLE_EQ(k.y, 4637000 - 280000);
}

// The foot-point iteration is solved for |Z| and starts inside the ellipse: the plain
// iteration has no root south of the equator and stalls near the equator above the surface.
TEST(TPrzeliczenia, kartezjanskie_na_geodezyjne_na_poludniu_i_przy_biegunie) {
  // Latitude and longitude in degrees, height in metres. The rows cover both hemispheres, points
  // within about 111 m and 11 m of the poles, the equator itself, and heights below and far above
  // the ellipsoid.
  const double przypadki[][3] = {{-33.9, 18.4, 120}, {-89.999, 10, 50}, {89.9999, -70, 3000},
                                 {0.0, 45, -20}, {0.0, 45, 500}, {0.3, 100, 9000},
                                 {-0.001, 10, 20}, {52, 21, 8000}};
  for (const auto& c : przypadki) {
    SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
    const TP_eli g{c[0] * deg, c[1] * deg, c[2]};
    // The forward formula takes the two semi-axes, while the inverse below takes the major one,
    // the axis ratio 1 - f and the squared eccentricity f * (2 - f). All of them must come from
    // the same flattening for the round trip to close.
    const TPoint_d_3D k = geodezyjne_na_kartezjanskie(g, 6378137, 6378137 * (1 - 1 / 298.257222101));
    const double f = 1 / 298.257222101;
    const TP_eli w = kartezjanskie_na_geodezyjne(k, 6378137, 1 - f, f * (2 - f));
    // Angles are in radians: 1e-11 on the Earth's radius is about 0.06 mm, in line with the 0.1 mm
    // allowed for the height.
    EXPECT_NEAR(w.B, g.B, 1e-11);
    EXPECT_NEAR(w.L, g.L, 1e-11);
    EXPECT_NEAR(w.h, g.h, 1e-4);
  }
}

// A negative argument selects the southern half of a UTM zone, where the northing counts down from
// 10000000 at the equator. The checks read x as the northing and y as the easting, the reverse of
// the order in which the PROJ values are quoted.
TEST(TPrzeliczenia, UTM_poludniowa_strefa_wraca) {
  Ttransf_m_ukladami t;
  ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 0) && t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::utm, -34));
  // From PROJ: cs2cs EPSG:4326 EPSG:32734 (33.9 S, 18.4 E) gives E 259583.2217, N 6245888.0454.
  const auto w = t.przelicz({-33.9, 18.4, 0});
  EXPECT_NEAR(w.p.x, 6245888.0454, 0.001);
  EXPECT_NEAR(w.p.y, 259583.2217, 0.001);
  const auto z = t.przelicz_odw(w.p);
  EXPECT_NEAR(z.p.x, -33.9, 1e-9);
  EXPECT_NEAR(z.p.y, 18.4, 1e-9);
}

// The texts are compared character by character, so the odd spellings are part of what is fixed
// and must not be tidied up here alone. The numbers follow from the argument: 1965 shows argument
// 2 as zone 3, 2000 turns argument 3 into the axis 3 * (3 + 5) = 24°, and UTM -33 becomes 33S.
TEST(TPrzeliczenia, nazwy_ukladow) {
  struct przypadek {
    rodzaj_ukladu ukl;
    int st_po;
    const char *n_z, *n_w, *n2;
  };
  const przypadek przypadki[] = {
      {rodzaj_ukladu::u1942, 4, "SZUkAdu", "SWUkAd", "SPoUdnikOsiowy715°(6)"},
      {rodzaj_ukladu::u1942, 1, "SZUkAdu", "SWUkAd", "SPoUdnikOsiowy718°"},
      {rodzaj_ukladu::u1965, 2, "SZUkAdu1", "SWUkAd1", "Strefa: 3"},
      {rodzaj_ukladu::u1992, 0, "SZUkAdu2", "SWUkAd2", ""},
      {rodzaj_ukladu::u2000, 3, "SZUkAdu3", "SWUkAd3", "SPoUdnikOsiowy724°"},
      {rodzaj_ukladu::geograficzny, 1, "SZUkAduGeograficzn1", "SWUkAdGeograficzny1", ""},
      {rodzaj_ukladu::geograficzny, 2, "SZUkAduKartezjansk", "SWUkAdKartezjanski", ""},
      {rodzaj_ukladu::utm, -33, "z układu UTM33S", "w układ UTM33S", ""},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.ukl) << "/" << c.st_po);
    auto u = utworz_uklad(c.ukl, c.st_po);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->nazwa(strona_przeliczenia::zrodlo).n1, c.n_z);
    EXPECT_EQ(u->nazwa(strona_przeliczenia::cel).n1, c.n_w);
    EXPECT_EQ(u->nazwa(strona_przeliczenia::zrodlo).n2, c.n2);
  }
}

}  // namespace
}  // namespace dira
