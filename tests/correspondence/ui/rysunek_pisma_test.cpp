// The map picture of a letter's parcels: the size on paper at the letters' resolution, the
// parcels asked for in the middle with a margin and undistorted, outlined in red on request,
// and no picture for parcels the map does not have.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cmath>

#include "correspondence/ui/rysunek_pisma.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "map_service/usluga_sceny.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace gis = kit::gis;

struct ramka_czerwieni {
  double x0 = 1, y0 = 1, x1 = 0, y1 = 0;  ///< fractions of the width and height
  bool jest() const { return x0 <= x1; }
};

ramka_czerwieni czerwone(const QImage& img) {
  ramka_czerwieni r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() < 200 || c.green() > 90 || c.blue() > 90) continue;
      const double fx = double(x) / img.width(), fy = double(y) / img.height();
      r.x0 = std::min(r.x0, fx), r.x1 = std::max(r.x1, fx), r.y0 = std::min(r.y0, fy), r.y1 = std::max(r.y1, fy);
    }
  return r;
}

class RysunekPisma : public ::testing::Test {
 protected:
  void SetUp() override {
    auto l = std::make_unique<gis::vector_layer>();
    l->name = "EGB_DzialkaEwidencyjna";
    l->add_field("id_obj", gis::field_type::number, 10);
    auto* w = l.get();
    m.add(std::move(l));
    // 7 and its neighbour 9 side by side, 8 far away.
    const struct {
      int64_t id;
      const char* wkt;
    } dzialki[] = {
        {7, "POLYGON((1000 2000,1100 2000,1100 2100,1000 2100,1000 2000))"},
        {9, "POLYGON((1100 2000,1200 2000,1200 2100,1100 2100,1100 2000))"},
        {8, "POLYGON((5000 5000,5050 5000,5050 5050,5000 5050,5000 5000))"},
    };
    for (const auto& d : dzialki) w->add_shape(*gis::shape::from_wkt(d.wkt), false)->set_field("id_obj", d.id);
  }
  gis::map m;
  dira::usluga_sceny u{&m};  // the map as the letters reach it
  dira::test::temp_dir dir;
};

TEST_F(RysunekPisma, TheParcelsFillThePictureOfThePaperSizeWithAMargin) {
  // 12 x 9.5 cm at 200 dpi: 945 x 748 pixels. The extent is the parcels' grown by a fifth of its
  // longer side, then widened to 945:748; the red outline shows where the parcels fell.
  const struct {
    const char* nazwa;
    std::vector<int64_t> ids;
    ramka_czerwieni oczekiwana;
  } przypadki[] = {
      // 140 x 140 m widened to 176.9 m: the square's sides at 40/176.9... of the width.
      {"one square parcel", {7}, {0.217, 0.143, 0.783, 0.857}},
      // 280 x 180 m grown in height to 221.6 m.
      {"two neighbours together", {7, 9}, {0.143, 0.274, 0.857, 0.726}},
      {"a parcel the map lacks is left out", {7, 9, 12345}, {0.143, 0.274, 0.857, 0.726}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const fs::path plik = dir / "rys.png";
    const auto w = dira::rysunek_dzialek(u, p.ids, 0.12, 0.095, true, plik);
    ASSERT_TRUE(w);
    const QImage img(QString::fromStdString(w->string()));
    ASSERT_EQ(img.width(), 945);
    ASSERT_EQ(img.height(), 748);
    EXPECT_NEAR(img.dotsPerMeterX(), 200 / 0.0254, 1.0);
    const auto r = czerwone(img);
    ASSERT_TRUE(r.jest());
    EXPECT_NEAR(r.x0, p.oczekiwana.x0, 0.01);
    EXPECT_NEAR(r.y0, p.oczekiwana.y0, 0.01);
    EXPECT_NEAR(r.x1, p.oczekiwana.x1, 0.01);
    EXPECT_NEAR(r.y1, p.oczekiwana.y1, 0.01);
  }
}

TEST_F(RysunekPisma, NoOutlineUnlessAskedAndNoPictureWithoutTheParcels) {
  const auto w = dira::rysunek_dzialek(u, {8}, 0.05, 0.05, false, dir / "bez.png");
  ASSERT_TRUE(w);
  const QImage img(QString::fromStdString(w->string()));
  EXPECT_EQ(img.size(), QSize(394, 394));
  EXPECT_FALSE(czerwone(img).jest());

  EXPECT_FALSE(dira::rysunek_dzialek(u, {12345}, 0.12, 0.095, true, dir / "brak.png"));
  EXPECT_FALSE(dira::rysunek_dzialek(u, {}, 0.12, 0.095, true, dir / "brak.png"));
  gis::map pusta;
  dira::usluga_sceny bez_warstw{&pusta};
  EXPECT_FALSE(dira::rysunek_dzialek(bez_warstw, {7}, 0.12, 0.095, true, dir / "brak.png"));
  EXPECT_FALSE(fs::exists(dir / "brak.png"));
}

}  // namespace
