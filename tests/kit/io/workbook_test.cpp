#include "kit/io/workbook.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/io/czytelnicy.h"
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

}  // namespace
