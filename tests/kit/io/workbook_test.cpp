#include "kit/io/workbook.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/io/czytelnicy.h"
#include "kit/io/zip.h"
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
  // Printed by LibreOffice (as the documents panel previews a workbook): the text cells with
  // the numbers, the inline strings of a workbook written in constant memory not lost; the
  // first column made wide enough for its text, which a printed cell cuts at its border.
  s.set_column_width(1, 30);
  ASSERT_TRUE(wb.save(f));
  const auto r = kit::io::run(*kit::io::find_program("soffice"),
                              {"-env:UserInstallation=file://" + (dir / "profil_pdf").string(), "--headless",
                               "--convert-to", "pdf", "--outdir", dir.path().string(), f.string()},
                              std::chrono::minutes(3), true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto pdftotext = kit::io::find_program("pdftotext");
  ASSERT_TRUE(pdftotext);
  const auto t = kit::io::run(*pdftotext, {(dir / "uzytki.pdf").string(), "-"}, std::chrono::minutes(1), true);
  for (const char* slowo : {"ident_dz", "143204_2.0033.12 Żabia Wola", "pow", "0.5", "1234"})
    EXPECT_NE(t.out.find(slowo), std::string::npos) << slowo << " in\n" << t.out;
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

// A workbook package of one sheet written by hand, as a crafted file would be.
void xlsx(const std::filesystem::path& plik, const std::string& arkusz, const std::string& wspolne = {}) {
  const auto wpis = [](std::string nazwa, const std::string& t) {
    kit::io::zip_input z;
    z.name = std::move(nazwa);
    z.bytes.assign(reinterpret_cast<const std::byte*>(t.data()), reinterpret_cast<const std::byte*>(t.data() + t.size()));
    return z;
  };
  const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  const std::string rel = R"(http://schemas.openxmlformats.org/officeDocument/2006/relationships)";
  std::vector<kit::io::zip_input> w{
      wpis("xl/workbook.xml", "<workbook" + ns + R"( xmlns:r=")" + rel + R"("><sheets><sheet name="dane" sheetId="1" r:id="rId1"/></sheets></workbook>)"),
      wpis("xl/_rels/workbook.xml.rels",
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type=")" + rel + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
           R"(<Relationship Id="rId2" Type=")" + rel + R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"),
      wpis("xl/worksheets/sheet1.xml", "<worksheet" + ns + "><sheetData>" + arkusz + "</sheetData></worksheet>"),
      wpis("xl/sharedStrings.xml", "<sst" + ns + ">" + wspolne + "</sst>"),
  };
  ASSERT_TRUE(kit::io::zip_write(plik, w, 9));
}

// A few kilobytes of package once took gigabytes: cells far to the right hold the cells before
// them, a shared string is copied into every cell that names it. The reading stops at its
// limits with the sheet and the row; within them the same kind of file reads.
TEST(workbook, a_small_file_that_would_take_gigabytes_is_refused) {
  temp_dir dir;
  std::string daleko;  // 400 rows, each with one cell in the last column: 6.5 million cells held
  for (int r = 1; r <= 400; ++r) daleko += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
  xlsx(dir / "daleko.xlsx", daleko);
  std::string powtorzony;  // one string of 256 KiB in 40 cells
  for (int r = 1; r <= 40; ++r) powtorzony += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
  std::string tekst(256 << 10, 'a');
  uint32_t z = 7;
  for (char& c : tekst) c = static_cast<char>('a' + ((z = z * 1103515245 + 12345) >> 16) % 26);
  xlsx(dir / "wspolny.xlsx", powtorzony, "<si><t>" + tekst + "</t></si>");
  xlsx(dir / "ostatnia.xlsx", R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)");
  const struct {
    const char* plik;
    kit::io::workbook_limits granice;
    const char* komunikat;
  } przypadki[] = {
      {"daleko.xlsx", {}, "w arkuszu „dane” (wiersz 245) liczba komórek przekracza 4000000"},
      {"wspolny.xlsx", {.max_cells = 100, .max_text_bytes = 5 << 20}, "w arkuszu „dane” (wiersz 20) teksty komórek przekraczają 5 MB"},
      {"wspolny.xlsx", {.max_cells = 100, .max_text_bytes = 128 << 10}, "w tekstach wspólnych teksty komórek przekraczają 128 KB"},
      {"ostatnia.xlsx", {.max_cells = 1'000'000}, "(wiersz 1048576) liczba komórek przekracza 1000000"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.plik);
    const auto r = workbook::load(dir / p.plik, p.granice);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text.find(p.komunikat), std::string::npos) << r.error().text;
    EXPECT_NE(r.error().text.find("Skoroszyt jest za duży do wczytania"), std::string::npos);
  }
  const auto w = workbook::load(dir / "wspolny.xlsx", {.max_cells = 100, .max_text_bytes = 41 << 18});
  ASSERT_TRUE(w) << w.error().text;
  EXPECT_EQ(w->at(0).text(40, 1), tekst);
  EXPECT_TRUE(workbook::load(dir / "ostatnia.xlsx")) << "a cell in the last row and column is within the limits";
}

}  // namespace
