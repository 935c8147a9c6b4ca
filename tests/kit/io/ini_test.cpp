#include "kit/io/ini.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

constexpr std::string_view sample =
    "ignored=before any section\r\n"
    "[Program]\r\n"
    "wersja_mini=1\r\n"
    "; comment=no\r\n"
    "# comment=no\r\n"
    "  Sciezka = C:\\a=b;c,d # not a comment \r\n"
    "line without separator\r\n"
    "\r\n"
    "[Okno]\n"
    "Lewy=-12\n"
    "Lewy=99\n"
    "wysokosc=abc\n"
    "[program]\n"
    "Nazwa=Łąka\r"
    "Tak=TRUE\n";

TEST(ini_file, reading_rules) {
  const auto ini = kit::io::ini_file::parse(sample);
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Program", "Okno"}));
  struct row {
    const char* name;
    std::string_view section, key;
    std::string expected;
  };
  const row rows[] = {
      {"plain", "Program", "wersja_mini", "1"},
      {"first '=' splits, ';' ',' '#' inside the value are data", "Program", "sciezka",
       "C:\\a=b;c,d # not a comment"},
      {"keys and sections in any case", "PROGRAM", "WERSJA_MINI", "1"},
      {"repeated section continues the first", "Program", "Nazwa", "Łąka"},
      {"first of repeated keys", "Okno", "lewy", "-12"},
      {"comment lines hold no keys", "Program", "; comment", "def"},
      {"lines before a section are not kept", "", "ignored", "def"},
      {"absent key", "Okno", "brak", "def"},
      {"absent section", "Brak", "Lewy", "def"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ini.read(r.section, r.key, "def"), r.expected);
  }
  EXPECT_EQ(ini.read_int("Okno", "Lewy", 5), -12);
  EXPECT_EQ(ini.read_int("Okno", "wysokosc", 5), 5);
  EXPECT_EQ(ini.read_int("Okno", "brak", 5), 5);
  EXPECT_TRUE(ini.read_bool("Program", "Tak", false));
  EXPECT_TRUE(ini.read_bool("Program", "wersja_mini", false));
  EXPECT_FALSE(ini.read_bool("Program", "Nazwa", false));
  const auto values = ini.section_values("program");
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[1].first, "Sciezka");
}

TEST(ini_file, write_erase_save_and_load_in_code_pages) {
  auto ini = kit::io::ini_file::parse(sample);
  ini.write("okno", "LEWY", "7");        // replaces the first, keeps its spelling
  ini.write("Okno", "Prawy", "8");       // appended to its section
  ini.write("Nowa", "klucz", "żółw");    // new section at the end
  ini.erase_section("PROGRAM");
  EXPECT_EQ(ini.text(), "[Okno]\nLewy=7\nLewy=99\nwysokosc=abc\nPrawy=8\n\n[Nowa]\nklucz=żółw\n");

  dira::test::temp_dir dir;
  for (auto cp : {kit::io::codepage::utf8, kit::io::codepage::utf8_bom, kit::io::codepage::cp1250}) {
    SCOPED_TRACE(static_cast<int>(cp));
    ASSERT_TRUE(ini.save(dir / "opcje.ini", cp));
    const auto back = kit::io::ini_file::load(dir / "opcje.ini");  // code page detected
    EXPECT_EQ(back.text(), ini.text());
  }
  EXPECT_TRUE(kit::io::ini_file::load(dir / "missing.ini").sections().empty());
  EXPECT_FALSE(ini.save(dir / "no_such_folder" / "x.ini"));
}

}  // namespace
