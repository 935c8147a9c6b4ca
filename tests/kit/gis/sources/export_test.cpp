// Map pictures: PNG, GeoTIFF checked with gdalinfo, and picture layers under vector layers.
#include <gtest/gtest.h>

#include <QImage>

#include "kit/gis/export.h"
#include "kit/gis/sources.h"
#include "kit/io/process.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kit::gis;
using dira::test::temp_dir;
using dira::test::write_file;

// A square parcel filled red in EPSG:2180.
struct red_map {
  map m;
  red_map() {
    m.set_cs(coord_system::by_epsg(2180));
    auto l = std::make_unique<vector_layer>();
    l->name = "dzialki";
    l->params().at(0).area.color.set_text("ARGB:FFFF0000");
    l->add_shape(*shape::from_wkt("POLYGON((1050 2025,1150 2025,1150 2075,1050 2075,1050 2025))"));
    m.add(std::move(l));
  }
};

TEST(map_export, geotiff_carries_georeference_and_system) {
  red_map r;
  temp_dir dir;
  fs::path tif = dir / "mapa.tif";
  // Height 0: derived from the 2:1 extent.
  ASSERT_TRUE(export_geotiff(r.m, tif, {{1000, 2000, 1200, 2100}, 200, 0, 96}));
  auto info = kit::io::run("gdalinfo", {tif.string()}, std::chrono::seconds(60), true);
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("Size is 200, 100"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Origin = (1000.000000000000000,2100.000000000000000)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Pixel Size = (1.000000000000000,-1.000000000000000)"), std::string::npos);
  EXPECT_NE(info.out.find("ID[\"EPSG\",2180]]"), std::string::npos);
  EXPECT_NE(info.out.find("COMPRESSION=LZW"), std::string::npos);
  // The parcel's middle is red in the file.
  auto back = open_layer(tif);
  ASSERT_TRUE(back);
  QImage px = static_cast<raster_layer&>(*back).render({1099, 2049, 1101, 2051}, QSize(2, 2), std::nullopt);
  ASSERT_FALSE(px.isNull());
  EXPECT_EQ(px.pixel(1, 1), qRgb(255, 0, 0));
}

TEST(map_export, narrow_extent_leaves_the_file_alone_and_others_replace_it) {
  red_map r;
  temp_dir dir;
  fs::path png = dir / "mapa.png";
  write_file(png, "stary");
  EXPECT_FALSE(export_png(r.m, png, {{1000, 2000, 1000.0005, 2100}, 100, 100, 96}));
  EXPECT_FALSE(export_geotiff(r.m, png, {{1000, 2000, 1000.0005, 2100}, 100, 100, 96}));
  EXPECT_EQ(dira::test::read_file(png), "stary");
  EXPECT_FALSE(render_image(r.m, {{1000, 2000, 1000.0005, 2100}, 100, 100, 96}));

  ASSERT_TRUE(export_png(r.m, png, {{1000, 2000, 1200, 2100}, 200, 100, 96}));
  QImage img(QString::fromStdString(png.string()));
  ASSERT_EQ(img.size(), QSize(200, 100));
  EXPECT_FALSE(img.hasAlphaChannel());
  EXPECT_EQ(img.pixel(100, 50), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(10, 10), qRgb(255, 255, 255));
}

TEST(map_export, equal_sides_make_the_extent_square) {
  struct item {
    const char* name;
    extent box;
    extent square;
  };
  const item cases[] = {
      {"wide grows in height", {0, 0, 200, 100}, {0, -50, 200, 150}},
      {"tall grows in width", {0, 0, 100, 300}, {-100, 0, 200, 300}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_transform vt = export_view({c.box, 100, 100, 96});
    point tl = vt.to_map(QPointF(0, 0)), br = vt.to_map(QPointF(100, 100));
    EXPECT_NEAR(tl.x, c.square.xmin, 1e-9);
    EXPECT_NEAR(tl.y, c.square.ymax, 1e-9);
    EXPECT_NEAR(br.x, c.square.xmax, 1e-9);
    EXPECT_NEAR(br.y, c.square.ymin, 1e-9);
  }
}

TEST(map_export, picture_layers_lie_under_the_vector_layers) {
  temp_dir dir;
  QImage green(10, 10, QImage::Format_RGB32);
  green.fill(qRgb(0, 160, 0));
  green.save(QString::fromStdString((dir / "t.png").string()));
  write_file(dir / "t.pgw", "20\n0\n0\n-20\n1010\n2190\n");  // covers 1000..1200 x 2000..2200
  red_map r;
  auto cs = coord_system::by_epsg(2180);
  auto raster = open_layer(dir / "t.png", &*cs);
  ASSERT_TRUE(raster);
  raster->z_order = 99999;
  r.m.add(std::move(raster));
  auto img = render_image(r.m, {{1000, 2000, 1200, 2100}, 200, 100, 96});
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixel(100, 50), qRgb(255, 0, 0));  // the parcel over the picture
  EXPECT_EQ(img->pixel(10, 10), qRgb(0, 160, 0));   // the picture around it
}

}  // namespace
