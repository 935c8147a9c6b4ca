#include <gtest/gtest.h>

#include <vector>

#include "gml/import_geometria.h"

namespace dira {
namespace {

constexpr double M = 1e20;

// One geometry property as the reader sees it: element names and texts in file order.
struct zdarzenie {
  const char* element;  // a start of this qualified name, or nullptr
  const char* tekst;    // a pos/posList text, or nullptr
};

struct przypadek {
  const char* nazwa;
  std::vector<zdarzenie> zdarzenia;
  opcje_wspolrzednych opcje;
  std::vector<double> X, Y;
};

TEST(GeometriaGml, CzesciIPozycje) {
  const przypadek tabela[] = {
      {"punkt", {{"gml:Point", nullptr}, {nullptr, "5.5 7.25"}}, {}, {M, 0, 5.5}, {M, 0, 7.25}},
      {"wielokat z otworem",
       {{"gml:Polygon", nullptr}, {"gml:exterior", nullptr}, {"gml:LinearRing", nullptr}, {nullptr, "0 0 10 0 10 10 0 0"},
        {"gml:interior", nullptr}, {"gml:LinearRing", nullptr}, {nullptr, "1 1 2 1 2 2 1 1"}},
       {},
       {M, 1, 0, 10, 10, 0, M, 9, 1, 2, 2, 1},
       {M, 1, 0, 0, 10, 0, M, 9, 1, 1, 2, 1}},
      {"pierscien z lukow",
       {{"gml:exterior", nullptr}, {"gml:Ring", nullptr}, {"gml:curveMember", nullptr}, {"gml:Curve", nullptr},
        {"gml:segments", nullptr}, {"gml:LineStringSegment", nullptr}, {nullptr, "0 0 1 1"}, {"gml:Arc", nullptr},
        {nullptr, "1 1 2 2 0 0"}},
       {},
       {M, 1, M, 2, 0, 1, M, 3, 1, 2, 0},
       {M, 1, M, 2, 0, 1, M, 3, 1, 2, 0}},
      {"multicurve dwie linie",
       {{"gml:MultiCurve", nullptr}, {"gml:curveMember", nullptr}, {"gml:LineString", nullptr}, {nullptr, "1 2 3 4"},
        {"gml:curveMember", nullptr}, {"gml:LineString", nullptr}, {nullptr, "5 6 7 8"}},
       {},
       {M, 2, 1, 3, M, 9, 5, 7},
       {M, 2, 2, 4, M, 9, 6, 8}},
      {"drugi punkt", {{"gml:Point", nullptr}, {nullptr, "1 2"}, {"gml:Point", nullptr}, {nullptr, "3 4"}}, {},
       {M, 0, 1, M, 9, 3}, {M, 0, 2, M, 9, 4}},
      {"nieparzysta posList", {{"gml:LineString", nullptr}, {nullptr, "1 2 3"}}, {}, {M, 2, 1, 3}, {M, 2, 2, 0}},
      {"zamiana i zaokraglenie", {{"gml:Point", nullptr}, {nullptr, "5.123 7.456"}}, {true, true}, {M, 0, 7.46},
       {M, 0, 5.12}},
      {"wspolrzedne do ostatniej cyfry", {{"gml:Point", nullptr}, {nullptr, "5792200.69 7478521.61"}}, {},
       {M, 0, 5792200.69}, {M, 0, 7478521.61}},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.nazwa);
    geometria_obiektu g;
    g.nowa_wlasciwosc();
    for (const auto& z : p.zdarzenia) {
      if (z.element) g.element(z.element);
      if (z.tekst) g.pozycje(z.tekst, p.opcje);
    }
    EXPECT_EQ(g.X, p.X);
    EXPECT_EQ(g.Y, p.Y);
  }
}

TEST(GeometriaGml, PierwszyPierscienZgodnieZRuchemWskazowek) {
  // X north, Y east: (0,0) -> (0,10) -> (10,10) runs east then north, counter-clockwise on the map.
  geometria_obiektu przeciwnie;
  przeciwnie.X = {M, 1, 0, 0, 10, 0, M, 9, 1, 2, 2};
  przeciwnie.Y = {M, 1, 0, 10, 10, 0, M, 9, 1, 1, 2};
  przeciwnie.orientuj_pierwszy_pierscien();
  EXPECT_EQ(przeciwnie.X, (std::vector<double>{M, 1, 0, 10, 0, 0, M, 9, 1, 2, 2}));
  EXPECT_EQ(przeciwnie.Y, (std::vector<double>{M, 1, 0, 10, 10, 0, M, 9, 1, 1, 2}));

  geometria_obiektu zgodnie = przeciwnie;
  zgodnie.orientuj_pierwszy_pierscien();
  EXPECT_EQ(zgodnie.X, przeciwnie.X);
}

TEST(GeometriaGml, EpsgZCalejNazwy) {
  EXPECT_EQ(epsg_z_srs("urn:ogc:def:crs:EPSG::2178"), "2178");
  EXPECT_EQ(epsg_z_srs("http://www.opengis.net/def/crs/EPSG/0/10675"), "10675");
  EXPECT_EQ(epsg_z_srs("EPSG:2180"), "2180");
  EXPECT_EQ(epsg_z_srs("urn:ogc:def:crs:EPSG::"), "");
}

TEST(GeometriaGml, ProstaPrezentacjiBezPustejCzesci) {
  geometria_obiektu g;
  g.X = {M, 1, 1, 2, M, 9};
  g.Y = {M, 1, 1, 2, M, 9};
  g.popraw_prezentacje("OTRK");
  EXPECT_EQ(g.X, (std::vector<double>{M, 2, 1, 2}));
}

}  // namespace
}  // namespace dira
