// Laser scanning clouds: the points of LAS files of each header layout and record form read back
// with their coordinates (counted by hand from the raw integers, scale and offset) and classes;
// the files the reader must refuse; the points drawn where they lie.

#include "kit/gis/point_cloud.h"

#include <gtest/gtest.h>

#include "support/chmura_las.h"
#include "support/test_support.h"

namespace {

using namespace kit::gis;
using dira::test::plik_las;

struct przypadek {
  const char* opis;
  plik_las plik;
  std::vector<double> x, y, z;
  std::vector<int> klasy;
};

TEST(PointCloud, EveryHeaderLayoutAndRecordFormGivesItsPoints) {
  const std::vector<przypadek> tabela{
      {"1.2, format 1, scale 0.01, offset 500000 300000 100",
       {2, 1, 0, {0.01, 0.01, 0.01}, {500000, 300000, 100}, {{123456, 7890, 250, 2}, {-100, 0, -1000, 6}, {0, 1, 1, 9}}},
       {501234.56, 499999.0, 500000.0}, {300078.90, 300000.0, 300000.01}, {102.5, 90.0, 100.01}, {2, 6, 9}},
      // The old class byte carries the synthetic, key-point and withheld flags in its top bits.
      {"1.0, format 0, class byte with flags",
       {0, 0, 0, {0.001, 0.001, 0.001}, {0, 0, 0}, {{1, 2, 3, 0x80 | 6}, {1000, 2000, 3000, 0x20 | 2}}},
       {0.001, 1.0}, {0.002, 2.0}, {0.003, 3.0}, {6, 2}},
      // 1.4 with formats 6-10: the 64-bit count, the old one 0, the class a whole byte.
      {"1.4, format 6, class 200",
       {4, 6, 0, {0.01, 0.01, 0.01}, {1000, 2000, 0}, {{1, 1, 1, 200}, {2, 2, 2, 2}, {3, 3, 3, 1}, {4, 4, 4, 0}}},
       {1000.01, 1000.02, 1000.03, 1000.04}, {2000.01, 2000.02, 2000.03, 2000.04}, {0.01, 0.02, 0.03, 0.04},
       {200, 2, 1, 0}},
      // Extra bytes after the format's fields are skipped.
      {"1.3, format 3 with 6 extra bytes", {3, 3, 40, {0.5, 0.5, 0.5}, {0, 0, 0}, {{2, 4, 6, 5}, {10, 20, 30, 3}}},
       {1.0, 5.0}, {2.0, 10.0}, {3.0, 15.0}, {5, 3}},
      {"1.2, no points", {2, 1, 0, {0.01, 0.01, 0.01}, {0, 0, 0}, {}}, {}, {}, {}, {}},
  };
  dira::test::temp_dir dir;
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.opis);
    const auto plik = dir / "chmura.las";
    dira::test::zapisz_las(plik, c.plik);
    auto pts = read_las(plik);
    ASSERT_TRUE(pts) << pts.error().text;
    EXPECT_EQ(pts->declared, c.x.size());
    ASSERT_EQ(pts->size(), c.x.size());
    EXPECT_EQ(pts->version_minor, c.plik.wersja);
    for (size_t i = 0; i < c.x.size(); ++i) {
      EXPECT_NEAR(pts->x[i], c.x[i], 1e-9) << i;
      EXPECT_NEAR(pts->y[i], c.y[i], 1e-9) << i;
      EXPECT_NEAR(pts->z[i], c.z[i], 1e-4) << i;
      EXPECT_EQ(pts->cls[i], c.klasy[i]) << i;
    }
  }
}

TEST(PointCloud, FilesThatAreNoReadableCloudAreRefusedWithTheReason) {
  struct zly {
    const char* opis;
    std::string tresc;  // written as it stands when not empty
    plik_las plik;
    const char* powod;
  };
  const std::vector<zly> tabela{
      {"no LAS", "PK\x03\x04 to nie chmura, tylko coś innego, dość długie, żeby nagłówek się zmieścił." + std::string(300, 'x'),
       {}, "to nie jest plik LAS"},
      {"too short for a header", "LASF", {}, "to nie jest plik LAS"},
      {"compressed (LAZ)", "", {2, 0x80 | 1, 0, {0.01, 0.01, 0.01}, {0, 0, 0}, {{1, 1, 1, 2}}}, "skompresowany (LAZ)"},
      {"unknown format", "", {2, 11, 20, {0.01, 0.01, 0.01}, {0, 0, 0}, {{1, 1, 1, 2}}}, "nieznany format punktów 11"},
      {"record shorter than its format", "", {2, 1, 20, {0.01, 0.01, 0.01}, {0, 0, 0}, {{1, 1, 1, 2}}},
       "rekord punktu krótszy"},
      {"five points announced, two written", "",
       {2, 1, 0, {0.01, 0.01, 0.01}, {0, 0, 0}, {{1, 1, 1, 2}, {2, 2, 2, 2}}, 5}, "krótszy niż zapowiada"},
      {"scale 0", "", {2, 1, 0, {0, 0.01, 0.01}, {0, 0, 0}, {{1, 1, 1, 2}}}, "niepoprawną skalę"},
  };
  dira::test::temp_dir dir;
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.opis);
    const auto plik = dir / "chmura.las";
    if (!c.tresc.empty())
      dira::test::write_file(plik, c.tresc);
    else
      dira::test::zapisz_las(plik, c.plik);
    auto pts = read_las(plik);
    ASSERT_FALSE(pts);
    EXPECT_NE(pts.error().text.find(c.powod), std::string::npos) << pts.error().text;
    EXPECT_FALSE(point_cloud_layer::open(plik));
  }
  EXPECT_FALSE(read_las(dir / "brak.las"));
}

// A 100 x 100 px picture of the box (0 0, 100 100), one unit per pixel, y up: each point is drawn
// at its place, classes apart, nothing elsewhere; an unclassified cloud by height, low blue, high red.
TEST(PointCloud, PointsAreDrawnWhereTheyLieByClassOrHeight) {
  dira::test::temp_dir dir;
  const auto plik = dir / "chmura.las";
  // ground at (10 20), building at (70 80)
  dira::test::zapisz_las(plik, {2, 1, 0, {1, 1, 1}, {0, 0, 0}, {{10, 20, 0, 2}, {70, 80, 5, 6}}});
  auto l = point_cloud_layer::open(plik);
  ASSERT_TRUE(l) << l.error().text;
  EXPECT_EQ((*l)->name.toStdString(), "chmura.las");
  EXPECT_EQ((*l)->count(), 2u);
  EXPECT_EQ((*l)->colours, cloud_colours::by_class);
  EXPECT_EQ((*l)->bounds(), (extent{10, 20, 70, 80}));
  const extent box{0, 0, 100, 100};
  QImage img = (*l)->render(box, QSize(100, 100), std::nullopt);
  ASSERT_FALSE(img.isNull());
  auto at = [&img](int x, int y) { return img.pixel(x, 100 - 1 - y); };
  const QRgb grunt = at(10, 20), budynek = at(70, 80);
  EXPECT_EQ(qAlpha(grunt), 255);
  EXPECT_EQ(qAlpha(budynek), 255);
  EXPECT_NE(grunt, budynek);
  EXPECT_GT(qRed(budynek), qGreen(budynek));   // buildings red
  EXPECT_GT(qRed(grunt), qBlue(grunt));        // ground brown
  EXPECT_EQ(qAlpha(at(50, 50)), 0);
  EXPECT_EQ(qAlpha(at(20, 70)), 0);  // x and y not swapped
  // A view that misses the cloud draws nothing.
  EXPECT_TRUE((*l)->render(extent{200, 200, 300, 300}, QSize(100, 100), std::nullopt).isNull());

  dira::test::zapisz_las(plik, {2, 1, 0, {1, 1, 1}, {0, 0, 0}, {{10, 20, 100, 1}, {70, 80, 140, 0}}});
  l = point_cloud_layer::open(plik);
  ASSERT_TRUE(l);
  EXPECT_EQ((*l)->colours, cloud_colours::by_height);
  img = (*l)->render(box, QSize(100, 100), std::nullopt);
  const QRgb nisko = at(10, 20), wysoko = at(70, 80);
  EXPECT_GT(qBlue(nisko), qRed(nisko));
  EXPECT_GT(qRed(wysoko), qBlue(wysoko));
}

}  // namespace
