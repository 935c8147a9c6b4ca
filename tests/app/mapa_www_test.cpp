// The web map panel's drawing over a fake page: nothing before the map is ready or while the
// panel is hidden; the first shape zooms the map, later ones only pan; holes are white; a
// shape of more than 5000 vertices is not drawn.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dira
