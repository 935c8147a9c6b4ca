// Grids of coordinate crosses: how many a choice puts on the map, and what is stored.
#include "map/siatka_krzyzy.h"

#include <gtest/gtest.h>

#include "kit/db/array_codec.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

namespace gis = kit::gis;

// The spacing in metres is the scale's denominator divided by ten. Each side is rounded to whole
// metres, divided by the spacing without the remainder, and two are added: 149.5 becomes 150 and
// gives 3 + 2, while 99.4 becomes 99 and gives 1 + 2.
TEST(SiatkaKrzyzy, CrossCountBySheetScaleAndSpacing) {
  struct przypadek {
    const char* opis;
    gis::extent obszar;  // x easting, y northing
    // Denominators of the chosen scales; each scale adds a grid of its own spacing to the sum.
    std::vector<int> skale;
    int64_t krzyzy;
  } const przypadki[] = {
      {"1 km square at 1:500: spacing 50 m, 20 × 20 cells", {0, 0, 1000, 1000}, {500}, 22 * 22},
      {"1 km square at 1:1000: spacing 100 m", {0, 0, 1000, 1000}, {1000}, 12 * 12},
      {"1 km square at 1:2000: spacing 200 m", {0, 0, 1000, 1000}, {2000}, 7 * 7},
      {"1 km square at 1:5000: spacing 500 m", {0, 0, 1000, 1000}, {5000}, 4 * 4},
      {"all four scales add up", {0, 0, 1000, 1000}, {500, 1000, 2000, 5000}, 484 + 144 + 49 + 16},
      {"a part cell counts no column of its own", {0, 0, 1049, 120}, {500}, (20 + 2) * (2 + 2)},
      {"the sides are rounded before the division", {0, 0, 149.5, 99.4}, {500}, (3 + 2) * (1 + 2)},
      {"an area smaller than a cell gets 2 × 2", {0, 0, 10, 10}, {500}, 4},
      {"no scale, no crosses", {0, 0, 1000, 1000}, {}, 0},
      {"an empty area gives none", gis::extent{}, {500}, 0},
      {"10000 crosses: 98 × 98 cells of 1:500", {0, 0, 4900, 4900}, {500}, 10000},
  };
  for (const auto& p : przypadki) EXPECT_EQ(dira::ile_krzyzy(p.obszar, p.skale), p.krzyzy) << p.opis;
}

std::vector<double> tablica(const kit::value& v) {
  // A value that is not a blob, or one that cannot be decoded, gives an empty vector, so the
  // comparison fails instead of the test stopping on an exception.
  const auto* b = std::get_if<kit::blob>(&v);
  if (!b) return {};
  return kit::db::decode_doubles(*b).value_or(std::vector<double>{});
}

class SiatkaWProjekcie : public dira::test::maly_projekt {
 protected:
  // Gives -1 when the query fails, so a failed query cannot pass for an empty layer.
  int64_t ile(const std::string& typ) {
    auto r = m_db->execute_list("select count(*) from Obj where Typ=?", {typ});
    return r && !r->rows.empty() ? std::get<int64_t>(r->rows[0][0]) : -1;
  }
};

TEST_F(SiatkaWProjekcie, GridsReplaceAllFourLayersAndStartAtTheRoundedMinimum) {
  // An old 1:500 grid and an object of another layer.
  ASSERT_GT(punkt("siatka_krzyzy_500", 1, 1), 0);
  // This object belongs to no grid layer and has to survive the replacement.
  ASSERT_GT(punkt("EGB_PunktGraniczny", 1, 1), 0);
  const gis::extent obszar{7480123.4, 5712345.6, 7480523.4, 5712645.6};  // 400 m east, 300 m north
  int64_t postepy = 0;
  const auto w = dira::wstaw_siatki(*m_db, obszar, {1000}, [&](int64_t, int64_t) { return ++postepy > 0; });
  ASSERT_TRUE(w.ok);
  // Northing first: 300 / 100 + 2 = 5 rows and 400 / 100 + 2 = 6 columns, 30 crosses.
  EXPECT_EQ(w.krzyzy, (3 + 2) * (4 + 2));
  EXPECT_EQ(dira::ile_krzyzy(obszar, {1000}), w.krzyzy);
  EXPECT_EQ(postepy, 0);  // fewer than 100 crosses
  EXPECT_EQ(ile("siatka_krzyzy_500"), 0);
  // The two extra rows are the labels of the first cross, stored under the same Typ; the other
  // crosses have none.
  EXPECT_EQ(ile("siatka_krzyzy_1000"), w.krzyzy + 2);
  EXPECT_EQ(ile("EGB_PunktGraniczny"), 1);

  // The first cross at northing 5 712 300 and easting 7 480 100, 10 m arms; its two labels.
  auto c = m_db->execute_list("select X, Y, Etykieta, Align, Size, Angle from Obj where Typ='siatka_krzyzy_1000' order by id limit 3");
  ASSERT_TRUE(c && c->rows.size() == 3);
  const auto X = tablica(c->rows[0][0]), Y = tablica(c->rows[0][1]);
  // X holds northings and Y eastings. The value 1e20 starts each part: first the east-west arm, 5
  // m to either side of the centre, then the north-south one.
  const std::vector<double> ox{1e20, 2, 5712300, 5712300, 1e20, 9, 5712295, 5712305};
  const std::vector<double> oy{1e20, 2, 7480095, 7480105, 1e20, 9, 7480100, 7480100};
  EXPECT_EQ(X, ox);
  EXPECT_EQ(Y, oy);
  // The label's point lies half a metre south and east of the centre.
  EXPECT_EQ(tablica(c->rows[1][0]), (std::vector<double>{1e20, 0, 5712299.5}));
  EXPECT_EQ(tablica(c->rows[1][1]), (std::vector<double>{1e20, 0, 7480100.5}));
  EXPECT_EQ(c->rows[1][2], kit::value(std::string("5712300.00")));
  EXPECT_EQ(c->rows[1][3], kit::value(int64_t{7}));
  EXPECT_EQ(c->rows[1][4], kit::value(int64_t{18}));
  EXPECT_EQ(c->rows[2][2], kit::value(std::string("7480100.00")));
  EXPECT_EQ(c->rows[2][3], kit::value(int64_t{3}));
  // The easting label is turned by a quarter turn, in radians.
  EXPECT_NEAR(std::get<double>(c->rows[2][5]), 1.5707963, 1e-6);

  // Checking no scale still clears the grids.
  ASSERT_TRUE(dira::wstaw_siatki(*m_db, obszar, {}).ok);
  // Zero also means the labels went, as they share this Typ with the crosses.
  EXPECT_EQ(ile("siatka_krzyzy_1000"), 0);
}

}  // namespace
