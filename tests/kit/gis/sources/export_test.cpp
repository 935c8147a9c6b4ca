// Map pictures: PNG, GeoTIFF checked with gdalinfo, and picture layers under vector layers.
#include <gtest/gtest.h>

#include <QImage>

#include <gdal_priv.h>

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

// A GeoTIFF is drawn and written in blocks: what crosses their edges (a slanted outline, a
// thick line, a filled parcel) comes out pixel for pixel as in the picture drawn whole, the
// progress reaches every pixel, and a stop leaves no file.
TEST(map_export, geotiff_blocks_join_without_seams_and_a_stop_leaves_no_file) {
  red_map r;
  auto linie = std::make_unique<vector_layer>();
  linie->name = "linie";
  linie->params().at(0).line.color.set_text("ARGB:FF0000FF");
  linie->params().at(0).line.width.set_text("SIZE:5 px");
  linie->add_shape(*shape::from_wkt("LINESTRING(1000.3 2000.7,1199.1 2099.2,1010 2099)"));
  r.m.add(std::move(linie));
  const image_request req{{1000, 2000, 1200, 2100}, 2600, 0, 96};  // 2600 x 1300: three blocks wide, two high
  temp_dir dir;
  const fs::path tif = dir / "mapa.tif";
  std::vector<std::pair<int64_t, int64_t>> postep;
  ASSERT_TRUE(export_geotiff(r.m, tif, req, {}, [&](int64_t done, int64_t all) {
    postep.push_back({done, all});
    return true;
  }));
  ASSERT_EQ(postep.size(), 6u);
  const int64_t wszystkie = 2600 * 1300;
  EXPECT_EQ(postep.back().first, wszystkie);
  EXPECT_EQ(postep.back().second, wszystkie);

  const auto whole = render_image(r.m, req);
  ASSERT_TRUE(whole);
  const QImage ref = whole->convertToFormat(QImage::Format_RGB32);
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(GDALOpen(tif.c_str(), GA_ReadOnly)));
  ASSERT_TRUE(ds);
  ASSERT_EQ(ds->GetRasterXSize(), 2600);
  ASSERT_EQ(ds->GetRasterYSize(), 1300);
  std::vector<uint8_t> px(static_cast<size_t>(2600) * 1300 * 3);
  int bands[3] = {1, 2, 3};
  ASSERT_EQ(ds->RasterIO(GF_Read, 0, 0, 2600, 1300, px.data(), 2600, 1300, GDT_Byte, 3, bands, 0, 0, 0, nullptr),
            CE_None);
  const size_t n = static_cast<size_t>(2600) * 1300;
  int rozne = 0, kolorowe = 0;
  for (int y = 0; y < 1300; ++y)
    for (int x = 0; x < 2600; ++x) {
      const size_t i = static_cast<size_t>(y) * 2600 + x;
      const QRgb c = ref.pixel(x, y);
      rozne += px[i] != qRed(c) || px[n + i] != qGreen(c) || px[2 * n + i] != qBlue(c);
      kolorowe += px[2 * n + i] == 255 && px[i] == 0;
    }
  EXPECT_EQ(rozne, 0);
  EXPECT_GT(kolorowe, 1000) << "the blue line is drawn";
  ds.reset();

  int wywolania = 0;
  EXPECT_FALSE(export_geotiff(r.m, tif, req, {}, [&](int64_t, int64_t) { return ++wywolania < 2; }));
  EXPECT_EQ(wywolania, 2);
  EXPECT_FALSE(fs::exists(tif));
}

}  // namespace
