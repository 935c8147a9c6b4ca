/*
 * Checks that CSV fields are quoted by rule, that rows written in a code page read back unchanged,
 * and that lines of typed tables split as expected. The first and last tests run tables of cases
 * through one call each. The middle one writes a real file, closes it, compares its bytes and
 * parses it again.
 */
#include "kit/io/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace kit::io;

TEST(csv, quoting_rules) {
  struct przypadek {
    char sep;
    quote_mode tryb;
    // True writes an inner quote twice; false puts a backslash before each quote and each
    // backslash.
    bool podwojne;
    std::string wartosc, zapis;
  };
  const std::vector<przypadek> przypadki = {
      {';', quote_mode::needed, true, "Nowak", "Nowak"},
      {';', quote_mode::needed, true, "a;b", "\"a;b\""},
      {';', quote_mode::needed, true, "a,b", "a,b"},
      {',', quote_mode::needed, true, "a,b", "\"a,b\""},
      {';', quote_mode::needed, true, "say \"hi\"", "\"say \"\"hi\"\"\""},
      {';', quote_mode::needed, false, "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {';', quote_mode::needed, true, "two\r\nlines", "\"two\r\nlines\""},
      {';', quote_mode::needed, true, " edge", "\" edge\""},
      {';', quote_mode::needed, true, "", ""},
      {';', quote_mode::always, true, "x", "\"x\""},
      {';', quote_mode::always, true, "", "\"\""},
      {';', quote_mode::never, true, "a;\"b\"", "a;\"b\""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.wartosc);
    // Only the text returned by field matters here, so the writer's file is /dev/null.
    csv_writer w("/dev/null", p.sep, p.tryb, p.podwojne, codepage::utf8);
    EXPECT_EQ(w.field(p.wartosc), p.zapis);
  }
}

TEST(csv, written_in_the_code_page_and_read_back) {
  dira::test::temp_dir dir;
  const auto f = dir / "lista.csv";
  const std::vector<std::vector<std::string>> wiersze = {
      {"nazwisko", "adres", "udzial"},
      {"Wiśniewska \"Ewa\"", "Kwiatowa 5;\r\nTros", "1/2"},
      {"", "Łódź", ""},
  };
  {
    csv_writer w(f, ';', quote_mode::needed, true, codepage::cp1250);
    for (const auto& r : wiersze) w.row(r);
    EXPECT_TRUE(w.close());
  }
  // Rows end in CRLF, but a line break inside a quoted field stays as given. The literal is split
  // before the d, which would otherwise be read as part of the hex escape.
  EXPECT_EQ(dira::test::read_file(f),
            "nazwisko;adres;udzial\r\n"
            "\"Wi\x9Cniewska \"\"Ewa\"\"\";\"Kwiatowa 5;\r\nTros\";1/2\r\n"
            ";\xA3\xF3" "d\x9F;\r\n");
  EXPECT_EQ(csv_read(f, ';', codepage::cp1250), wiersze);
  EXPECT_EQ(csv_parse("a,b\nc", ','), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));

  // The folder does not exist. The constructor and row let that pass, and the failure shows in the
  // result of close.
  csv_writer zly(dir / "brak" / "x.csv", ';', quote_mode::needed, true, codepage::utf8);
  zly.row(wiersze[0]);
  EXPECT_FALSE(zly.close());
}

// Typed tables: what the vertex and point importers cut out of each line.
TEST(csv, fields_of_typed_lines) {
  struct przypadek {
    std::string linia;
    char sep;
    // True takes a run of separators as one and leaves no empty fields.
    bool kolejne;
    std::vector<std::string> pola;
  };
  const przypadek przypadki[] = {
      {"1\t512345,67\t643210,12", '\t', false, {"1", "512345,67", "643210,12"}},
      // Blanks after a separator go; an aligned list's leading blank makes an empty first field.
      {"  12  512345.10   643210.20", ' ', false, {"", "12", "512345.10", "643210.20"}},
      {"  12  512345.10   643210.20  ", ' ', true, {"12", "512345.10", "643210.20"}},
      {"a;;b", ';', false, {"a", "", "b"}},
      {"a;;b", ';', true, {"a", "b"}},
      {"12;  5,5 ;x", ';', false, {"12", "5,5 ", "x"}},
      {"a;", ';', false, {"a"}},
      {";;;", ';', true, {}},
      {"bez separatora", 0, false, {"bez separatora"}},
  };
  // A trailing separator adds no last field, blanks before a separator stay, and separator 0
  // leaves the line whole.
  for (const auto& p : przypadki) EXPECT_EQ(split_fields(p.linia, p.sep, p.kolejne), p.pola) << p.linia;
}

}  // namespace
