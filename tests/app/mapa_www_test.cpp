// The web map panel's drawing over a fake page: nothing before the map is ready or while the
// panel is hidden; the first shape zooms the map, later ones only pan; holes are white; a
// shape of more than 5000 vertices is not drawn. Google Maps is offered, and reaches the page,
// only beside the key of the maker's server record.
#include <gtest/gtest.h>

#include <chrono>

#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "support/test_support.h"

#include "app/mapa_www.h"
#include "kit/gis/shape.h"

namespace dira {
namespace {

class strona_mapy : public przegladarka_www {
 public:
  bool gotowa = true;
  std::vector<std::string> skrypty;
  std::optional<std::string> uruchom_js(const std::string& s) override {
    if (s.starts_with("(typeof dira")) return gotowa ? "1" : "0";
    skrypty.push_back(s);
    return "null";
  }
  /// The scripts run since the last call, as their function names ("wyczysc", "wielokat" ...).
  std::vector<std::string> polecenia() {
    std::vector<std::string> w;
    for (const auto& s : std::exchange(skrypty, {})) w.push_back(s.substr(5, s.find('(') - 5));
    return w;
  }
};

std::unique_ptr<kit::gis::shape> ksztalt(const char* wkt) {
  auto s = kit::gis::shape::from_wkt(wkt);
  EXPECT_TRUE(s) << wkt;
  return s;
}

using V = std::vector<std::string>;

TEST(MapaWww, DrawsAfterItIsReadyZoomingOnceAndOnlyWhileShown) {
  strona_mapy p;
  mapa_www m(p);
  const auto dzialka = ksztalt("POLYGON ((16.5 51.8, 16.6 51.8, 16.6 51.9, 16.5 51.8), (16.55 51.82, 16.58 51.82, "
                               "16.58 51.85, 16.55 51.82))");
  m.ustaw_google(dzialka.get(), std::pair{51.85, 16.55}, true);
  EXPECT_TRUE(p.skrypty.empty()) << "not ready";
  p.gotowa = false;
  m.dokument_gotowy();
  EXPECT_EQ(m.stan(), stan_mapy_www::niegotowa);
  p.gotowa = true;
  m.dokument_gotowy();
  EXPECT_EQ(m.stan(), stan_mapy_www::gotowa);
  m.ustaw_google(dzialka.get(), std::pair{51.85, 16.55}, false);
  EXPECT_TRUE(p.skrypty.empty()) << "hidden";

  m.ustaw_google(dzialka.get(), std::pair{51.85, 16.55}, true);
  const auto s = p.skrypty;
  EXPECT_EQ(p.polecenia(), (V{"wyczysc", "wielokat", "wielokat", "zoom", "znacznik"}));
  // The outer ring red with 10 % fill, the hole white; lat first.
  EXPECT_EQ(s[1], "dira.wielokat([[51.80000000,16.50000000],[51.80000000,16.60000000],[51.90000000,16.60000000],"
                  "[51.80000000,16.50000000]],{color:'#ff0000',weight:2,fillColor:'#ff0000',fillOpacity:0.1})");
  EXPECT_NE(s[2].find("fillColor:'#ffffff'"), std::string::npos);
  EXPECT_EQ(s[3], "dira.zoom([[51.80000000,16.50000000],[51.80000000,16.60000000],[51.90000000,16.60000000],"
                  "[51.80000000,16.50000000]])");
  EXPECT_EQ(s[4], "dira.znacznik(51.85000000,16.55000000)");
  EXPECT_EQ(m.stan(), stan_mapy_www::narysowana);

  // The second shape is drawn without zooming; a new document does not make it zoom again.
  m.dokument_gotowy();
  const auto linia = ksztalt("LINESTRING (16.5 51.8, 16.6 51.9)");
  m.ustaw_google(linia.get(), std::nullopt, true);
  const auto l = p.skrypty;
  EXPECT_EQ(p.polecenia(), (V{"wyczysc", "linia"}));
  EXPECT_NE(l[1].find("{color:'#ff0000',weight:3}"), std::string::npos);
}

TEST(MapaWww, PointsAndHugeShapesClearTheDrawingAndOnlyMoveTheMarker) {
  strona_mapy p;
  mapa_www m(p);
  m.dokument_gotowy();
  const auto punkt = ksztalt("POINT (16.5 51.8)");
  m.ustaw_google(punkt.get(), std::pair{51.8, 16.5}, true);
  EXPECT_EQ(p.polecenia(), (V{"wyczysc", "znacznik"}));
  // A point counts as the first shape drawn: later areas do not zoom.
  EXPECT_EQ(m.stan(), stan_mapy_www::narysowana);

  strona_mapy p2;
  mapa_www m2(p2);
  m2.dokument_gotowy();
  std::string wkt = "LINESTRING (";
  for (int i = 0; i <= mapa_www_max_wierzcholkow; ++i) wkt += (i ? ", " : "") + std::to_string(16 + i * 1e-5) + " 51.8";
  const auto duzy = ksztalt((wkt + ")").c_str());
  ASSERT_EQ(duzy->part_size(0), mapa_www_max_wierzcholkow + 1);
  m2.ustaw_google(duzy.get(), std::pair{51.8, 16.0}, true);
  EXPECT_EQ(p2.polecenia(), (V{"wyczysc", "znacznik"}));
  EXPECT_EQ(m2.stan(), stan_mapy_www::narysowana);
  // No shape at all (a click on nothing): only the marker.
  m2.ustaw_google(nullptr, std::pair{51.8, 16.0}, true);
  EXPECT_EQ(p2.polecenia(), V{"znacznik"});
}

wynik_serwera<rekord_dane> rekord(const char* json) {
  auto d = kit::json::doc::parse(json);
  EXPECT_TRUE(d) << json;
  return rekord_dane(std::move(*d));
}

TEST(MapaWww, GoogleIsOfferedOnlyWhenTheServerRecordHoldsAKey) {
  const usluga_mapy_www osm = usluga_mapy_www::osm, google = usluga_mapy_www::google;
  const struct {
    const char* opis;
    wynik_serwera<rekord_dane> r;
    std::string klucz;
    std::vector<usluga_mapy_www> uslugi;
  } przypadki[] = {
      {"the call failed", std::unexpected(blad_serwera{"opc-get"}), "", {osm}},
      {"no such record", rekord(R"({"ID":0})"), "", {osm}},
      {"a record without options", rekord(R"({"ID":7,"Typ":"mapa_www_google","Opc":null})"), "", {osm}},
      {"options without the key", rekord(R"({"ID":7,"Opc":{"inny":"x"}})"), "", {osm}},
      {"an empty key", rekord(R"({"ID":7,"Opc":{"klucz":""}})"), "", {osm}},
      {"a key", rekord(R"({"ID":7,"Opc":{"klucz":"AIza-1"}})"), "AIza-1", {osm, google}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    const auto k = klucz_mapy_www(c.r);
    EXPECT_EQ(k, c.klucz);
    EXPECT_EQ(uslugi_mapy_www(k), c.uslugi);
  }
}

TEST(MapaWww, TheToggleSwitchesThePageServiceAndEachFetchedKeyStartsOnOsm) {
  strona_mapy p;
  mapa_www m(p);
  // Chosen before the page is ready: kept, and given to the page once it answers.
  EXPECT_FALSE(m.wybierz(usluga_mapy_www::google)) << "no key";
  m.ustaw_klucz(R"(AI"za\1)");
  EXPECT_TRUE(m.wybierz(usluga_mapy_www::google));
  EXPECT_TRUE(p.skrypty.empty()) << "not ready";
  m.dokument_gotowy();
  // The key goes as a script text, its quote and backslash escaped.
  EXPECT_EQ(p.skrypty, V{R"(dira.usluga('google',"AI\"za\\1"))"});
  p.skrypty.clear();

  EXPECT_TRUE(m.wybierz(usluga_mapy_www::osm));
  EXPECT_EQ(m.usluga(), usluga_mapy_www::osm);
  EXPECT_EQ(p.skrypty, V{"dira.usluga('osm')"});
  p.skrypty.clear();
  m.dokument_gotowy();
  EXPECT_TRUE(p.skrypty.empty()) << "a reloaded page is on OpenStreetMap already";

  // The choice lasts until the next fetched key, which puts the map back on OpenStreetMap.
  m.wybierz(usluga_mapy_www::google);
  m.ustaw_klucz("AIza-2");
  EXPECT_EQ(m.usluga(), usluga_mapy_www::osm);
  EXPECT_EQ(p.skrypty, (V{R"(dira.usluga('google',"AI\"za\\1"))", "dira.usluga('osm')"}));
  p.skrypty.clear();
  // A fetch that found no key leaves OpenStreetMap alone on offer.
  m.ustaw_klucz("");
  EXPECT_FALSE(m.wybierz(usluga_mapy_www::google));
  EXPECT_EQ(m.usluga(), usluga_mapy_www::osm);
  EXPECT_EQ(p.skrypty, V{"dira.usluga('osm')"});
}

// The page's own script under node, over a stand-in of Leaflet that keeps the layers on the
// map: the base layer's tile address after each call, and the drawings' count.
constexpr const char* strona_w_node = R"(
const html = require('fs').readFileSync(process.argv[2], 'utf8');
const js = html.slice(html.lastIndexOf('<script>') + 8, html.lastIndexOf('</script>'));
const na_mapie = new Set();
const warstwa = (url) => ({url, addTo(m) { m.add(this); return this; }, clearLayers() {}});
const mapa = {setView() { return mapa; }, add(l) { na_mapie.add(l); }, removeLayer(l) { na_mapie.delete(l); }};
global.window = global;
global.L = {map: () => mapa, tileLayer: (u) => warstwa(u), layerGroup: () => warstwa(null)};
eval(js);
const stan = () => [...na_mapie].filter((l) => l.url).map((l) => l.url).join(' ') + ' +' +
                   [...na_mapie].filter((l) => !l.url).length;
const w = [stan()];
dira.usluga('google', 'AI&za'); w.push(stan());
dira.usluga('google', ''); w.push(stan());
dira.usluga('google', 'AI&za'); dira.usluga('osm'); w.push(stan());
console.log(w.join('\n'));
)";

TEST(MapaWww, ThePageSwitchesItsTilesAndKeepsTheDrawing) {
  const auto node = kit::io::find_program("node");
  if (!node) GTEST_SKIP() << "no node";
  test::temp_dir dir;
  test::write_file(dir / "strona.js", strona_w_node);
  const auto w = kit::io::run(*node, {(dir / "strona.js").string(), DIRA_SOURCE_DIR "/data/mapa_www.html"},
                              std::chrono::seconds(30), true);
  ASSERT_EQ(w.exit_code, 0) << w.err;
  const std::string osm = "https://tile.openstreetmap.org/{z}/{x}/{y}.png +2";
  EXPECT_EQ(w.out, osm + "\n" +
                       "https://mt{s}.google.com/vt/lyrs=m&hl=pl&x={x}&y={y}&z={z}&key=AI%26za +2\n" +
                       osm + "\n" + osm + "\n")
      << "a Google choice without a key stays on OpenStreetMap";
}

}  // namespace
}  // namespace dira
