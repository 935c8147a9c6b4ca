// Layer files through OGR and rasters through GDAL.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <set>

#include "kit/gis/sources.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kit::gis;
using dira::test::temp_dir;
using dira::test::write_file;

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A parcel with a hole, a line and a point would not share one SHP; the test layer holds polygons.
std::unique_ptr<vector_layer> parcels(QString code_page) {
  auto l = std::make_unique<vector_layer>();
  l->code_page = code_page;
  l->cs = *coord_system::by_epsg(2180);
  l->add_field("nazwa", field_type::text, 40);
  l->add_field("numer", field_type::number, 10);
  l->add_field("pole", field_type::floating, 15, 4);
  l->add_field("data", field_type::date, 8);
  auto s = shape::from_wkt("POLYGON((0 0,100 0,100 50,0 50,0 0),(10 10,20 10,20 20,10 20,10 10))");
  s->set_field("nazwa", std::string("Zażółć gęślą jaźń"));
  s->set_field("numer", int64_t{123});
  s->set_field("pole", 4900.25);
  s->set_field("data", kit::date_time{45000});
  l->add_shape(*s);
  auto t = shape::from_wkt("POLYGON((200 0,300 0,300 80,200 80,200 0))");
  t->set_field("nazwa", std::string("Łąka"));
  t->set_field("numer", int64_t{-7});
  l->add_shape(*t);
  return l;
}

TEST(layer_files, round_trips_keep_shapes_fields_and_polish_text) {
  struct item {
    const char* name;
    const char* file;
    const char* code_page;
    std::set<std::string> files;  // what lies beside the output afterwards
    bool typed;                   // the format keeps number and date types
  };
  const item cases[] = {
      {"shp utf-8", "dzialki.shp", "UTF-8", {"dzialki.shp", "dzialki.shx", "dzialki.dbf", "dzialki.prj", "dzialki.cpg"}, true},
      {"shp cp1250", "dzialki.shp", "CP1250", {"dzialki.shp", "dzialki.shx", "dzialki.dbf", "dzialki.prj", "dzialki.cpg"}, true},
      {"geojson", "dzialki.geojson", "UTF-8", {"dzialki.geojson"}, true},
      {"mif", "dzialki.mif", "UTF-8", {"dzialki.mif", "dzialki.mid"}, true},
      {"kml", "dzialki.kml", "UTF-8", {"dzialki.kml"}, false},
      {"gml", "dzialki.gml", "UTF-8", {"dzialki.gml", "dzialki.xsd"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    auto src = parcels(c.code_page);
    QString err;
    ASSERT_TRUE(save_layer(*src, dir / c.file, {}, &err)) << err.toStdString();
    EXPECT_EQ(files_in(dir.path()), c.files);
    if (std::string(c.file).ends_with(".shp")) {
      EXPECT_EQ(dira::test::read_file(dir / "dzialki.cpg"), std::string(c.code_page) == "UTF-8" ? "UTF-8" : "1250");
      std::string dbf = dira::test::read_file(dir / "dzialki.dbf");
      bool has_cp1250_l = dbf.find('\xA3') != std::string::npos;  // "Ł" in CP1250
      EXPECT_EQ(has_cp1250_l, std::string(c.code_page) == "CP1250");
    }

    auto opened = open_layer(dir / c.file, nullptr, &err);
    ASSERT_TRUE(opened) << err.toStdString();
    ASSERT_TRUE(opened->is_vector());
    auto& l = static_cast<vector_layer&>(*opened);
    EXPECT_EQ(opened->name.toStdString(), c.file);
    ASSERT_EQ(l.count(), 2u);
    auto all = l.query({});
    if (c.typed)  // KML keeps WGS 84 degrees
      EXPECT_NEAR(all[0]->area(), 5000 - 100, 1e-6);
    else
      EXPECT_EQ(l.cs.epsg(), 4326);
    EXPECT_EQ(all[0]->part_count(), 2);
    EXPECT_EQ(std::get<std::string>(all[0]->get_field("nazwa")), "Zażółć gęślą jaźń");
    EXPECT_EQ(std::get<std::string>(all[1]->get_field("nazwa")), "Łąka");
    if (c.typed) {
      EXPECT_EQ(kit::to_text(all[0]->get_field("numer")), "123");
      EXPECT_EQ(kit::to_text(all[1]->get_field("numer")), "-7");
      EXPECT_NEAR(std::stod(kit::to_text(all[0]->get_field("pole"))), 4900.25, 1e-9);
      kit::value dv = all[0]->get_field("data");
      auto* d = std::get_if<kit::date_time>(&dv);
      if (std::string(c.file).ends_with(".shp") || std::string(c.file).ends_with(".mif")) {
        ASSERT_NE(d, nullptr);
        EXPECT_DOUBLE_EQ(d->days, 45000);
      }
    }
    if (!std::string(c.file).ends_with(".kml") && !std::string(c.file).ends_with(".mif"))
      EXPECT_EQ(l.cs.epsg(), 2180);
  }
}

TEST(layer_files, reading_gml_without_its_schema_leaves_no_gfs_beside_it) {
  temp_dir dir;
  QString err;
  ASSERT_TRUE(save_layer(*parcels("UTF-8"), dir / "dzialki.gml", {}, &err)) << err.toStdString();
  std::filesystem::remove(dir / "dzialki.xsd");  // without a schema GDAL would describe the file in a .gfs
  auto opened = open_layer(dir / "dzialki.gml", nullptr, &err);
  ASSERT_TRUE(opened) << err.toStdString();
  EXPECT_EQ(static_cast<vector_layer&>(*opened).count(), 2u);
  EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"dzialki.gml"});
}

// The texts of a CP1250 SHP are the bytes ogr2ogr -lco ENCODING=CP1250 writes for them: what the
// page lacks (Cyrillic, an emoji) is left out, not replaced.
TEST(layer_files, shp_in_cp1250_holds_the_bytes_gdal_writes) {
  temp_dir dir;
  auto l = parcels("CP1250");
  auto s = shape::from_wkt("POLYGON((400 0,500 0,500 80,400 80,400 0))");
  s->set_field("nazwa", std::string("xжyłz€w😀v"));
  l->add_shape(*s);
  ASSERT_TRUE(save_layer(*l, dir / "dzialki.shp"));
  const std::string dbf = dira::test::read_file(dir / "dzialki.dbf");
  EXPECT_NE(dbf.find("xy\xB3z\x80wv "), std::string::npos);
  EXPECT_NE(dbf.find("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"), std::string::npos);
}

TEST(layer_files, shp_keeps_the_first_shape_type_only) {
  temp_dir dir;
  vector_layer l;
  l.add_shape(*shape::from_wkt("LINESTRING(0 0,10 10)"));
  l.add_shape(*shape::from_wkt("POINT(5 5)"));
  l.add_shape(*shape::from_wkt("MULTILINESTRING((0 0,1 1),(2 2,3 3))"));
  ASSERT_TRUE(save_layer(l, dir / "linie.shp"));
  auto back = open_layer(dir / "linie.shp");
  ASSERT_TRUE(back);
  auto& v = static_cast<vector_layer&>(*back);
  ASSERT_EQ(v.count(), 2u);
  for (auto* s : v.query({})) EXPECT_EQ(s->type(), shape_type::line);
}

TEST(layer_files, failures_leave_nothing_behind) {
  temp_dir dir;
  auto src = parcels("UTF-8");
  QString err;
  EXPECT_FALSE(save_layer(*src, dir / "x.abc", {}, &err));
  EXPECT_FALSE(err.isEmpty());
  EXPECT_FALSE(save_layer(*src, dir / "brak" / "x.shp", {}, &err));
  EXPECT_TRUE(files_in(dir.path()).empty());

  EXPECT_EQ(open_layer(dir / "nie_ma.shp", nullptr, &err), nullptr);
  EXPECT_FALSE(err.isEmpty());
  write_file(dir / "zly.geojson", "{ to nie jest json");
  EXPECT_EQ(open_layer(dir / "zly.geojson", nullptr, &err), nullptr);
  write_file(dir / "a.xyz", "1 2 3");
  EXPECT_EQ(open_layer(dir / "a.xyz", nullptr, &err), nullptr);
}

TEST(layer_files, dxf_entities_carry_layer_colour_weight_and_text) {
  temp_dir dir;
  // A drawing in the Windows-1250 code page: a red line 0.35 mm wide and a green text.
  const char* lines[] = {"0", "SECTION", "2", "HEADER", "9", "$DWGCODEPAGE", "3", "ANSI_1250", "0", "ENDSEC",
                         "0", "SECTION", "2", "ENTITIES",
                         "0", "LINE", "8", "Drogi", "62", "1", "370", "35", "10", "0.0", "20", "0.0", "30", "0.0",
                         "11", "10.0", "21", "5.0", "31", "0.0",
                         "0", "TEXT", "8", "Opisy", "62", "3", "10", "2.0", "20", "3.0", "30", "0.0", "40", "2.5",
                         "50", "30.0", "1", "Dzia\xB3ka 12/3",
                         "0", "ENDSEC", "0", "EOF"};
  std::string text;
  for (auto* l : lines) text += std::string(l) + "\r\n";
  write_file(dir / "rysunek.dxf", text);
  QString err;
  auto l = open_layer(dir / "rysunek.dxf", nullptr, &err);
  ASSERT_TRUE(l) << err.toStdString();
  auto& v = static_cast<vector_layer&>(*l);
  ASSERT_EQ(v.count(), 2u);
  auto all = v.query({});
  EXPECT_EQ(all[0]->type(), shape_type::line);
  EXPECT_EQ(std::get<std::string>(all[0]->get_field("DXF_LAYER")), "Drogi");
  EXPECT_EQ(kit::to_text(all[0]->get_field("DXF_COLOR")), "1");
  EXPECT_EQ(kit::to_text(all[0]->get_field("DXF_WEIGHT")), "35");
  EXPECT_EQ(all[1]->type(), shape_type::point);
  EXPECT_EQ(std::get<std::string>(all[1]->get_field("DXF_LAYER")), "Opisy");
  EXPECT_EQ(kit::to_text(all[1]->get_field("DXF_COLOR")), "3");
  EXPECT_EQ(std::get<std::string>(all[1]->get_field("DXF_LABEL")), "Działka 12/3");
  EXPECT_DOUBLE_EQ(std::get<double>(all[1]->get_field("DXF_LABEL_HEIGHT")), 2.5);
  EXPECT_DOUBLE_EQ(std::get<double>(all[1]->get_field("DXF_LABEL_ANGLE")), 30);
}

// A line of a dashed line type and texts aligned by their corners: the type's name and lengths
// and the text's anchor come with the shapes, so an import can draw them as the drawing does.
TEST(layer_files, dxf_line_types_and_text_anchors) {
  temp_dir dir;
  std::vector<std::string> g = {"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LTYPE", "70", "1",
                                "0", "LTYPE", "2", "KRESKI", "70", "0", "3", "-- --", "72", "65", "73", "2",
                                "40", "3.0", "49", "2.0", "49", "-1.0", "0", "ENDTAB", "0", "ENDSEC",
                                "0", "SECTION", "2", "ENTITIES",
                                "0", "LINE", "8", "Drogi", "6", "KRESKI", "10", "0.0", "20", "0.0", "30", "0.0",
                                "11", "10.0", "21", "5.0", "31", "0.0",
                                "0", "LINE", "8", "Drogi", "10", "0.0", "20", "1.0", "30", "0.0",
                                "11", "10.0", "21", "6.0", "31", "0.0"};
  struct tekst {
    const char *h, *v;
    int anchor;
  };
  // TEXT justification (72 horizontal, 73 vertical) → the point's place on the text.
  const tekst teksty[] = {{"0", "0", 1}, {"0", "1", 10}, {"1", "2", 5}, {"2", "3", 9}, {"0", "3", 7}};
  for (const auto& t : teksty)
    g.insert(g.end(), {"0", "TEXT", "8", "Opisy", "10", "2.0", "20", "3.0", "30", "0.0", "40", "2.5", "1", "opis",
                       "72", t.h, "73", t.v, "11", "2.0", "21", "3.0", "31", "0.0"});
  g.insert(g.end(), {"0", "ENDSEC", "0", "EOF"});
  std::string text;
  for (const auto& l : g) text += l + "\r\n";
  write_file(dir / "typy.dxf", text);
  QString err;
  auto l = open_layer(dir / "typy.dxf", nullptr, &err);
  ASSERT_TRUE(l) << err.toStdString();
  auto all = static_cast<vector_layer&>(*l).query({});
  ASSERT_EQ(all.size(), 2u + std::size(teksty));
  EXPECT_EQ(kit::to_text(all[0]->get_field("DXF_LINETYPE")), "KRESKI");
  EXPECT_EQ(kit::to_text(all[0]->get_field("DXF_PATTERN")), "2 1");
  EXPECT_TRUE(kit::is_null(all[1]->get_field("DXF_PATTERN"))) << "a continuous line has no pattern";
  for (size_t i = 0; i < std::size(teksty); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kit::to_text(all[2 + i]->get_field("DXF_LABEL_ANCHOR")), std::to_string(teksty[i].anchor));
  }
}

TEST(layer_files, aci_of_basic_colours) {
  struct item {
    QRgb rgb;
    int aci;
  };
  const item cases[] = {{qRgb(255, 0, 0), 1}, {qRgb(255, 255, 0), 2}, {qRgb(0, 255, 0), 3}, {qRgb(0, 255, 255), 4},
                        {qRgb(0, 0, 255), 5}, {qRgb(255, 0, 255), 6}, {qRgb(255, 255, 255), 7}, {qRgb(0, 0, 0), 7},
                        {qRgb(128, 128, 128), 8}, {qRgb(250, 5, 3), 1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.aci);
    EXPECT_EQ(aci_from_rgb(c.rgb), c.aci);
  }
}

// A 10 x 5 picture, left half red and right half blue, two units per pixel from (1000, 2000) down.
fs::path world_png(const temp_dir& dir) {
  QImage img(10, 5, QImage::Format_RGB32);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) img.setPixel(x, y, x < 5 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  fs::path png = dir / "orto.png";
  img.save(QString::fromStdString(png.string()));
  // The world file gives the centre of the top-left pixel.
  write_file(dir / "orto.pgw", "2\n0\n0\n-2\n1001\n1999\n");
  return png;
}

TEST(rasters, world_file_places_the_picture) {
  temp_dir dir;
  auto file = world_png(dir);
  QString err;
  auto l = open_layer(file, nullptr, &err);
  ASSERT_TRUE(l) << err.toStdString();
  EXPECT_EQ(l->kind(), layer_kind::raster);
  auto& r = static_cast<raster_layer&>(*l);
  EXPECT_EQ(r.pixel_size(), QSize(10, 5));
  extent b = l->bounds();
  EXPECT_DOUBLE_EQ(b.xmin, 1000);
  EXPECT_DOUBLE_EQ(b.xmax, 1020);
  EXPECT_DOUBLE_EQ(b.ymin, 1990);
  EXPECT_DOUBLE_EQ(b.ymax, 2000);

  struct item {
    const char* name;
    extent box;
    QRgb centre;
  };
  const item cases[] = {
      {"left half", {1000, 1990, 1010, 2000}, qRgb(255, 0, 0)},
      {"right half", {1010, 1990, 1020, 2000}, qRgb(0, 0, 255)},
      {"zoomed into the right", {1014, 1994, 1016, 1996}, qRgb(0, 0, 255)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img = r.render(c.box, QSize(40, 40), std::nullopt);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(20, 20), qRgba(qRed(c.centre), qGreen(c.centre), qBlue(c.centre), 255));
  }
  // Half of the view outside the raster stays transparent.
  QImage img = r.render({990, 1990, 1010, 2000}, QSize(40, 20), std::nullopt);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(qAlpha(img.pixel(5, 10)), 0);
  EXPECT_EQ(img.pixel(35, 10), qRgba(255, 0, 0, 255));
  EXPECT_TRUE(r.render({0, 0, 10, 10}, QSize(40, 20), std::nullopt).isNull());
}

TEST(rasters, ascii_grid_is_a_grey_stretch) {
  temp_dir dir;
  write_file(dir / "dem.asc",
             "ncols 4\nnrows 2\nxllcorner 500\nyllcorner 600\ncellsize 10\nNODATA_value -9999\n"
             "0 10 20 30\n-9999 10 20 30\n");
  auto l = open_layer(dir / "dem.asc");
  ASSERT_TRUE(l);
  auto& r = static_cast<raster_layer&>(*l);
  EXPECT_EQ(l->bounds(), (extent{500, 600, 540, 620}));
  QImage img = r.render(l->bounds(), QSize(4, 2), std::nullopt);
  ASSERT_EQ(img.size(), QSize(4, 2));
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(3, 0), qRgb(255, 255, 255));
  EXPECT_LT(qGray(img.pixel(1, 0)), qGray(img.pixel(2, 0)));
  EXPECT_EQ(qAlpha(img.pixel(0, 1)), 0);  // no data
}

TEST(rasters, a_raster_in_another_system_is_warped_into_the_map) {
  temp_dir dir;
  // A uniform green square in EPSG:2180 around Warsaw, drawn into an EPSG:4326 map.
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(qRgb(0, 200, 0));
  img.save(QString::fromStdString((dir / "z.png").string()));
  write_file(dir / "z.pgw", "50\n0\n0\n-50\n637025\n487025\n");
  auto cs = coord_system::by_epsg(2180);
  auto l = open_layer(dir / "z.png", &*cs);
  ASSERT_TRUE(l);
  auto& r = static_cast<raster_layer&>(*l);
  auto wgs = coord_system::by_epsg(4326);
  extent geo = transform_box(l->bounds(), *cs, *wgs);
  ASSERT_FALSE(geo.empty());
  EXPECT_NEAR(geo.centre().x, 21.0, 0.2);
  EXPECT_NEAR(geo.centre().y, 52.2, 0.2);
  QImage out = r.render(geo, QSize(50, 50), wgs);
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.pixel(25, 25), qRgba(0, 200, 0, 255));
}

}  // namespace
