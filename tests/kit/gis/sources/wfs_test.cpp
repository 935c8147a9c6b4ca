// WFS against a feature server on 127.0.0.1 run by the test, answering with recorded documents.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <mutex>

#include "kit/gis/map.h"
#include "kit/gis/sources.h"
#include "kit/net/local_server.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kit::gis;
using dira::test::local_server;

std::string fixture(const char* name) {
  return dira::test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/kit/gis/wfs" / name);
}

// The three control points of the recorded answers (x = easting of EPSG:2180).
constexpr point p1{636640.47, 483432.20}, p3{636774.02, 483547.15};

class wfs_server : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.server().Get("/wfs", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard g(m);
        asked.push_back(req.params);
      }
      std::string request = req.get_param_value("REQUEST");
      if (request == "GetCapabilities") {
        res.set_content(fixture(req.has_param("zepsute") ? "osnowa_all.xml" : "capabilities.xml"), "text/xml");
        return;
      }
      std::string type = req.get_param_value("TYPENAMES");
      if (type == "ms:brak") {
        res.status = 400;
        res.set_content(fixture("exception.xml"), "text/xml");
      } else if (type == "ms:ucieta") {
        res.set_content(fixture("osnowa_all.xml").substr(0, 900), "text/xml");  // cut off mid-answer
      } else if (type == "ms:kody") {
        res.set_content(
            R"(<wfs:FeatureCollection xmlns:wfs="http://www.opengis.net/wfs/2.0" xmlns:gml="http://www.opengis.net/gml/3.2" )"
            R"(xmlns:ms="http://mapserver.gis.umn.edu/mapserver"><wfs:member><ms:kody gml:id="kody.1"><ms:msGeometry>)"
            R"(<gml:Point gml:id="kody.1.1" srsName="urn:ogc:def:crs:EPSG::2180"><gml:pos>483432.20 636640.47</gml:pos>)"
            R"(</gml:Point></ms:msGeometry><ms:tery>0201011</ms:tery></ms:kody></wfs:member></wfs:FeatureCollection>)",
            "text/xml");
      } else if (type == "ms:blad") {
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
      } else if (req.has_param("STARTINDEX")) {
        bool second = req.get_param_value("STARTINDEX") == "2" && !req.has_param("bez_stron");
        res.set_content(fixture(second ? "osnowa_page2.xml" : "osnowa_page1.xml"), "text/xml");
      } else {
        res.set_content(fixture("osnowa_all.xml"), "text/xml");
      }
    });
    srv.start();
  }
  QString url(const std::string& path) const { return QString::fromStdString(srv.url(path)); }
  size_t requests() {
    std::lock_guard g(m);
    return asked.size();
  }
  std::string param(size_t i, const char* name) {
    std::lock_guard g(m);
    auto it = asked.at(i).find(name);
    return it == asked.at(i).end() ? "-" : it->second;
  }
  static vector_layer* sub(wfs_service_layer& l, size_t i) { return static_cast<vector_layer*>(l.sub_layers().at(i)); }

  local_server srv;
  std::mutex m;
  std::vector<httplib::Params> asked;
};

TEST_F(wfs_server, feature_types_come_in_the_listed_order) {
  auto types = wfs_feature_types(url("/wfs"));
  ASSERT_TRUE(types) << types.error().text;
  EXPECT_EQ(*types, (std::vector<QString>{"ms:osnowa_wys", "ms:osnowa_poz", "ms:budynki"}));
  EXPECT_EQ(param(0, "SERVICE"), "WFS");
  EXPECT_EQ(param(0, "REQUEST"), "GetCapabilities");
  // an address that names its request is taken as it is
  ASSERT_TRUE(wfs_feature_types(url("/wfs?service=WFS&REQUEST=GetCapabilities&map=x")));
  EXPECT_EQ(param(1, "map"), "x");
}

TEST_F(wfs_server, feature_types_report_failures) {
  struct item {
    const char* name;
    QString address;
  };
  const item cases[] = {
      {"not capabilities", url("/wfs?zepsute=1")},
      {"no such path", url("/nic")},
      {"not http", "ftp://127.0.0.1/wfs"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto types = wfs_feature_types(c.address);
    ASSERT_FALSE(types);
    EXPECT_FALSE(types.error().text.empty());
  }
  srv.stop();
  EXPECT_FALSE(wfs_feature_types(url("/wfs")));
}

TEST_F(wfs_server, the_features_of_a_box_fill_one_sub_layer_per_type) {
  auto l = wfs_layer(url("/wfs?map=osnowa"), "ms:osnowa_poz,ms:osnowa_wys");
  ASSERT_EQ(l->sub_layers().size(), 2u);
  EXPECT_EQ(l->sub_layers()[0]->name, "ms:osnowa_poz");
  EXPECT_EQ(l->sub_layers()[1]->name, "ms:osnowa_wys");
  EXPECT_EQ(l->sub_layers()[0]->parent(), l.get());
  extent box{636600, 483400, 636800, 483600};
  ASSERT_TRUE(l->load(box, coord_system::by_epsg(2180))) << l->last_error().toStdString();
  // the request: WFS 2.0 in the map's system, the box northing first as EPSG:2180 has it
  EXPECT_EQ(param(0, "SERVICE"), "WFS");
  EXPECT_EQ(param(0, "REQUEST"), "GetFeature");
  EXPECT_EQ(param(0, "VERSION"), "2.0.0");
  EXPECT_EQ(param(0, "TYPENAMES"), "ms:osnowa_poz");
  EXPECT_EQ(param(0, "SRSNAME"), "urn:ogc:def:crs:EPSG::2180");
  EXPECT_EQ(param(0, "BBOX"),
            "483400.00000000,636600.00000000,483600.00000000,636800.00000000,urn:ogc:def:crs:EPSG::2180");
  EXPECT_EQ(param(0, "map"), "osnowa");
  EXPECT_EQ(param(0, "STARTINDEX"), "-");
  EXPECT_EQ(param(1, "TYPENAMES"), "ms:osnowa_wys");
  vector_layer* poz = sub(*l, 0);
  ASSERT_EQ(poz->count(), 3u);
  EXPECT_EQ(poz->cs.epsg(), 2180);
  const shape* first = poz->get_shape(1);
  EXPECT_EQ(first->type(), shape_type::point);
  EXPECT_NEAR(first->get_point(0, 0).x, p1.x, 1e-6);
  EXPECT_NEAR(first->get_point(0, 0).y, p1.y, 1e-6);
  EXPECT_EQ(first->get_field("gml_id"), kit::value(std::string("osnowa_poz.1")));
  EXPECT_EQ(first->get_field("numer"), kit::value(int64_t{1001}));
  EXPECT_EQ(first->get_field("rodzaj"), kit::value(std::string("punkt II klasy")));
  // a second load of the same features adds nothing and keeps the shapes as they were
  poz->get_shape(2)->set_selected(true);
  ASSERT_TRUE(l->load(extent{636500, 483300, 636900, 483700}, coord_system::by_epsg(2180)));
  EXPECT_EQ(poz->count(), 3u);
  EXPECT_TRUE(poz->get_shape(2)->selected());
  EXPECT_TRUE(l->last_error().isEmpty());
}

TEST_F(wfs_server, the_map_loads_the_view_when_it_draws_it) {
  map m;
  m.set_cs(coord_system::by_epsg(2180));
  auto owned = wfs_layer(url("/wfs"), "ms:osnowa_poz");
  owned->name = "osnowa";
  auto* l = static_cast<wfs_service_layer*>(m.add(std::move(owned)));
  auto* poz = static_cast<vector_layer*>(m.get(u"osnowa|ms:osnowa_poz"));
  ASSERT_NE(poz, nullptr);
  section& s = poz->params().at(0);
  s.marker.color.set_text("ARGB:FF00FF00");
  s.marker.size.set_text("SIZE:6 px");
  auto render = [&](const extent& box) {
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m.render(p, QRect(0, 0, 200, 200), box, 96);
    return img;
  };
  extent view{p1.x - 100, p1.y - 100, p1.x + 100, p1.y + 100};  // one metre a pixel
  QImage img = render(view);
  ASSERT_EQ(requests(), 1u);
  EXPECT_NE(param(0, "BBOX"), "-");
  EXPECT_EQ(img.pixel(100, 100), qRgb(0, 255, 0));
  EXPECT_EQ(l->bounds().xmax, p3.x);
  // the request took a margin around the view: a closer view or a short pan needs no other
  render(extent{p1.x - 50, p1.y - 50, p1.x + 50, p1.y + 50});
  render(extent{p1.x - 50, p1.y - 50, p1.x + 150, p1.y + 150});
  EXPECT_EQ(requests(), 1u);
  render(extent{p1.x + 1000, p1.y, p1.x + 1200, p1.y + 200});
  EXPECT_EQ(requests(), 2u);
}

TEST_F(wfs_server, paging_reads_page_after_page_until_a_short_one) {
  auto l = wfs_layer(url("/wfs?PagingEnabled=true&PageSize=2&BBoxIgnored=true"), "ms:osnowa_poz");
  EXPECT_TRUE(l->options().paging);
  EXPECT_EQ(l->options().page_size, 2);
  EXPECT_TRUE(l->options().bbox_ignored);
  ASSERT_TRUE(l->load({}, coord_system::by_epsg(2180))) << l->last_error().toStdString();
  EXPECT_EQ(sub(*l, 0)->count(), 3u);
  ASSERT_EQ(requests(), 2u);
  EXPECT_EQ(param(0, "STARTINDEX"), "0");
  EXPECT_EQ(param(0, "COUNT"), "2");
  EXPECT_EQ(param(1, "STARTINDEX"), "2");
  EXPECT_EQ(param(0, "BBOX"), "-");
  EXPECT_EQ(param(0, "PagingEnabled"), "-");  // the switches are ours, not the server's
  // a server that ignores the start index gives the first page again: that ends the reading
  auto once = wfs_layer(url("/wfs?bez_stron=1"), "ms:osnowa_poz", {.paging = true, .page_size = 2});
  ASSERT_TRUE(once->load({p1.x - 10, p1.y - 10, p1.x + 10, p1.y + 10}, coord_system::by_epsg(2180)));
  EXPECT_EQ(sub(*once, 0)->count(), 2u);
  EXPECT_EQ(requests(), 4u);
}

TEST_F(wfs_server, coordinates_are_brought_into_the_system_asked_for) {
  // the server answers in EPSG:2180 whatever is asked: the features are transformed here
  auto l = wfs_layer(url("/wfs"), "ms:osnowa_poz", {.bbox_ignored = true});
  ASSERT_TRUE(l->load({}, coord_system::by_epsg(4326)));
  EXPECT_EQ(param(0, "SRSNAME"), "urn:ogc:def:crs:EPSG::4326");
  vector_layer* poz = sub(*l, 0);
  EXPECT_EQ(poz->cs.epsg(), 4326);
  ASSERT_EQ(poz->count(), 3u);
  // cs2cs -d 6 EPSG:2180 EPSG:4326 of 483432.20 636640.47 gives 52.200000 21.000000
  EXPECT_NEAR(poz->get_shape(1)->get_point(0, 0).x, 21.0, 1e-6);
  EXPECT_NEAR(poz->get_shape(1)->get_point(0, 0).y, 52.2, 1e-6);
}

TEST_F(wfs_server, failures_leave_an_empty_layer_with_the_reason) {
  struct item {
    const char* name;
    std::unique_ptr<wfs_service_layer> layer;
    const char* reason;  // part of last_error(); "" = any
  };
  item cases[] = {
      {"service exception", wfs_layer(url("/wfs"), "ms:brak"), "Nieznany typ obiektów: ms:brak"},
      {"server error", wfs_layer(url("/wfs"), "ms:blad"), "500"},
      {"not GML", wfs_layer(url("/nic"), "ms:osnowa_poz"), ""},
      {"not http", wfs_layer("ftp://127.0.0.1/wfs", "ms:osnowa_poz"), "Niepoprawny adres"},
      {"no type", wfs_layer(url("/wfs"), ""), ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.layer->load({636600, 483400, 636800, 483600}, coord_system::by_epsg(2180)));
    EXPECT_TRUE(c.layer->last_error().contains(QString::fromUtf8(c.reason))) << c.layer->last_error().toStdString();
    EXPECT_FALSE(c.layer->last_error().isEmpty());
    for (layer* s : c.layer->sub_layers()) EXPECT_EQ(static_cast<vector_layer*>(s)->count(), 0u);
    EXPECT_TRUE(c.layer->bounds().empty());
  }
  // drawn on a map with the server gone: nothing, and no harm
  srv.stop();
  map m;
  m.set_cs(coord_system::by_epsg(2180));
  auto* l = static_cast<wfs_service_layer*>(m.add(wfs_layer(url("/wfs"), "ms:osnowa_poz")));
  QImage img(50, 50, QImage::Format_ARGB32);
  QPainter p(&img);
  m.render(p, QRect(0, 0, 50, 50), extent{636600, 483400, 636800, 483600}, 96);
  EXPECT_FALSE(l->last_error().isEmpty());
}

TEST_F(wfs_server, a_page_cut_short_gives_nothing_and_codes_may_stay_texts) {
  auto l = wfs_layer(url("/wfs"), "ms:ucieta");
  EXPECT_FALSE(l->load({636600, 483400, 636800, 483600}, coord_system::by_epsg(2180)));
  EXPECT_TRUE(l->last_error().contains("uszkodzon")) << l->last_error().toStdString();
  EXPECT_EQ(sub(*l, 0)->count(), 0u);
  // The reader guesses the field's type; a code keeps its leading zero only as a text.
  const std::pair<bool, const char*> przypadki[] = {{false, "201011"}, {true, "0201011"}};
  for (auto [teksty, wartosc] : przypadki) {
    SCOPED_TRACE(teksty);
    auto k = wfs_layer(url("/wfs"), "ms:kody", {.text_fields = teksty});
    ASSERT_TRUE(k->load({636600, 483400, 636800, 483600}, coord_system::by_epsg(2180))) << k->last_error().toStdString();
    ASSERT_EQ(sub(*k, 0)->count(), 1u);
    std::string v;
    sub(*k, 0)->for_each([&v](const shape& s) { v = kit::to_text(s.get_field("tery")); });
    EXPECT_EQ(v, wartosc);
  }
}

}  // namespace
