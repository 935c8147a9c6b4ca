// Vector layers in a coordinate system other than the map's: drawn, queried and located in the map's.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "kit/gis/map.h"

namespace {

using namespace kit::gis;

// cs2cs -d 3 EPSG:4326 EPSG:2180 (easting is the second number of its answer):
//   52.2    21.0   → 483432.201 636640.467
//   52.201  21.002 → 483547.149 636774.023
constexpr point warsaw_4326{21.0, 52.2}, warsaw_2180{636640.467, 483432.201};
constexpr point moved_4326{21.002, 52.201}, moved_2180{636774.023, 483547.149};

class reprojected : public ::testing::Test {
 protected:
  void SetUp() override {
    m.set_cs(coord_system::by_epsg(2180));
    auto l = std::make_unique<vector_layer>();
    l->name = "wgs";
    l->cs = *coord_system::by_epsg(4326);
    section& s = l->params().at(0);
    s.marker.color.set_text("ARGB:FF00FF00");
    s.marker.size.set_text("SIZE:6 px");
    layer = static_cast<vector_layer*>(m.add(std::move(l)));
    pt = layer->add_shape(*shape::from_wkt("POINT (21 52.2)"));
  }
  // 400 m around the Warsaw point at one metre a pixel: the point is at the middle.
  QImage render() const {
    QImage img(400, 400, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m.render(p, QRect(0, 0, 400, 400),
             extent{warsaw_2180.x - 200, warsaw_2180.y - 200, warsaw_2180.x + 200, warsaw_2180.y + 200}, 96);
    return img;
  }
  static QRgb at(const QImage& img, point p2180) {
    return img.pixel(static_cast<int>(p2180.x - (warsaw_2180.x - 200)), static_cast<int>((warsaw_2180.y + 200) - p2180.y));
  }
  map m;
  vector_layer* layer = nullptr;
  shape* pt = nullptr;
};

TEST_F(reprojected, shapes_are_drawn_where_the_transformation_puts_them) {
  ASSERT_TRUE(layer->reprojected());
  const shape* g = layer->map_geometry(*pt);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->get_point(0, 0).x, warsaw_2180.x, 0.01);
  EXPECT_NEAR(g->get_point(0, 0).y, warsaw_2180.y, 0.01);
  EXPECT_EQ(pt->get_point(0, 0), warsaw_4326);  // the shape itself keeps its own coordinates
  QImage img = render();
  EXPECT_EQ(at(img, warsaw_2180), qRgb(0, 255, 0));
  EXPECT_EQ(at(img, moved_2180), qRgb(255, 255, 255));
  // a changed shape is transformed again
  pt->set_point(0, 0, moved_4326);
  img = render();
  EXPECT_EQ(at(img, warsaw_2180), qRgb(255, 255, 255));
  EXPECT_EQ(at(img, moved_2180), qRgb(0, 255, 0));
  // so is a new one, and a deleted one is gone
  shape* second = layer->add_shape(*shape::from_wkt("POINT (21 52.2)"));
  EXPECT_EQ(at(render(), warsaw_2180), qRgb(0, 255, 0));
  layer->delete_shape(second->uid());
  EXPECT_EQ(at(render(), warsaw_2180), qRgb(255, 255, 255));
}

TEST_F(reprojected, the_map_system_decides_and_a_layer_in_it_is_left_alone) {
  // the map turned to the layer's own system: drawn as stored, no copies
  m.set_cs(coord_system::by_epsg(4326));
  EXPECT_FALSE(layer->reprojected());
  EXPECT_EQ(layer->map_geometry(*pt), pt);
  // a layer without a system of its own is in the map's
  m.set_cs(coord_system::by_epsg(2180));
  layer->cs = coord_system{};
  EXPECT_FALSE(layer->reprojected());
  EXPECT_EQ(layer->query({.box = extent{20, 52, 22, 53}}).size(), 1u);
  // and back: the copies follow the system
  layer->cs = *coord_system::by_epsg(4326);
  EXPECT_EQ(at(render(), warsaw_2180), qRgb(0, 255, 0));
}

TEST_F(reprojected, queries_and_locate_take_the_map_system) {
  EXPECT_EQ(layer->locate({warsaw_2180.x + 3, warsaw_2180.y}, 5), pt);
  EXPECT_EQ(layer->locate({warsaw_2180.x + 3, warsaw_2180.y}, 2), nullptr);
  EXPECT_EQ(layer->locate(moved_2180, 5), nullptr);
  layer->add_shape(*shape::from_wkt("POLYGON ((20.999 52.1995, 21.001 52.1995, 21.001 52.2005, 20.999 52.2005, 20.999 52.1995))"));
  extent near{warsaw_2180.x - 10, warsaw_2180.y - 10, warsaw_2180.x + 10, warsaw_2180.y + 10};
  EXPECT_EQ(layer->query({.box = near}).size(), 2u);
  // the same numbers as degrees find nothing: the box is read in the map's system
  EXPECT_TRUE(layer->query({.box = extent{20, 52, 22, 53}}).empty());
  EXPECT_TRUE(layer->query({.box = extent{moved_2180.x - 10, moved_2180.y - 10, moved_2180.x + 10, moved_2180.y + 10}}).empty());
  // a relation shape in the map's system
  auto area = shape::from_wkt("POLYGON ((636600 483400, 636700 483400, 636700 483500, 636600 483500, 636600 483400))");
  auto hits = layer->query({.relation_shape = area.get(), .pattern = "T"});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], pt);
  EXPECT_EQ(layer->locate({warsaw_2180.x + 30, warsaw_2180.y}, 1)->type(), shape_type::polygon);
}

}  // namespace
