// Tables read by the vertex importer and the point-list import: one list of points as users
// hand it over (a spreadsheet saved by LibreOffice as XLSX and as XLS, text in Windows-1250 and
// in UTF-8 with a BOM) reads into the same coordinates; the field rules of typed lines; the
// settings kept in txt_imp.ini and the schemes kept as files.
#include "common/import_tabeli.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/io/workbook.h"
#include "support/libreoffice.h"
#include "support/test_support.h"

namespace dira {
namespace {

using test::temp_dir;

/// One row of the point-list result, as read back.
struct punkt {
  std::string numer, kod;
  std::optional<double> x, y;
  friend bool operator==(const punkt&, const punkt&) = default;
};

std::optional<double> liczba_z(const kit::mem::table& t, const char* pole) {
  if (t.is_null(pole)) return std::nullopt;
  return t.as_float(pole);
}

std::vector<punkt> punkty(kit::mem::table& t) {
  std::vector<punkt> out;
  for (t.first(); !t.eof(); t.next())
    out.push_back({t.as_text("numer"), t.as_text("kod"), liczba_z(t, "x"), liczba_z(t, "y")});
  return out;
}

void zapisz_bajty(const std::filesystem::path& f, const std::vector<std::byte>& b) {
  ASSERT_TRUE(kit::io::write_file_atomic(f, b));
}

TEST(ImportTabeli, OnePointListInFourFilesGivesTheSameCoordinates) {
  temp_dir dir;
  // The list as the surveyor typed it: a header line, a decimal comma, a blank after a number,
  // Polish codes, a point without a height code.
  const std::string tekst =
      "Nr\tX\tY\tKod\r\n"
      "1\t5512345,67\t7543210,12 \tsłup\r\n"
      "2\t5512350.10\t7543215.5\tżuraw\r\n"
      "14A \t5512360\t7543220,25\t\r\n"
      "\r\n";
  zapisz_bajty(dir / "cp1250.txt", kit::io::from_utf8(tekst, kit::io::codepage::cp1250));
  zapisz_bajty(dir / "bom.txt", kit::io::from_utf8(tekst, kit::io::codepage::utf8_bom));
  test::write_file(dir / "lista.csv",
                   "Nr;X;Y;Kod\n1;5512345.67;7543210.12;słup\n2;5512350.10;7543215.5;żuraw\n14A;5512360;7543220.25;\n");

  std::vector<std::filesystem::path> pliki{dir / "cp1250.txt", dir / "bom.txt"};
  for (const char* f : {"xlsx", "xls"}) {
    const auto p = test::libreoffice_z_csv(dir / "lista.csv", dir.path(), f, "1/2");
    if (!p) GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    pliki.push_back(*p);
  }

  ustawienia_tabeli u = czytaj_ustawienia_tabeli({}, importer_tabeli::pkt, 1);
  u.separator = separator_importu::tabulator;
  u.pomin = 1;
  u.poz = {"1", "4", "2", "3", "brak", "brak", "brak", "brak", "brak", "brak", "brak", "brak"};
  const std::vector<punkt> oczekiwane{
      {"1", "słup", 5512345.67, 7543210.12}, {"2", "żuraw", 5512350.10, 7543215.5}, {"14A", "", 5512360, 7543220.25}};
  for (const auto& plik : pliki) {
    SCOPED_TRACE(plik.filename().string());
    kit::mem::table tt;
    const auto w = czytaj_tabele(plik, importer_tabeli::pkt, 1, u, tt);
    EXPECT_TRUE(w.plik) << w.blad;
    EXPECT_TRUE(w.bez_liczb.empty());
    EXPECT_EQ(punkty(tt), oczekiwane);

    // The vertex importer on the same file with its own columns: x and y only.
    ustawienia_tabeli v = czytaj_ustawienia_tabeli({}, importer_tabeli::wyr, 1);
    v.pomin = 1;
    v.separator = separator_importu::tabulator;
    v.poz = {"2", "3"};
    kit::mem::table wt;
    czytaj_tabele(plik, importer_tabeli::wyr, 1, v, wt);
    ASSERT_EQ(wt.record_count(), 3);
    wt.last();
    EXPECT_DOUBLE_EQ(wt.as_float("x"), 5512360);
    EXPECT_DOUBLE_EQ(wt.as_float("y"), 7543220.25);
  }
}

// A header line read into number columns never becomes a value: the vertex importer leaves the
// line out and names it, the point list keeps the row with its numbers empty.
TEST(ImportTabeli, AHeaderLineIsNamedNotReadAsANumber) {
  temp_dir dir;
  test::write_file(dir / "w.txt", "X Y\n  5512345.10   7543210.20\nabc 12\n5512346,5 7543211\n");
  ustawienia_tabeli u = czytaj_ustawienia_tabeli({}, importer_tabeli::wyr, 1);
  u.separator = separator_importu::spacja;
  u.poz = {"2", "3"};  // aligned columns: the leading blank makes field 1 empty
  kit::mem::table tt;
  auto w = czytaj_tabele(dir / "w.txt", importer_tabeli::wyr, 1, u, tt);
  EXPECT_EQ(w.bez_liczb, std::vector<int>{1});
  EXPECT_EQ(w.pierwszy_bez_liczby, "Y");
  // Line 3 has its x in field 2 ("12"); line 4 has no field 3, so y stays empty.
  ASSERT_EQ(tt.record_count(), 3);
  tt.first();
  EXPECT_DOUBLE_EQ(tt.as_float("x"), 5512345.10);
  EXPECT_DOUBLE_EQ(tt.as_float("y"), 7543210.20);
  for (tt.first(); !tt.eof(); tt.next())
    if (!tt.is_null("x")) EXPECT_LT(tt.as_float("x"), 1e19);

  // An empty field is no value, not a wrong one: line 2 stays without its x.
  u.poz = {"1", "2"};
  w = czytaj_tabele(dir / "w.txt", importer_tabeli::wyr, 1, u, tt);
  EXPECT_EQ(w.bez_liczb, (std::vector<int>{1, 3}));
  EXPECT_EQ(tt.record_count(), 2);

  ustawienia_tabeli p = czytaj_ustawienia_tabeli({}, importer_tabeli::pkt, 2);
  p.poz = {"1", "2", "3", "brak", "brak", "brak", "brak", "brak", "brak"};
  w = czytaj_tabele(dir / "w.txt", importer_tabeli::pkt, 2, p, tt);
  EXPECT_EQ(w.bez_liczb, std::vector<int>{1});
  ASSERT_EQ(tt.record_count(), 4);
  tt.first();
  EXPECT_EQ(tt.as_text("numer"), "X");
  EXPECT_TRUE(tt.is_null("x"));
}

TEST(ImportTabeli, FieldRulesOfTheTwoImporters) {
  struct przypadek {
    const char* opis;
    importer_tabeli imp;
    int tryb;
    separator_importu sep;
    std::string znak;
    bool kolejne;
    int pomin;
    std::vector<std::string> poz;
    std::string tekst;
    std::vector<std::vector<std::string>> wiersze;  // as_text of every column
  };
  const auto W = importer_tabeli::wyr;
  const auto P = importer_tabeli::pkt;
  const auto tab = separator_importu::tabulator, spacja = separator_importu::spacja, inny = separator_importu::inny;
  const przypadek przypadki[] = {
      {"decimal comma after a tab",
       W,
       1,
       tab,
       ";",
       false,
       0,
       {"2", "3"},
       "1\t512345,67\t643210,12\n",
       {{"512345.67", "643210.12"}}},
      {"two rows skipped", W, 1, tab, ";", false, 2, {"1", "2"}, "a\n\n1\t2\n3\t4\n", {{"1", "2"}, {"3", "4"}}},
      {"a line of separators only",
       W,
       3,
       inny,
       ";",
       false,
       0,
       {"1", "2", "3", "brak"},
       "a;;7\n;;;\n",
       {{"a", "", "7", ""}}},
      {"runs of spaces as one",
       P,
       2,
       spacja,
       ";",
       true,
       0,
       {"1", "2", "3", "brak", "brak", "brak", "brak", "brak", "brak"},
       "   12   5512345.1   7543210.2  \n",
       {{"12", "5512345.1", "7543210.2", "", "", "", "", "", ""}}},
      {"a leading blank without runs",
       P,
       2,
       spacja,
       ";",
       false,
       0,
       {"1", "2", "3", "brak", "brak", "brak", "brak", "brak", "brak"},
       " 12 5.5 6.5\n",
       {{"", "12", "5.5", "", "", "", "", "", ""}}},
      {"digit groups are no number",
       P,
       2,
       inny,
       ";",
       false,
       0,
       {"1", "2", "3", "brak", "brak", "brak", "brak", "brak", "brak"},
       "12;5 512 345,1;7543210,2\n",
       {{"12", "", "7543210.2", "", "", "", "", "", ""}}},
      {"two columns from one field", P, 3, inny, ";", false, 0, {"1", "1"}, "7/1;x\n", {{"7/1", "7/1"}}},
      {"integer column rounds",
       W,
       7,
       tab,
       ";",
       false,
       0,
       {"1", "2", "brak", "brak", "brak", "3"},
       "A\tB\t4,6\n",
       {{"A", "B", "", "", "", "5"}}},
  };
  temp_dir dir;
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    test::write_file(dir / "t.txt", p.tekst);
    ustawienia_tabeli u;
    u.separator = p.sep;
    u.znak = p.znak;
    u.kolejne = p.kolejne;
    u.pomin = p.pomin;
    u.poz = p.poz;
    kit::mem::table tt;
    czytaj_tabele(dir / "t.txt", p.imp, p.tryb, u, tt);
    std::vector<std::vector<std::string>> wiersze;
    for (tt.first(); !tt.eof(); tt.next()) {
      auto& w = wiersze.emplace_back();
      for (int f = 0; f < tt.field_count(); ++f)
        w.push_back(tt.is_null(tt.field(f).name) ? "" : tt.as_text(tt.field(f).name));
    }
    EXPECT_EQ(wiersze, p.wiersze);
  }
}

TEST(ImportTabeli, SheetsEmptyCellsAndMissingFiles) {
  temp_dir dir;
  kit::io::workbook wb;
  auto& a = wb.add_sheet("a");
  a.set_text(1, 1, "x");
  a.set_number(2, 1, 10.5);
  a.set_number(2, 2, 20.25);
  a.set_number(3, 1, 11);  // no y
  wb.add_sheet("b").set_number(1, 1, 99);
  ASSERT_TRUE(wb.save(dir / "dwa.xlsx"));

  ustawienia_tabeli u;
  u.poz = {"1", "2"};
  u.pomin = 1;
  u.arkusz = 3;  // past the last sheet: the first is read
  kit::mem::table tt;
  auto w = czytaj_tabele(dir / "dwa.xlsx", importer_tabeli::wyr, 1, u, tt);
  ASSERT_EQ(tt.record_count(), 2);
  tt.last();
  EXPECT_DOUBLE_EQ(tt.as_float("x"), 11);
  EXPECT_TRUE(tt.is_null("y"));
  u.arkusz = 2;
  u.pomin = 0;
  czytaj_tabele(dir / "dwa.xlsx", importer_tabeli::wyr, 1, u, tt);
  ASSERT_EQ(tt.record_count(), 1);
  EXPECT_DOUBLE_EQ(tt.as_float("x"), 99);

  for (const auto& f : {std::filesystem::path(), dir / "brak.txt"}) {
    w = czytaj_tabele(f, importer_tabeli::wyr, 1, u, tt);
    EXPECT_FALSE(w.plik);
    EXPECT_EQ(tt.record_count(), 0);
  }
  test::write_file(dir / "zly.xlsx", "x y\n");
  w = czytaj_tabele(dir / "zly.xlsx", importer_tabeli::wyr, 1, u, tt);
  EXPECT_FALSE(w.plik);
  EXPECT_FALSE(w.blad.empty());
}

TEST(ImportTabeli, SettingsOfTxtImpIni) {
  kit::io::ini_file puste;
  // The vertex importer without settings: tab, nothing skipped, x from 1 and y from 2.
  auto u = czytaj_ustawienia_tabeli(puste, importer_tabeli::wyr, 1);
  EXPECT_EQ(u.separator, separator_importu::tabulator);
  EXPECT_EQ(u.pomin, 0);
  EXPECT_EQ(u.poz, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(czytaj_ustawienia_tabeli(puste, importer_tabeli::wyr, 0).poz,
            (std::vector<std::string>{"2", "3", "2", "4"}));
  EXPECT_EQ(czytaj_ustawienia_tabeli(puste, importer_tabeli::wyr, 7).poz, std::vector<std::string>(6));
  // The point lists: space for points, ";" for parcel numbers whose positions are always 3 and 5.
  auto p = czytaj_ustawienia_tabeli(puste, importer_tabeli::pkt, 1);
  EXPECT_EQ(p.separator, separator_importu::spacja);
  EXPECT_TRUE(p.pkt_gr);
  EXPECT_EQ(p.poz.front(), "1");
  EXPECT_EQ(p.poz.back(), "12");
  auto n = czytaj_ustawienia_tabeli(puste, importer_tabeli::pkt, 3);
  EXPECT_EQ(n.separator, separator_importu::inny);
  EXPECT_EQ(n.znak_separatora(), ';');

  auto ini =
      kit::io::ini_file::parse("[Wyr3]\n0=7\n1=8\nTab=0\nSpacja=1\nSpacja2=1\nZnak=|\nW=2\nkolejne=1\npkt_gr=0\n");
  n = czytaj_ustawienia_tabeli(ini, importer_tabeli::pkt, 3);
  EXPECT_EQ(n.poz, (std::vector<std::string>{"3", "5"}));
  EXPECT_EQ(n.znak_separatora(), '|');  // of several choices the last one set wins
  EXPECT_TRUE(n.kolejne);
  EXPECT_FALSE(n.pkt_gr);
  EXPECT_EQ(n.pomin, 2);

  p.separator = separator_importu::inny;
  p.znak = ",";
  p.pomin = 3;
  p.kolejne = true;
  p.poz[2] = "brak";
  kit::io::ini_file zapis;
  zapisz_ustawienia_tabeli(zapis, importer_tabeli::pkt, 1, p);
  EXPECT_EQ(zapis.read("Wyr1", "Spacja2"), "1");
  EXPECT_EQ(zapis.read("Wyr1", "Tab"), "0");
  const auto z = czytaj_ustawienia_tabeli(zapis, importer_tabeli::pkt, 1);
  EXPECT_EQ(z.separator, separator_importu::inny);
  EXPECT_EQ(z.znak, ",");
  EXPECT_EQ(z.pomin, 3);
  EXPECT_TRUE(z.kolejne);
  EXPECT_EQ(z.poz, p.poz);
}

TEST(ImportTabeli, SchemesAreFilesOfTheirMode) {
  temp_dir dir;
  ustawienia_tabeli u = czytaj_ustawienia_tabeli({}, importer_tabeli::wyr, 1);
  u.poz = {"3", "4"};
  u.pomin = 1;
  u.arkusz = 2;
  u.separator = separator_importu::inny;
  u.znak = ";";
  ASSERT_TRUE(zapisz_zestaw_importu(dir.path(), "gps", 1, u));
  EXPECT_TRUE(std::filesystem::exists(dir / "gps.imp_txt_1"));
  EXPECT_EQ(zestawy_importu(dir.path(), 1), std::vector<std::string>{"gps"});
  EXPECT_TRUE(zestawy_importu(dir.path(), 3).empty());

  const auto z = zastosuj_zestaw_importu(dir.path(), "gps", 1, czytaj_ustawienia_tabeli({}, importer_tabeli::wyr, 1));
  ASSERT_TRUE(z);
  EXPECT_EQ(z->poz, u.poz);
  EXPECT_EQ(z->pomin, 1);
  EXPECT_EQ(z->arkusz, 2);
  EXPECT_EQ(z->znak_separatora(), ';');
  EXPECT_FALSE(zastosuj_zestaw_importu(dir.path(), "brak", 1, u));

  // A name is a file name in the per-user folder, never a path out of it.
  struct nazwa {
    const char* wpisana;
    std::optional<std::string> pliku;
  };
  for (const auto& [wpisana, pliku] : {nazwa{"../../etc/passwd", "_.._etc_passwd"}, nazwa{"a/b:c*?", "a_b_c__"},
                                       nazwa{" Tachimetr 1. ", "Tachimetr 1"}, nazwa{" .. ", std::nullopt},
                                       nazwa{"", std::nullopt}, nazwa{"GPS \"RTK\"", "GPS _RTK_"}}) {
    EXPECT_EQ(nazwa_pliku_zestawu(wpisana), pliku) << wpisana;
    if (pliku) {
      ASSERT_TRUE(zapisz_zestaw_importu(dir.path(), wpisana, 1, u)) << wpisana;
      EXPECT_TRUE(std::filesystem::exists(dir / (*pliku + ".imp_txt_1"))) << wpisana;
    } else {
      EXPECT_FALSE(zapisz_zestaw_importu(dir.path(), wpisana, 1, u));
    }
  }
  EXPECT_TRUE(usun_zestaw_importu(dir.path(), "gps", 1));
  EXPECT_FALSE(std::filesystem::exists(dir / "gps.imp_txt_1"));
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().parent_path(), dir.path()) << e.path();
}

}  // namespace
}  // namespace dira
