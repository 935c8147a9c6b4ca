#include "kit/io/dbf.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "kit/io/czytelnicy.h"
#include "kit/io/process.h"
#include "support/test_support.h"

namespace {

using namespace kit::io;
using dira::test::read_file;
using dira::test::temp_dir;

const std::string litery = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";

struct strona {
  const char* nazwa;
  uint8_t ldid;
  codepage cp;
  std::string bajty;          // the Polish letters in that page, from the published tables
  const char* python;         // the codec dbfread must pick by itself, "" when Python has none
  const char* ogr_kodowanie;  // what ogrinfo is told when GDAL does not know the byte ("" = nothing)
};

const std::vector<strona> strony = {
    {"cp852", ldid_cp852, codepage::cp852,
     "\xa5\x86\xa9\x88\xe4\xa2\x98\xab\xbe\xa4\x8f\xa8\x9d\xe3\xe0\x97\x8d\xbd", "cp852", ""},
    {"cp1250", ldid_cp1250, codepage::cp1250,
     "\xb9\xe6\xea\xb3\xf1\xf3\x9c\x9f\xbf\xa5\xc6\xca\xa3\xd1\xd3\x8c\x8f\xaf", "cp1250", ""},
    {"mac_ce", ldid_mac_ce, codepage::mac_ce,
     "\x88\x8d\xab\xb8\xc4\x97\xe6\x90\xfd\x84\x8c\xa2\xfc\xc1\xee\xe5\x8f\xfb", "mac_latin2", "MAC-CENTRALEUROPE"},
    {"mazovia", ldid_mazovia, codepage::mazovia,
     "\x86\x8d\x91\x92\xa4\xa2\x9e\xa6\xa7\x8f\x95\x90\x9c\xa5\xa3\x98\xa0\xa1", "", ""},
};

// The bytes of one field of one record, read from the file as dBase lays it out.
std::string pole(const std::string& plik, int rekord, int nr_pola) {
  const auto u8 = [&](size_t i) { return static_cast<unsigned char>(plik.at(i)); };
  const size_t naglowek = u8(8) | (u8(9) << 8);
  const size_t dlugosc = u8(10) | (u8(11) << 8);
  size_t pocz = naglowek + static_cast<size_t>(rekord) * dlugosc + 1;  // after the deletion flag
  for (int i = 0; i < nr_pola; ++i) pocz += u8(32 + 32 * static_cast<size_t>(i) + 16);
  return plik.substr(pocz, u8(32 + 32 * static_cast<size_t>(nr_pola) + 16));
}

std::vector<dbf_field> uklad() { return {{"nazwa", 'C', 40, 0}, {"id", 'N', 9, 0}, {"pow", 'N', 18, 8}}; }

void zapisz(const std::filesystem::path& f, uint8_t ldid, codepage cp) {
  dbf_writer w;
  ASSERT_TRUE(w.create(f, uklad(), ldid, cp)) << w.error();
  ASSERT_TRUE(w.append(std::vector<kit::value>{litery, int64_t{12}, 0.1234}));
  ASSERT_TRUE(w.append(std::vector<kit::value>{std::string("Łąka"), kit::value{}, -5.5}));
  EXPECT_EQ(w.record_count(), 2);
  ASSERT_TRUE(w.close());
}

TEST(dbf, language_driver_and_polish_letters_per_code_page) {
  temp_dir dir;
  for (const auto& s : strony) {
    SCOPED_TRACE(s.nazwa);
    const auto f = dir / (std::string(s.nazwa) + ".dbf");
    zapisz(f, s.ldid, s.cp);
    const std::string bajty = read_file(f);
    ASSERT_GT(bajty.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(bajty[29]), s.ldid);
    EXPECT_EQ(pole(bajty, 0, 0), s.bajty + std::string(40 - s.bajty.size(), ' '));
    const auto t = dbf_read(f, codepage_of_ldid(s.ldid));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->language_driver, s.ldid);
    ASSERT_EQ(t->rows.size(), 2u);
    EXPECT_EQ(kit::to_text(t->rows[0][0]), litery);
    EXPECT_EQ(kit::to_text(t->rows[1][0]), "Łąka");
    EXPECT_TRUE(t->cpg.empty());
  }
}

TEST(dbf, values_fit_their_fields) {
  struct przypadek {
    const char* opis;
    dbf_field pole;
    codepage cp;
    kit::value wartosc;
    std::string bajty;
  };
  const std::vector<przypadek> przypadki = {
      {"text cut to the width in letters", {"t", 'C', 3, 0}, codepage::cp1250, std::string("Źdźbło"), "\x8f" "d\x9f"},
      {"UTF-8 cut before a letter that does not fit", {"t", 'C', 5, 0}, codepage::utf8, std::string("ąąą"), "ąą "},
      {"text padded with blanks", {"t", 'C', 4, 0}, codepage::cp852, std::string("a"), "a   "},
      {"NULL text is blank", {"t", 'C', 2, 0}, codepage::cp852, kit::value{}, "  "},
      {"integer right-aligned", {"n", 'N', 9, 0}, codepage::cp852, int64_t{-42}, "      -42"},
      {"float with its decimals", {"f", 'N', 18, 8}, codepage::cp852, 1234.5, "     1234.50000000"},
      {"number given as text", {"f", 'N', 18, 8}, codepage::cp852, std::string(" 0.25 "), "        0.25000000"},
      {"text that is no number leaves the field blank", {"n", 'N', 9, 0}, codepage::cp852, std::string("12,5"),
       std::string(9, ' ')},
      {"a number too wide is left out, not cut", {"n", 'N', 9, 0}, codepage::cp852, 1e10, std::string(9, ' ')},
      {"NULL number is blank", {"f", 'N', 18, 8}, codepage::cp852, kit::value{}, std::string(18, ' ')},
      {"logical", {"l", 'L', 1, 0}, codepage::cp852, true, "T"},
  };
  temp_dir dir;
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    const auto f = dir / "t.dbf";
    dbf_writer w;
    ASSERT_TRUE(w.create(f, {p.pole}, 0, p.cp));
    ASSERT_TRUE(w.append(std::vector<kit::value>{p.wartosc}));
    ASSERT_TRUE(w.close());
    EXPECT_EQ(pole(read_file(f), 0, 0), p.bajty);
  }
}

// The header's day of last update is the day of writing (readers show it as the table's date),
// and every value cut to its field is counted, per field.
TEST(dbf, header_day_and_the_values_cut_to_fit) {
  temp_dir dir;
  const auto f = dir / "d.dbf";
  const std::time_t before = std::time(nullptr);
  dbf_writer w;
  ASSERT_TRUE(w.create(f, {{"opis", 'C', 254, 0}, {"kod", 'C', 3, 0}, {"n", 'N', 9, 0}}, ldid_cp852, codepage::cp852));
  const std::string dlugi(300, 'x');
  ASSERT_TRUE(w.append(std::vector<kit::value>{dlugi, std::string("abc"), int64_t{1}}));
  ASSERT_TRUE(w.append(std::vector<kit::value>{std::string(254, 'y'), std::string("abcd"), int64_t{2}}));
  ASSERT_TRUE(w.append(std::vector<kit::value>{dlugi, std::string("ąę"), int64_t{3}}));
  EXPECT_EQ(w.cut_counts(), (std::vector<int>{2, 1, 0}));
  ASSERT_TRUE(w.close());
  const std::string bytes = read_file(f);
  ASSERT_GT(bytes.size(), 4u);
  std::set<std::string> days;
  for (const std::time_t t : {before, std::time(nullptr)}) {
    std::tm d{};
    localtime_r(&t, &d);
    days.insert(std::string{static_cast<char>(d.tm_year), static_cast<char>(d.tm_mon + 1), static_cast<char>(d.tm_mday)});
  }
  EXPECT_TRUE(days.contains(bytes.substr(1, 3))) << static_cast<int>(bytes[1]) << "-" << static_cast<int>(bytes[2]) << "-"
                                                << static_cast<int>(bytes[3]);
  EXPECT_EQ(pole(bytes, 0, 0), std::string(254, 'x'));

  // UTF-8: cut at whole letters within the bytes.
  dbf_writer u;
  ASSERT_TRUE(u.create(dir / "u.dbf", {{"t", 'C', 5, 0}}, 0, codepage::utf8));
  ASSERT_TRUE(u.append(std::vector<kit::value>{std::string("ąą")}));
  ASSERT_TRUE(u.append(std::vector<kit::value>{std::string("ąąą")}));
  EXPECT_EQ(u.cut_counts(), std::vector<int>{1});
}

TEST(dbf, replaced_table_keeps_no_trace_of_the_old_one) {
  temp_dir dir;
  const auto f = dir / "dzialki.dbf";
  {
    dbf_writer w;
    ASSERT_TRUE(w.create(f, uklad(), 0, codepage::utf8));
    for (int i = 0; i < 5; ++i) w.append(std::vector<kit::value>{std::string("Żółw"), int64_t{i}, 1.0});
  }  // closed by the destructor
  auto t = dbf_read(f, codepage::utf8);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cpg, "UTF-8");
  EXPECT_EQ(t->language_driver, 0);
  EXPECT_EQ(t->rows.size(), 5u);
  EXPECT_EQ(kit::to_text(t->rows[4][0]), "Żółw");

  // A stale .cpg would win over the new header byte in every reader.
  zapisz(f, ldid_cp852, codepage::cp852);
  t = dbf_read(f, codepage::cp852);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->cpg.empty());
  EXPECT_EQ(t->rows.size(), 2u);

  dbf_writer pusty;
  ASSERT_TRUE(pusty.create(f, uklad(), ldid_cp1250, codepage::cp1250));
  ASSERT_TRUE(pusty.close());
  t = dbf_read(f, codepage::cp1250);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->fields.size(), 3u);
  EXPECT_TRUE(t->rows.empty());

  dbf_writer zly;
  EXPECT_FALSE(zly.create(dir / "brak" / "x.dbf", uklad(), 0, codepage::cp1250));
  EXPECT_FALSE(zly.error().empty());
  EXPECT_FALSE(zly.append(std::vector<kit::value>{}));
}

// A table of many records (more than the writer holds back at once) is the file dBase lays
// out: the header's count, every record in its place, one end-of-file byte; a disk that
// refuses the bytes (here a file-size limit) makes the writer fail, not report success.
TEST(dbf, many_records_and_a_disk_that_refuses_them) {
  temp_dir dir;
  const auto f = dir / "duza.dbf";
  const int n = 6000;  // 6000 records of 256 bytes: 1.5 MB
  const auto opis = [](int i) { return "rekord " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 200), 'x'); };
  {
    dbf_writer w;
    ASSERT_TRUE(w.create(f, {{"opis", 'C', 246, 0}, {"nr", 'N', 9, 0}}, ldid_cp852, codepage::cp852));
    for (int i = 0; i < n; ++i) ASSERT_TRUE(w.append(std::vector<kit::value>{opis(i), int64_t{i}}));
    ASSERT_TRUE(w.close()) << w.error();
  }
  const std::string bajty = read_file(f);
  const auto u8 = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(bajty.at(i))); };
  EXPECT_EQ(u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24, static_cast<size_t>(n));
  const size_t naglowek = 32 + 2 * 32 + 1;
  ASSERT_EQ(bajty.size(), naglowek + static_cast<size_t>(n) * 256 + 1);
  EXPECT_EQ(bajty.back(), '\x1a');
  for (int i : {0, 1, 4095, 4096, n / 2, n - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bajty[naglowek + static_cast<size_t>(i) * 256], ' ');  // not deleted
    EXPECT_EQ(pole(bajty, i, 0), opis(i) + std::string(246 - opis(i).size(), ' '));
    EXPECT_EQ(pole(bajty, i, 1), std::string(9 - std::to_string(i).size(), ' ') + std::to_string(i));
  }
  const auto t = dbf_read(f, codepage::cp852);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->rows.size(), static_cast<size_t>(n));
  EXPECT_EQ(kit::to_text(t->rows[n - 1][0]), opis(n - 1));

  // The limit lets the header and a few records through; what follows must fail somewhere.
  rlimit przed{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &przed), 0);
  auto sygnal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit mala = przed;
  mala.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &mala), 0);
  bool zapisane = true;
  std::string blad;
  {
    dbf_writer w;
    zapisane = w.create(dir / "pelny.dbf", {{"opis", 'C', 246, 0}, {"nr", 'N', 9, 0}}, ldid_cp852, codepage::cp852);
    for (int i = 0; zapisane && i < n; ++i) zapisane = w.append(std::vector<kit::value>{opis(i), int64_t{i}});
    zapisane = w.close() && zapisane;
    blad = w.error();
  }
  setrlimit(RLIMIT_FSIZE, &przed);
  std::signal(SIGXFSZ, sygnal);
  EXPECT_FALSE(zapisane);
  EXPECT_FALSE(blad.empty());
}

// dbfread (Python) picks the code page from the header byte by itself.
TEST(dbf, dbfread_reads_the_code_page_from_the_header) {
  if (!dira::test::python_wynik("import dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string skrypt = R"(
import sys, dbfread
enc = sys.argv[2] or None
t = dbfread.DBF(sys.argv[1], encoding=enc)
recs = list(t)
print(hex(t.header.language_driver), t.encoding)
for r in recs:
    print('|'.join('' if v is None else str(v) for v in r.values()))
)";
  temp_dir dir;
  for (const auto& s : strony) {
    SCOPED_TRACE(s.nazwa);
    const auto f = dir / (std::string(s.nazwa) + ".dbf");
    zapisz(f, s.ldid, s.cp);
    char ldid[8];
    std::snprintf(ldid, sizeof ldid, "0x%x", s.ldid);
    // Python has no Mazovia codec: its letters are checked byte by byte above.
    const auto out = dira::test::python_wynik(skrypt, {f.string(), *s.python ? "" : "latin-1"});
    ASSERT_TRUE(out);
    if (*s.python)
      EXPECT_EQ(*out, std::string(ldid) + " " + s.python + "\n" + litery + "|12|0.1234\nŁąka||-5.5\n");
    else
      EXPECT_EQ(out->substr(0, out->find('\n')), std::string(ldid) + " latin-1");
  }
  const auto f = dir / "utf8.dbf";
  zapisz(f, 0, codepage::utf8);
  EXPECT_EQ(dira::test::python_wynik(skrypt, {f.string(), "utf-8"}),
            "0x0 utf-8\n" + litery + "|12|0.1234\nŁąka||-5.5\n");
}

// GDAL takes the page from the header byte where it knows it, from a .cpg for UTF-8.
TEST(dbf, ogrinfo_shows_the_polish_letters) {
  const auto ogr = kit::io::find_program("ogrinfo");
  if (!ogr) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  temp_dir dir;
  auto nazwa = [&](const std::filesystem::path& f, const std::string& kodowanie) {
    std::vector<std::string> args{"-q", "-al"};
    if (!kodowanie.empty()) args.insert(args.end(), {"-oo", "ENCODING=" + kodowanie});
    args.push_back(f.string());
    const auto r = kit::io::run(*ogr, args, std::chrono::minutes(1), true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto p = r.out.find("nazwa (String) = ");
    return p == std::string::npos ? std::string() : r.out.substr(p + 17, r.out.find('\n', p) - p - 17);
  };
  for (const auto& s : strony) {
    if (s.ldid == ldid_mazovia) continue;  // no converter for Mazovia exists in GDAL or iconv
    SCOPED_TRACE(s.nazwa);
    const auto f = dir / (std::string(s.nazwa) + ".dbf");
    zapisz(f, s.ldid, s.cp);
    EXPECT_EQ(nazwa(f, s.ogr_kodowanie), litery);
  }
  const auto f = dir / "utf8.dbf";
  zapisz(f, 0, codepage::utf8);
  EXPECT_EQ(nazwa(f, ""), litery);
}

}  // namespace
