// Price-register objects brought from PL-2000 into PL-1992, checked against PROJ
// (cs2cs EPSG:2177 EPSG:2180, both northing first), so a swap of the axes cannot pass.

#include "model/transformacja.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace {

using V = std::vector<double>;
// Marks the start of a part; the entry after it is a code and not a coordinate: 0 point, 1
// polygon, 2 line, 5 circle, 9 a further part.
constexpr double M = 1e20;
// In metres, the unit of both systems.
constexpr double mm = 0.001;

// Points of zone 6 of PL-2000 (2177) and their images in PL-1992 (2180) from PROJ.
struct para {
  // In both systems x is the northing and y the easting, the order in which the X and Y arrays are
  // filled.
  double x2000, y2000, x1992, y1992;
};
constexpr para p1{5800000, 6550000, 496166.5441, 481846.8611};
constexpr para p2{5800000, 6450000, 497547.3536, 381913.0070};
constexpr para p3{5800100, 6450000, 497647.2958, 381914.3881};
constexpr para p4{5800050, 6550030, 496216.0926, 481877.5290};
constexpr para p5{5600010, 6480020, 297267.3232, 409187.1312};
constexpr para p6{5599980, 6480040, 297237.0724, 409206.7148};
// A circle of radius 10 about (5600000, 6480000): its centre and the point 10 m north of it.
constexpr para srodek{5600000, 6480000, 297257.59875, 409167.00883};
constexpr para polnoc{5600010, 6480000, 297267.59258, 409167.14351};

class Transformacja : public testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(m_dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(s.has_value()) << s.error().text;
    m_db = std::move(*s);
  }
  // Z and M are set only when given, so the other objects exercise the conversion without them.
  int64_t obiekt(const std::string& typ, const V& x, const V& y, const V& z = {}, const V& m = {}) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    if (!z.empty()) dira::ustaw_tablice_obj(r, "Z", z);
    if (!m.empty()) dira::ustaw_tablice_obj(r, "M", m);
    return m_db->add("Obj", r);
  }
  V tablica(int64_t id, const char* kolumna) {
    const auto r = m_db->retrieve("Obj", id);
    EXPECT_TRUE(r.has_value());
    return r ? dira::tablica_obj(*r, kolumna) : V{};
  }
  void oczekuj_blisko(int64_t id, const char* kolumna, const V& spodziewane) {
    const V v = tablica(id, kolumna);
    // A wrong size leaves the helper here, before the loop can index past the shorter array.
    ASSERT_EQ(v.size(), spodziewane.size()) << kolumna;
    // Markers go through the same comparison: neighbouring doubles near 1e20 lie 16384 apart, so a
    // millimetre of tolerance still demands the exact marker.
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], spodziewane[i], mm) << kolumna << "[" << i << "]";
  }

  // Declared before m_db so that the store is destroyed first, while its folder is still there.
  dira::test::temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

TEST_F(Transformacja, ObiektyRcnPrzechodzaZ2000Do1992JakWProj) {
  // Both arrays carry markers at the same positions as X and Y, and are compared exactly
  // afterwards, since a plane conversion must not touch them.
  const V z{M, 1, 101.5, 102.5, M, 9, 103.5}, m{M, 1, 1, 2, M, 9, 3};
  // A polygon with a second part: the marker and its code must pass through untouched.
  const int64_t dzialka = obiekt("RCN_Dzialka", {M, 1, p1.x2000, p2.x2000, M, 9, p3.x2000},
                                 {M, 1, p1.y2000, p2.y2000, M, 9, p3.y2000}, z, m);
  const int64_t budynek = obiekt("RCN_Budynek", {M, 0, p4.x2000}, {M, 0, p4.y2000});
  // A circle is its centre followed by a pair holding the radius and 0. That pair is not a point
  // and cannot be converted like one.
  const int64_t lokal = obiekt("RCN_Lokal", {M, 5, srodek.x2000, 10}, {M, 5, srodek.y2000, 0});
  const int64_t linia = obiekt("RCN_Budynek", {M, 2, p5.x2000, p6.x2000}, {M, 2, p5.y2000, p6.y2000});
  // One vertex 300 km east of the central meridian, outside the zone: the object stays whole.
  const V x_poza{M, 1, p1.x2000, p1.x2000}, y_poza{M, 1, p1.y2000, 6800000};
  const int64_t poza = obiekt("RCN_Dzialka", x_poza, y_poza);
  const V x_krotki{M, 0}, y_krotki{M, 0};
  // Only a marker and a code, so there is no vertex to convert and the object enters neither
  // count.
  const int64_t krotki = obiekt("RCN_Lokal", x_krotki, y_krotki);
  // These coordinates would convert without trouble; the object stays as it is because of its type
  // alone.
  const V x_inny{M, 0, p1.x2000}, y_inny{M, 0, p1.y2000};
  const int64_t inny = obiekt("EGB_Budynek", x_inny, y_inny);

  const auto w = dira::rcn_na_1992(*m_db, "2177");
  EXPECT_TRUE(w.wyslane);
  // The parcel, the building, the circle and the line. The object with one vertex outside the zone
  // is counted apart.
  EXPECT_EQ(w.przeliczone, 4);
  EXPECT_EQ(w.poza_ukladem, 1);

  oczekuj_blisko(dzialka, "X", {M, 1, p1.x1992, p2.x1992, M, 9, p3.x1992});
  oczekuj_blisko(dzialka, "Y", {M, 1, p1.y1992, p2.y1992, M, 9, p3.y1992});
  EXPECT_EQ(tablica(dzialka, "Z"), z);
  EXPECT_EQ(tablica(dzialka, "M"), m);
  oczekuj_blisko(budynek, "X", {M, 0, p4.x1992});
  oczekuj_blisko(budynek, "Y", {M, 0, p4.y1992});
  oczekuj_blisko(linia, "X", {M, 2, p5.x1992, p6.x1992});
  oczekuj_blisko(linia, "Y", {M, 2, p5.y1992, p6.y1992});

  // The radius is the distance of the moved centre to the moved point one radius north.
  const double promien = std::hypot(polnoc.x1992 - srodek.x1992, polnoc.y1992 - srodek.y1992);
  // The moved points differ by 9.99383 in northing and 0.13468 in easting, so the radius of 10
  // becomes about 9.9947. The 0 beside it in Y stays.
  oczekuj_blisko(lokal, "X", {M, 5, srodek.x1992, promien});
  oczekuj_blisko(lokal, "Y", {M, 5, srodek.y1992, 0});

  // Compared exactly, because the first vertex lies inside the zone and would show a change if
  // vertices were stored one by one.
  EXPECT_EQ(tablica(poza, "X"), x_poza);
  EXPECT_EQ(tablica(poza, "Y"), y_poza);
  EXPECT_EQ(tablica(krotki, "X"), x_krotki);
  EXPECT_EQ(tablica(inny, "X"), x_inny);
  EXPECT_EQ(tablica(inny, "Y"), y_inny);
}

TEST_F(Transformacja, ZrodloWUkladzie1992ZostawiaWspolrzedneAKodSpozaTablicyNieRuszaNiczego) {
  const V x{M, 1, p1.x1992, p2.x1992, M, 9, p3.x1992}, y{M, 1, p1.y1992, p2.y1992, M, 9, p3.y1992};
  const int64_t id = obiekt("RCN_Dzialka", x, y);

  const auto tozsamosc = dira::rcn_na_1992(*m_db, "2180");
  EXPECT_TRUE(tozsamosc.wyslane);
  // A source already in the target system still counts as converted, although the coordinates stay
  // within a millimetre.
  EXPECT_EQ(tozsamosc.przeliczone, 1);
  oczekuj_blisko(id, "X", x);
  oczekuj_blisko(id, "Y", y);

  // Read back after the first run, so the refused runs below can be compared with the stored
  // values exactly.
  const V przed_x = tablica(id, "X"), przed_y = tablica(id, "Y");
  // The code is expected bare: "2177" is accepted in the test above, but the same code with its
  // prefix is refused.
  for (const char* kod : {"2181", "", "EPSG:2177"}) {
    SCOPED_TRACE(kod);
    const auto w = dira::rcn_na_1992(*m_db, kod);
    EXPECT_FALSE(w.wyslane);
    EXPECT_EQ(w.przeliczone, 0);
    EXPECT_EQ(tablica(id, "X"), przed_x);
    EXPECT_EQ(tablica(id, "Y"), przed_y);
  }
}

TEST(PrzeliczGeometrie, KsztaltyBezCzegoPrzeliczacZostajaJakByly) {
  dira::Ttransf_m_ukladami t;
  // Both sides must be set before converting. The assertion stops the test if either system is
  // refused.
  ASSERT_TRUE(t.ustaw_uklad(dira::strona_przeliczenia::zrodlo, dira::rodzaj_ukladu::u2000, 1) && t.ustaw_uklad(dira::strona_przeliczenia::cel, dira::rodzaj_ukladu::u1992, 0));
  struct przypadek {
    const char* nazwa;
    V x, y;
  };
  const przypadek przypadki[] = {
      {"two entries", {M, 1}, {M, 1}},
      {"circle without its radius", {M, 5, srodek.x2000}, {M, 5, srodek.y2000}},
      {"X longer than Y", {M, 0, p1.x2000, p2.x2000}, {M, 0, p1.y2000}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    // The function rewrites its arguments in place, so it works on copies and the case keeps the
    // expected values.
    V x = c.x, y = c.y;
    EXPECT_EQ(dira::przelicz_geometrie(x, y, t), dira::wynik_geometrii::bez_zmian);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // A circle whose centre lies outside the zone keeps its centre and radius.
  V x{M, 5, srodek.x2000, 10}, y{M, 5, 6800000, 0};
  // This outcome differs from the cases above: the shape is complete but its point cannot be
  // converted. Both arrays must still come back unchanged.
  const V x0 = x, y0 = y;
  EXPECT_EQ(dira::przelicz_geometrie(x, y, t), dira::wynik_geometrii::poza_ukladem);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);
}

}  // namespace
