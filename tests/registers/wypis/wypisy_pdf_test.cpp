// The extracts of many parcels into one PDF, written extract by extract: the file holds the
// pages the whole document held when it was made in memory (the same count and the same text),
// passes qpdf's check, and the run asks SQL no link search per parcel; a disk that fills half
// way ends the run as a write error with the target as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include <string>
#include <vector>

#include "kit/pdf/pdf.h"
#include "projekt_wypisu.h"
#include "registers/wypis_raport.h"
#include "registers/wypisy_pdf.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

/// Counts the statements that search a link by LIKE: each is a pass over a whole class.
struct szukania_linkow {
  sqlite3* db;
  int ile = 0;
  explicit szukania_linkow(kit::db::store& s) : db(s.db().native()) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &szukania_linkow::slad, this);
  }
  ~szukania_linkow() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
  static int slad(unsigned, void* ja, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql && std::string_view(sql).find("jsonget(links") != std::string_view::npos &&
        std::string_view(sql).find(" like ") != std::string_view::npos)
      ++static_cast<szukania_linkow*>(ja)->ile;
    return 0;
  }
};

TEST(wypisy_pdf, the_streamed_file_holds_the_pages_of_the_whole_document) {
  test::projekt_wypisu p({test::shared_data("gml/county-2015/poprawiony.gml")});
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", dira::kodek_obj(false)));
  ASSERT_TRUE(t);
  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  for (const auto& idd : p.identyfikatory()) z.ids.push_back(p.dzialka(idd));
  // A building among the parcels is passed over, as the panel's list may hold none.
  auto bud = p.db()->execute_list("select min(ID) from Obj where Typ='EGB_Budynek'");
  ASSERT_TRUE(bud && !bud->rows.empty());
  z.ids.insert(z.ids.begin() + 3, std::get<int64_t>(bud->rows[0][0]));
  ASSERT_GT(z.ids.size(), 20u);

  // Today's way: every page in one document, then the file.
  kit::report::prepared_document razem;
  auto wolno = z;
  wolno.indeks_linkow = false;
  ASSERT_EQ(przygotuj_wypisy(p.k(), wolno, {}, [&](const kit::report::prepared_document& d) {
              razem.append(d);
              return true;
            }),
            wynik_wypisow::zapisany);
  const auto caly = p.katalog() / "caly.pdf";
  ASSERT_TRUE(kit::report::export_pdf(razem, caly, {.title = "Informacja z EGiB"}));

  const auto plik = p.katalog() / "Wypisy.pdf";
  std::vector<int> kroki;
  {
    szukania_linkow s(*p.db());
    EXPECT_EQ(eksportuj_wypisy_pdf(p.k(), z, plik, {.title = "Informacja z EGiB"},
                                   [&](int n, int wszystkie) {
                                     EXPECT_EQ(wszystkie, static_cast<int>(z.ids.size()));
                                     kroki.push_back(n);
                                     return true;
                                   }),
              wynik_wypisow::zapisany);
    EXPECT_EQ(s.ile, 0) << "the link index answers every parcel's shares, leases and buildings";
  }
  EXPECT_EQ(kroki.size(), z.ids.size());
  EXPECT_TRUE(kit::pdf::check(plik));
  EXPECT_EQ(kit::pdf::page_count(plik), razem.page_count());
  EXPECT_GT(razem.page_count(), 20);
  const std::string tekst = test::wyjscie("pdftotext -layout '" + plik.string() + "' -");
  EXPECT_EQ(tekst, test::wyjscie("pdftotext -layout '" + caly.string() + "' -"));
  EXPECT_NE(tekst.find(p.identyfikatory().back()), std::string::npos);
}

TEST(wypisy_pdf, a_disk_full_half_way_is_a_write_error_and_the_target_stays) {
  test::projekt_wypisu p({test::shared_data("gml/county-2015/poprawiony.gml")});
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", dira::kodek_obj(false)));
  ASSERT_TRUE(t);
  zadanie_wypisow z{.szablon = &*t};
  for (const auto& idd : p.identyfikatory()) z.ids.push_back(p.dzialka(idd));
  const auto plik = p.katalog() / "Wypisy.pdf";
  test::write_file(plik, "stary");
  int zrobione = 0;
  // The file size limit stands for the full disk: a few extracts fit, not all of them.
  rlimit stary{};
  getrlimit(RLIMIT_FSIZE, &stary);
  const auto stary_sygnal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = stary;
  limit.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  const auto w = eksportuj_wypisy_pdf(p.k(), z, plik, {}, [&](int n, int) {
    zrobione = n;
    return true;
  });
  setrlimit(RLIMIT_FSIZE, &stary);
  std::signal(SIGXFSZ, stary_sygnal);
  EXPECT_EQ(w, wynik_wypisow::blad_zapisu);
  EXPECT_GT(zrobione, 0);
  EXPECT_LT(zrobione + 1, static_cast<int>(z.ids.size())) << "the run ends at the extract that did not fit";
  EXPECT_EQ(test::wyjscie("cat '" + plik.string() + "'"), "stary");
}

// The marked parcels' workbook, made extract by extract, is the workbook of the whole document:
// the same cells, formats, merges, rows, columns and pictures; a stop leaves the target as it was.
TEST(wypisy_pdf, the_workbook_extract_by_extract_is_that_of_the_whole_document) {
  test::projekt_wypisu p({test::shared_data("gml/county-2015/poprawiony.gml")});
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", dira::kodek_obj(false)));
  ASSERT_TRUE(t);
  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  const auto idds = p.identyfikatory();
  for (size_t i = 0; i < idds.size(); i += 3) z.ids.push_back(p.dzialka(idds[i]));
  ASSERT_EQ(z.ids.size(), 9u);
  kit::report::prepared_document razem;
  ASSERT_EQ(przygotuj_wypisy(p.k(), z, {}, [&](const kit::report::prepared_document& d) {
              razem.append(d);
              return true;
            }),
            wynik_wypisow::zapisany);
  const auto calosc = p.katalog() / "calosc.xlsx", plik = p.katalog() / "Wypisy.xlsx";
  ASSERT_TRUE(kit::report::export_xlsx(razem, calosc, false));
  std::vector<int> kroki;
  ASSERT_EQ(eksportuj_wypisy_xlsx(p.k(), z, plik,
                                  [&](int n, int w) {
                                    EXPECT_EQ(w, 9);
                                    kroki.push_back(n);
                                    return true;
                                  }),
            wynik_wypisow::zapisany);
  // Both walks told as one: half the parcels at the end of the first.
  EXPECT_EQ(kroki.size(), 18u);
  EXPECT_TRUE(std::is_sorted(kroki.begin(), kroki.end()));
  EXPECT_EQ(kroki[9], 4);
  const auto komorki = [](const fs::path& f) {
    return test::wyjscie(
        "/usr/bin/python3 -c \"import openpyxl,sys,zipfile\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "print([(c.coordinate, c.value, c.number_format, c.font.b, c.border.left.style) for r in ws.iter_rows() for c in r "
        "if c.value is not None])\n"
        "print(sorted(str(m) for m in ws.merged_cells.ranges))\n"
        "print([(k, d.height) for k, d in ws.row_dimensions.items()], [(k, d.width) for k, d in ws.column_dimensions.items()])\n"
        "print([(n, zipfile.ZipFile(sys.argv[1]).getinfo(n).file_size) for n in zipfile.ZipFile(sys.argv[1]).namelist() "
        "if n.startswith('xl/media/')])\" '" + f.string() + "'");
  };
  const std::string cele = komorki(calosc);
  EXPECT_NE(cele.find(idds[3]), std::string::npos) << cele.substr(0, 2000);
  EXPECT_EQ(komorki(plik), cele);

  // Stopped in the second walk: the file of before stays.
  test::write_file(plik, "stary");
  EXPECT_EQ(eksportuj_wypisy_xlsx(p.k(), z, plik, [](int n, int) { return n < 6; }), wynik_wypisow::przerwany);
  EXPECT_EQ(test::wyjscie("cat '" + plik.string() + "'"), "stary");
  EXPECT_FALSE(fs::exists(p.katalog() / "Wypisy.xlsx.part"));
}

}  // namespace
