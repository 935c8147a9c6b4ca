#include "kit/io/workbook.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/io/czytelnicy.h"
#include "support/libreoffice.h"
#include "support/test_support.h"

namespace {

using kit::io::workbook;
using dira::test::temp_dir;

// A sheet with what the register tables put into workbooks: a header row, Polish text,
// integers and fractions as numbers, empty cells, a text longer than a cell holds.
workbook przykladowy() {
  workbook wb;
  auto& s = wb.add_sheet("dzialki");
  const char* naglowek[] = {"id", "numer", "obreb", "pow"};
  for (int c = 0; c < 4; ++c) s.set_text(1, c + 1, naglowek[c]);
  s.set_value(2, 1, int64_t{17});
  s.set_value(2, 2, std::string("12/3"));
  s.set_value(2, 3, std::string("Łódź-Żółkiewka \"A\" & <B>"));
  s.set_value(2, 4, 0.1234);
  s.set_value(3, 1, int64_t{18});
  s.set_value(3, 2, kit::value{});  // stays empty
  s.set_value(3, 3, std::string(40000, 'x'));
  s.set_value(3, 4, -2.5);
  return wb;
}

TEST(workbook, cells_in_memory) {
  auto wb = przykladowy();
  const auto& s = wb.at(0);
  EXPECT_EQ(s.used_rows(), 3);
  EXPECT_EQ(s.used_cols(), 4);
  EXPECT_EQ(s.text(2, 3), "Łódź-Żółkiewka \"A\" & <B>");
  EXPECT_TRUE(s.is_number(2, 1));
  EXPECT_FALSE(s.is_number(2, 2));
  EXPECT_EQ(s.text(3, 2), "");
  EXPECT_EQ(s.text(9, 9), "");
  EXPECT_EQ(wb.add_sheet("a[b]:c*d?e/f\\g-długa-nazwa-arkusza-ponad-limit").name(), "a_b__c_d_e_f_g-długa-nazwa-arku");
}

TEST(workbook, openpyxl_reads_typed_cells) {
  if (!dira::test::python_wynik("import openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  temp_dir dir;
  const auto f = dir / "dzialki.xlsx";
  ASSERT_TRUE(przykladowy().save(f));
  const auto out = dira::test::python_wynik(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(wb.sheetnames)
for row in ws.iter_rows(values_only=True):
    print([v if not isinstance(v, str) or len(v) < 100 else len(v) for v in row])
)",
                                            {f.string()});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out,
            "['dzialki']\n"
            "['id', 'numer', 'obreb', 'pow']\n"
            "[17, '12/3', 'Łódź-Żółkiewka \"A\" & <B>', 0.1234]\n"
            "[18, None, 32767, -2.5]\n");
}

TEST(workbook, libreoffice_reads_the_same_cells) {
  if (!kit::io::find_program("soffice")) GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
  temp_dir dir;
  workbook wb;
  auto& s = wb.add_sheet("uzytki");
  s.set_text(1, 1, "ident_dz");
  s.set_text(1, 2, "pow");
  s.set_text(2, 1, "143204_2.0033.12 Żabia Wola");
  s.set_number(2, 2, 0.5);
  s.set_number(3, 2, 1234);
  const auto f = dir / "uzytki.xlsx";
  ASSERT_TRUE(wb.save(f));
  EXPECT_EQ(dira::test::libreoffice_csv(f, dir.path()), "ident_dz,pow\n143204_2.0033.12 Żabia Wola,0.5\n,1234\n");
}

TEST(workbook, a_cancelled_or_failed_save_leaves_the_old_file) {
  temp_dir dir;
  const auto f = dir / "lokale.xlsx";
  dira::test::write_file(f, "stary");
  int wywolania = 0;
  const auto w = przykladowy().save(f, [&](int64_t done, int64_t total) {
    EXPECT_EQ(total, 3);
    return ++wywolania <= 1 && done == 0;
  });
  ASSERT_FALSE(w);
  EXPECT_EQ(dira::test::read_file(f), "stary");
  EXPECT_FALSE(przykladowy().save(dir / "brak" / "x.xlsx"));
  size_t pliki = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++pliki;
  EXPECT_EQ(pliki, 1u);  // no temporary file left behind

  ASSERT_TRUE(przykladowy().save(f));
  EXPECT_EQ(dira::test::read_file(f).substr(0, 2), "PK");
}

// --- reading ---

// One table in three workbooks: written by LibreOffice as XLSX and as old XLS from the same CSV,
// and by our own writer. Each reads back to the same cells: Polish text, a number with decimals,
// a large coordinate, an empty cell in the middle of a row, a text that looks like a number.
TEST(workbook, reads_what_libreoffice_and_we_write) {
  temp_dir dir;
  const auto csv = dir / "punkty.csv";
  dira::test::write_file(csv,
                         "Nr;X;Y;Opis\n"
                         "12;5512345.67;7543210.12;Żółty słupek\n"
                         "13;;7543211.5;\n"
                         "\"0014\";5512346;7543212.25;ąę\n");
  workbook wlasny;
  auto& s = wlasny.add_sheet("punkty");
  const char* nagl[] = {"Nr", "X", "Y", "Opis"};
  for (int c = 0; c < 4; ++c) s.set_text(1, c + 1, nagl[c]);
  s.set_number(2, 1, 12), s.set_number(2, 2, 5512345.67), s.set_number(2, 3, 7543210.12), s.set_text(2, 4, "Żółty słupek");
  s.set_number(3, 1, 13), s.set_number(3, 3, 7543211.5);
  s.set_text(4, 1, "0014"), s.set_number(4, 2, 5512346), s.set_number(4, 3, 7543212.25), s.set_text(4, 4, "ąę");
  ASSERT_TRUE(wlasny.save(dir / "wlasny.xlsx"));

  std::vector<std::filesystem::path> pliki{dir / "wlasny.xlsx"};
  for (const char* f : {"xlsx", "xls"})
    if (const auto p = dira::test::libreoffice_z_csv(csv, dir.path(), f, "1/2")) pliki.push_back(*p);
  if (pliki.size() < 3) GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";

  for (const auto& plik : pliki) {
    SCOPED_TRACE(plik.filename().string());
    const auto wb = workbook::load(plik);
    ASSERT_TRUE(wb) << wb.error().text;
    ASSERT_GE(wb->sheet_count(), 1);
    const auto& a = wb->at(0);
    EXPECT_EQ(a.name(), "punkty");
    EXPECT_EQ(a.used_rows(), 4);
    EXPECT_EQ(a.text(1, 4), "Opis");
    EXPECT_EQ(a.text(2, 2), "5512345.67");
    EXPECT_TRUE(a.is_number(2, 3));
    EXPECT_EQ(a.text(2, 3), "7543210.12");
    EXPECT_EQ(a.text(2, 4), "Żółty słupek");
    EXPECT_FALSE(a.has_value(3, 2));
    EXPECT_FALSE(a.has_value(3, 4));
    EXPECT_EQ(a.text(3, 3), "7543211.5");
    EXPECT_EQ(a.text(4, 1), "0014");
    EXPECT_FALSE(a.is_number(4, 1));
    EXPECT_EQ(a.text(4, 4), "ąę");
  }
}

TEST(workbook, sheets_in_order_and_files_that_are_no_workbooks) {
  temp_dir dir;
  workbook wb;
  wb.add_sheet("pierwszy").set_text(1, 1, "a");
  wb.add_sheet("drugi").set_number(3, 2, -0.25);
  ASSERT_TRUE(wb.save(dir / "dwa.XLSX"));
  const auto r = workbook::load(dir / "dwa.XLSX");
  ASSERT_TRUE(r) << r.error().text;
  ASSERT_EQ(r->sheet_count(), 2);
  EXPECT_EQ(r->at(1).name(), "drugi");
  EXPECT_EQ(r->at(1).text(3, 2), "-0.25");
  EXPECT_EQ(r->at(1).used_rows(), 3);

  dira::test::write_file(dir / "tekst.xlsx", "Nr;X;Y\n");
  dira::test::write_file(dir / "tekst.xls", "Nr;X;Y\n");
  for (const char* f : {"tekst.xlsx", "tekst.xls", "brak.xlsx", "dwa.csv"}) EXPECT_FALSE(workbook::load(dir / f)) << f;
}

}  // namespace
