// The collective land-register PDFs: the suggested name, and the stored prints joined into one
// file or one per KW number, read back with qpdf and pdftotext.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/dzialy_kw.h"
#include "app/zbiorczy_pdf.h"
#include "strony_kw_testowe.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using test::ListyKw;

std::vector<strona_kw> strony_nazw(std::initializer_list<const char*> nazwy) {
  std::vector<strona_kw> w;
  for (const char* n : nazwy) w.push_back({.nazwa = n});
  return w;
}

TEST(ListyKwPdf, TheSuggestedNameNamesEachNumberOnce) {
  struct przypadek {
    std::vector<strona_kw> strony;
    const char* plik;
    const char* tytul;
  };
  const przypadek przypadki[] = {
      {strony_nazw({"PO1L/00012345/6", "PO1L/00012345/6", "PO1L/00012345/6", "PO1L/00012345/6", "PO1L/00012345/6"}),
       "PO1L_00012345_6.pdf", "Badanie KW PO1L/00012345/6"},
      // A number that is a part of another one before it is still named.
      {strony_nazw({"PO1L/00012345/67", "PO1L/00012345/6", "PO1L/00012345/67"}), "PO1L_00012345_67_PO1L_00012345_6.pdf",
       "Badanie KW PO1L/00012345/67_PO1L/00012345/6"},
      {strony_nazw({"[PO1L/1/2]", "a:b"}), "[PO1L_1_2]_a_b.pdf", "Badanie KW [PO1L/1/2]_a:b"},
  };
  for (const auto& p : przypadki) {
    EXPECT_EQ(nazwa_pliku_zbiorczego(p.strony), p.plik);
    EXPECT_EQ(tytul_badania_kw(p.strony), p.tytul);
  }
  // Ten numbers are cut to 100 characters before ".pdf".
  std::vector<strona_kw> dziesiec;
  for (int i = 0; i < 10; ++i) dziesiec.push_back({.nazwa = "PO1L/0001234" + std::to_string(i) + "/6"});
  const std::string n = nazwa_pliku_zbiorczego(dziesiec);
  EXPECT_EQ(n.size(), 104u);
  EXPECT_TRUE(n.starts_with("PO1L_00012340_6_PO1L_00012341_6_")) << n;
  EXPECT_TRUE(n.ends_with(".pdf"));
}

std::string tekst_pdf(const fs::path& f) {
  const fs::path txt = f.string() + ".txt";
  EXPECT_EQ(std::system(("pdftotext '" + f.string() + "' '" + txt.string() + "'").c_str()), 0);
  return test::read_file(txt);
}

int strony_pdf(const fs::path& f) {
  const fs::path txt = f.string() + ".n";
  EXPECT_EQ(std::system(("qpdf --show-npages '" + f.string() + "' > '" + txt.string() + "'").c_str()), 0);
  return std::atoi(test::read_file(txt).c_str());
}

bool qpdf_check(const fs::path& f) {
  return std::system(("qpdf --check '" + f.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(ListyKw, CollectiveAndPerNumberPdfsJoinTheStoredPrintsInListOrder) {
  // Pages of two numbers stored out of order; their prints of 2, 1, 3 and 1 pages.
  zapisz("dzial_2.html", tytul_dzialu_2, "PO1L/00000002/2", 2, "II");
  zapisz("dzial_1o.html", tytul_dzialu_1o, "PO1L/00000001/1", 1, "IO");
  zapisz("dzial_2.html", tytul_dzialu_2, "PO1L/00000001/1", 3, "II");
  zapisz("dzial_3.html", tytul_dzialu_3, "PO1L/00000001/1", 1, "III");
  const auto strony = strony_kw(*db);
  ASSERT_EQ(strony.size(), 4u);
  std::vector<int64_t> ids;
  for (const auto& s : strony) ids.push_back(s.id);
  const fs::path tmp = dir / "tmp", razem = dir / "wynik" / "razem.pdf";
  fs::create_directories(razem.parent_path());
  ASSERT_TRUE(polacz_strony_kw(*db, ids, tmp, razem));
  EXPECT_TRUE(qpdf_check(razem));
  EXPECT_EQ(strony_pdf(razem), 7);
  const std::string t = tekst_pdf(razem);
  // Number 1's sections in the order stored, then number 2's.
  const char* kolejno[] = {"PO1L/00000001/1 IO-1", "PO1L/00000001/1 II-1", "PO1L/00000001/1 II-3",
                           "PO1L/00000001/1 III-1", "PO1L/00000002/2 II-1", "PO1L/00000002/2 II-2"};
  for (size_t i = 1; i < std::size(kolejno); ++i) EXPECT_LT(t.find(kolejno[i - 1]), t.find(kolejno[i])) << t;
  EXPECT_TRUE(fs::is_empty(tmp)) << "no temporary print left";

  const fs::path folder = dir / "kw";
  fs::create_directories(folder);
  const auto pliki = pdf_kazdego_kw(*db, strony, tmp, folder);
  ASSERT_TRUE(pliki);
  EXPECT_EQ(*pliki, (std::vector<fs::path>{folder / "PO1L_00000001_1.pdf", folder / "PO1L_00000002_2.pdf"}));
  EXPECT_EQ(strony_pdf(folder / "PO1L_00000001_1.pdf"), 5);
  EXPECT_EQ(strony_pdf(folder / "PO1L_00000002_2.pdf"), 2);
  for (const auto& p : *pliki) EXPECT_TRUE(qpdf_check(p));
  EXPECT_EQ(tekst_pdf(folder / "PO1L_00000002_2.pdf").find("PO1L/00000001/1"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp));

  // A temporary file that cannot be written: nothing joined, the message's case.
  fs::create_directories(tmp / (std::to_string(ids[0]) + ".pdf") / "x");
  const fs::path inny = dir / "wynik" / "inny.pdf";
  const auto r = polacz_strony_kw(*db, ids, tmp, inny);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), blad_pdf_kw::plik_tymczasowy);
  EXPECT_FALSE(fs::exists(inny));
}

}  // namespace
}  // namespace dira
