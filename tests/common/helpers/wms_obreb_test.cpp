#include "common/wms_obreb.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "kit/net/http.h"
#include "kit/net/local_server.h"
#include "support/test_support.h"

namespace {

using namespace dira;

std::string recorded_answer() {
  return dira::test::read_file(std::string(DIRA_SOURCE_DIR) + "/tests/data/common/wms_obreb_odpowiedz.xml");
}

TEST(wms_obreb, address_holds_a_one_millimetre_box) {
  const std::string address = adres_wms_obrebu(500000.0, 300000.0);
  EXPECT_EQ(address.rfind(wms_kieg_adres + "/cgi-bin/KrajowaIntegracjaEwidencjiGruntow/", 0), 0u);
  EXPECT_NE(address.find("&SRS=EPSG:2180&BBOX=500000.000,300000.000,500000.001,300000.001&WIDTH=2&HEIGHT=2"),
            std::string::npos);
  EXPECT_TRUE(address.ends_with("&INFO_FORMAT=text/xml&styles=&query_layers=Dzialki&X=1&Y=1"));
}

TEST(wms_obreb, tekst_po_znaczniku) {
  struct row {
    const char* name;
    std::string text;
    std::string expected;
  };
  const row rows[] = {
      {"value", R"(<a n="Identyfikator działki">141201_1.0001.123</a>)", "141201_1.0001.123"},
      {"first of two", R"(<a n="Identyfikator działki">A</a><a n="Identyfikator działki">B</a>)", "A"},
      {"no marker", "<a>x</a>", ""},
      {"no closing tag", R"(<a n="Identyfikator działki">reszta)", "reszta"},
      {"value on its own line", "<a n=\"Identyfikator działki\">\r\n  141201_1</a>", "141201_1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(tekst_po_znaczniku("Identyfikator działki", r.text), r.expected);
  }
}

TEST(wms_obreb, precinct_from_answers) {
  EXPECT_EQ(obreb_z_odpowiedzi(recorded_answer()), "141201_1.0001");
  EXPECT_EQ(obreb_z_odpowiedzi(R"(<a n="Identyfikator działki">141201_1</a>)"), "141201_1");
  EXPECT_EQ(obreb_z_odpowiedzi("<html>Service unavailable</html>"), "");
  EXPECT_EQ(obreb_z_odpowiedzi(""), "");
}

TEST(wms_obreb, asks_the_configured_service) {
  kit::net::set_defaults({});
  dira::test::local_server srv;
  std::string query;
  srv.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    query = req.target;
    if (req.get_param_value("REQUEST") != "GetFeatureInfo") res.status = 400;
    res.set_content(recorded_answer(), "text/xml");
  });
  srv.start();
  const std::string saved = wms_kieg_adres;
  wms_kieg_adres = "http://127.0.0.1:" + std::to_string(srv.port());
  EXPECT_EQ(obreb_z_wms(637500.25, 486000.5), "141201_1.0001");
  EXPECT_NE(query.find("BBOX=637500.250,486000.500,637500.251,486000.501"), std::string::npos);
  srv.stop();
  EXPECT_EQ(obreb_z_wms(637500.25, 486000.5), "");  // no service: empty, no message
  wms_kieg_adres = saved;
}

}  // namespace
