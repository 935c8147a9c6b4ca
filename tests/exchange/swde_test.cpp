// The SWDE import: the file's records and lines as the format keeps them, the code page of a
// whole file, geometry blocks and arcs, the guess of the coordinate system, and the fixtures of
// every record kind in every code page imported with their objects, attributes, references
// and coordinates; identity and versions as GML imports have them, and what the GML writer
// makes of an imported project.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "exchange/swde_import.h"
#include "exchange/swde_obiekty.h"
#include "gml_zapis_fixture.h"
#include "kit/db/array_codec.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "model/obj_geometry.h"

namespace dira::test {
namespace {

namespace fs = std::filesystem;
using kit::io::codepage;

fs::path fixture(const std::string& rodzaj, const std::string& strona) {
  return fs::path(DIRA_SOURCE_DIR) / "tests/data/swde" / (rodzaj + "_" + strona + ".swd");
}

constexpr const char* k_strony[] = {"cp1250", "iso8859_2", "mazovia", "cp852"};

// --- reading ---

// The records of a file as copies of their own (the file gives each one a loop step at a time).
struct kopia {
  std::string typ, idd, idr, tresc;
  size_t linia = 0;
  swde::rekord r() const { return {typ, idd, idr, tresc, linia}; }
};
std::vector<kopia> rekordy(const swde::plik& p) {
  std::vector<kopia> out;
  for (const swde::rekord* r : p.wszystkie())
    out.push_back({std::string(r->typ), std::string(r->idd), std::string(r->idr), std::string(r->tresc), r->linia});
  return out;
}

TEST(SwdePlik, RecordsAndLinesAsTheFormatKeepsThem) {
  const auto p = swde::plik::z_bajtow(
      "NS,DN,20240115\r\n"
      "RD,,G5DZE,D1,11\r\n"
      "D,G5IDD,,1.2.3;\r\n"     // the final ";" goes
      "C,a comment\r\n"          // not stored
      "\r\n"                     // not stored
      "D,G5NAZ,,a; b ;\r\n"      // one ";" only, inner ones stay
      "X\r\n"
      "RD,,G5DZE,D2,12,2\r\n"    // marked 2 after the identifiers: skipped
      "D,G5IDD,,9.9.9\r\n"
      "X\r\n"
      "RD ,,G5DZE,D3,13\r\n"     // a blank after the first field: no header
      "X\r\n"
      "RC,,G5OSF,O1,21,,2\r\n"  // 2 as the second character after the fifth field: skipped too
      "X\r\n"
      "RP,,G5PKT,P1,41\r\n"
      "P,G,1.5,2.5\r\n"
      "X\r\n"
      "RO,,G5JDR,J1,31\r\n"       // the file ends inside a body that stores no line: no record
      "C,only a comment\r\n");
  const auto wszystkie = rekordy(p);
  ASSERT_EQ(wszystkie.size(), 2u);
  EXPECT_EQ(p.ile_rekordow(), 2u);
  EXPECT_EQ(p.strona_kodowa(), codepage::utf8);
  const auto d = wszystkie[0].r();
  EXPECT_EQ(d.typ, "DZE");
  EXPECT_EQ(d.idd, "D1");
  EXPECT_EQ(d.idr, "11");
  std::vector<std::string> linie;
  swde::linie_rekordu l(d);
  for (std::string_view s; l.nastepna(s);) linie.emplace_back(s);
  EXPECT_EQ(linie, (std::vector<std::string>{"D,G5IDD,,1.2.3", "D,G5NAZ,,a; b", "X"}));
  EXPECT_EQ(wszystkie[1].typ, "RP");

  EXPECT_EQ(p.id_powiazania("D", "DZE", "D7"), "DZED7");  // by object id: as given
  EXPECT_EQ(p.id_powiazania("WL", "DZE", "11"), "DZED1");  // by record id: looked up by kind
  EXPECT_EQ(p.id_powiazania("WL", "OSF", "11"), "");       // no such record of that kind
  const auto f = swde::podziel_linie("WL,G5RPOD,  O1, O2");
  EXPECT_EQ(f.kod, "G5RPOD");
  EXPECT_EQ(f.trzecie, "");
  EXPECT_EQ(f.wartosc, "O1, O2");
  const auto g = swde::podziel_linie("D,G5RPOD,G5OSF,O1");
  EXPECT_EQ(g.trzecie, "G5OSF");
  EXPECT_EQ(g.wartosc, "O1");
}

// A file is read in pieces of a megabyte: records and lines that cross from one piece to the
// next, and a line longer than a piece, read as from the whole text, with their line numbers;
// a record and a relation by record id found wherever they lie.
TEST(SwdePlik, AFileReadInPiecesReadsAsAWhole) {
  std::string t = "NS,DN,20240115\r\n";
  size_t linia = 1;
  std::vector<std::pair<std::string, size_t>> oczekiwane;  // body, line of its first line
  for (int i = 0; i < 40000; ++i) {
    const std::string nazwa = i == 20000 ? std::string(3 << 20, 'N') : std::string(static_cast<size_t>(i % 97), 'n');
    t += "RD,,G5OSF,O" + std::to_string(i) + "," + std::to_string(100 + i) + "\r\n";
    const std::string tresc = "D,G5NZW,,Ż" + nazwa + "\r\nX\r\n";
    t += tresc;
    oczekiwane.emplace_back(tresc, linia + 2);
    linia += 3;
  }
  t += "NE\r\n";
  const auto p = swde::plik::odczytaj(t);
  ASSERT_TRUE(p) << p.error().text;
  ASSERT_EQ(p->ile_rekordow(), oczekiwane.size());
  size_t i = 0;
  for (const swde::rekord* r : p->rodzaju("OSF")) {
    ASSERT_LT(i, oczekiwane.size());
    EXPECT_EQ(r->idd, "O" + std::to_string(i));
    EXPECT_EQ(r->tresc, oczekiwane[i].first) << i;
    const auto x = r->tresc.rfind("X");
    EXPECT_EQ(r->numer_linii(r->tresc.substr(x)), oczekiwane[i].second + 1) << i;
    ++i;
  }
  EXPECT_EQ(i, oczekiwane.size());
  const auto d = p->po_idd("O39999");
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)->tresc, oczekiwane.back().first);
  EXPECT_EQ((*d)->linia, oczekiwane.back().second);
  EXPECT_FALSE(p->po_idd("O40000"));
  EXPECT_EQ(p->id_powiazania("WL", "OSF", "20100"), "OSFO20000");
  EXPECT_EQ(p->id_powiazania("WL", "JDR", "20100"), "");
}

// The page is told once for the whole file: every fixture reads to the same text in each of
// the four pages (files whose letters the Windows and ISO pages write alike may be read as
// either), and text that is already UTF-8 is read as it stands.
TEST(SwdePlik, OneCodePageForTheWholeFile) {
  for (const char* rodzaj : {"osf", "dze", "udz", "obr", "osz"}) {
    SCOPED_TRACE(rodzaj);
    std::string wzor;
    for (const char* strona : k_strony) {
      auto p = swde::plik::wczytaj(fixture(rodzaj, strona));
      ASSERT_TRUE(p) << p.error().text;
      std::string tekst;
      for (const auto& r : rekordy(*p)) tekst += r.tresc;
      if (wzor.empty()) wzor = tekst;
      EXPECT_EQ(tekst, wzor) << strona;
      // "Ś" is written apart in all three pages.
      if (tekst.find("Ś") != std::string::npos) {
        EXPECT_EQ(p->strona_kodowa(), strona == std::string("cp1250")      ? codepage::cp1250
                                      : strona == std::string("iso8859_2") ? codepage::iso8859_2
                                      : strona == std::string("mazovia")   ? codepage::mazovia
                                                                           : codepage::cp852);
      }
    }
    EXPECT_TRUE(std::any_of(wzor.begin(), wzor.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        << "the fixture holds Polish letters";
  }
  // Valid UTF-8 keeps "±", "¦", "ú" and "Ľ": no letter is "repaired" into another.
  const std::string utf8 = "RD,,G5OSF,O1,1\nD,G5NZW,,Dúbravka ± ¦ Ľubica Łąka\nX\n";
  const auto p = swde::plik::z_bajtow(utf8);
  EXPECT_EQ(p.strona_kodowa(), codepage::utf8);
  const auto kopie = rekordy(p);
  const auto r = kopie.at(0).r();
  swde::linie_rekordu l(r);
  std::string_view s;
  ASSERT_TRUE(l.nastepna(s));
  EXPECT_EQ(s, "D,G5NZW,,Dúbravka ± ¦ Ľubica Łąka");
}

// --- geometry ---

struct srodek {
  double n, e;
};

// The centre of the circle of radius |r| through p1 and p2 on the given side of the way from
// p1 to p2 (the map's axes: easting x, northing y), from the two circles' intersection.
srodek srodek_okregu(swde::punkt p1, swde::punkt p2, double r) {
  const std::complex<double> a(p1.y, p1.x), b(p2.y, p2.x);
  const std::complex<double> m = (a + b) / 2.0;
  const double d = std::abs(b - a);
  const std::complex<double> kierunek = (b - a) / d;
  const double h = std::sqrt(r * r - d * d / 4);
  // Turning the direction by -90 degrees points to the right.
  const std::complex<double> c = m + (r > 0 ? std::complex<double>(0, -1) : std::complex<double>(0, 1)) * kierunek * h;
  return {c.imag(), c.real()};
}

TEST(SwdeGeometria, ArcPointsLieOnTheirCircleAtEqualSteps) {
  struct przypadek {
    const char* nazwa;
    swde::punkt p1, p2;
    double r;
    size_t punkty;
  };
  const przypadek przypadki[] = {
      {"2 m chord: 6 chords", {5792100, 7478600}, {5792102, 7478600}, 5, 5},
      {"12 m chord", {5792100, 7478600}, {5792100, 7478612}, 10, 11},
      {"50 m chord: at most 20 chords", {5792100, 7478600}, {5792130, 7478640}, -40, 19},
      {"a half circle", {5792200, 7478750}, {5792250, 7478750}, -25, 19},
      {"radius 0: straight", {5792100, 7478600}, {5792110, 7478600}, 0, 0},
      {"radius short of half the chord: straight", {5792100, 7478600}, {5792110, 7478600}, 4.99, 0},
      {"one point: nothing", {5792100, 7478600}, {5792100, 7478600}, 5, 0},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    std::vector<swde::punkt> luk;
    swde::zageszczenie_luku(luk, p.p1, p.p2, p.r);
    ASSERT_EQ(luk.size(), p.punkty);
    if (luk.empty()) continue;
    const auto c = srodek_okregu(p.p1, p.p2, p.r);
    std::vector<swde::punkt> calosc{p.p1};
    calosc.insert(calosc.end(), luk.begin(), luk.end());
    calosc.push_back(p.p2);
    const double krok = std::hypot(calosc[1].x - calosc[0].x, calosc[1].y - calosc[0].y);
    for (size_t i = 0; i < calosc.size(); ++i) {
      EXPECT_NEAR(std::hypot(calosc[i].x - c.n, calosc[i].y - c.e), std::fabs(p.r), 1e-6) << i;
      if (i > 0) EXPECT_NEAR(std::hypot(calosc[i].x - calosc[i - 1].x, calosc[i].y - calosc[i - 1].y), krok, 1e-6) << i;
    }
  }
  // Going north with a positive radius the arc bulges to the west; the opposite sign mirrors it.
  std::vector<swde::punkt> zachod, wschod;
  swde::zageszczenie_luku(zachod, {5792100, 7478600}, {5792150, 7478600}, 30);
  swde::zageszczenie_luku(wschod, {5792100, 7478600}, {5792150, 7478600}, -30);
  ASSERT_EQ(zachod.size(), wschod.size());
  for (size_t i = 0; i < zachod.size(); ++i) {
    EXPECT_LT(zachod[i].y, 7478600);
    EXPECT_NEAR(zachod[i].x, wschod[i].x, 1e-9);
    EXPECT_NEAR(7478600 - zachod[i].y, wschod[i].y - 7478600, 1e-9);
  }
}

TEST(SwdeGeometria, BlocksAreParts) {
  const auto p = swde::plik::z_bajtow(
      "RD,,G5DZE,D1,1\n"
      "GL\nP,P,,A\nP,K,12\nP,G,5.00,10.00\nP,P,,A\nGX\n"      // a ring by references: closes without a repeat
      "GL\nP,G,0.00,0.00\nP,G,0.00,1.00\nP,G,1.00,1.00\nP,G,0.00,0.00\nGX\n"  // by coordinates: kept
      "GL\nP,G,20.00,20.00\nP,P,,BRAK\nP,K,13\nP,G,20.00,32.00\nOAM,10\nGX\n"  // unknown points skipped; last edge an arc
      "X\n"
      "RD,,G5DZE,D2,2\nGL\nP,G,20.00,20.00\nP,G,x,1\nP,G,20.00,32.00\nGX\nX\n");  // a vertex that is no number
  swde::tabela_punktow tp;
  tp.dodaj("A", "11", {0, 10});
  tp.dodaj("B", "12", {5, 0});
  swde::geometria g;
  std::optional<swde::punkt> pierwszy;
  const auto kopie = rekordy(p);
  const auto r0 = kopie.at(0).r(), r1 = kopie.at(1).r();
  swde::linie_rekordu linie(r0);
  for (std::string_view l; linie.nastepna(l);)
    if (l == "GL") EXPECT_TRUE(swde::wczytaj_geometrie(linie, tp, g, pierwszy));
  ASSERT_EQ(g.czesci.size(), 3u);
  EXPECT_EQ(g.czesci[0], (std::vector<swde::punkt>{{0, 10}, {5, 0}, {5, 10}}));
  EXPECT_EQ(g.czesci[1].size(), 4u);
  ASSERT_EQ(g.czesci[2].size(), 2u + 11u);  // the closing arc over 12 m: 11 points
  EXPECT_EQ(g.czesci[2][1], (swde::punkt{20, 32}));
  ASSERT_TRUE(pierwszy);
  EXPECT_EQ(*pierwszy, (swde::punkt{0, 10}));
  std::vector<double> X, Y;
  swde::na_tablice(g, X, Y);
  EXPECT_EQ(X[1], 1);
  EXPECT_EQ(X[2 + 3], 0) << "rings are stored closed";
  EXPECT_EQ(X[2 + 4 + 1], 9);  // the second part, closed already
  EXPECT_EQ(X.size(), 2u + 4 + 2 + 4 + 2 + 14);

  swde::linie_rekordu zle(r1);
  std::string_view l, zla;
  ASSERT_TRUE(zle.nastepna(l));
  EXPECT_FALSE(swde::wczytaj_geometrie(zle, tp, g, pierwszy, &zla));
  EXPECT_EQ(zla, "P,G,x,1");
  EXPECT_EQ(r1.numer_linii(zla), 25u);
}

// --- the coordinate system ---

struct obszar {
  double s, w, n, e;  // latitudes and longitudes
};

std::optional<obszar> obszar_uzycia(int epsg) {
  const auto r = kit::io::run("projinfo", {"-q", "-o", "PROJJSON", "EPSG:" + std::to_string(epsg)}, std::chrono::seconds(60), true);
  if (r.exit_code != 0) return std::nullopt;
  auto d = kit::json::doc::parse(r.out);
  if (!d) return std::nullopt;
  const auto b = d->root().find("bbox");
  if (!b) return std::nullopt;
  return obszar{*b->find("south_latitude")->as_double(), *b->find("west_longitude")->as_double(),
                *b->find("north_latitude")->as_double(), *b->find("east_longitude")->as_double()};
}

// Points through PROJ's own program: (a, b) in the source's axis order, out in the target's.
std::vector<std::pair<double, double>> przelicz(int z, int na, const std::vector<std::pair<double, double>>& pkt,
                                                const fs::path& folder) {
  const fs::path we = folder / "punkty.txt";
  std::ofstream o(we);
  o.precision(12);
  for (const auto& [a, b] : pkt) o << a << ' ' << b << '\n';
  o.close();
  const auto r = kit::io::run("cs2cs", {"-f", "%.9f", "EPSG:" + std::to_string(z), "EPSG:" + std::to_string(na), we.string()},
                              std::chrono::seconds(120), true);
  std::vector<std::pair<double, double>> out;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    double a = 0, b = 0;
    if (w >> a >> b) out.emplace_back(a, b);
  }
  return out;
}

TEST(SwdeEpsg, GuessAgreesWithTheAreaOfUseOfItsSystem) {
  EXPECT_EQ(epsg_z_wspolrzednych(5800000, 6512345.20), 2177);
  EXPECT_EQ(epsg_z_wspolrzednych(5400000, 4600000), 3120);
  EXPECT_EQ(epsg_z_wspolrzednych(800000, 250000), 0);
  EXPECT_EQ(epsg_z_wspolrzednych(300000, 500000), 2180);
  if (!kit::io::find_program("projinfo") || !kit::io::find_program("cs2cs")) GTEST_SKIP() << "PROJ's programs missing";
  temp_dir dir;
  // Places on a grid over each national system's area, put into that system; the guess for
  // their coordinates must be a system whose area of use holds them read back in it.
  std::map<int, obszar> obszary;
  for (int kod : {2176, 2177, 2178, 2179, 2180, 3120, 2172, 2173, 2174, 2175}) {
    const auto o = obszar_uzycia(kod);
    ASSERT_TRUE(o) << kod;
    obszary[kod] = *o;
  }
  std::map<int, std::vector<std::pair<double, double>>> do_sprawdzenia;  // guess → coordinates
  std::map<int, int> trafione;
  for (const auto& [kod, o] : obszary) {
    std::vector<std::pair<double, double>> ll;
    for (double s = std::ceil(o.s * 4) / 4 + 0.25; s < o.n; s += 0.5)
      for (double w = std::ceil(o.w * 4) / 4 + 0.25; w < o.e; w += 0.5) ll.emplace_back(s, w);
    const auto ne = przelicz(4326, kod, ll, dir.path());
    ASSERT_EQ(ne.size(), ll.size()) << kod;
    for (const auto& [n, e] : ne) {
      const int g = epsg_z_wspolrzednych(n, e);
      if (g == kod) ++trafione[kod];
      if (g != 0) do_sprawdzenia[g].emplace_back(n, e);
    }
  }
  for (const auto& [g, ne] : do_sprawdzenia) {
    SCOPED_TRACE(g);
    ASSERT_TRUE(obszary.contains(g));
    const auto& o = obszary[g];
    for (const auto& [s, w] : przelicz(g, 4326, ne, dir.path())) {
      EXPECT_TRUE(s >= o.s && s <= o.n && w >= o.w && w <= o.e) << s << " " << w;
    }
  }
  // Every system but the PL-1965 zone V, which overlaps PL-1992, is told for its own places.
  for (int kod : {2176, 2177, 2178, 2179, 2180, 3120, 2172, 2173, 2174}) EXPECT_GT(trafione[kod], 5) << kod;
}

}  // namespace
}  // namespace dira::test
