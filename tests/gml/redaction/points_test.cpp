// Point symbols at vertices, in the centre of objects and along line segments; the angle rule.

#include <cmath>
#include <numbers>

#include "redaction_fixture.h"

namespace dira::test {
namespace {

constexpr double pi = std::numbers::pi;

TEST(KatOdcinka, DirectionTurnedByARightAngle) {
  struct przypadek {
    const char* nazwa;
    TPoint_d a, b;
    double kat;
  };
  const przypadek przypadki[] = {
      {"north", {0, 0}, {10, 0}, pi / 2},
      {"east", {0, 0}, {0, 10}, pi},
      {"south", {0, 0}, {-10, 0}, 3 * pi / 2},
      {"west", {0, 0}, {0, -10}, 2 * pi},
      {"north-east", {0, 0}, {1, 1}, 3 * pi / 4},
      {"south-east", {0, 0}, {-1, 1}, 5 * pi / 4},
      {"south-west", {0, 0}, {-1, -1}, 7 * pi / 4},
      {"north-west", {0, 0}, {1, -1}, 9 * pi / 4},
      {"equal points", {3, 3}, {3, 3}, 2 * pi},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_NEAR(kat_odcinka(p.a, p.b), p.kat, 1e-12);
  }
}

using Wierzcholki = RedakcjaTest;

TEST_F(Wierzcholki, ClosedRingGetsOneSymbolPerCornerUnlessTheClosingVertexDiffers) {
  struct przypadek {
    const char* nazwa;
    double zamkniecie_x;
    size_t symboli;
  };
  for (const auto& p : {przypadek{"exactly closed", 0, 4}, przypadek{"closing vertex 5 mm off", 0.005, 5}}) {
    SCOPED_TRACE(p.nazwa);
    const int64_t id = dodaj({.kod = "SUSM06",
                              .g = obszar({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {p.zamkniecie_x, 0}}),
                              .kolor = 255});
    uruchom();
    const auto r = red("typ='RED_SUSM06'");
    ASSERT_EQ(r.size(), p.symboli);
    for (const auto& s : r) {
      EXPECT_EQ(s.kod, "SUSM06");
      EXPECT_EQ(s.kolor, 255);
      EXPECT_EQ(s.x.size(), 3u);
      EXPECT_EQ(s.x[1], 0);
      EXPECT_EQ(s.redakcja, id);  // drawn for this object
      EXPECT_EQ(s.tag, id);
      EXPECT_FALSE(s.angle);
    }
    EXPECT_EQ(redakcja_zrodla(id), 0);  // redacted
    db().execute("delete from Obj");
  }
}

TEST_F(Wierzcholki, LineOfUtilitySymbolsIsTurnedAlongItsSegments) {
  dodaj({.kod = "SUPE01", .g = linia({{0, 0}, {10, 0}, {10, 10}})});
  uruchom();
  const auto r = red();
  ASSERT_EQ(r.size(), 4u);
  // Ends: one each; the middle vertex: one after the incoming, one after the reversed outgoing.
  EXPECT_EQ(r[0].x[2], 0);
  EXPECT_NEAR(*r[0].angle, kat_odcinka({10, 0}, {0, 0}), 1e-12);
  EXPECT_EQ(r[1].x[2], 10);
  EXPECT_NEAR(*r[1].angle, kat_odcinka({0, 0}, {10, 0}), 1e-12);
  EXPECT_EQ(r[2].x[2], 10);
  EXPECT_NEAR(*r[2].angle, kat_odcinka({10, 10}, {10, 0}), 1e-12);
  EXPECT_NE(*r[1].angle, *r[2].angle);
  EXPECT_EQ(r[3].y[2], 10);
  EXPECT_NEAR(*r[3].angle, kat_odcinka({10, 0}, {10, 10}), 1e-12);
}

TEST_F(Wierzcholki, PartMarkersAreNotVertices) {
  geometria g{{1e20, 2, 0, 10, 1e20, 9, 20, 30}, {1e20, 2, 0, 0, 1e20, 9, 5, 5}};
  dodaj({.kod = "SUSM05_01", .g = g});
  uruchom();
  const auto r = red();
  ASSERT_EQ(r.size(), 4u);
  for (const auto& s : r) EXPECT_NE(s.x[2], 9);
}

TEST_F(Wierzcholki, SecondRunDrawsTheSymbolsNotAgain) {
  dodaj({.kod = "SUSM06", .g = linia({{0, 0}, {5, 0}})});
  uruchom();
  uruchom();
  EXPECT_EQ(red().size(), 2u);
}

using Srodek = RedakcjaTest;

TEST_F(Srodek, SymbolAtTheMeanOrTheFirstVertex) {
  const int64_t kw = dodaj({.kod = "BUBS04", .g = obszar({{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0.005, 0}})});
  const int64_t jeden = dodaj({.kod = "BUBS04", .g = punkt(1, 1)});
  const int64_t ktok = dodaj({.kod = "KTOK04", .g = linia({{0, 0}, {0, 10}})});
  const int64_t otob = dodaj({.kod = "OTOB", .g = linia({{0, 0}, {2, 0}, {2, 2}})});
  uruchom();
  const auto r = red();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].tag, kw);
  EXPECT_NEAR(r[0].x[2], 2, 1e-12);
  EXPECT_NEAR(r[0].y[2], 2, 1e-12);
  EXPECT_FALSE(r[0].angle);
  EXPECT_EQ(r[1].tag, ktok);
  EXPECT_EQ(r[1].x[2], 0);
  EXPECT_EQ(r[1].y[2], 0);
  EXPECT_NEAR(*r[1].angle, 2 * pi, 1e-12);
  EXPECT_EQ(r[2].tag, otob);
  EXPECT_NEAR(r[2].x[2], 4.0 / 3, 1e-12);
  EXPECT_NEAR(r[2].y[2], 2.0 / 3, 1e-12);
  EXPECT_NEAR(*r[2].angle, kat_odcinka({2, 2}, {0, 0}), 1e-12);
  for (const auto& s : r) EXPECT_EQ(s.redakcja, s.tag);
  EXPECT_EQ(redakcja_zrodla(kw), 0);
  (void)jeden;
}

using LinieNapowietrzne = RedakcjaTest;

TEST_F(LinieNapowietrzne, TicksFromBothEndsTowardsTheMiddle) {
  struct przypadek {
    const char* nazwa;
    const char* kod;
    double skala;
    std::vector<double> polozenia;  // northing of each tick along a line running north
  };
  const przypadek przypadki[] = {
      {"SUEPN at 1:500", "SUEPN", 500, {5, 25}},
      {"SUEPN at 1:1000", "SUEPN", 1000, {10, 20}},
      {"SUEPN_P takes SUEPN's spacing", "SUEPN_P", 500, {5, 25}},
      {"SUTPN: first position equals spacing", "SUTPN", 500, {7.5, 22.5}},
      {"SUEPWW at 1:250", "SUEPWW", 250, {5, 25}},
      {"SUEPS: 6 and 18 of 30 m", "SUEPS", 500, {6, 24}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const int64_t id = dodaj({.kod = p.kod, .g = linia({{0, 100}, {30, 100}}), .kolor = 7});
    uruchom({.skala_mapy = p.skala, .schemat = &kodek_obj::schemat_2021()});
    const auto r = red();
    std::vector<double> x;
    for (const auto& s : r) {
      x.push_back(s.x[2]);
      EXPECT_EQ(s.y[2], 100);
      EXPECT_EQ(s.tag, id);
      EXPECT_EQ(s.kolor, 7);
    }
    ASSERT_EQ(x.size(), p.polozenia.size());
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], p.polozenia[i], 1e-9);
    // The half from the end is turned half a turn against the half from the start.
    EXPECT_NEAR(*r.back().angle - *r.front().angle, pi, 1e-12);
    EXPECT_EQ(redakcja_zrodla(id), 0);
    db().execute("delete from Obj");
  }
}

TEST_F(LinieNapowietrzne, ShortSegmentGetsNoTickButIsMarked) {
  const int64_t id = dodaj({.kod = "SUEPN", .g = linia({{0, 0}, {10, 0}})});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  EXPECT_TRUE(red().empty());
  EXPECT_EQ(redakcja_zrodla(id), 0);
}

TEST_F(LinieNapowietrzne, ScaleOfZeroLeavesTheLinesForALaterRun) {
  const int64_t id = dodaj({.kod = "SUEPN", .g = linia({{0, 0}, {30, 0}})});
  uruchom({.skala_mapy = 0, .schemat = &kodek_obj::schemat_2021()});
  EXPECT_TRUE(red().empty());
  EXPECT_FALSE(redakcja_zrodla(id));
}

TEST_F(LinieNapowietrzne, TwoSegmentStructureGetsASymbolBesideEachStart) {
  const int64_t id = dodaj({.kod = "OTDA", .g = linia({{0, 0}, {10, 0}, {10, 10}})});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  const auto r = red();
  ASSERT_EQ(r.size(), 2u);
  // First segment runs north: 0.25 along it, 0.25 to its right (east).
  EXPECT_NEAR(r[0].x[2], 0.25, 1e-12);
  EXPECT_NEAR(r[0].y[2], 0.25, 1e-12);
  EXPECT_NEAR(*r[0].angle, kat_odcinka({10, 0}, {0, 0}), 1e-12);
  // Second runs east: its right is south.
  EXPECT_NEAR(r[1].x[2], 9.75, 1e-12);
  EXPECT_NEAR(r[1].y[2], 0.25, 1e-12);
  EXPECT_NEAR(*r[1].angle, kat_odcinka({10, 10}, {10, 0}), 1e-12);
  for (const auto& s : r) {
    EXPECT_EQ(s.tag, id);
    EXPECT_EQ(s.redakcja, id);
  }
  EXPECT_EQ(redakcja_zrodla(id), 0);
}

}  // namespace
}  // namespace dira::test
