// The layers of WMS and WMTS services read through GDAL from a server on 127.0.0.1 with recorded
// capabilities and tiles: what gdalinfo says of the same capabilities, a WMTS layer drawing its
// tiles, and the failures that must give an error text instead of layers.
#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <zlib.h>

#include <fstream>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>
#include <set>
#include <string>

#include "kit/gis/gdal_glue.h"
#include "kit/gis/sources.h"
#include "kit/net/http.h"
#include "kit/net/local_server.h"

namespace {

using namespace kit::gis;
using dira::test::local_server;

/// WMTS capabilities of two layers in Web Mercator matrix sets of two levels (the orthophoto in
/// two of them); {URL} is the server's address.
constexpr const char* wmts_capabilities = R"(<?xml version="1.0" encoding="UTF-8"?>
<Capabilities xmlns="http://www.opengis.net/wmts/1.0" xmlns:ows="http://www.opengis.net/ows/1.1"
  xmlns:xlink="http://www.w3.org/1999/xlink" version="1.0.0">
 <ows:OperationsMetadata>
  <ows:Operation name="GetTile"><ows:DCP><ows:HTTP>
   <ows:Get xlink:href="{URL}/wmts?"><ows:Constraint name="GetEncoding"><ows:AllowedValues>
    <ows:Value>KVP</ows:Value></ows:AllowedValues></ows:Constraint></ows:Get>
  </ows:HTTP></ows:DCP></ows:Operation>
 </ows:OperationsMetadata>
 <Contents>
  <Layer><ows:Title>Ortofotomapa</ows:Title><ows:Identifier>orto</ows:Identifier>
   <Style isDefault="true"><ows:Identifier>default</ows:Identifier></Style>
   <Format>image/png</Format>
   <TileMatrixSetLink><TileMatrixSet>merc</TileMatrixSet></TileMatrixSetLink>
   <TileMatrixSetLink><TileMatrixSet>merc2</TileMatrixSet></TileMatrixSetLink>
  </Layer>
  <Layer><ows:Title>Model terenu</ows:Title><ows:Identifier>nmt</ows:Identifier>
   <Style isDefault="true"><ows:Identifier>default</ows:Identifier></Style>
   <Format>image/png</Format>
   <TileMatrixSetLink><TileMatrixSet>merc</TileMatrixSet></TileMatrixSetLink>
  </Layer>
  <TileMatrixSet><ows:Identifier>merc</ows:Identifier>
   <ows:SupportedCRS>urn:ogc:def:crs:EPSG::3857</ows:SupportedCRS>
   <TileMatrix><ows:Identifier>0</ows:Identifier><ScaleDenominator>559082264.0287178</ScaleDenominator>
    <TopLeftCorner>-20037508.3427892 20037508.3427892</TopLeftCorner><TileWidth>256</TileWidth>
    <TileHeight>256</TileHeight><MatrixWidth>1</MatrixWidth><MatrixHeight>1</MatrixHeight></TileMatrix>
   <TileMatrix><ows:Identifier>1</ows:Identifier><ScaleDenominator>279541132.0143589</ScaleDenominator>
    <TopLeftCorner>-20037508.3427892 20037508.3427892</TopLeftCorner><TileWidth>256</TileWidth>
    <TileHeight>256</TileHeight><MatrixWidth>2</MatrixWidth><MatrixHeight>2</MatrixHeight></TileMatrix>
  </TileMatrixSet>
  <TileMatrixSet><ows:Identifier>merc2</ows:Identifier>
   <ows:SupportedCRS>urn:ogc:def:crs:EPSG::3857</ows:SupportedCRS>
   <TileMatrix><ows:Identifier>0</ows:Identifier><ScaleDenominator>559082264.0287178</ScaleDenominator>
    <TopLeftCorner>-20037508.3427892 20037508.3427892</TopLeftCorner><TileWidth>256</TileWidth>
    <TileHeight>256</TileHeight><MatrixWidth>1</MatrixWidth><MatrixHeight>1</MatrixHeight></TileMatrix>
   <TileMatrix><ows:Identifier>1</ows:Identifier><ScaleDenominator>279541132.0143589</ScaleDenominator>
    <TopLeftCorner>-20037508.3427892 20037508.3427892</TopLeftCorner><TileWidth>256</TileWidth>
    <TileHeight>256</TileHeight><MatrixWidth>2</MatrixWidth><MatrixHeight>2</MatrixHeight></TileMatrix>
  </TileMatrixSet>
 </Contents>
</Capabilities>)";

constexpr const char* wms_capabilities = R"(<?xml version="1.0" encoding="UTF-8"?>
<WMT_MS_Capabilities version="1.1.1"><Service><Name>OGC:WMS</Name><Title>Ewidencja</Title></Service>
<Capability><Request><GetMap><Format>image/png</Format><DCPType><HTTP><Get>
 <OnlineResource xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="{URL}/wms?"/></Get></HTTP></DCPType>
</GetMap></Request>
<Layer><Title>Ewidencja</Title><SRS>EPSG:2180</SRS>
 <LatLonBoundingBox minx="14" miny="49" maxx="24" maxy="55"/>
 <Layer><Name>dzialki</Name><Title>Działki</Title><LatLonBoundingBox minx="14" miny="49" maxx="24" maxy="55"/></Layer>
 <Layer><Name>budynki</Name><Title>Budynki</Title><LatLonBoundingBox minx="14" miny="49" maxx="24" maxy="55"/></Layer>
</Layer></Capability></WMT_MS_Capabilities>)";

std::string png(QRgb c) {
  QImage img(256, 256, QImage::Format_ARGB32);
  img.fill(c);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b.toStdString();
}

std::string z_adresem(std::string t, const std::string& url) {
  for (size_t p; (p = t.find("{URL}")) != std::string::npos;) t.replace(p, 5, url);
  return t;
}

class uslugi : public ::testing::Test {
 protected:
  void SetUp() override {
    // GDAL keys its tile cache by URL: a server of an earlier run that got the same port would
    // otherwise answer the tiles from the cache, and the server would see no request.
    detail::gdal_init();
    if (const char* c = CPLGetConfigOption("GDAL_DEFAULT_WMS_CACHE_PATH", nullptr)) poprzedni_cache = c;
    CPLSetConfigOption("GDAL_DEFAULT_WMS_CACHE_PATH", cache.path().toUtf8().constData());
    auto& s = srv.server();
    s.Get("/wmts", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("REQUEST") == "GetTile" || req.get_param_value("request") == "GetTile") {
        ++kafle;
        res.set_content(png(req.get_param_value("layer") == "nmt" ? qRgb(20, 120, 40) : qRgb(200, 30, 40)), "image/png");
        return;
      }
      res.set_content(z_adresem(wmts_capabilities, srv.url("")), "application/xml");
    });
    s.Get("/wms", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(z_adresem(wms_capabilities, srv.url("")), "application/xml");
    });
    s.Get("/blad", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<html>Internal Server Error</html>", "text/html");
    });
    s.Get("/wyjatek", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<ows:ExceptionReport><ows:Exception exceptionCode=\"InvalidRequest\"/></ows:ExceptionReport>",
                      "application/xml");
    });
    srv.start();
  }
  void TearDown() override {
    CPLSetConfigOption("GDAL_DEFAULT_WMS_CACHE_PATH", poprzedni_cache ? poprzedni_cache->c_str() : nullptr);
  }
  QString adres(const char* sciezka) { return QString::fromStdString(srv.url(sciezka)); }
  QTemporaryDir cache;
  std::optional<std::string> poprzedni_cache;
  local_server srv;
  std::atomic<int> kafle{0};
};

TEST_F(uslugi, wmts_layers_and_matrix_sets_agree_with_gdalinfo) {
  const QString url = adres("/wmts?request=GetCapabilities&service=wmts");
  const auto w = service_layers("WMTS", url);
  ASSERT_TRUE(w) << w.error().text;
  std::set<std::pair<QString, QString>> nasze;
  for (const auto& e : *w) nasze.insert({e.name, e.matrix_set});
  EXPECT_EQ(nasze, (std::set<std::pair<QString, QString>>{{"orto", "merc"}, {"orto", "merc2"}, {"nmt", "merc"}}));

  QProcess p;
  p.start("gdalinfo", {"WMTS:" + url});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  std::set<std::pair<QString, QString>> gdal;
  static const QRegularExpression re("SUBDATASET_\\d+_NAME=(.*)");
  for (auto it = re.globalMatch(out); it.hasNext();) {
    const QString n = it.next().captured(1).trimmed();
    QString layer, tms;
    for (const QString& part : n.split(',')) {
      if (part.startsWith("layer=")) layer = part.mid(6);
      if (part.startsWith("tilematrixset=")) tms = part.mid(14);
    }
    gdal.insert({layer, tms});
  }
  // GDAL names the matrix set only where a layer has several: there both lists name it alike.
  std::set<QString> warstwy_gdal, warstwy_nasze;
  for (const auto& [l, t] : gdal) {
    warstwy_gdal.insert(l);
    if (!t.isEmpty()) EXPECT_TRUE(nasze.count({l, t})) << l.toStdString() << " " << t.toStdString();
  }
  for (const auto& [l, t] : nasze) warstwy_nasze.insert(l);
  EXPECT_EQ(warstwy_nasze, warstwy_gdal) << out.toStdString();
  EXPECT_EQ(gdal.size(), nasze.size());
}

TEST_F(uslugi, a_wmts_layer_draws_the_tiles_of_the_chosen_layer) {
  const QString url = adres("/wmts?request=GetCapabilities&service=wmts");
  for (const auto& [warstwa, kolor] : {std::pair{"orto", qRgb(200, 30, 40)}, {"nmt", qRgb(20, 120, 40)}}) {
    auto l = wmts_layer(url, QString(warstwa) + (warstwa == std::string("orto") ? ",tilematrixset=merc2" : ""));
    ASSERT_TRUE(l->last_error().isEmpty()) << l->last_error().toStdString();
    const QImage img = l->render({-2000000, 5000000, 3000000, 8000000}, QSize(100, 60), coord_system::by_epsg(3857));
    ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
    EXPECT_EQ(img.pixel(50, 30), kolor) << warstwa;
  }
  EXPECT_GT(kafle.load(), 0);
}

TEST_F(uslugi, wms_layers_by_their_names) {
  const auto w = service_layers("WMS", adres("/wms?map=ewid"));
  ASSERT_TRUE(w) << w.error().text;
  std::vector<QString> nazwy;
  for (const auto& e : *w) nazwy.push_back(e.name);
  EXPECT_EQ(nazwy, (std::vector<QString>{"dzialki", "budynki"}));
}

// Every failure is an error text, never an empty list of layers.
TEST_F(uslugi, a_service_that_fails_gives_an_error) {
  struct przypadek {
    const char* rodzaj;
    QString adres;
    const char* w_tekscie;
  };
  const std::vector<przypadek> przypadki{
      {"WMTS", adres("/blad"), "500"},
      {"WMS", adres("/blad?SERVICE=WMS"), "500"},
      {"WMTS", adres("/wyjatek"), "ExceptionReport"},
      {"WMTS", adres("/brak"), "404"},
      {"WMS", "ftp://127.0.0.1/x", "Niepoprawny adres"},
      {"WFS", adres("/wms"), "rodzaj"},
  };
  for (const auto& p : przypadki) {
    const auto w = service_layers(p.rodzaj, p.adres);
    ASSERT_FALSE(w) << p.adres.toStdString();
    EXPECT_NE(w.error().text.find(p.w_tekscie), std::string::npos) << w.error().text;
  }
  srv.stop();
  EXPECT_FALSE(service_layers("WMTS", adres("/wmts")));
}

/// The process's peak resident memory so far, in MB; reset_peak starts it again from now.
int64_t szczyt_mb() {
  std::ifstream f("/proc/self/status");
  for (std::string l; std::getline(f, l);)
    if (l.starts_with("VmHWM:")) return std::stoll(l.substr(6)) / 1024;
  return -1;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

/// size bytes of zeros packed by gzip: a few hundred kilobytes.
std::string bomba_gzip(size_t size) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  const std::string zera(1 << 20, '\0');
  std::string out;
  char buf[1 << 16];
  for (size_t done = 0; done < size; done += zera.size()) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zera.data()));
    z.avail_in = static_cast<uInt>(zera.size());
    const int flush = done + zera.size() >= size ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// GDAL's own client asked for gzip and unpacked a capabilities document of 1 MB into a
// gigabyte, and held any answer whole. Its requests go through our client, which does not
// unpack, with a limit past which the answer is an error.
TEST_F(uslugi, a_gzip_bomb_and_huge_capabilities_stay_small) {
  const std::string bomba = bomba_gzip(size_t{512} << 20);
  ASSERT_LT(bomba.size(), 1u << 20);
  local_server zly;
  zly.server().Get("/bomba", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomba, "application/xml");
  });
  zly.server().Get("/wielki", [&](const httplib::Request&, httplib::Response& res) {
    std::string t = z_adresem(wmts_capabilities, zly.url(""));
    t.insert(t.find("<Capabilities"), "<!--" + std::string(size_t{40} << 20, 'k') + "-->\n");
    res.set_content(t, "application/xml");
  });
  zly.start();

  reset_peak();
  const int64_t przed = szczyt_mb();
  auto b = wmts_layer(QString::fromStdString(zly.url("/bomba?request=GetCapabilities&service=wmts")), "nmt");
  EXPECT_FALSE(b->last_error().isEmpty());
  EXPECT_LT(szczyt_mb() - przed, 200) << "the answer was unpacked";

  const QString wielki = QString::fromStdString(zly.url("/wielki?request=GetCapabilities&service=wmts"));
  const auto w = service_layers("WMTS", wielki);
  ASSERT_FALSE(w);
  EXPECT_NE(w.error().text.find(kit::net::msg_za_duza(kit::net::k_max_dokument)), std::string::npos) << w.error().text;
  auto g = wmts_layer(wielki, "nmt");
  EXPECT_TRUE(g->last_error().contains("większa niż 32 MB")) << g->last_error().toStdString();
}

}  // namespace
