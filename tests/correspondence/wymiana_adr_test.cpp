// The address list's file exchange: parcels matched as whole items, the meeting data read
// into the rows of each parcel, and the CSV, DBF and XLS files as other programs read them
// (Python's csv module, dbfread, the workbook reader).
#include "correspondence/wymiana_adr.h"

#include <gtest/gtest.h>

#include "kit/io/codepage.h"
#include "kit/io/workbook.h"
#include "kit/json/iso8601.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using kit::mem::ftype;

// Fills a small in-memory address table and runs the meeting import and the CSV, DBF and workbook
// exports over it. The importer changes rows in place, so the steps of one test add up on the same
// table. Exported files are read by tools other than the exporter: a Python script whose printed
// output is compared, or the workbook reader. Rows are reached by moving the table's current row
// with locate, and changes go between append or edit and post.
struct lista {
  kit::mem::table t;
  lista() {
    // The columns must be defined before create. Their types matter to the DBF test, where memo,
    // text, date, time and boolean columns are each treated differently.
    t.define({{"id", ftype::int64},     {"lp", ftype::int32},      {"id_dz", ftype::memo},
              {"nr_dz", ftype::memo},   {"nazwa", ftype::memo},    {"ulica", ftype::text, 250},
              {"uwagi", ftype::memo},   {"opis", ftype::text, 250}, {"miejsce", ftype::text, 250},
              {"data", ftype::date},    {"godz", ftype::time},     {"koresp", ftype::boolean},
              {"typ_adr", ftype::int32}});
    t.create();
  }
  // Uses the id as lp too, so a number in an exported lp column tells which row it came from.
  void dodaj(int64_t id, const std::string& id_dz, const std::string& nazwa = "") {
    t.append();
    t.set("id", id);
    t.set("lp", id);
    t.set("id_dz", id_dz);
    t.set("nazwa", nazwa);
    t.post();
  }
  // Reads a column as text and leaves the table on that row, so code that needs a particular
  // current row afterwards must locate it itself.
  std::string kol(int64_t id, const char* c) {
    t.locate("id", {id});
    return t.as_text(c);
  }
};

// The Debian interpreter, which has the packages of deps/apt.txt (python3-dbfread).
std::string python(const fs::path& dir, const std::string& skrypt) {
  // The error stream is joined to the output, so a script that fails shows its traceback in the
  // failed comparison.
  test::write_file(dir / "czytaj.py", skrypt);
  return test::command_output("/usr/bin/python3 " + test::quoted(dir / "czytaj.py") + " 2>&1");
}

TEST(WymianaAdr, ParcelsMatchAsWholeItems) {
  const struct {
    const char* id_dz;
    const char* idd;
    bool jest;
  } przypadki[] = {
      {"12.12", "2.12", false},         {"1.112", "1.11", false},   {"1.112", "1.112", true},
      {"2.12, 12.12", "12.12", true},   {"A, B", "B", true},        {" A ,B ", "A", true},
      {"A, B, ", "B", true},            {"A", "", false},           {"AB", "A", false},
  };
  // Items are split at commas, trimmed and compared whole: "2.12" is the end of "12.12" but not an
  // item of it, while "A" is found in " A ,B ". An empty parcel matches nothing, and a trailing
  // comma does no harm.
  for (const auto& c : przypadki) EXPECT_EQ(wiersz_ma_dzialke(c.id_dz, c.idd), c.jest) << c.id_dz << " / " << c.idd;
}

// Five lines meet three rows. Row 1 takes one meeting, row 3 two, and row 2 none, since the only
// line close to it has just a part of its identifier.
TEST(WymianaAdr, MeetingDataGoIntoTheRowsOfEachParcel) {
  test::temp_dir dir;
  lista l;
  l.dodaj(1, "146501_1.0001.12");
  l.dodaj(2, "146501_1.0001.2");
  l.dodaj(3, "146501_1.0001.12, 146501_1.0001.13");  // a party merged over two parcels
  l.t.locate("id", {int64_t{2}});
  l.t.edit();
  l.t.set("uwagi", std::string("stara"));
  l.t.post();
  // TAB separates when the line has one (the semicolons stay); a one-digit day does not read.
  const std::string plik =
      "146501_1.0001.12\t05.06.2024\t09:30\tŁódź; przy kościele\tuwaga A\topis A\r\n"
      "146501_1.0001.13;5.06.2024;10:15;Sala\r\n"
      ";01.01.2024;10:00;bez działki\r\n"
      "146501_1.0001.99;01.01.2024;10:00;nikt\r\n"
      "1.0001.2;01.01.2024;10:00;część identyfikatora\r\n";
  // Written in Windows-1250, which the import options read unless told otherwise; the Polish
  // letters in the place name would show a wrong choice.
  const auto cp = kit::io::from_utf8(plik, kit::io::codepage::cp1250);
  test::write_file(dir / "terminy.txt", std::string(reinterpret_cast<const char*>(cp.data()), cp.size()));
  const kontekst k;
  // The template is filled in for each meeting and put before the remark from the file. With this
  // empty context no register number is found, and [kw] becomes "brak KW".
  opcje_importu_terminow o{.uwagi = true, .szablon = "Działka [nr_dz]: [data] [godz], [miejsce] ([kw])\r\n"};
  auto w = importuj_terminy(k, l.t, dir / "terminy.txt", o);
  ASSERT_TRUE(w.odczytany);
  // Counts rows written, not lines read: the first line goes into rows 1 and 3 and the second into
  // row 3, so 2 + 1 = 3. The line without a parcel is neither counted nor listed as unknown.
  EXPECT_EQ(w.wiersze, 3);
  EXPECT_EQ(w.nieznane, (std::vector<std::string>{"146501_1.0001.99", "1.0001.2"}));
  EXPECT_EQ(l.kol(1, "miejsce"), "Łódź; przy kościele");
  EXPECT_EQ(l.kol(1, "uwagi"), "Działka 12: 05.06.2024 09:30, Łódź; przy kościele (brak KW)\r\nuwaga A");
  EXPECT_EQ(l.kol(1, "opis"), "opis A");
  l.t.locate("id", {int64_t{1}});
  EXPECT_EQ(std::get<kit::date_time>(l.t.get("data")), *kit::json::parse_iso8601("2024-06-05"));
  // The merged party collects one remark per meeting; the date it could not read stays out.
  EXPECT_EQ(l.kol(3, "uwagi"),
            "Działka 12: 05.06.2024 09:30, Łódź; przy kościele (brak KW)\r\nuwaga A\r\n"
            "Działka 13: [data] 10:15, Sala (brak KW)");
  // A single-value column keeps the last meeting read, so "Sala" replaces the place from the first
  // line, whereas remarks are collected.
  EXPECT_EQ(l.kol(3, "miejsce"), "Sala");
  // 12 is not 2: the row of parcel 2 keeps its remark.
  EXPECT_EQ(l.kol(2, "uwagi"), "stara");
  EXPECT_EQ(l.kol(2, "miejsce"), "");

  // Twice: the remarks appear twice; with clearing first, once.
  importuj_terminy(k, l.t, dir / "terminy.txt", {.uwagi = false});
  // This run had no template, so only the file's own "uwaga A" is added to what was there.
  EXPECT_EQ(l.kol(1, "uwagi"), "Działka 12: 05.06.2024 09:30, Łódź; przy kościele (brak KW)\r\nuwaga A\r\nuwaga A");
  importuj_terminy(k, l.t, dir / "terminy.txt", {.cls = true});
  EXPECT_EQ(l.kol(1, "uwagi"), "uwaga A");
  // Clearing covers the whole table, not only rows named in the file: the remark of parcel 2 is
  // gone although no line matched it.
  EXPECT_EQ(l.kol(2, "uwagi"), "");

  // A UTF-8 file with its byte-order mark reads as UTF-8 whatever the choice.
  test::write_file(dir / "bom.txt", "\xEF\xBB\xBF" "146501_1.0001.2;01.02.2025;08:00;Żółw\r\n");
  // Without a TAB in the line the semicolons separate. The option asks for the other encoding, yet
  // the mark at the start of the file decides.
  importuj_terminy(k, l.t, dir / "bom.txt", {.utf8 = false});
  EXPECT_EQ(l.kol(2, "miejsce"), "Żółw");
  // A file that is not there is reported through odczytany.
  EXPECT_FALSE(importuj_terminy(k, l.t, dir / "brak.txt", {}).odczytany);
}

TEST(WymianaAdr, TheCsvReadsBackInPython) {
  test::temp_dir dir;
  const fs::path plik = dir / "lista.csv";
  // The values hold what CSV readers trip over: quotes, the separator itself and a line break
  // inside a field.
  ASSERT_TRUE(eksport_csv_adr(plik, {"Lp", "Nazwa/nazwisko", "Uwagi"},
                              {{"1", "Spółka \"Żuraw\" S.A.", "a;b"}, {"2", "Kowalski", "dwie\r\nlinie"}}));
  const std::string bajty = test::read_file(plik);
  EXPECT_TRUE(bajty.starts_with("\"Lp\";\"Nazwa/nazwisko\";\"Uwagi\";\r\n")) << bajty;
  EXPECT_NE(bajty.find("\";\r\n\"1\""), std::string::npos);
  // Windows-1250: "ó" is one byte 0xF3.
  EXPECT_NE(bajty.find("Sp\xF3\xB3ka"), std::string::npos);
  // newline='' keeps Python from changing line ends, and repr makes the break inside the field
  // visible. Each row ends with a separator, so the reader finds one more, empty field.
  const std::string r = python(dir.path(),
      "import csv\n"
      "with open('" + plik.string() + "', newline='', encoding='cp1250') as f:\n"
      "  for w in csv.reader(f, delimiter=';'): print(repr(w))\n");
  EXPECT_EQ(r,
            "['Lp', 'Nazwa/nazwisko', 'Uwagi', '']\n"
            "['1', 'Spółka \"Żuraw\" S.A.', 'a;b', '']\n"
            "['2', 'Kowalski', 'dwie\\r\\nlinie', '']\n");
}

TEST(WymianaAdr, TheDbfReadsBackWithDbfread) {
  test::temp_dir dir;
  lista l;
  l.dodaj(7, "146501_1.0001.12", "Łukasz Żak");
  l.t.locate("id", {int64_t{7}});
  l.t.edit();
  l.t.set("uwagi", std::string(260, 'u'));
  l.t.set("data", *kit::json::parse_iso8601("2024-06-05"));
  // A time is a fraction of a day: 9.5 / 24 is half past nine.
  l.t.set("godz", kit::date_time{9.5 / 24});
  l.t.set("koresp", true);
  l.t.post();
  l.dodaj(8, "146501_1.0001.13", "Nowak");
  const fs::path plik = dir / "lista.dbf";
  // The ids give both the choice of rows and their order, so 8 comes before 7. The column nie_ma
  // is not in the table and koresp is boolean; neither appears among the fields of the file.
  ASSERT_TRUE(eksport_dbf_adr(plik, l.t, {"lp", "nazwa", "koresp", "uwagi", "data", "godz", "nie_ma", "ulica"}, {8, 7}));
  const std::string r = python(dir.path(),
      "import dbfread\n"
      "t = dbfread.DBF('" + plik.string() + "', encoding='cp1250')\n"
      "print([(f.name, f.type, f.length) for f in t.fields])\n"
      "for w in t: print(w['lp'], w['nazwa'], len(w['uwagi'] or ''), w['data'], w['godz'], w['ulica'], sep='|')\n");
  // The memo columns become 250 characters wide, so the remark of 260 is cut to 250, while ulica,
  // a text column of 250, gets 251. Date and time are written as plain text.
  EXPECT_EQ(r,
            "[('lp', 'N', 11), ('nazwa', 'C', 250), ('uwagi', 'C', 250), ('data', 'C', 15), ('godz', 'C', 5), "
            "('ulica', 'C', 251)]\n"
            "8|Nowak|0|||\n"
            "7|Łukasz Żak|250|05.06.2024|09:30|\n")
      << r;
}

TEST(WymianaAdr, TheWorkbookHoldsEveryRowInItsOrder) {
  // Skipped and not failed on a machine without LibreOffice.
  if (!test::command_output("command -v soffice").size()) GTEST_SKIP() << "LibreOffice is not installed";
  test::temp_dir dir;
  lista l;
  l.dodaj(1, "146501_1.0001.12", "Łukasz Żak");
  l.dodaj(2, "146501_1.0001.13", "Nowak");
  for (const char* rozszerzenie : {"xls", "xlsx"}) {
    SCOPED_TRACE(rozszerzenie);
    const fs::path plik = dir / (std::string("lista.") + rozszerzenie);
    ASSERT_TRUE(eksport_xls_adr(plik, l.t));
    auto wb = kit::io::workbook::load(plik);
    ASSERT_TRUE(wb) << wb.error().text;
    auto& s = wb->at(0);
    EXPECT_EQ(s.text(1, 1), "id_dz");
    // The sheet has its own column layout: the table defines 13 columns, yet the remarks stand in
    // column 14.
    EXPECT_EQ(s.text(1, 14), "uwagi");
    EXPECT_EQ(s.text(2, 4), "Łukasz Żak");
    EXPECT_EQ(s.text(3, 1), "146501_1.0001.13");
    // One header row and two parties make three; an extra or lost row would change the count.
    EXPECT_EQ(s.used_rows(), 3);
  }
}

}  // namespace
}  // namespace dira
