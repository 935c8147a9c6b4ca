// The terrain-height and parcel look-ups against recorded answers of a server on 127.0.0.1:
// the requests as sent, the good answers, and every error answer refused with a reason.

#include "map_service/geoportal.h"

#include <gtest/gtest.h>

#include <mutex>

#include "kit/gis/topology.h"
#include "kit/net/local_server.h"

namespace {

using dira::test::local_server;

// A parcel of the county as the service answers a request by point (TERYT, SRID, WKT).
constexpr const char* dzialka_xy =
    "0\n"
    "141201_1.0001.AR_1.2/1|SRID=2180;POLYGON((637000.5 486000.25,637020.5 486000.25,637020.5 486030.25,"
    "637000.5 486030.25,637000.5 486000.25))\n";

struct serwis {
  local_server srv;
  std::mutex lock;
  std::string ostatnie;  // the last query string
  std::string odpowiedz;
  serwis() {
    const auto h = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard l(lock);
      ostatnie = req.target;
      res.set_content(odpowiedz, "text/plain");
    };
    srv.server().Get("/nmt/", h);
    srv.server().Get("/", h);
    srv.start();
  }
  std::string adres() { return srv.url(""); }
  void odpowiadaj(std::string b) {
    std::lock_guard l(lock);
    odpowiedz = std::move(b);
  }
  std::string zapytanie() {
    std::lock_guard l(lock);
    return ostatnie;
  }
};

TEST(Geoportal, ParcelByPointAndById) {
  serwis s;
  s.odpowiadaj(dzialka_xy);
  // The point is sent easting first, as the service wants it.
  auto d = dira::pobierz_dzialke(s.adres(), "", 500000, 600000);
  EXPECT_EQ(s.zapytanie(), "/?request=GetParcelByXY&xy=600000.00,500000.00&result=teryt,geom_wkt");
  ASSERT_TRUE(d.ksztalt) << d.blad;
  EXPECT_EQ(d.teryt, "141201_1.0001.AR_1.2/1");
  EXPECT_DOUBLE_EQ(d.ksztalt->area(), 600);
  EXPECT_EQ(d.ksztalt->get_point(0, 0), (kit::gis::point{637000.5, 486000.25}));

  // By identifier: no TERYT part, a first line with blanks after the 0 still succeeds.
  s.odpowiadaj("0   \nPOLYGON((637000 486000,637010 486000,637010 486010,637000 486000))");
  d = dira::pobierz_dzialke(s.adres(), "141201_1.0001.12/3", 0, 0);
  EXPECT_EQ(s.zapytanie(), "/?request=GetParcelById&id=141201_1.0001.12%2F3&result=geom_wkt");
  ASSERT_TRUE(d.ksztalt) << d.blad;
  EXPECT_EQ(d.teryt, "");
}

TEST(Geoportal, ParcelErrorAnswersAreRefused) {
  serwis s;
  const struct {
    const char* nazwa;
    std::string body;
  } przypadki[] = {
      {"status -1", "-1 brak wyników\n"},
      {"status 0 alone", "0"},
      {"status 0, nothing after", "0\n"},
      {"empty body", ""},
      {"malformed WKT", "0\n1412|SRID=2180;POLYGON((637000 486000,637010 486000"},
      {"not a polygon", "0\n1412|SRID=2180;LINESTRING(637000 486000,637010 486000)"},
      {"self-crossing", "0\nPOLYGON((637000 486000,637010 486010,637010 486000,637000 486010,637000 486000))"},
      {"outside PL-1992", "0\nPOLYGON((0 0,10 0,10 10,0 0))"},
      {"a number in WKT that is none", "0\nPOLYGON((637000 486000,637010 nan,637010 486010,637000 486000))"},
      {"another status", "1\nPOLYGON((637000 486000,637010 486000,637010 486010,637000 486000))"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    s.odpowiadaj(p.body);
    const auto d = dira::pobierz_dzialke(s.adres(), "", 500000, 600000);
    EXPECT_FALSE(d.ksztalt);
    EXPECT_FALSE(d.blad.empty());
    EXPECT_TRUE(d.teryt.empty());
  }
  // No server there at all.
  s.srv.stop();
  const auto d = dira::pobierz_dzialke(s.adres(), "", 500000, 600000, std::chrono::milliseconds{2000});
  EXPECT_FALSE(d.ksztalt);
  EXPECT_EQ(d.blad, "Usługa ULDK nie odpowiada - brak połączenia z serwerem lub upłynął czas oczekiwania.")
      << "said in Polish";
}

TEST(Geoportal, TerrainHeight) {
  serwis s;
  s.odpowiadaj("123.45\n");
  auto h = dira::pobierz_wysokosc(s.adres(), "2180", 637000.123, 486000.456);
  EXPECT_EQ(s.zapytanie(), "/nmt/?request=GetHbyXY&x=486000.46&y=637000.12");
  ASSERT_TRUE(h.h) << h.blad;
  EXPECT_DOUBLE_EQ(*h.h, 123.45);

  // A point of zone 2000/7 goes to the service in PL-1992.
  const auto z7 = kit::gis::coord_system::by_epsg(2178), pl = kit::gis::coord_system::by_epsg(2180);
  ASSERT_TRUE(z7 && pl);
  const auto q = kit::gis::transformer(*z7, *pl).forward({7500000, 5800000});
  ASSERT_TRUE(q);
  h = dira::pobierz_wysokosc(s.adres(), "2178", 7500000, 5800000);
  EXPECT_EQ(s.zapytanie(), dira::zapytanie_wysokosci("", q->y, q->x));

  const struct {
    const char* body;
    bool ok;
  } odpowiedzi[] = {{"0", true},    {"-1", true},   {" 87.5 ", true}, {"", false},      {"brak", false},
                    {"12,5", false}, {"9999", false}, {"nan", false},   {"1e3", false}, {"87.5 m", false}};
  for (const auto& o : odpowiedzi) {
    SCOPED_TRACE(o.body);
    s.odpowiadaj(o.body);
    h = dira::pobierz_wysokosc(s.adres(), "2180", 637000, 486000);
    EXPECT_EQ(h.h.has_value(), o.ok);
    EXPECT_EQ(h.blad.empty(), o.ok);
  }
  // No coordinate system: no request and no height.
  s.odpowiadaj("100");
  for (const char* epsg : {"", "abc", "0"}) {
    h = dira::pobierz_wysokosc(s.adres(), epsg, 637000, 486000);
    EXPECT_FALSE(h.h) << epsg;
  }
}

}  // namespace
