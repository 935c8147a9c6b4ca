// The continuous print of the county's parcels: every format shows the parcels' ids in the
// order of the marks, each parcel with its own land uses; an object that is no parcel prints
// nothing; a stop writes no file and leaves the target as it was; the design without documents
// prints no documents' band.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/pdf/pdf.h"
#include "kit/report/export.h"
#include "projekt_wypisu.h"
#include "registers/druk_ciagly.h"
#include "registers/wypis_raport.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

// Where each id first shows in the text; npos for one that does not.
std::vector<size_t> miejsca(const std::string& tekst, const std::vector<std::string>& ids) {
  std::vector<size_t> out;
  for (const auto& id : ids) out.push_back(tekst.find(id));
  return out;
}

void w_kolejnosci(const std::string& tekst, const std::vector<std::string>& ids, const char* format) {
  const auto m = miejsca(tekst, ids);
  for (size_t i = 0; i < m.size(); ++i) {
    EXPECT_NE(m[i], std::string::npos) << format << ": " << ids[i] << "\n" << tekst.substr(0, 3000);
    if (i > 0) EXPECT_LT(m[i - 1], m[i]) << format << ": " << ids[i - 1] << " before " << ids[i];
  }
}

struct druk_ciagly : ::testing::Test {
  static void SetUpTestSuite() { p = new test::projekt_wypisu({test::shared_data("gml/county-2015/poprawiony.gml")}); }
  static void TearDownTestSuite() {
    delete p;
    p = nullptr;
  }
  static inline test::projekt_wypisu* p = nullptr;
  test::temp_dir dir;
};

TEST_F(druk_ciagly, every_format_shows_the_parcels_in_the_order_of_the_marks) {
  auto t = kit::report::report_template::load(szablon_ciagly(fs::path(DIRA_SOURCE_DIR) / "data", true));
  ASSERT_TRUE(t) << t.error().text;
  const auto wszystkie = p->identyfikatory();
  // Not in the project's order: the marks' own.
  const std::vector<std::string> ids{wszystkie[9], wszystkie[2], wszystkie[20], wszystkie[0]};
  auto bud = p->db()->execute_list("select min(ID) from Obj where Typ='EGB_Budynek'");
  ASSERT_TRUE(bud && !bud->rows.empty());
  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  for (const auto& idd : ids) z.ids.push_back(p->dzialka(idd));
  z.ids.insert(z.ids.begin() + 1, std::get<int64_t>(bud->rows[0][0]));

  kit::report::prepared_document doc;
  std::vector<int> kroki;
  ASSERT_EQ(przygotuj_druk_ciagly(p->k(), z, doc, [&](int n, int) {
              kroki.push_back(n);
              return true;
            }),
            wynik_wypisow::zapisany);
  EXPECT_EQ(kroki, (std::vector<int>{1, 2, 3, 4, 5}));
  const std::string wszystko = doc.texts().join("\n").toStdString();
  w_kolejnosci(wszystko, ids, "document");
  // One title a parcel, none for the building.
  EXPECT_EQ(doc.texts().count("INFORMACJA Z REJESTRU GRUNTÓW"), 4);
  EXPECT_NE(wszystko.find("KLASOUŻYTKI"), std::string::npos);
  EXPECT_NE(wszystko.find("Suma powierzchni:"), std::string::npos);

  struct przypadek {
    format_ciagly f;
    const char* plik;
    const char* czytnik;  // the text of the file as another program reads it
  };
  const bool office = kit::report::office_available();
  for (const auto& c : std::vector<przypadek>{
           {format_ciagly::pdf, "c.pdf", "pdftotext -layout '%s' -"},
           {format_ciagly::xlsx, "c.xlsx",
            "/usr/bin/python3 -c \"import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
            "print('\\n'.join(str(c.value) for r in ws.iter_rows() for c in r if c.value))\" '%s'"},
           {format_ciagly::docx, "c.docx", nullptr},
           {format_ciagly::rtf, "c.rtf", nullptr}}) {
    SCOPED_TRACE(c.plik);
    if (!c.czytnik && !office) continue;
    const auto plik = dir.path() / c.plik;
    ASSERT_EQ(eksportuj_druk_ciagly(p->k(), z, plik, c.f), wynik_wypisow::zapisany);
    std::string cmd;
    if (c.czytnik) {
      cmd = c.czytnik;
      cmd.replace(cmd.find("%s"), 2, plik.string());
    } else {
      cmd = "cd '" + dir.path().string() + "' && soffice -env:UserInstallation=file://" + (dir.path() / "lo").string() +
            " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" + (dir.path() / c.plik).string() +
            ".d' '" + plik.string() + "' >/dev/null 2>&1 && cat '" + (dir.path() / c.plik).string() + ".d/c.txt'";
    }
    w_kolejnosci(test::wyjscie(cmd), ids, c.plik);
    if (c.f == format_ciagly::pdf) EXPECT_TRUE(kit::pdf::check(plik));
  }
  if (!office) GTEST_SKIP() << "LibreOffice is not installed: DOCX and RTF not read";
}

TEST_F(druk_ciagly, a_stop_writes_no_file_and_the_design_without_documents_prints_none) {
  auto t = kit::report::report_template::load(szablon_ciagly(fs::path(DIRA_SOURCE_DIR) / "data", true));
  auto bez = kit::report::report_template::load(szablon_ciagly(fs::path(DIRA_SOURCE_DIR) / "data", false));
  ASSERT_TRUE(t && bez);
  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  for (const auto& idd : p->identyfikatory()) z.ids.push_back(p->dzialka(idd));
  ASSERT_EQ(z.ids.size(), 27u);

  // Stopped at the 10th parcel, each format: no file in the target's place, an old one kept.
  for (const auto f : {format_ciagly::pdf, format_ciagly::xlsx}) {
    const auto plik = dir.path() / (f == format_ciagly::pdf ? "c.pdf" : "c.xlsx");
    const auto stary = dir.path() / (f == format_ciagly::pdf ? "s.pdf" : "s.xlsx");
    test::write_file(stary, "stary");
    int ostatni = 0;
    const auto stop = [&](int n, int) {
      ostatni = n;
      return n < 10;
    };
    EXPECT_EQ(eksportuj_druk_ciagly(p->k(), z, plik, f, stop), wynik_wypisow::przerwany);
    EXPECT_EQ(ostatni, 10);
    EXPECT_FALSE(fs::exists(plik));
    EXPECT_EQ(eksportuj_druk_ciagly(p->k(), z, stary, f, stop), wynik_wypisow::przerwany);
    EXPECT_EQ(test::wyjscie("cat '" + stary.string() + "'"), "stary");
  }
  // The one-document export of the extracts stopped at the 10th: no file either.
  z.szablon = nullptr;
  auto wypis = kit::report::report_template::load(fs::path(DIRA_SOURCE_DIR) / "data/raporty/wypis_dzialki_2015.rpt.xml");
  ASSERT_TRUE(wypis);
  z.szablon = &*wypis;
  EXPECT_EQ(eksportuj_wypisy_pdf(p->k(), z, dir.path() / "w.pdf", {}, [](int n, int) { return n < 10; }),
            wynik_wypisow::przerwany);
  EXPECT_FALSE(fs::exists(dir.path() / "w.pdf"));

  // With and without the documents' band, the parcels and their land uses the same.
  kit::report::prepared_document z_dok, bez_dok;
  z.szablon = &*t;
  ASSERT_EQ(przygotuj_druk_ciagly(p->k(), z, z_dok), wynik_wypisow::zapisany);
  z.szablon = &*bez;
  ASSERT_EQ(przygotuj_druk_ciagly(p->k(), z, bez_dok), wynik_wypisow::zapisany);
  EXPECT_GT(z_dok.texts().count("DOKUMENTY"), 0);
  EXPECT_EQ(bez_dok.texts().count("DOKUMENTY"), 0);
  EXPECT_EQ(z_dok.texts().count("INFORMACJA Z REJESTRU GRUNTÓW"), 27);
  EXPECT_EQ(bez_dok.texts().count("INFORMACJA Z REJESTRU GRUNTÓW"), 27);
  EXPECT_EQ(z_dok.texts().count("KLASOUŻYTKI"), bez_dok.texts().count("KLASOUŻYTKI"));
}

// Page by page, the PDF, the workbook and the DOCX are those of the whole document made first:
// the same text on the same pages ("strona 3 z 21" included), the same cells, merges, rows and
// pictures, the same words.
TEST_F(druk_ciagly, page_by_page_the_files_are_those_of_the_whole_document) {
  auto t = kit::report::report_template::load(szablon_ciagly(fs::path(DIRA_SOURCE_DIR) / "data", true));
  ASSERT_TRUE(t);
  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  for (const auto& idd : p->identyfikatory()) z.ids.push_back(p->dzialka(idd));
  kit::report::prepared_document doc;
  ASSERT_EQ(przygotuj_druk_ciagly(p->k(), z, doc), wynik_wypisow::zapisany);
  ASSERT_GT(doc.page_count(), 2);
  const auto calosc_pdf = dir.path() / "calosc.pdf", calosc_xlsx = dir.path() / "calosc.xlsx";
  ASSERT_TRUE(kit::report::export_pdf(doc, calosc_pdf, {.title = "Informacja z EGiB"}));
  ASSERT_TRUE(kit::report::export_xlsx(doc, calosc_xlsx, false));
  const auto pdf = dir.path() / "strony.pdf", xlsx = dir.path() / "strony.xlsx";
  std::vector<int> kroki;
  int razem = 0;
  ASSERT_EQ(eksportuj_druk_ciagly(p->k(), z, pdf, format_ciagly::pdf,
                                  [&](int n, int w) {
                                    kroki.push_back(n);
                                    razem = w;
                                    return true;
                                  }),
            wynik_wypisow::zapisany);
  // The design prints the count of pages: two walks over the parcels, told as one walk.
  ASSERT_EQ(kroki.size(), 54u);
  EXPECT_EQ(kroki[26], 13);
  EXPECT_EQ(kroki.back(), 27);
  EXPECT_EQ(razem, 27);
  EXPECT_TRUE(std::is_sorted(kroki.begin(), kroki.end()));
  ASSERT_EQ(eksportuj_druk_ciagly(p->k(), z, xlsx, format_ciagly::xlsx), wynik_wypisow::zapisany);
  EXPECT_TRUE(kit::pdf::check(pdf));

  const auto tekst = [](const fs::path& f) { return test::wyjscie("pdftotext -layout '" + f.string() + "' -"); };
  const std::string przed = tekst(calosc_pdf);
  EXPECT_NE(przed.find("z " + std::to_string(doc.page_count())), std::string::npos) << przed.substr(0, 2000);
  EXPECT_EQ(tekst(pdf), przed);
  EXPECT_EQ(std::count(przed.begin(), przed.end(), '\f'), doc.page_count());
  const auto komorki = [](const fs::path& f) {
    return test::wyjscie(
        "/usr/bin/python3 -c \"import openpyxl,sys,zipfile\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "print([(c.coordinate, c.value, c.number_format, c.font.b) for r in ws.iter_rows() for c in r if c.value is not None])\n"
        "print(sorted(str(m) for m in ws.merged_cells.ranges))\n"
        "print([(k, d.height) for k, d in ws.row_dimensions.items()], [(k, d.width) for k, d in ws.column_dimensions.items()])\n"
        "print([(n, zipfile.ZipFile(sys.argv[1]).getinfo(n).file_size) for n in zipfile.ZipFile(sys.argv[1]).namelist() "
        "if n.startswith('xl/media/')])\" '" + f.string() + "'");
  };
  const std::string cele = komorki(calosc_xlsx);
  EXPECT_GT(cele.size(), 10000u) << cele;
  EXPECT_EQ(komorki(xlsx), cele);
  EXPECT_FALSE(fs::exists(dir.path() / "strony.xlsx.part"));

  // The DOCX: its text as LibreOffice reads it back, that of the whole document's.
  if (!kit::report::office_available()) GTEST_SKIP() << "LibreOffice is not installed: DOCX not compared";
  const auto calosc_docx = dir.path() / "calosc.docx", docx = dir.path() / "strony.docx";
  ASSERT_TRUE(kit::report::export_office(doc, calosc_docx, kit::report::office_format::docx));
  ASSERT_EQ(eksportuj_druk_ciagly(p->k(), z, docx, format_ciagly::docx), wynik_wypisow::zapisany);
  const auto tekst_docx = [&](const fs::path& f) {
    const auto d = dir.path() / (f.stem().string() + ".d");
    return test::wyjscie("soffice -env:UserInstallation=file://" + (dir.path() / "lo").string() +
                         " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" + d.string() + "' '" + f.string() +
                         "' >/dev/null 2>&1 && cat '" + (d / (f.stem().string() + ".txt")).string() + "'");
  };
  const std::string slowa = tekst_docx(calosc_docx);
  EXPECT_NE(slowa.find(p->identyfikatory().back()), std::string::npos) << slowa.substr(0, 2000);
  EXPECT_EQ(tekst_docx(docx), slowa);
}

// The DOCX and RTF lay out in LibreOffice as the PDF does: as many pages as the PDF and its
// footers ("strona N z N") count - no picture's box in the text between a title block's lines,
// no row pushed onto a page of its own.
TEST_F(druk_ciagly, docx_and_rtf_have_the_pages_of_the_pdf) {
  if (!kit::report::office_available() || test::wyjscie("command -v pdfinfo").empty())
    GTEST_SKIP() << "LibreOffice or pdfinfo is not installed";
  auto t = kit::report::report_template::load(szablon_ciagly(fs::path(DIRA_SOURCE_DIR) / "data", true));
  ASSERT_TRUE(t);
  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  for (const auto& idd : p->identyfikatory()) z.ids.push_back(p->dzialka(idd));
  const auto strony = [&](const fs::path& f) {
    const std::string info = test::wyjscie("pdfinfo '" + f.string() + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  };
  const auto pdf = dir.path() / "c.pdf";
  ASSERT_EQ(eksportuj_druk_ciagly(p->k(), z, pdf, format_ciagly::pdf), wynik_wypisow::zapisany);
  const int n = strony(pdf);
  ASSERT_GT(n, 10);
  EXPECT_NE(test::wyjscie("pdftotext -layout '" + pdf.string() + "' -").find("strona " + std::to_string(n) + " z " + std::to_string(n)),
            std::string::npos);
  for (const auto& [f, nazwa] : {std::pair{format_ciagly::docx, "c.docx"}, std::pair{format_ciagly::rtf, "c.rtf"}}) {
    SCOPED_TRACE(nazwa);
    const auto plik = dir.path() / nazwa;
    ASSERT_EQ(eksportuj_druk_ciagly(p->k(), z, plik, f), wynik_wypisow::zapisany);
    const auto d = dir.path() / (std::string(nazwa) + ".d");
    test::wyjscie("soffice -env:UserInstallation=file://" + (dir.path() / "lo").string() +
                  " --headless --convert-to pdf --outdir '" + d.string() + "' '" + plik.string() + "' >/dev/null 2>&1");
    EXPECT_EQ(strony(d / "c.pdf"), n);
  }
}

// The captions that name their unit in brackets print it: "[ha]" is no field of the extract.
TEST_F(druk_ciagly, the_shipped_designs_print_the_units_of_their_captions) {
  const fs::path dane = fs::path(DIRA_SOURCE_DIR) / "data";
  // A parcel with buildings, so that every band prints.
  auto r = p->db()->execute_list(
      "select jsonget(Attr,'idDzialki') from Obj where Typ='EGB_DzialkaEwidencyjna' and gml_id in "
      "(select json_extract(Links,'$.dzialkaZabudowanaBudynkiem[0]') from Obj where Typ='EGB_Budynek') limit 1");
  ASSERT_TRUE(r && !r->rows.empty());
  const int dz = p->dzialka(kit::to_text(r->rows[0][0]));
  ASSERT_GT(dz, 0);
  for (const auto& plik : {szablon_domyslny(dane, dira::kodek_obj(false)), szablon_domyslny(dane, dira::kodek_obj(true)), szablon_ciagly(dane, true),
                           szablon_ciagly(dane, false)}) {
    SCOPED_TRACE(plik.filename().string());
    auto t = kit::report::report_template::load(plik);
    ASSERT_TRUE(t);
    zadanie_wypisow z{.ids = {dz}, .szablon = &*t};
    z.opcje.schemat = &kodek_obj::schemat_2015();
    kit::report::prepared_document doc;
    if (t->description.startsWith("DC")) {
      ASSERT_EQ(przygotuj_druk_ciagly(p->k(), z, doc), wynik_wypisow::zapisany);
    } else {
      ASSERT_EQ(przygotuj_wypisy(p->k(), z, {}, [&](const kit::report::prepared_document& d) {
                  doc.append(d);
                  return true;
                }),
                wynik_wypisow::zapisany);
    }
    const QStringList teksty = doc.texts();
    for (const char* c : {"Pole pow. ewid. [ha]", "Powierzchnia [ha]", "Pow. zabudowy [m2]"})
      EXPECT_TRUE(teksty.contains(QString::fromUtf8(c))) << c;
  }
}

}  // namespace
