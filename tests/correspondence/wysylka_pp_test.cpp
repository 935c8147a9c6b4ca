// The list prepared for the postal operator's systems: the Envelo label file read by Python's
// csv module, long names split for e-Nadawca, the courier sheet without a party, and the
// hybrid-mail batch - unique PDF names, joined letters, and the ZIP as zipinfo, qpdf and
// openpyxl read it.
#include "correspondence/wysylka_pp.h"

#include <gtest/gtest.h>

#include <regex>

#include "kit/io/zip.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// Turns a small list of addressees into the label file, the two parcel sheets and the hybrid-mail
// ZIP, then checks the results. The sheet builders take a template sheet whose header rows are
// kept and whose sample row, where used, supplies default cells. For hybrid mail, partia_neolist
// first fixes the batch and its PDF names, arkusz_neolist builds the sheet from that batch, and
// zapisz_zip_neolist asks a callback for each letter and packs the files, so sheet and ZIP must be
// given the same batch.
std::string python(const fs::path& dir, const std::string& skrypt) {
  test::write_file(dir / "czytaj.py", skrypt);
  return test::command_output("/usr/bin/python3 " + test::quoted(dir / "czytaj.py") + " 2>&1");
}

adresat_pp osoba(int64_t id, int lp, std::string nazwa, bool osfiz = true) {
  // A complete address, so each test changes only the field it is about. The empty country stands
  // for Poland in the outputs, and typ_osoby follows osfiz: 1 for a person, 2 for others.
  return {.id = id, .lp = lp, .nazwa = std::move(nazwa), .ulica = "Polna", .nra = "5", .nrl = "", .kod = "26-600",
          .miasto = "Radom", .kraj = "", .zpo = "", .uwagi = "", .osfiz = osfiz, .typ_osoby = osfiz ? 1 : 2};
}

TEST(WysylkaPp, EnveloLabelsReadBackInPython) {
  test::temp_dir dir;
  test::write_file(dir / "country.json",
                   R"([{"name_pl":"Niemcy","code":"DE"},{"name_pl":"Polska","code":"PL"},{"name_pl":"Czechy","code":"CZ"}])");
  // Only the first line of a name counts: its first word is the surname and the rest are given
  // names, so the note on the second line must not reach the label.
  auto a = osoba(1, 1, "KOWALSKI JAN MARIA\r\nzam. u syna");
  auto b = osoba(2, 2, "Gmina Radom \"Urząd\"", false);
  b.kraj = "Niemcy";
  // Two fallbacks in one row: a name of a single word leaves all name fields empty, and a country
  // not in the file gets the code PL.
  auto c = osoba(3, 3, "ŻAK");
  c.kraj = "Atlantyda";
  // The writer only gets finished lines, so country codes are settled earlier, in linie_envelo.
  ASSERT_TRUE(zapisz_envelo(dir / "envelo.csv", linie_envelo({a, b, c}, dir / "country.json")));
  const std::string r = python(dir.path(),
                               "import csv\n"
                               "with open('" + (dir / "envelo.csv").string() +
                                   "', newline='', encoding='cp1250') as f:\n"
                                   "  for w in csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE): print(len(w), w)\n");
  // With quoting off, the quotes in the office's name are ordinary characters and must not be
  // doubled. Each line has 13 fields, the last one empty.
  EXPECT_EQ(r,
            "13 ['I', '', 'JAN MARIA', 'KOWALSKI', '', '', 'Polna', '5', '', '26-600', 'Radom', 'PL', '']\n"
            "13 ['B', '', '', '', 'Gmina Radom \"Urząd\"', '', 'Polna', '5', '', '26-600', 'Radom', 'DE', '']\n"
            "13 ['I', '', '', '', '', '', 'Polna', '5', '', '26-600', 'Radom', 'PL', '']\n");
  // The file begins straight with the first addressee, with no header line and no byte-order mark.
  EXPECT_EQ(test::read_file(dir / "envelo.csv").substr(0, 4), "I\t\tJ");
  // A missing country file is no error; every lookup then gives PL.
  EXPECT_EQ(kod_kraju(dir / "brak.json", "Niemcy"), "PL");
  EXPECT_EQ(kod_kraju(dir / "country.json", "Czechy"), "CZ");
}

TEST(WysylkaPp, LongNamesAreSplitForENadawca) {
  const struct {
    std::string nazwa, c, d;
  } przypadki[] = {
      {"Kowalski Jan", "Kowalski Jan", ""},
      // 31 characters, a space 26th: the first 25, then the other 5.
      {"Przedsiębiorstwo Budowlane Radom", "Przedsiębiorstwo Budowlane", "Radom"},
      {std::string(35, 'x'), std::string(30, 'x'), std::string(5, 'x')},
      {"Spółdzielnia Mieszkaniowa-Zachód w Radomiu", "Spółdzielnia Mieszkaniowa-", "Zachód w Radomiu"},
  };
  // Names are measured in characters, not bytes, and the first part holds at most 30. A space at
  // the cut is dropped and a hyphen stays with the first part; without either, 35 characters are
  // cut into 30 and 5.
  for (const auto& c : przypadki) EXPECT_EQ(podziel_nazwe(c.nazwa), std::pair(c.c, c.d)) << c.nazwa;

  kit::io::sheet t("Arkusz1");
  t.set_text(1, 1, "Lp");
  t.set_text(2, 1, "stary wiersz");
  // The old row 2 of the template must give way to the addressee, leaving the header and one row.
  const auto s = arkusz_enadawca(t, {osoba(1, 1, "Przedsiębiorstwo Budowlane Radom")});
  EXPECT_EQ(s.used_rows(), 2);
  EXPECT_EQ(s.text(1, 1), "Lp");
  EXPECT_EQ(s.text(2, 1), "1");
  EXPECT_EQ(s.text(2, 3), "Przedsiębiorstwo Budowlane");
  EXPECT_EQ(s.text(2, 4), "Radom");
  EXPECT_EQ(s.text(2, 10), "Polska");
  EXPECT_EQ(s.text(2, 21), "0.25");
  EXPECT_EQ(s.text(2, 32), "T");
  EXPECT_EQ(arkusz_enadawca(t, {}).used_rows(), 1);
}

TEST(WysylkaPp, TheCourierSheetKeepsNoDefaultRowWithoutAParty) {
  kit::io::sheet t("Arkusz1");
  // The template has a header in row 1 and default cells in row 2, each naming its column, so a
  // result such as "d16" shows that a cell was taken from the defaults.
  for (int c = 1; c <= 18; ++c) {
    t.set_text(1, c, "k" + std::to_string(c));
    t.set_text(2, c, "d" + std::to_string(c));
  }
  t.set_text(3, 1, "śmieci");
  const auto pusty = arkusz_pocztex(t, {});
  // Neither the default row nor the stray row 3 may stay when there is nobody to send to.
  EXPECT_EQ(pusty.used_rows(), 1);
  auto a = osoba(1, 1, "KOWALSKI JAN");
  a.uwagi = "pilne";
  const auto s = arkusz_pocztex(t, {a, osoba(2, 2, "NOWAK ANNA")});
  EXPECT_EQ(s.used_rows(), 3);
  // Shows the source of each cell: addressee data (the postcode without its hyphen, 26600), fixed
  // values, or defaults such as d2. The default of column 17 goes into the first row only; in row
  // 3 it is empty.
  const struct {
    int r, c;
    const char* v;
  } komorki[] = {{2, 1, ""},    {2, 2, "d2"},  {2, 3, "KOWALSKI JAN"}, {2, 8, "26600"}, {2, 10, "Polska"},
                 {2, 13, "pilne"}, {2, 15, "0,25"}, {2, 16, "d16"}, {2, 17, "d17"}, {3, 17, ""}, {3, 3, "NOWAK ANNA"}};
  for (const auto& k : komorki) EXPECT_EQ(s.text(k.r, k.c), k.v) << k.r << "," << k.c;
}

TEST(WysylkaPp, TheHybridMailBatchNamesEachLetterOnce) {
  const auto a = osoba(11, 1, "KOWALSKI JAN");
  const auto b = osoba(12, 2, "KOWALSKI JAN");  // the same name and address
  const auto c = osoba(13, 2, "NOWAK ANNA");    // a Lp the list repeated
  const auto d = osoba(14, 3, "ZAK");           // one word: no names
  const struct {
    bool polacz;
    std::vector<std::string> pdf;
  } przypadki[] = {
      {false, {"P1_1.pdf", "P1_2.pdf", "P1_2-2.pdf", "P1_3.pdf"}},
      {true, {"P1_1_2.pdf", "P1_2.pdf", "P1_3.pdf"}},
  };
  // Unjoined, the second letter with Lp 2 gets "-2" so that no name repeats. Joined, the first two
  // addressees share "P1_1_2.pdf", which leaves "P1_2.pdf" free for the third.
  for (const auto& k : przypadki) {
    const auto p = partia_neolist({a, b, c, d}, {.firma = false, .polacz = k.polacz, .przedrostek = "P1_"});
    std::vector<std::string> n;
    for (const auto& y : p) n.push_back(y.pdf);
    EXPECT_EQ(n, k.pdf) << k.polacz;
  }
  // The parts are given names, surname and company. Text after the comma is dropped, a person's
  // single word fills nothing, and type 2 or the last argument puts the whole name under company.
  EXPECT_EQ(nazwa_neolistu("KOWALSKI JAN MARIA, NOWAK", 1, false), (nazwa_neolist{"JAN MARIA", "KOWALSKI", ""}));
  EXPECT_EQ(nazwa_neolistu("ZAK", 1, false), nazwa_neolist{});
  EXPECT_EQ(nazwa_neolistu("Gmina Radom", 2, false), (nazwa_neolist{"", "", "Gmina Radom"}));
  EXPECT_EQ(nazwa_neolistu("KOWALSKI JAN", 1, true), (nazwa_neolist{"", "", "KOWALSKI JAN"}));
}

TEST(WysylkaPp, TheZipHoldsTheSheetThenTheLettersInBatchOrder) {
  test::temp_dir dir;
  kit::io::sheet t("Arkusz1");
  t.set_text(1, 1, "Nagłówek");
  t.set_text(2, 1, "Kolumny");
  // Two header rows here, so the defaults are in row 3 and the first letter overwrites that row.
  for (int c = 1; c <= 26; ++c) t.set_text(3, c, "d" + std::to_string(c));
  auto c = osoba(13, 3, "NOWAK ANNA");
  c.zpo = "ZPO/3";
  const auto p = partia_neolist({osoba(11, 1, "KOWALSKI JAN"), osoba(12, 2, "KOWALSKI JAN"), c, osoba(14, 4, "BEZ PISMA")},
                                {.firma = false, .polacz = true, .przedrostek = ""});
  auto s = arkusz_neolist(t, p, {});
  EXPECT_EQ(s.text(3, 18), "1_2.pdf");
  EXPECT_EQ(s.text(3, 2), "d2");
  // The cell takes the default d23 when the addressee has no number of their own; the next row has
  // one and shows it.
  EXPECT_EQ(s.text(3, 23), "d23");
  EXPECT_EQ(s.text(4, 23), "ZPO/3");
  EXPECT_EQ(s.text(3, 3), "JAN");
  std::vector<int64_t> pisane;
  // Called for every addressee, also for each of a joined pair, with the path to write to. False
  // says that the letter could not be made; the batch then goes on with the rest.
  const auto w = zapisz_zip_neolist(dir / "neolist.zip", s, p, dir / "tmp", [&](const adresat_pp& x, const fs::path& f) {
    pisane.push_back(x.id);
    if (x.id == 14) return false;
    test::make_pdf(f, 1, QString::fromStdString(x.nazwa + " " + std::to_string(x.id)));
    return true;
  });
  ASSERT_TRUE(w.zapisany);
  // The letter that could not be made is named, never taken for written.
  EXPECT_EQ(w.brakujace, std::vector<std::string>{"4.pdf"});
  // The joined party's letter first, the addressee's own last.
  EXPECT_EQ(pisane, (std::vector<int64_t>{12, 11, 13, 14}));
  // The order inside the archive matters: first the sheet, then the letters as in the batch. The
  // failed 4.pdf has no entry.
  const std::string info = test::command_output("zipinfo -1 " + test::quoted(dir / "neolist.zip"));
  EXPECT_EQ(info, "neolist.xlsx\n1_2.pdf\n3.pdf\n");
  EXPECT_NE(test::command_output("zipinfo -v " + test::quoted(dir / "neolist.zip")).find("compression method:                             deflated"),
            std::string::npos);
  kit::io::zip_extract_all(dir / "neolist.zip", dir / "z");
  for (const char* f : {"1_2.pdf", "3.pdf"}) EXPECT_TRUE(test::qpdf_check(dir / "z" / f)) << f;
  // The joined file has one page for each party, in the order in which the callback was asked: 12,
  // then 11.
  EXPECT_EQ(test::page_text(dir / "z/1_2.pdf", 1).find("KOWALSKI JAN 12"), 0u);
  EXPECT_NE(test::page_text(dir / "z/1_2.pdf", 2).find("KOWALSKI JAN 11"), std::string::npos);
  // Python counts cells from 0, so row[17], row[3] and row[22] are columns 18, 4 and 23. The sheet
  // still has the row for 4.pdf, so brakujace is where a caller learns that the file is not in the
  // ZIP.
  const std::string r = python(dir.path(),
                               "import openpyxl\n"
                               "ws = openpyxl.load_workbook('" + (dir / "z/neolist.xlsx").string() + "').active\n"
                               "for row in ws.iter_rows(min_row=3, values_only=True): print(row[17], row[3], row[22])\n");
  EXPECT_EQ(r, "1_2.pdf KOWALSKI d23\n3.pdf NOWAK ZPO/3\n4.pdf BEZ d23\n");
  // The temporary letters are gone.
  EXPECT_FALSE(fs::exists(dir / "tmp/1_2.pdf"));
}

}  // namespace
}  // namespace dira
