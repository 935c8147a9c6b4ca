// The sheet index of orthophoto and terrain-model sheets: the centre of the view in EPSG:2180
// (checked against cs2cs), the sheets of a recorded index answer that hold it, their file names
// and their download from a server on 127.0.0.1 (the HTTP status checked).
#include "map_service/sekcje.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>

#include "kit/net/local_server.h"
#include "support/test_support.h"

namespace {

using namespace dira;

/// Three orthophoto sheets, their polygons in EPSG:2180 northing first; the point of the test
/// (5792277.36 N, 7478614.73 E of EPSG:2178) lies in the first and the third.
std::string odpowiedz_orto(double n, double e) {
  // Builds a closed square ring of side a as five "northing easting" pairs: from the corner (n0,
  // e0) along the easting, then the northing, and back to the start. Swapping the pairs here would
  // move all the sheets away from the test point.
  const auto kw = [](double n0, double e0, double a) {
    const auto t = [](double v) { return std::to_string(v); };
    return t(n0) + " " + t(e0) + " " + t(n0) + " " + t(e0 + a) + " " + t(n0 + a) + " " + t(e0 + a) + " " + t(n0 + a) +
           " " + t(e0) + " " + t(n0) + " " + t(e0);
  };
  // One index record. The year goes into the element name, the year field and the date; colour,
  // pixel and size are the same for each sheet, so the description expected below differs between
  // sheets only by its year and date.
  const auto obiekt = [&](const char* rok, const char* url, const std::string& wsp) {
    return std::string("<gml:featureMember><gugik:SkorowidzOrtofomapy") + rok + " gml:id=\"x\">" +
           "<gugik:akt_rok>" + rok + "</gugik:akt_rok><gugik:akt_data>" + rok +
           "-05-04</gugik:akt_data><gugik:kolor>RGB</gugik:kolor><gugik:piksel>0.05</gugik:piksel>"
           "<gugik:wlk_pliku_MB>212</gugik:wlk_pliku_MB><gugik:url_do_pobrania>" + url +
           "</gugik:url_do_pobrania><gugik:msGeometry><gml:Polygon srsName=\"urn:ogc:def:crs:EPSG::2180\">"
           "<gml:exterior><gml:LinearRing><gml:posList>" + wsp +
           "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></gugik:msGeometry></gugik:SkorowidzOrtofomapy" +
           rok + "></gml:featureMember>";
  };
  // Spans relative to the point, in metres: the 2023 sheet runs from -100 to +400 on both axes and
  // the 2015 one from -400 to +600, so both hold it. The 2019 sheet starts 50 m north of the point
  // and misses it, although its easting range fits.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" "
         "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:gugik=\"http://www.gugik.gov.pl\">\n" +
         obiekt("2023", "https://example.invalid/Ortofoto/73094_1234_N-34-139-D-a-1-2.tif", kw(n - 100, e - 100, 500)) +
         "\n" + obiekt("2019", "https://example.invalid/Ortofoto/inny.tif", kw(n + 50, e - 100, 500)) + "\n" +
         obiekt("2015", "https://example.invalid/pobierz?plik=2015.tif", kw(n - 400, e - 400, 1000)) +
         "\n</wfs:FeatureCollection>\n";
}

TEST(Sekcje, the_index_gives_the_sheets_that_hold_the_centre) {
  // The centre of a view of the county file (2000/zone 7) in EPSG:2180, as cs2cs gives it.
  QProcess p;
  // Needs the cs2cs program on the machine. Four decimals are printed so that the rounding of its
  // output stays well below the 0.001 m tolerance used further down.
  p.start("cs2cs", {"-d", "4", "EPSG:2178", "EPSG:2180"});
  p.write("5792277.36 7478614.73\n");
  // cs2cs reads its input to the end, so without closing the channel it would go on waiting and
  // the wait on the next line would run out.
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(30000));
  const QStringList cs2cs = QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  ASSERT_GE(cs2cs.size(), 2);
  const double n = cs2cs[0].toDouble(), e = cs2cs[1].toDouble();  // northing first in the EPSG order
  // The point goes in as easting, northing, the reverse of the line written to cs2cs, and the
  // result has x as easting and y as northing.
  const auto nasz = do_2180(2178, {7478614.73, 5792277.36});
  ASSERT_TRUE(nasz);
  EXPECT_NEAR(nasz->x, e, 0.001);
  EXPECT_NEAR(nasz->y, n, 0.001);

  // The point passed here is what filters the answer; the sheets that remain keep the order of the
  // answer, so 2023 comes before 2015.
  const auto sekcje = czytaj_skorowidz(odpowiedz_orto(n, e), rodzaj_sekcji::ortofoto, *nasz);
  ASSERT_TRUE(sekcje);
  ASSERT_EQ(sekcje->size(), 2u) << "the 2019 sheet does not hold the point";
  EXPECT_EQ((*sekcje)[0].rok, "2023");
  EXPECT_EQ((*sekcje)[1].rok, "2015");
  for (const auto& s : *sekcje) EXPECT_TRUE(s.zawiera(e, n)) << s.rok;
  EXPECT_EQ((*sekcje)[0].opis, "2023 (2023-05-04); kolor: RGB; piksel: 0.05; rozmiar [MB]: 212");
  // Without a point every sheet of the answer is offered, in its order.
  EXPECT_EQ(czytaj_skorowidz(odpowiedz_orto(n, e), rodzaj_sekcji::ortofoto)->size(), 3u);
  // An error page in place of an index has to come back as a failure, so a caller can tell it from
  // a list of sheets.
  EXPECT_FALSE(czytaj_skorowidz("<html><body>502 Bad Gateway", rodzaj_sekcji::ortofoto));

  // The request asks for the point with no box around it, northing first.
  const std::string adres = adres_skorowidza(rodzaj_sekcji::nmt, "https://mapy.example", nasz->x, nasz->y);
  EXPECT_NE(adres.find("TYPENAME=gugik:SkorowidzNMT2018,"), std::string::npos);
  EXPECT_NE(adres.find("gugik:SkorowidzNMT2024&BBOX="), std::string::npos);
  // The box has whole metres, with the same point as both of its corners. The expected text is
  // made from the cs2cs result, which agrees with ours to a millimetre, so both round alike unless
  // the value lies almost exactly on half a metre.
  const std::string bbox = std::to_string(std::llround(n)) + "," + std::to_string(std::llround(e));
  EXPECT_NE(adres.find("&BBOX=" + bbox + "," + bbox + ",urn:ogc:def:crs:EPSG::2180"), std::string::npos) << adres;
}

TEST(Sekcje, terrain_model_sheets_in_xyz_or_ascii_are_left_out) {
  // These records carry no polygon, which is enough because the sheets are read without a point.
  // All the addresses end in .asc, so only the format field can tell the sheets apart.
  const auto obiekt = [](const char* format) {
    return std::string("<gml:featureMember><gugik:SkorowidzNMT2020><gugik:akt_rok>2020</gugik:akt_rok>"
                       "<gugik:format>") +
           format + "</gugik:format><gugik:url_do_pobrania>https://example.invalid/" + format +
           ".asc</gugik:url_do_pobrania></gugik:SkorowidzNMT2020></gml:featureMember>";
  };
  std::string xml = "<wfs:FeatureCollection xmlns:wfs=\"http://www.opengis.net/wfs\" xmlns:gml=\"http://www.opengis.net/gml\" "
                    "xmlns:gugik=\"http://www.gugik.gov.pl\">";
  // A plain search for "ascii" would lose the Arc grids: "Arc ASCII" must stay while "ascii" alone
  // and anything with "xyz", in either letter case, must go.
  for (const char* f : {"ARC/INFO ASCII GRID", "ASCII XYZ GRID", "xyz", "ascii", "GeoTIFF", "Arc ASCII"}) xml += obiekt(f);
  xml += "</wfs:FeatureCollection>";
  const auto s = czytaj_skorowidz(xml, rodzaj_sekcji::nmt);
  ASSERT_TRUE(s);
  std::vector<std::string> formaty;
  for (const auto& e : *s) formaty.push_back(e.format);
  EXPECT_EQ(formaty, (std::vector<std::string>{"ARC/INFO ASCII GRID", "GeoTIFF", "Arc ASCII"}));
}

TEST(Sekcje, file_names_of_sheets) {
  struct przypadek {
    const char* adres;
    const char* rok;
    rodzaj_sekcji r;
    const char* nazwa;
  };
  // An orthophoto name gets the digits of the year in front ("2015 r." gives 2015), a terrain
  // sheet keeps its own name. The query after the question mark is dropped, so its ../ parts do
  // not reach the name. An address whose last part is empty or ".." gives an empty name.
  for (const auto& c : std::vector<przypadek>{
           {"https://x.invalid/a/73094_1234_N-34-139-D-a-1-2.tif", "2023", rodzaj_sekcji::ortofoto,
            "2023_73094_1234_N-34-139-D-a-1-2.tif"},
           {"https://x.invalid/pobierz?plik=../../etc/passwd", "2015 r.", rodzaj_sekcji::ortofoto, "2015_pobierz"},
           {"https://x.invalid/nmt/N-34-139-D-a-1-2.asc", "2020", rodzaj_sekcji::nmt, "N-34-139-D-a-1-2.asc"},
           {"https://x.invalid/", "2020", rodzaj_sekcji::nmt, ""},
           {"https://x.invalid/a/..", "2020", rodzaj_sekcji::nmt, ""},
       }) {
    sekcja s;
    s.adres = c.adres;
    s.rok = c.rok;
    EXPECT_EQ(nazwa_pliku_sekcji(s, c.r), c.nazwa) << c.adres;
  }
}

TEST(Sekcje, a_sheet_is_downloaded_only_with_a_success_status) {
  test::local_server srv;
  // Atomic because the server runs its handlers on threads other than the one of the test.
  std::atomic<int> zapytania{0};
  // The captured word is the file name without its extension: "brak" gets a 404 with a page as its
  // body, other names get 100000 bytes.
  srv.server().Get(R"(/(\w+)\.tif)", [&](const httplib::Request& req, httplib::Response& res) {
    ++zapytania;
    if (req.matches[1] == "brak") {
      res.status = 404;
      res.set_content("<html>Not Found</html>", "text/html");
      return;
    }
    res.set_content(std::string(100000, 'T'), "image/tiff");
  });
  srv.start();
  test::temp_dir dir;
  sekcja s;
  s.rok = "2023";
  s.adres = srv.url("/arkusz.tif");
  int64_t ostatni = 0;
  // The folder "orto" does not exist yet, so the download has to create it. The first argument of
  // the progress is the count of bytes so far, and returning true lets the download go on.
  const auto w = pobierz_sekcje(s, rodzaj_sekcji::ortofoto, dir / "orto", [&](int64_t n, int64_t) {
    ostatni = n;
    return true;
  });
  ASSERT_TRUE(w.ok) << w.blad;
  EXPECT_EQ(w.plik, dir / "orto" / "2023_arkusz.tif");
  EXPECT_EQ(std::filesystem::file_size(w.plik), 100000u);
  EXPECT_EQ(ostatni, 100000);
  // Once in the folder, the sheet is not downloaded again.
  EXPECT_TRUE(pobierz_sekcje(s, rodzaj_sekcji::ortofoto, dir / "orto", {}).ok);
  // Still one request after two calls: the second succeeded from the file on disk, and with an
  // empty progress function.
  EXPECT_EQ(zapytania.load(), 1);

  s.adres = srv.url("/brak.tif");
  const auto zly = pobierz_sekcje(s, rodzaj_sekcji::ortofoto, dir / "orto", {});
  EXPECT_FALSE(zly.ok);
  EXPECT_NE(zly.blad.find("404"), std::string::npos) << zly.blad;
  EXPECT_FALSE(std::filesystem::exists(dir / "orto" / "2023_brak.tif")) << "no error page kept as a sheet";
  // Stopped by its progress: no file.
  s.adres = srv.url("/przerwany.tif");
  EXPECT_FALSE(pobierz_sekcje(s, rodzaj_sekcji::ortofoto, dir / "orto", [](int64_t, int64_t) { return false; }).ok);
  // A partial file left under the final name could pass for a finished sheet at the next call,
  // since a sheet found in the folder is not fetched again.
  EXPECT_FALSE(std::filesystem::exists(dir / "orto" / "2023_przerwany.tif"));
}

}  // namespace
