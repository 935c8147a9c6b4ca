// Picture layers drawn by the map's renderer: in drawing order among vector layers, in turned views,
// at their opacity.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <numbers>

#include "kit/gis/export.h"
#include "kit/gis/sources.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kit::gis;
using dira::test::temp_dir;
using dira::test::write_file;

constexpr QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), green = qRgb(0, 160, 0),
               blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);

// A map without a coordinate system; pictures are PNG files placed by world files.
class pictures : public ::testing::Test {
 protected:
  // `pixels` rows top first; the picture's top-left corner at (x0, y0), `cell` map units per pixel.
  layer* add_picture(const char* name, const std::vector<std::vector<QRgb>>& pixels, double x0, double y0,
                     double cell, int z) {
    QImage img(static_cast<int>(pixels[0].size()), static_cast<int>(pixels.size()), QImage::Format_RGB32);
    for (int r = 0; r < img.height(); ++r)
      for (int c = 0; c < img.width(); ++c) img.setPixel(c, r, pixels[r][c]);
    fs::path file = dir / (std::string(name) + ".png");
    EXPECT_TRUE(img.save(QString::fromStdString(file.string())));
    write_file(dir / (std::string(name) + ".pgw"), std::to_string(cell) + "\n0\n0\n" + std::to_string(-cell) + "\n" +
                                                       std::to_string(x0 + cell / 2) + "\n" +
                                                       std::to_string(y0 - cell / 2) + "\n");
    auto l = open_layer(file);
    EXPECT_TRUE(l && !l->is_vector());
    l->z_order = z;
    return m.add(std::move(l));
  }
  vector_layer* add_area(const char* wkt, const char* argb, int z) {
    auto l = std::make_unique<vector_layer>();
    l->name = QString("v%1").arg(z);
    l->z_order = z;
    l->params().at(0).area.color.set_text(argb);
    l->params().at(0).area.outline_style.set_text("STOCK:CLEAR");
    l->add_shape(*shape::from_wkt(wkt));
    return static_cast<vector_layer*>(m.add(std::move(l)));
  }
  QImage draw(const view_transform& vt, QSize size) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m.render(p, QRect(QPoint(0, 0), size), vt);
    return img;
  }
  temp_dir dir;
  map m;
};

// The box (0 0, 200 100) at one map unit per pixel, y up.
QRgb at(const QImage& img, int x, int y) { return img.pixel(x, 100 - y); }

TEST_F(pictures, picture_takes_its_place_in_the_drawing_order) {
  // Blue area on the left half, a green picture over the middle, a small red area in its centre.
  add_area("POLYGON((0 0,100 0,100 100,0 100,0 0))", "ARGB:FF0000FF", 30);
  layer* picture = add_picture("g", {{green}}, 50, 100, 100, 20);
  add_area("POLYGON((90 40,110 40,110 60,90 60,90 40))", "ARGB:FFFF0000", 10);
  struct item {
    const char* name;
    int picture_z;
    QRgb left, middle_left, centre, middle_right, right;
  };
  const item cases[] = {
      {"between the areas", 20, blue, green, red, green, white},
      {"on top", 5, blue, green, green, green, white},
      {"at the bottom", 40, blue, blue, red, green, white},
      {"tied with the upper area, added earlier: under it", 10, blue, green, red, green, white},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.set_z_order(picture, c.picture_z);
    auto img = render_image(m, {{0, 0, 200, 100}, 200, 100, 96});
    ASSERT_TRUE(img);
    EXPECT_EQ(at(*img, 25, 50), c.left);
    EXPECT_EQ(at(*img, 75, 50), c.middle_left);
    EXPECT_EQ(at(*img, 100, 50), c.centre);
    EXPECT_EQ(at(*img, 125, 50), c.middle_right);
    EXPECT_EQ(at(*img, 175, 50), c.right);
  }
}

TEST_F(pictures, turned_view_turns_the_picture) {
  // Quadrants of (0 0, 100 100): red north-west, green north-east, blue south-west, yellow south-east.
  add_picture("q", {{red, green}, {blue, yellow}}, 0, 100, 50, 10);
  struct quadrant {
    point centre;
    QRgb colour;
  };
  const quadrant quadrants[] = {{{25, 75}, red}, {{75, 75}, green}, {{25, 25}, blue}, {{75, 25}, yellow}};
  struct item {
    const char* name;
    double degrees;
  };
  const item cases[] = {{"quarter turn", 90}, {"thirty degrees", 30}, {"against the clock", -120}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_transform vt;
    vt.centre = {50, 50};
    vt.device_centre = QPointF(60, 60);
    vt.rotation = c.degrees * std::numbers::pi / 180;
    QImage img = draw(vt, QSize(120, 120));
    for (auto& q : quadrants) {
      QPointF s = vt.to_screen(q.centre);
      EXPECT_EQ(img.pixel(s.toPoint()), q.colour) << q.centre.x << " " << q.centre.y;
    }
    // A device corner lies beyond the picture.
    point corner = vt.to_map(QPointF(1, 1));
    ASSERT_FALSE(corner.x > 0 && corner.x < 100 && corner.y > 0 && corner.y < 100);
    EXPECT_EQ(img.pixel(1, 1), white);
  }
}

TEST_F(pictures, opacity_lets_the_layers_below_show_through) {
  add_area("POLYGON((0 0,100 0,100 100,0 100,0 0))", "ARGB:FF0000FF", 30);
  layer* picture = add_picture("r", {{red}}, 0, 100, 200, 20);  // over the whole box
  struct item {
    const char* name;
    int opacity;
    QRgb over_area, over_background;
  };
  const item cases[] = {
      {"opaque", 100, red, red},
      {"half", 50, qRgb(128, 0, 127), qRgb(255, 127, 127)},
      {"faint", 30, qRgb(77, 0, 178), qRgb(255, 178, 178)},
      {"invisible", 0, blue, white},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture->opacity = c.opacity;
    auto img = render_image(m, {{0, 0, 200, 100}, 200, 100, 96});
    ASSERT_TRUE(img);
    for (auto [x, want] : {std::pair{50, c.over_area}, std::pair{150, c.over_background}}) {
      QRgb got = at(*img, x, 50);
      EXPECT_NEAR(qRed(got), qRed(want), 2) << x;
      EXPECT_NEAR(qGreen(got), qGreen(want), 2) << x;
      EXPECT_NEAR(qBlue(got), qBlue(want), 2) << x;
    }
  }
}

}  // namespace
