// Web tiles and WMS against a map server on 127.0.0.1 run by the test.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QUrlQuery>
#include <atomic>
#include <mutex>

#include "kit/gis/sources.h"
#include "kit/net/local_server.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kit::gis;
using dira::test::local_server;
using dira::test::temp_dir;

std::string png_of(QSize size, QRgb colour) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes.toStdString();
}

TEST(tiles, urls_mirrors_and_cache_paths) {
  tiles_definition d;
  d.name = "OSM_WEB";
  d.cache_folder = "/cache";
  d.urls = {"https://a.example/osm/", "https://b.example/osm", "https://c.example/t/{z}/{x}/{y}.png?k=1"};
  web_tiles_layer l(d);
  struct item {
    int z, x, y;
    const char* url;
  };
  const item cases[] = {
      {3, 4, 2, "https://a.example/osm/3/4/2.png"},        // (4 + 2) % 3 = 0
      {3, 4, 3, "https://b.example/osm/3/4/3.png"},        // a slash is added
      {12, 2290, 1336, "https://c.example/t/12/2290/1336.png?k=1"},  // template, (2290 + 1336) % 3 = 2
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(l.tile_url(c.z, c.x, c.y).toStdString(), c.url);
  }
  EXPECT_EQ(l.cache_path(12, 2290, 1335), fs::path("/cache/OSM_WEB/12/2290/1335.png"));
  EXPECT_EQ(l.level_for(2 * 20037508.342789244, 256), 0);
  EXPECT_EQ(l.level_for(2 * 20037508.342789244 / 1024, 256), 10);
  d.end_level = 5;
  EXPECT_EQ(web_tiles_layer(d).level_for(1000, 1000), 5);
}

TEST(tiles, definition_text_makes_a_tiles_layer) {
  std::string text =
      "[TatukGIS Layer]\r\nStorage=WEBTILES\r\nType=TMS\r\nName=OSM\r\nCaption=OSM\r\n"
      "Url1=http://127.0.0.1:9487/\r\nCacheFolder=/home/u/tile_cache\r\nFileCache=true\r\n"
      "NoExpiration=true\r\nFormat=png\r\nEndLevel=23\r\nCopyright=(c)OpenStreetMap contributors, CC-BY-SA.\r\n";
  auto d = parse_tiles_definition(text);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name, "OSM");
  EXPECT_EQ(d->scheme, "tms");
  EXPECT_EQ(d->urls, QStringList{"http://127.0.0.1:9487/"});
  EXPECT_EQ(d->cache_folder, fs::path("/home/u/tile_cache"));
  EXPECT_TRUE(d->file_cache);
  EXPECT_TRUE(d->no_expiration);
  EXPECT_EQ(d->end_level, 23);
  EXPECT_EQ(d->attribution, "(c)OpenStreetMap contributors, CC-BY-SA.");
  auto l = layer_from_definition(text);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->kind(), layer_kind::web);
  EXPECT_TRUE(l->basemap);
  EXPECT_EQ(l->cs.epsg(), 3857);
  EXPECT_EQ(layer_from_definition("[x]\nStorage=SHP\n"), nullptr);
}

class tile_server : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.server().Get(R"(/osm/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      {
        std::lock_guard g(m);
        asked.push_back(req.path);
      }
      int x = std::stoi(req.matches[2]);
      res.set_header("Cache-Control", max_age);
      res.set_content(png_of({256, 256}, x % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0)), "image/png");
    });
    srv.start();
    def.name = "OSM_WEB";
    def.urls = {QString::fromStdString(srv.url("/osm/"))};
    def.cache_folder = dir.path();
  }
  local_server srv;
  temp_dir dir;
  tiles_definition def;
  std::atomic<int> hits{0};
  std::mutex m;
  std::vector<std::string> asked;
  std::string max_age = "max-age=3600";
};

TEST_F(tile_server, tiles_are_fetched_once_and_kept_in_the_cache) {
  web_tiles_layer l(def);
  // Level 1 over the whole world: four tiles, columns red and blue.
  extent world{-20037508.342789244, -20037508.342789244, 20037508.342789244, 20037508.342789244};
  QImage img = l.render(world, QSize(512, 512), coord_system::by_epsg(3857));
  ASSERT_FALSE(img.isNull()) << l.last_error().toStdString();
  EXPECT_EQ(hits.load(), 4);
  EXPECT_EQ(img.pixel(100, 100), qRgba(255, 0, 0, 255));
  EXPECT_EQ(img.pixel(400, 400), qRgba(0, 0, 255, 255));
  for (const char* p : {"1/0/0.png", "1/0/1.png", "1/1/0.png", "1/1/1.png"})
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "OSM_WEB" / p)) << p;
  // Fresh tiles come from the cache.
  img = l.render(world, QSize(512, 512), coord_system::by_epsg(3857));
  EXPECT_EQ(hits.load(), 4);
  EXPECT_FALSE(img.isNull());
}

TEST_F(tile_server, expired_tiles_are_fetched_again_unless_expiry_is_off) {
  max_age = "max-age=0";
  web_tiles_layer l(def);
  EXPECT_FALSE(l.tile(2, 1, 1).isNull());
  EXPECT_FALSE(l.tile(2, 1, 1).isNull());
  EXPECT_EQ(hits.load(), 2);
  def.no_expiration = true;
  web_tiles_layer kept(def);
  EXPECT_FALSE(kept.tile(2, 1, 1).isNull());
  EXPECT_EQ(hits.load(), 2);
}

TEST_F(tile_server, a_dead_server_leaves_the_layer_empty_with_an_error) {
  srv.stop();
  web_tiles_layer l(def);
  EXPECT_TRUE(l.tile(3, 1, 1).isNull());
  EXPECT_FALSE(l.last_error().isEmpty());
  EXPECT_TRUE(l.render({0, 0, 1000, 1000}, QSize(100, 100), coord_system::by_epsg(3857)).isNull());
  EXPECT_FALSE(fs::exists(dir.path() / "OSM_WEB" / "3" / "1" / "1.png"));
}

TEST_F(tile_server, tiles_are_reprojected_into_the_map_system) {
  web_tiles_layer l(def);
  auto pl = coord_system::by_epsg(2180);
  // Around Warsaw: east of Greenwich, so level-z columns are in the eastern half.
  QImage img = l.render({630000, 480000, 640000, 490000}, QSize(64, 64), pl);
  ASSERT_FALSE(img.isNull()) << l.last_error().toStdString();
  EXPECT_EQ(qAlpha(img.pixel(32, 32)), 255);
  EXPECT_GT(hits.load(), 0);
}

class wms_server : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.server().Get("/wms", [this](const httplib::Request& req, httplib::Response& res) {
      std::string r = req.get_param_value("REQUEST");
      if (r == "GetCapabilities") {
        res.set_content(
            "<WMT_MS_Capabilities><Capability><Layer><Title>all</Title>"
            "<Layer><Name>dzialki</Name></Layer><Layer><Name>budynki</Name></Layer></Layer>"
            "</Capability></WMT_MS_Capabilities>",
            "application/xml");
        return;
      }
      last = req.params;
      if (req.get_param_value("LAYERS") == "zla") {
        res.set_content("<ServiceExceptionReport>no</ServiceExceptionReport>", "application/xml");
        return;
      }
      res.set_content(png_of({std::stoi(req.get_param_value("WIDTH")), std::stoi(req.get_param_value("HEIGHT"))},
                             qRgb(10, 20, 30)),
                      "image/png");
    });
    srv.start();
  }
  std::string param(const char* name) const {
    auto it = last.find(name);
    return it == last.end() ? "" : it->second;
  }
  local_server srv;
  httplib::Params last;
};

TEST_F(wms_server, getmap_asks_for_the_view_in_the_map_system) {
  auto l = wms_layer(QString::fromStdString(srv.url("/wms?map=ewid")));
  ASSERT_TRUE(l->last_error().isEmpty()) << l->last_error().toStdString();
  QImage img = l->render({1000, 2000, 1100, 2050}, QSize(200, 100), coord_system::by_epsg(2180));
  ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
  EXPECT_EQ(img.size(), QSize(200, 100));
  EXPECT_EQ(img.pixel(5, 5), qRgb(10, 20, 30));
  EXPECT_EQ(param("LAYERS"), "dzialki,budynki");
  EXPECT_EQ(param("SRS"), "EPSG:2180");
  EXPECT_EQ(param("BBOX"), "1000.000000,2000.000000,1100.000000,2050.000000");
  EXPECT_EQ(param("map"), "ewid");
  EXPECT_EQ(param("FORMAT"), "image/png");
}

TEST_F(wms_server, version_130_swaps_the_axes_of_northing_first_systems) {
  auto l = wms_layer(QString::fromStdString(srv.url("/wms?VERSION=1.3.0&LAYERS=dzialki")));
  QImage img = l->render({1000, 2000, 1100, 2050}, QSize(20, 10), coord_system::by_epsg(2180));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(param("CRS"), "EPSG:2180");
  EXPECT_EQ(param("BBOX"), "2000.000000,1000.000000,2050.000000,1100.000000");
}

TEST_F(wms_server, failures_give_an_empty_layer_with_the_reason) {
  auto bad = wms_layer(QString::fromStdString(srv.url("/wms?LAYERS=zla")));
  EXPECT_TRUE(bad->render({0, 0, 10, 10}, QSize(10, 10), coord_system::by_epsg(2180)).isNull());
  EXPECT_TRUE(bad->last_error().contains("ServiceExceptionReport"));
  auto not_url = wms_layer("ftp://127.0.0.1/x");
  EXPECT_FALSE(not_url->last_error().isEmpty());
  srv.stop();
  auto dead = wms_layer(QString::fromStdString(srv.url("/wms")));
  EXPECT_FALSE(dead->last_error().isEmpty());
  EXPECT_TRUE(dead->render({0, 0, 10, 10}, QSize(10, 10), coord_system::by_epsg(2180)).isNull());
  auto wmts = wmts_layer(QString::fromStdString(srv.url("/wmts?request=GetCapabilities&service=wmts")));
  EXPECT_FALSE(wmts->last_error().isEmpty());
  EXPECT_TRUE(wmts->render({0, 0, 10, 10}, QSize(10, 10), coord_system::by_epsg(2180)).isNull());
}

}  // namespace
