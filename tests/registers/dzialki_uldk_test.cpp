// Parcels from the parcel-identification service against recorded answers of a server on
// 127.0.0.1: each kind of good answer stored with the area the answer's polygon has (as ogrinfo
// measures it), every bad answer, a silent service and a line that is no point named with its
// reason; a point of PL-2000 zone 6 sent in PL-1992 as cs2cs converts it; a plain-HTTP address
// elsewhere than on this machine refused.
#include "registers/dzialki_uldk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/net/local_server.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "tests/model/registers/projekt_testowy.h"

namespace dira {
namespace {

// Gives back the command's standard output read to its end, or an empty string when the shell
// cannot be started. The exit status is dropped, so callers recognise a failed tool by its text:
// pole_ogr looks for the column name, the PL-1992 test counts the numbers scanned.
std::string polecenie(const std::string& p) {
  std::string out;
  if (FILE* f = ::popen(p.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

/// The area ogrinfo's SQLite dialect gives the polygon.
double pole_ogr(const std::string& wkt, const test::temp_dir& dir) {
  // ogrinfo has to open some data source even though the query reads only the literal WKT, so an
  // empty feature collection serves.
  const auto plik = dir / "pusty.geojson";
  if (FILE* f = std::fopen(plik.c_str(), "w")) {
    std::fputs(R"({"type":"FeatureCollection","features":[]})", f);
    std::fclose(f);
  }
  const std::string out =
      polecenie("ogrinfo -q -dialect SQLite -sql \"SELECT ST_Area(ST_GeomFromText('" + wkt + "')) AS pole\" '" + plik.string() + "'");
  // The marker is 14 characters long, hence the offset at which the number starts; output without
  // it yields -1.
  const auto p = out.find("pole (Real) = ");
  return p == std::string::npos ? -1 : std::stod(out.substr(p + 14));
}

// 20 m by 30 m, so 600 square metres.
constexpr const char* wkt1 = "POLYGON((637000.5 486000.25,637020.5 486000.25,637020.5 486030.25,637000.5 486030.25,637000.5 486000.25))";
// The outer ring of 1259.1125 less a triangular hole of 12.5 leaves 1246.6125. Both rings run
// counter-clockwise, so adding up signed ring areas would give too much.
constexpr const char* wkt2 = "POLYGON((637100 486100,637137.37 486100,637130 486142.5,637100 486131,637100 486100),(637110 486110,637115 486110,637115 486115,637110 486110))";
constexpr const char* wkt3 = "MULTIPOLYGON(((637200 486200,637210 486200,637210 486210,637200 486200)))";

// Requests are handled off the test's thread, so the handler takes the lock around the request log
// and the answers. A test fills the answers before it makes the first request.
struct serwis {
  test::local_server srv;
  std::mutex lock;
  std::vector<std::string> zapytania;
  std::map<std::string, std::string> odpowiedzi;  ///< by the request's id, or "xy"
  std::atomic<bool> odpuszczono{false};            ///< "wolna" is answered once this is set
  serwis() {
    // The body is copied inside the inner block so that the lock is already free when a held
    // request starts to wait.
    srv.server().Get("/", [this](const httplib::Request& req, httplib::Response& res) {
      std::string body;
      {
        std::lock_guard l(lock);
        zapytania.push_back(req.target);
        // A request by point gets the single "xy" answer whatever its coordinates are; the test
        // checks those in the logged target instead.
        const std::string klucz = req.has_param("xy") ? "xy" : req.get_param_value("id");
        // An id without a prepared answer gets an empty body, the same as B.2.
        body = odpowiedzi[klucz];
      }
      if (req.get_param_value("id") == "wolna") test::czekaj_na([this] { return odpuszczono.load(); });
      res.set_content(body, "text/plain");
    });
    srv.start();
  }
};

class Uldk : public ::testing::Test {
 protected:
  // Reads the rows back from the database, so the check covers what was stored and in which order,
  // not just the ids reported.
  std::vector<std::string> zapisane(const wynik_uldk& w) {
    std::vector<std::string> out;
    for (const int64_t id : w.dodane) {
      const auto r = p.db().retrieve("Obj", id);
      const auto a = kol_json(*r, "Attr");
      out.push_back(var_txt((*r)["Typ"]) + " " + json_txt("idDzialki", wsk(a)));
    }
    return out;
  }
  double pole(int64_t id) {
    const auto r = p.db().retrieve("Obj", id);
    const auto s = obj_to_shp(*r);
    return s ? s->area() : -1;
  }
  test::projekt_testowy p;
  test::temp_dir dir;
  serwis s;
};

TEST_F(Uldk, GoodAnswersAreStoredAndEveryOtherLineIsNamedWithItsReason) {
  // The good answers differ in form: bare WKT, an SRID prefix, and a padded status line followed
  // by an identifier column. "wolna" would receive a valid parcel, so its absence from the stored
  // ones comes from the time limit and not from a bad body.
  s.odpowiedzi = {{"A.1", std::string("0\n") + wkt1},
                  {"A.2", std::string("0\nSRID=2180;") + wkt2},
                  {"A.3", std::string("0   \n280608_5.0017.3|SRID=2180;") + wkt3},
                  {"B.1", "-1 brak wyników\n"},
                  {"B.2", ""},
                  {"B.3", "0\nSRID=2180;POLYGON((637000 486000,637010 486000"},
                  {"wolna", std::string("0\n") + wkt1}};
  // " B.3 " is reported below as "B.3", so lines are trimmed before use.
  zlecenie_uldk z{.adres = s.srv.url("/"), .linie = {"A.1", "", "B.1", "A.2", "B.2", " B.3 ", "A.3", "wolna"},
                  .epsg = "2180", .czas = std::chrono::seconds{3}};  // ample for those answered at once
  std::vector<std::pair<int, int>> kroki;
  // The step passed is zero-based: seven requests end with (6, 7), not (7, 7).
  const auto w = pobierz_dzialki_uldk(p.k(), z, [&](int i, int n) {
    kroki.emplace_back(i, n);
    return true;
  });
  // Set only after the call has returned, so the call had to give up on "wolna" by itself; it then
  // lets the waiting handler finish.
  s.odpuszczono = true;
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(kroki.size(), 7u) << "the empty line is no request";
  EXPECT_EQ(kroki.back(), std::make_pair(6, 7));
  // The answer to A.3 carries another identifier, yet the parcel is stored under the one asked
  // for.
  EXPECT_EQ(zapisane(w), (std::vector<std::string>{"EGB_DzialkaEwidencyjna A.1", "EGB_DzialkaEwidencyjna A.2",
                                                   "EGB_DzialkaEwidencyjna A.3"}));
  const char* wkt[] = {wkt1, wkt2, wkt3};
  // Relies on the added ids following the order of the request lines, which is also the order of
  // wkt.
  for (size_t i = 0; i < w.dodane.size(); ++i) EXPECT_NEAR(pole(w.dodane[i]), pole_ogr(wkt[i], dir), 0.01) << wkt[i];
  ASSERT_EQ(w.bez_dzialki.size(), 4u);
  const struct {
    const char* linia;
    const char* powod;
  } oczekiwane[] = {{"B.1", "Usługa ULDK nie znalazła działki."},
                    {"B.2", "Usługa ULDK zwróciła błędną odpowiedź."},
                    {"B.3", "Usługa ULDK zwróciła niepoprawną geometrię działki - działka nie została zapisana."},
                    {"wolna", "Usługa ULDK nie odpowiada - brak połączenia z serwerem lub upłynął czas oczekiwania."}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(w.bez_dzialki[i].linia, oczekiwane[i].linia);
    EXPECT_TRUE(w.bez_dzialki[i].powod.starts_with(oczekiwane[i].powod)) << w.bez_dzialki[i].powod;
  }
  EXPECT_TRUE(opis_bez_dzialki(w).starts_with("Nie pobrano działek dla wierszy:\nB.1 - Usługa ULDK nie znalazła działki."))
      << opis_bez_dzialki(w);
  // One operation: one undo group holds the three new parcels.
  EXPECT_EQ(p.db().execute_list("select count(distinct UndoGrupa) from Undo")->rows.at(0).at(0), kit::value(int64_t{1}));
}

TEST_F(Uldk, APointOfTheProjectsSystemIsSentInPl1992) {
  s.odpowiedzi = {{"xy", std::string("0\n280608_5.0017.3|SRID=2180;") + wkt1}};
  // A point of PL-2000 zone 6 (EPSG:2178), northing first; cs2cs gives it in PL-1992.
  const std::string cs = polecenie("echo '5785151.91 7500000.00' | cs2cs -f %.4f EPSG:2178 EPSG:2180");
  // cs2cs prints the northing first for EPSG:2180, then the easting and a height that is not
  // scanned.
  double n92 = 0, e92 = 0;
  ASSERT_EQ(std::sscanf(cs.c_str(), "%lf %lf", &n92, &e92), 2) << cs;
  // Point lines are written northing first, in the system that epsg names.
  zlecenie_uldk z{.adres = s.srv.url("/"), .linie = {"5785151.91, 7500000.00", "abc"}, .punkty = true, .epsg = "2178"};
  const auto w = pobierz_dzialki_uldk(p.k(), z);
  ASSERT_TRUE(w.zapisano);
  ASSERT_EQ(s.zapytania.size(), 1u) << "the line that is no point asks nothing";
  const auto& q = s.zapytania[0];
  // The service expects the easting first, so the order is swapped on the way out as well as the
  // coordinates converted.
  const auto xy = q.find("xy=");
  ASSERT_NE(xy, std::string::npos) << q;
  double e = 0, n = 0;
  ASSERT_EQ(std::sscanf(q.c_str() + xy + 3, "%lf,%lf", &e, &n), 2) << q;
  EXPECT_NEAR(e, e92, 0.01) << q;
  EXPECT_NEAR(n, n92, 0.01) << q;
  // A point names no parcel, so here the identifier comes from the answer's own column.
  EXPECT_EQ(zapisane(w), std::vector<std::string>{"EGB_DzialkaEwidencyjna 280608_5.0017.3"});
  // Stored in the project's zone: the outline's first vertex is far east of PL-1992's.
  const auto r = p.db().retrieve("Obj", w.dodane[0]);
  // EPSG:2178 has a false easting of 7,500,000, while the answer's first x is 637000.5; a shape
  // stored without conversion would stay far below this bound.
  EXPECT_GT(obj_to_shp(*r)->get_point(0, 0).x, 6'000'000);
  ASSERT_EQ(w.bez_dzialki.size(), 1u);
  EXPECT_EQ(w.bez_dzialki[0].linia, "abc");
}

// Plain HTTP passes only when the whole host is this machine: a longer name that merely begins
// with the loopback address is refused, so a prefix comparison would not do.
TEST(UldkAdres, VerifiedTlsOrThisMachine) {
  const struct {
    const char* adres;
    bool dozwolony;
  } przypadki[] = {{"https://uldk.gugik.gov.pl/", true},
                   {"http://uldk.gugik.gov.pl/", false},
                   {"http://127.0.0.1:8080/", true},
                   {"http://localhost/", true},
                   {"http://127.0.0.1.example.com/", false},
                   {"ftp://uldk.gugik.gov.pl/", false}};
  for (const auto& c : przypadki) EXPECT_EQ(adres_uldk_dozwolony(c.adres), c.dozwolony) << c.adres;
  test::projekt_testowy p;
  // The address is rejected for the whole order, so the description is this one message instead of
  // a list of lines with reasons.
  const auto w = pobierz_dzialki_uldk(p.k(), {.adres = "http://uldk.gugik.gov.pl/", .linie = {"A.1"}});
  EXPECT_FALSE(w.zapisano);
  EXPECT_EQ(opis_bez_dzialki(w), "Adres usługi ULDK musi zaczynać się od https://");
}

}  // namespace
}  // namespace dira
