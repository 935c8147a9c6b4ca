// The national systems against PROJ (cs2cs) as an independent peer, when it is installed.

#include "common/uklady_transform.h"
#include "proj_peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace dira {
namespace {

using punkty = std::vector<std::array<double, 3>>;

// Geographic points (latitude, longitude in degrees, ellipsoidal height) spread over Poland.
punkty siatka_polski() {
  // The loops add a decimal step repeatedly, so rounding decides whether the last row near 54.85
  // and the last column near 24.15 are reached. Nothing may rely on a fixed number of points; the
  // tests take it from size().
  punkty p;
  for (double fi = 49.05; fi <= 54.85; fi += 0.58)
    for (double la = 14.15; la <= 24.15; la += 0.5) p.push_back({fi, la, 150});
  return p;
}

// Longitudes of one 2000 zone, its edges included (zone 5 from 14.1°, zone 8 to 24.15°).
punkty siatka_strefy_2000(int strefa) {
  // The axis of a zone is three times its number: zone 5 gives 15°, zone 8 gives 24°. The filter
  // below then drops 13.5° from zone 5, which leaves 14.1, 15, 15.7 and 16.5, and drops 24.7° and
  // 25.5° from zone 8, which leaves 22.5, 23.1 and 24.
  const double L0 = 3.0 * strefa;
  punkty p;
  for (double fi = 49.0; fi <= 54.9; fi += 0.59)
    for (double la : {L0 - 1.5, L0 - 0.9, L0, L0 + 0.7, L0 + 1.5})
      if (la >= 14.1 && la <= 24.16) p.push_back({fi, la, 120});
  return p;
}

// Largest deviations found so far, in metres when the target is a plane system. Both start at zero
// and can only grow, so one bad point is enough to break a limit, while an average would hide it.
struct odchylki {
  double plaskie = 0, wysokosc = 0;
};

// Transforms every point by the transformer and compares with the peer's answers.
odchylki porownaj(Ttransf_m_ukladami& t, const punkty& we, const punkty& oczekiwane) {
  // Both lists are read by the same index, so the expected list must hold at least as many points
  // as the input and keep its order. The plane deviation is the length of the (x, y) difference,
  // not the larger of the two components.
  odchylki o;
  for (std::size_t i = 0; i < we.size(); ++i) {
    const wynik_przeliczenia w = t.przelicz({we[i][0], we[i][1], we[i][2]});
    // EXPECT and not ASSERT: a fatal assertion needs a function returning void, and this one
    // returns the maxima. The index in the message tells which point fell out of range.
    EXPECT_TRUE(w.w_zakresie) << i;
    o.plaskie = std::max(o.plaskie, std::hypot(w.p.x - oczekiwane[i][0], w.p.y - oczekiwane[i][1]));
    o.wysokosc = std::max(o.wysokosc, std::fabs(w.p.z - oczekiwane[i][2]));
  }
  return o;
}

class peer_proj : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running, so no test of this fixture
    // reaches a cs2cs call on a machine without the program.
    if (!test::cs2cs_zainstalowany()) GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  }
};

TEST_F(peer_proj, WGS84_do_1992_i_2000_zgodne_z_PROJ_co_do_milimetra) {
  struct przypadek {
    const char* epsg;
    rodzaj_ukladu ukl;
    int st_po;
    punkty we;
  };
  // The 2000 system takes an argument of zone minus 5, so EPSG code 2176 + argument names the same
  // zone. Each zone gets its own grid because its points have to lie around its own axis; 1992 is
  // one zone and gets the whole country.
  const przypadek przypadki[] = {
      {"EPSG:2180", rodzaj_ukladu::u1992, 0, siatka_polski()},
      {"EPSG:2176", rodzaj_ukladu::u2000, 0, siatka_strefy_2000(5)},
      {"EPSG:2177", rodzaj_ukladu::u2000, 1, siatka_strefy_2000(6)},
      {"EPSG:2178", rodzaj_ukladu::u2000, 2, siatka_strefy_2000(7)},
      {"EPSG:2179", rodzaj_ukladu::u2000, 3, siatka_strefy_2000(8)},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.epsg);
    // The same latitude-first points go to the peer and to the transformer, and the answers are
    // compared x with x, so x is the northing on both sides.
    const auto oczekiwane = test::cs2cs("EPSG:4326", c.epsg, c.we);
    ASSERT_TRUE(oczekiwane);
    Ttransf_m_ukladami t;
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 0));
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::cel, c.ukl, c.st_po));
    const odchylki o = porownaj(t, c.we, *oczekiwane);
    EXPECT_LT(o.plaskie, 0.001);
    EXPECT_LT(o.wysokosc, 0.001);
    std::printf("%s: max %.9f m plane, %.9f m height over %zu points\n", c.epsg, o.plaskie,
                o.wysokosc, c.we.size());
  }
}

TEST_F(peer_proj, 2000_do_1992_i_z_powrotem_zgodne_z_PROJ) {
  for (int st_po = 0; st_po < 4; ++st_po) {
    const std::string epsg = "EPSG:" + std::to_string(2176 + st_po);
    SCOPED_TRACE(epsg);
    // The peer prepares the input here: geographic points become plane 2000 coordinates, and these
    // become the expected 1992 ones. The transformer starts from the same plane numbers, so both
    // sides do the same conversion between plane systems.
    const auto plaskie = test::cs2cs("EPSG:4326", epsg, siatka_strefy_2000(st_po + 5));
    ASSERT_TRUE(plaskie);
    const auto w1992 = test::cs2cs(epsg, "EPSG:2180", *plaskie);
    ASSERT_TRUE(w1992);
    Ttransf_m_ukladami t;
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u2000, st_po));
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1992, 0));
    EXPECT_LT(porownaj(t, *plaskie, *w1992).plaskie, 0.001);
    // The way back starts from the peer's 1992 points, goes to the 2000 zone and forward again.
    // The forward direction has just been compared with PROJ, so a gap in this loop points at
    // przelicz_odw.
    double powrot = 0;
    for (const auto& p : *w1992) {
      const wynik_przeliczenia w = t.przelicz_odw({p[0], p[1], p[2]});
      const wynik_przeliczenia z = t.przelicz(w.p);
      powrot = std::max(powrot, std::hypot(z.p.x - p[0], z.p.y - p[1]));
    }
    EXPECT_LT(powrot, 0.001);
  }
}

// On one ellipsoid the point goes across without the geocentric round trip: the 2000 zones
// to 1992 and to each other, and geographic WGS 84 to both, agree with PROJ within 0.1 mm.
TEST_F(peer_proj, na_jednej_elipsoidzie_zgodne_z_PROJ_co_do_dziesiatej_milimetra) {
  struct przypadek {
    rodzaj_ukladu z;
    int st_z;
    rodzaj_ukladu na;
    int st_na;
    const char *epsg_z, *epsg_na;
    // Chosen apart from the two systems, since a point may lie outside the nominal width of the
    // target. In the case from zone 6 to zone 7 the points reach 16.5°, which is 4.5° west of the
    // 21° axis.
    int strefa;  // the 2000 zone of the points
  };
  const przypadek przypadki[] = {
      {rodzaj_ukladu::u2000, 0, rodzaj_ukladu::u1992, 0, "EPSG:2176", "EPSG:2180", 5},
      {rodzaj_ukladu::u2000, 1, rodzaj_ukladu::u1992, 0, "EPSG:2177", "EPSG:2180", 6},
      {rodzaj_ukladu::u2000, 2, rodzaj_ukladu::u1992, 0, "EPSG:2178", "EPSG:2180", 7},
      {rodzaj_ukladu::u2000, 3, rodzaj_ukladu::u1992, 0, "EPSG:2179", "EPSG:2180", 8},
      {rodzaj_ukladu::u1992, 0, rodzaj_ukladu::u2000, 1, "EPSG:2180", "EPSG:2177", 6},
      {rodzaj_ukladu::u2000, 1, rodzaj_ukladu::u2000, 2, "EPSG:2177", "EPSG:2178", 6},
      {rodzaj_ukladu::geograficzny, 0, rodzaj_ukladu::u2000, 2, "EPSG:4326", "EPSG:2178", 7},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(std::string(c.epsg_z) + " -> " + c.epsg_na);
    const punkty geo = siatka_strefy_2000(c.strefa);
    // Geographic input needs no preparation, while a plane source first has its points made by the
    // peer. The explicit optional gives both branches of the conditional one type.
    const auto we = std::string(c.epsg_z) == "EPSG:4326" ? std::optional<punkty>(geo) : test::cs2cs("EPSG:4326", c.epsg_z, geo);
    ASSERT_TRUE(we);
    const auto oczekiwane = test::cs2cs(c.epsg_z, c.epsg_na, *we);
    ASSERT_TRUE(oczekiwane);
    Ttransf_m_ukladami t;
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, c.z, c.st_z));
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::cel, c.na, c.st_na));
    const odchylki o = porownaj(t, *we, *oczekiwane);
    EXPECT_LT(o.plaskie, 0.0001);
    EXPECT_LT(o.wysokosc, 0.0001);
  }
}

// The 1965 projection alone (Krasovsky geographic to the plane, no empirical correction)
// against PROJ's EPSG definitions (oblique stereographic for zones 1-4, TM for zone 5).
TEST_F(peer_proj, strefy_1965_bez_korekty_zgodne_z_EPSG) {
  struct przypadek {
    const char* epsg;
    int st_po;
    // Centre of the test grid only. Rounding such as 21.0833 for 21°05' moves the sampled points a
    // little and does not touch the projection constants of either side.
    double fi0, la0;
    double tolerancja;  // metres
  };
  const przypadek przypadki[] = {
      {"EPSG:3120", 0, 50.625, 21.0833, 0.005}, {"EPSG:2172", 1, 53.0019, 21.5028, 0.005},
      {"EPSG:2173", 2, 53.5833, 17.0083, 0.005}, {"EPSG:2174", 3, 51.6708, 16.6722, 0.005},
      {"EPSG:2175", 4, 51.0, 18.9583, 0.001},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.epsg);
    punkty we;
    // The limits 1.21 and 1.81 lie just above the last wanted steps 1.2 and 1.8, so accumulated
    // rounding cannot drop them: 7 latitudes by 7 longitudes, 49 points for each zone.
    for (double dfi = -1.2; dfi <= 1.21; dfi += 0.4)
      for (double dla = -1.8; dla <= 1.81; dla += 0.6) we.push_back({c.fi0 + dfi, c.la0 + dla, 0});
    const auto oczekiwane = test::cs2cs("EPSG:4179", c.epsg, we);  // Pulkovo 1942(58), same datum
    ASSERT_TRUE(oczekiwane);
    Ttransf_m_ukladami t;
    // Argument 1 selects geographic coordinates on the Krasovsky ellipsoid, the one 1965 uses.
    // With argument 0 a datum shift would enter and its metre-level uncertainty would bury the
    // millimetres tested here.
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::geograficzny, 1));
    ASSERT_TRUE(t.ustaw_uklad(strona_przeliczenia::cel, rodzaj_ukladu::u1965, c.st_po));
    const odchylki o = porownaj(t, we, *oczekiwane);
    EXPECT_LT(o.plaskie, c.tolerancja);
    std::printf("%s: max %.5f m over %zu points\n", c.epsg, o.plaskie, we.size());
  }
}

}  // namespace
}  // namespace dira
