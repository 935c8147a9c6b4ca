// The sheets' PDFs: the template's variables as one table, the frame maps' resolution rule, the
// county's five sheets printed into one stored PDF each (replaced on a rerun; a sheet without a
// template left without one rather than printed with another's), read back by qpdf, pdftotext
// and pdfimages; and the stored PDFs taken out: merged in the order given (qpdf's page count),
// and the separate files' names.

#include "map/pdfy_atlasu.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../registers/projekt_gml.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "kit/json/iso8601.h"
#include "map/przeksztalcenia.h"
#include "map/ramki_atlasu.h"
#include "model/atlas.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "support/pliki_pdf.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Runs an external program to its end and hands back its standard output for the caller to search.
// A program that does not start is reported here as a failed expectation, and the test goes on;
// what the tool printed is for the caller to judge.
std::string narzedzie(const std::string& program, const std::vector<std::string>& args) {
  const auto r = kit::io::run(*kit::io::find_program(program), args, std::chrono::minutes(2), true);
  EXPECT_TRUE(r.started) << program;
  return r.out;
}

// The rows cover each branch of the rule: held down at 500, used as computed, exactly on the lower
// limit, and raised to 200. In square inches the limits lie at 1e8 / 500² = 400 and 1e8 / 200² =
// 2500; 1270 mm is 50 in, so 1270 x 1270 sits right on the second.
TEST(PdfyAtlasu, TheMapsResolutionAimsAt1e8PixelsWithin200And500Dpi) {
  // Hand counts: sqrt(1e8 / (w_in × h_in)).
  struct przypadek {
    // The picture's width and height in millimetres.
    double w, h;
    int dpi;
  };
  for (const auto& p : std::vector<przypadek>{{190, 277, 500},    // 1107 → 500
                                              {1000, 1000, 254},  // 254.0
                                              {1270, 1270, 200},  // 200.0
                                              {1400, 1400, 200},  // 181 → 200
                                              // 600 x 400: 520 → 500
                                              {600, 400, 500}})
    EXPECT_EQ(dpi_mapy_arkusza(p.w, p.h), p.dpi) << p.w << " x " << p.h;
}

// A sheet turned on the main map by the rotate tool prints upright: each corner of the turned frame
// lands on its corner of the picture. The frame: a 100 x 50 mm picture at 1:500, so 50 m east-west
// by 25 m north-south about (7478600, 5792300); 500 dpi gives 1969 x 984 pixels (100 / 25.4 × 500 =
// 1968.5, 50 / 25.4 × 500 = 984.3), 39.38 pixels a metre.
TEST(PdfyAtlasu, ATurnedSheetPrintsUprightAboutItsCentreAtItsScale) {
  // x is the easting and y the northing. The corners run clockwise from the north-west; the
  // picture corners below are listed in the same order, because the two are compared index by
  // index.
  const kit::gis::point nw{7478575, 5792312.5}, ne{7478625, 5792312.5}, se{7478625, 5792287.5}, sw{7478575, 5792287.5};
  const int dpi = dpi_mapy_arkusza(100, 50), wpx = 1969, hpx = 984;
  ASSERT_EQ(dpi, 500);
  struct przypadek {
    int start_px, koniec_px;  ///< the rotate tool's drag: a degree a pixel, counter-clockwise
  };
  // The differences give turns of 30, 90, -45, 180 and 1 degree: both directions, the quarter turn
  // that swaps the box's sides, the half turn, and the smallest whole step.
  for (const auto& c : std::vector<przypadek>{{100, 130}, {0, 90}, {100, 55}, {10, 190}, {0, 1}}) {
    const int obrot = c.koniec_px - c.start_px;
    SCOPED_TRACE(obrot);
    // Turned as the tool turns it, about where the drag began (not the frame's centre).
    const przeciagniecie d{{7478700, 5792100}, {7478700, 5792100}, c.start_px, c.koniec_px};
    // The drag's start is the pivot, so the frame also moves away from its first place. The view
    // has to follow it there and cannot rely on the old centre.
    const auto a = afinicznie(rodzaj_przeksztalcenia::obrot, d);
    ASSERT_TRUE(a);
    std::vector<kit::gis::point> rogi;
    for (const auto& p : {nw, ne, se, sw}) rogi.push_back(a->apply(d.start, p));
    // The box starts as the first corner alone and grows over the others. Only this upright box
    // reaches the view, not the frame itself: at 30 degrees it is 50·cos30 + 25·sin30 = 55.8 m
    // wide though the frame is 50 m, so the width in millimetres and the scale must be passed too.
    // The box's centre is still the frame's centre.
    kit::gis::extent box{rogi[0].x, rogi[0].y, rogi[0].x, rogi[0].y};
    for (const auto& p : rogi) box = box.united(p);
    const auto vt = widok_obroconej_ramki(box, obrot, 500, 100, wpx, hpx, dpi);
    // Screen y grows downwards, so the north-west corner belongs at (0,0) and the south-east one
    // at (wpx, hpx).
    const QPointF naroza[] = {{0, 0}, {wpx, 0}, {wpx, hpx}, {0, hpx}};
    for (size_t i = 0; i < 4; ++i) {
      const QPointF q = vt.to_screen(rogi[i]);
      // One pixel, about 2.5 cm on the ground here, leaves room for the picture's size being
      // rounded to whole pixels.
      EXPECT_NEAR(q.x(), naroza[i].x(), 1) << "corner " << i;
      EXPECT_NEAR(q.y(), naroza[i].y(), 1) << "corner " << i;
    }
  }
}

class PdfyPowiatu : public ::testing::Test {
 protected:
  // The session's options are shared by the whole process, so they are first tied to this test's
  // database and then loaded from it.
  void SetUp() override {
    opcje_sesji().ustaw_projekt(&p.db());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
  }
  // Runs before the fixture's members are destroyed, so the session lets go of the database while
  // it still exists. Clearing the options keeps one test's settings out of the next.
  void TearDown() override {
    opcje_sesji().ustaw_projekt(nullptr);
    opcje_sesji().wyczysc();
  }
  // A one-band template with a map picture of w x h millimetres and a text of variables. The
  // labels and bars join the variables into one line, which a test can look for whole in the
  // extracted text. If the XML does not parse, the expectation fails and an empty template is
  // returned.
  static kit::report::report_template szablon(double w, double h) {
    const std::string xml =
        R"(<report format="report" version="1" name="A" units="mm"><page paper="A4" orientation="portrait" margin-left="10" margin-top="10" margin-right="10" margin-bottom="10"/>)"
        R"(<band kind="report-title" name="b" height="277">)"
        R"(<picture name="dodi_500" left="0" top="0" width=")" + std::to_string(w) + R"(" height=")" + std::to_string(h) +
        R"("/><text name="t" left="0" top="200" width="190" height="40" font="Arial" size="8">)"
        R"(U:[uklad]|XLD:[xld]|YLD:[yld]|XPG:[xpg]|YPG:[ypg]|NR:[nr_mapy]|IDD:[idd]</text></band></report>)";
    auto t = kit::report::report_template::parse(xml);
    EXPECT_TRUE(t);
    return t ? std::move(*t) : kit::report::report_template{};
  }
  // Makes a sheet for each of the first n parcels by id and returns the atlas's rows. The fixed
  // order picks the same parcels on each run.
  std::vector<wiersz_arkusza> atlas(const std::string& nazwa, const kit::report::report_template& t, int n) {
    zlecenie_ramek z;
    z.tryb = tryb_ramek::dzialki;
    z.atlas = nazwa;
    // The template id the sheets carry; the tests' template tables use the same key 7.
    z.id_sz = 7;
    const auto ids = p.db().execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id limit ?",
                                         {int64_t{n}});
    for (const auto& r : ids->rows) z.dzialki.push_back({var_int(r[0]), ""});
    EXPECT_EQ(generuj_ramki(p.k(), t, z).arkusze, n);
    return arkusze_w_zakresie(p.db(), nazwa, {});
  }
  // Writes a sheet's stored PDF into the project's folder, so that the command-line tools can open
  // it.
  fs::path pdf(int64_t id_mapy, const std::string& nazwa) {
    const fs::path f = p.folder().path() / nazwa;
    EXPECT_TRUE(zapisz_pdf_arkusza(p.db(), id_mapy, f));
    return f;
  }
  test::projekt_gml p{{test::powiat()}};
  // Handed to every printing run and left false throughout.
  std::atomic<bool> stop{false};
};

TEST_F(PdfyPowiatu, VariablesAsOneTable) {
  ASSERT_TRUE(opcje_sesji().ustaw(opc::epsg, "2178"));
  opcje_sesji().ustaw(opc::wojewodztwo, "mazowieckie");
  opcje_sesji().ustaw(opc::wykonawca, "Geodeta Sp. z o.o.");
  opcje_sesji().ustaw(opc::sporzadzajacy, "Jan Kowalski");
  opcje_sesji().ustaw(opc::id_pracy, "P.1465.2026.12");
  // Stored under a key of exactly 100 characters; the table below asks with 150, which matches
  // only once cut.
  const std::string klucz(100, 'k');
  opcje_sesji().ustaw(opc::informacja_projektu, "długi klucz", klucz);
  wiersz_arkusza w;
  // The id is the source of many rows below: its first 4 characters, its first 6, the part before
  // the first dot, the part before the second, and the parcel number after it.
  w.idd = "146518_8.0003.12/4";
  w.nr = "3";
  w.skala = 1000;
  // Three decimals in, two out: 7478563.306 gives 7478563.31, so values are rounded and not cut,
  // and 7478663.3 gives 7478663.30, so zeros are kept.
  w.xld = 5792240.384, w.yld = 7478563.306, w.xpg = 5792390.004, w.ypg = 7478663.3;
  // A fixed day keeps "data" independent of the clock, and 28 cannot be mistaken for a month.
  const auto dzis = kit::json::parse_iso8601("2026-12-28T08:00:00");
  ASSERT_TRUE(dzis);
  struct przypadek {
    QString nazwa;
    QString wartosc;
  };
  for (const auto& c : std::vector<przypadek>{
           {"id_pow", "1465"},
           {"id_gmi", "146518"},
           {"id_jew", "146518_8"},
           {"jew_id", "146518_8"},
           {"id_obr", "146518_8.0003"},
           {"id_obr4", "0003"},
           {"nr_dz", "12/4"},
           {"idd", "146518_8.0003.12/4"},
           {"id_dz", "146518_8.0003.12/4"},
           {"obreb", "146518_8.0003.12/4"},  // a precinct without a name: the parcel id itself
           {"nr_mapy", "3"},
           {"nr_ramki", "3"},
           {"skala", "1000"},
           {"xld", "5792240.38"},
           {"yld", "7478563.31"},
           {"xpg", "5792390.00"},
           {"ypg", "7478663.30"},
           {"uklad", "2000 strefa 7"},
           {"woj", "mazowieckie"},
           {"wjd", "mazowieckie"},
           {"WJD", ""},  // only in lower case
           {"wykonawca", "Geodeta Sp. z o.o."},
           {"sporzadzil", "Jan Kowalski"},
           {"id_pracy", "P.1465.2026.12"},
           {"info_" + QString(150, 'k'), QString::fromUtf8("długi klucz")},  // the first 100 characters
           {"data", "28.12.2026"},
           {"nieznana", ""},
       })
    EXPECT_EQ(zmienna_arkusza(p.k(), w, c.nazwa, *dzis), c.wartosc) << c.nazwa.toStdString();
  // The system's name is taken from the current option at each call; a code other than a 2000
  // zone's, as here, leaves it empty.
  opcje_sesji().ustaw(opc::epsg, "2180");
  EXPECT_EQ(zmienna_arkusza(p.k(), w, u"uklad", *dzis), "");
}

TEST_F(PdfyPowiatu, FiveSheetsGetOnePdfEachReplacedOnARerunAndASheetWithoutATemplateNone) {
  opcje_sesji().ustaw(opc::epsg, "2178");
  const auto t = szablon(90, 60);
  auto arkusze = atlas("Gmina", t, 5);
  ASSERT_EQ(arkusze.size(), 5u);
  zlecenie_pdfow z;
  z.atlas = "Gmina";
  z.arkusze = arkusze;
  // Template 7 is present, while 0 is a known id with no template behind it.
  z.szablony = {{7, t}, {0, std::nullopt}};
  z.arkusze[4].id_sz = 0;  // a sheet whose template is none after four that have one
  auto w = generuj_pdfy(p.k(), z, stop);
  EXPECT_EQ(w.zapisane, 4);
  EXPECT_EQ(w.bez_szablonu, std::vector<std::string>{arkusze[4].nr});
  EXPECT_FALSE(dokument(p.db(), arkusze[4].id, dokument_arkusza::pdf));
  // The original rows again: four sheets have their PDF replaced and the fifth gets its first,
  // hence 5 written and still one row per sheet.
  z.arkusze = arkusze;
  w = generuj_pdfy(p.k(), z, stop);
  EXPECT_EQ(w.zapisane, 5);
  // Ordered by sheet id, since the rows are compared with the atlas's sheets one by one.
  const auto r = p.db().execute_list("select Idd, count(*) from Dok where Typ=6 group by Idd order by Idd");
  ASSERT_EQ(r->rows.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(var_int(r->rows[i][0]), arkusze[i].id);
    EXPECT_EQ(var_int(r->rows[i][1]), 1);
  }
  // The first sheet's PDF read back: clean, its variables, the frame's corners from its arrays.
  const auto f = pdf(arkusze[0].id, "1.pdf");
  EXPECT_TRUE(test::qpdf_check(f));
  const auto ramka = p.db().retrieve("Obj", arkusze[0].id, "id,x,y");
  ASSERT_TRUE(ramka);
  // The arrays hold more than coordinates: a 1e20 marker and small numbers next to it. Both are
  // dropped, or they would become the maximum and minimum; real coordinates here are in the
  // millions. X holds the northings and Y the eastings.
  auto x = tablica_obj(*ramka, "X"), y = tablica_obj(*ramka, "Y");
  std::erase_if(x, [](double v) { return v >= 1e19 || v < 100; });
  std::erase_if(y, [](double v) { return v >= 1e19 || v < 100; });
  const std::string tekst = narzedzie("pdftotext", {f.string(), "-"});
  const std::string oczekiwany = "U:2000 strefa 7|XLD:" + liczba_txt(*std::min_element(x.begin(), x.end()), 2) +
                                 "|YLD:" + liczba_txt(*std::min_element(y.begin(), y.end()), 2) +
                                 "|XPG:" + liczba_txt(*std::max_element(x.begin(), x.end()), 2) +
                                 "|YPG:" + liczba_txt(*std::max_element(y.begin(), y.end()), 2) + "|NR:" + arkusze[0].nr +
                                 "|IDD:" + arkusze[0].idd;
  EXPECT_NE(tekst.find(oczekiwany), std::string::npos) << tekst << "\nexpected: " << oczekiwany;
  // The 90 x 60 mm map at 500 dpi: 1772 x 1181 pixels.
  const std::string obrazy = narzedzie("pdfimages", {"-list", f.string()});
  // The spaces around the numbers keep a longer number from matching.
  EXPECT_NE(obrazy.find(" 1772  1181 "), std::string::npos) << obrazy;
}

TEST_F(PdfyPowiatu, AnA4MapOf190By277MmPrintsAt500Dpi) {
  const auto t = szablon(190, 277);
  const auto arkusze = atlas("A4", t, 1);
  zlecenie_pdfow z;
  z.atlas = "A4";
  z.arkusze = arkusze;
  z.szablony = {{7, t}};
  EXPECT_EQ(generuj_pdfy(p.k(), z, stop).zapisane, 1);
  const auto f = pdf(arkusze[0].id, "a4.pdf");
  const std::string obrazy = narzedzie("pdfimages", {"-list", f.string()});
  // 190 / 25.4 × 500 = 3740.2, 277 / 25.4 × 500 = 5452.8; x-ppi and y-ppi 500.
  EXPECT_NE(obrazy.find(" 3740  5453 "), std::string::npos) << obrazy;
  // The density is checked apart from the pixel count, as it also depends on the size at which the
  // picture is placed on the page.
  EXPECT_NE(obrazy.find("   500   500 "), std::string::npos) << obrazy;
}

// The picture is far larger than the A4 page; its resolution follows from its own size, and here
// neither limit applies.
TEST_F(PdfyPowiatu, AOneMetreSquareMapPrintsAt254Dpi) {
  const auto t = szablon(1000, 1000);
  const auto arkusze = atlas("M1", t, 1);
  zlecenie_pdfow z;
  z.atlas = "M1";
  z.arkusze = arkusze;
  z.szablony = {{7, t}};
  EXPECT_EQ(generuj_pdfy(p.k(), z, stop).zapisane, 1);
  const auto f = pdf(arkusze[0].id, "m1.pdf");
  // 1000 / 25.4 × 254 = 10000 pixels each way.
  const std::string obrazy = narzedzie("pdfimages", {"-list", f.string()});
  EXPECT_NE(obrazy.find(" 10000 10000 "), std::string::npos) << obrazy;
}

TEST_F(PdfyPowiatu, StoredPdfsMergeInTheOrderGivenAndSeparateFilesNeverShareAName) {
  const fs::path a = test::make_pdf(p.folder().path() / "a.pdf", 1, "arkusz1");
  const fs::path b = test::make_pdf(p.folder().path() / "b.pdf", 3, "arkusz3");
  // Reads in binary mode, so the stored bytes equal the file's.
  const auto czytaj = [](const fs::path& f) {
    std::ifstream s(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(s), {});
  };
  // Stored straight under chosen ids, without making any frames; 102 is left without a document on
  // purpose.
  ASSERT_GT(zapisz_dokument_arkusza(p.db(), 101, dokument_arkusza::pdf, czytaj(a), "", "", false), 0);
  ASSERT_GT(zapisz_dokument_arkusza(p.db(), 103, dokument_arkusza::pdf, czytaj(b), "", "", false), 0);
  const fs::path razem = p.folder().path() / "razem.pdf";
  // Sheet 3, then 1, then one without a PDF.
  EXPECT_EQ(polacz_pdf_arkuszy(p.db(), {103, 101, 102}, razem, p.folder().path() / "tmp"), 2);
  // 3 + 1 pages. Page 1 comes from sheet 103 and page 4 from 101, which shows that the given order
  // wins over the id order.
  EXPECT_EQ(narzedzie("qpdf", {"--show-npages", razem.string()}), "4\n");
  EXPECT_NE(test::page_text(razem, 1).find("arkusz3-1"), std::string::npos);
  EXPECT_NE(test::page_text(razem, 4).find("arkusz1-1"), std::string::npos);
  // With nothing to merge the result is 0 and no output file appears.
  EXPECT_EQ(polacz_pdf_arkuszy(p.db(), {102}, p.folder().path() / "nic.pdf", p.folder().path() / "tmp"), 0);
  EXPECT_FALSE(fs::exists(p.folder().path() / "nic.pdf"));

  // Dots and slashes become underscores. A repeated name gets a counter of its own, not the
  // sheet's number: sheet 4 is the third with that parcel and ends in _3. Without a parcel id the
  // sheet's number is used, and without both the row's id.
  EXPECT_EQ(nazwy_plikow_arkuszy({{1, "146518_8.0003.12/4", "1"},
                                  {2, "146518_8.0003.12/4", "2"},
                                  {3, "", "7"},
                                  {55, "", ""},
                                  {4, "146518_8.0003.12/4", "4"}}),
            (std::vector<std::string>{"146518_8_0003_12_4.pdf", "146518_8_0003_12_4_2.pdf", "7.pdf", "mapa_55.pdf",
                                      "146518_8_0003_12_4_3.pdf"}));
  const fs::path folder = p.folder().path() / "osobno";
  fs::create_directories(folder);
  // Sheet 102 has no PDF and uses up no name, so 101 ends in _2, not _3; the page counts below
  // tell which sheet went into which file.
  const auto pliki = zapisz_pdf_oddzielnie(
      p.db(), {{103, "146518_8.0003.12/4", "3"}, {102, "146518_8.0003.12/4", "2"}, {101, "146518_8.0003.12/4", "1"}},
      folder);
  ASSERT_EQ(pliki.size(), 2u);
  EXPECT_EQ(narzedzie("qpdf", {"--show-npages", (folder / "146518_8_0003_12_4.pdf").string()}), "3\n");
  EXPECT_EQ(narzedzie("qpdf", {"--show-npages", (folder / "146518_8_0003_12_4_2.pdf").string()}), "1\n");
}

}  // namespace
