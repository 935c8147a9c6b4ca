// The renderer's calls to layers drawn as pictures.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "kit/gis/map.h"

namespace {

using namespace kit::gis;

// Fills what it is given and remembers how it was called.
class flat_picture : public layer {
 public:
  explicit flat_picture(QColor c) : m_colour(c) {}
  bool paint_picture(QPainter& p, const QRect& target, const view_transform& vt,
                     const std::optional<coord_system>& map_cs) override {
    ++calls;
    seen_target = target;
    seen_cs = map_cs ? map_cs->epsg() : 0;
    seen_opacity = p.opacity();
    seen_rotation = vt.rotation;
    p.fillRect(target, m_colour);
    return true;
  }
  int calls = 0, seen_cs = -1;
  QRect seen_target;
  double seen_opacity = -1, seen_rotation = -1;

 private:
  QColor m_colour;
};

TEST(picture_hook, drawn_in_order_with_the_map_system_and_the_layer_opacity) {
  map m;
  m.set_cs(coord_system::by_epsg(2180));
  auto v = std::make_unique<vector_layer>();
  v->z_order = 10;
  v->params().at(0).area.color.set_text("ARGB:FF0000FF");
  v->add_shape(*shape::from_wkt("POLYGON((0 0,50 0,50 100,0 100,0 0))"));
  m.add(std::move(v));
  auto* pic = static_cast<flat_picture*>(m.add(std::make_unique<flat_picture>(QColor(0, 200, 0))));
  pic->z_order = 20;  // under the vector layer
  pic->opacity = 40;
  view_transform vt;
  vt.centre = {100, 50};
  vt.device_centre = QPointF(100, 50);
  vt.rotation = 0.25;

  QImage img(200, 100, QImage::Format_ARGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  m.render(p, QRect(0, 0, 200, 100), vt);
  p.end();
  EXPECT_EQ(pic->calls, 1);
  EXPECT_EQ(pic->seen_target, QRect(0, 0, 200, 100));
  EXPECT_EQ(pic->seen_cs, 2180);
  EXPECT_DOUBLE_EQ(pic->seen_opacity, 0.4);
  EXPECT_DOUBLE_EQ(pic->seen_rotation, 0.25);
  // 40 % green over the white background, and the vector layer's area over it.
  QRgb faint = img.pixel(150, 50);
  EXPECT_NEAR(qRed(faint), 153, 1);
  EXPECT_NEAR(qGreen(faint), 233, 1);
  EXPECT_NEAR(qBlue(faint), 153, 1);
  EXPECT_EQ(img.pixel(vt.to_screen({25, 50}).toPoint()), qRgb(0, 0, 255));
}

TEST(picture_hook, skipped_when_inactive_or_out_of_scale) {
  struct item {
    const char* name;
    bool active;
    double min_scale;
    int calls;
  };
  const item cases[] = {
      {"shown", true, 0, 1},
      {"switched off", false, 0, 0},
      {"beyond its scale", true, 1.0 / 100, 0},  // the view is at about 1:3800
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    map m;
    auto* pic = static_cast<flat_picture*>(m.add(std::make_unique<flat_picture>(Qt::green)));
    pic->active = c.active;
    pic->min_scale = c.min_scale;
    QImage img(200, 100, QImage::Format_ARGB32);
    QPainter p(&img);
    m.render(p, QRect(0, 0, 200, 100), extent{0, 0, 200, 100}, 96);
    EXPECT_EQ(pic->calls, c.calls);
  }
}

}  // namespace
