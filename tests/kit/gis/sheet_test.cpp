// A sheet of paper of a map extent: the fitted extent, and a picture of the size in mm and the
// dpi asked for (read back by ImageMagick's identify from the written PNG).
#include <gtest/gtest.h>

#include <QImage>

#include "kit/gis/export.h"
#include "kit/io/process.h"
#include "support/test_support.h"

namespace {

using namespace kit::gis;

struct red_square {
  map m;
  red_square() {
    auto l = std::make_unique<vector_layer>();
    l->params().at(0).area.color.set_text("ARGB:FFFF0000");
    l->add_shape(*shape::from_wkt("POLYGON((0 0,40 0,40 20,0 20,0 0))"));
    m.add(std::move(l));
  }
};

TEST(map_sheet, the_extent_is_fitted_about_its_centre_at_the_scale) {
  const extent box{0, 0, 40, 20};
  // 100 × 100 mm at 1:500 shows 50 × 50 m.
  EXPECT_EQ(sheet_extent({box, 100, 100, 500, 96}), (extent{-5, -15, 45, 35}));
  // Without a scale the whole extent just fits: 40 m into 80 mm is 1:500 across.
  EXPECT_DOUBLE_EQ(sheet_fit_scale(box, 80, 20), 1000);
  EXPECT_EQ(sheet_extent({box, 80, 20, 0, 96}), (extent{-20, 0, 60, 20}));
  EXPECT_TRUE(sheet_extent({box, 0, 20, 500, 96}).empty());
  EXPECT_TRUE(sheet_extent({extent{}, 10, 20, 500, 96}).empty());
}

TEST(map_sheet, the_picture_has_the_size_in_mm_and_the_dpi_asked_for) {
  const red_square r;
  const map& m = r.m;
  dira::test::temp_dir dir;
  struct c {
    double w_mm, h_mm;
    int dpi, w_px, h_px;
  };
  for (auto [w_mm, h_mm, dpi, w_px, h_px] : {c{44, 36, 400, 693, 567}, c{180, 120, 200, 1417, 945}, c{25.4, 25.4, 300, 300, 300}}) {
    SCOPED_TRACE(w_mm);
    auto img = render_sheet(m, {{0, 0, 40, 20}, w_mm, h_mm, 0, dpi});
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), QSize(w_px, h_px));
    const auto png = dir / "arkusz.png";
    ASSERT_TRUE(img->save(QString::fromStdString(png.string()), "PNG"));
    auto id = kit::io::run("identify", {"-units", "PixelsPerInch", "-format", "%w %h %x", png.string()},
                           std::chrono::seconds(60), true);
    ASSERT_EQ(id.exit_code, 0) << id.err;
    const std::string want = std::to_string(w_px) + " " + std::to_string(h_px) + " " + std::to_string(dpi);
    EXPECT_EQ(id.out.substr(0, want.size()), want) << id.out;
    // The square's middle is red: the map is drawn, not only sized.
    EXPECT_EQ(img->pixelColor(w_px / 2, h_px / 2), QColor(Qt::red));
  }
}

}  // namespace
