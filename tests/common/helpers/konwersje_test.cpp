/*
 * Pins the conversions between text, numbers, dates and variant values, along with list cutting,
 * trimming, GUIDs and number sorting. The tests are mainly tables of input and expected output and
 * share no state, except that the number formatting test changes the process locale and restores
 * it. Many readers answer unreadable text with 0 or an empty string, so the tables also show where
 * a companion function is needed to tell that from a real value.
 */
#include "common/konwersje.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>


namespace {

using namespace dira;

// Walks a list the way the program does and returns the items in order.
std::vector<std::string> walk(std::string list, char sep = ',') {
  // The list is a copy that gets shorter with each cut. The loop ends when nothing is left, so a
  // separator at the end adds no empty item, while one in the middle does.
  std::vector<std::string> items;
  while (!list.empty()) items.push_back(wytnij_token(list, sep));
  return items;
}

TEST(konwersje, wytnij_token_cuts_and_trims_the_rest) {
  struct row {
    const char* name;
    std::string text;
    std::string head, rest;
  };
  // Only the remainder is trimmed: "a , b" yields "a " with its blank and leaves "b".
  const row rows[] = {
      {"spaces stay with the item, rest trimmed", "a , b", "a ", "b"},
      {"no separator takes all", "abc", "abc", ""},
      {"empty", "", "", ""},
      {"separator last", "a,", "a", ""},
      {"polish letters pass", "łódź, żółw", "łódź", "żółw"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string text = r.text;
    EXPECT_EQ(wytnij_token(text, ','), r.head);
    EXPECT_EQ(text, r.rest);
  }
  EXPECT_EQ(walk("a,b,"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(walk("a,,b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(walk("a, b ,c"), (std::vector<std::string>{"a", "b ", "c"}));
}

TEST(konwersje, wytnij_token_txt_and_wytnij_ostatni) {
  std::string text = "x -> y";
  EXPECT_EQ(wytnij_token_txt(text, "->"), "x ");
  EXPECT_EQ(text, "y");
  text = "abc";
  // An empty separator takes the whole text, so a loop that cuts until nothing is left still ends.
  EXPECT_EQ(wytnij_token_txt(text, ""), "abc");
  EXPECT_EQ(text, "");

  text = "146501_1.0001.12/3";
  EXPECT_EQ(wytnij_ostatni(text, '.'), "12/3");
  EXPECT_EQ(text, "146501_1.0001");
  // Without the separator the text is returned but also left in place, unlike with wytnij_token. A
  // loop that waits for an empty text would therefore not end.
  text = "123";
  EXPECT_EQ(wytnij_ostatni(text, '.'), "123");
  EXPECT_EQ(text, "123");

  EXPECT_EQ(przed_znakiem("nazwa#typ", '#'), "nazwa");
  EXPECT_EQ(przed_znakiem("nazwa", '#'), "nazwa");
}

TEST(konwersje, param_wartosc_reads_command_line_values) {
  // The option name is passed with its trailing blank. A quoted value keeps its inner blanks and
  // loses the quotes; when the closing quote is missing, the value runs to the end of the line.
  const std::string line = R"(-exp DBF -o "/home/jan/Moje projekty/a.kk5" -t 2)";
  EXPECT_EQ(param_wartosc("-o ", line), "/home/jan/Moje projekty/a.kk5");
  EXPECT_EQ(param_wartosc("-exp ", line), "DBF");
  EXPECT_EQ(param_wartosc("-t ", line), "2");
  EXPECT_EQ(param_wartosc("-s ", line), "");
  EXPECT_EQ(param_wartosc("-o ", R"(-o "bez końca)"), "bez końca");
}

TEST(konwersje, trimming_and_cleaning) {
  EXPECT_EQ(obetnij_spacje("  a b  "), "a b");
  // Only blanks are cut here, so the tab stays. obetnij_crlf on the next line does the reverse: it
  // takes tabs and line ends and leaves the blanks.
  EXPECT_EQ(obetnij_spacje("\ta "), "\ta");
  EXPECT_EQ(obetnij_crlf("\r\n a \t\n"), " a ");
  EXPECT_EQ(bez_spacji(" 1 2 3 "), "123");
  EXPECT_EQ(bez_zer_wiodacych("0012"), "12");
  EXPECT_EQ(bez_zer_wiodacych("000"), "");
  EXPECT_EQ(tylko_cyfry("nr 12/3a"), "123");
  EXPECT_EQ(tylko_cyfry2("ab"), "");

  struct row {
    const char* in;
    const char* out;
  };
  // Zeros are cut behind a decimal point, and the point goes with them if nothing remains there;
  // "100" is left alone. A bare "0" becomes empty, but "0.0" gives "0".
  for (const row& r : {row{"12.500", "12.5"}, row{"12.000", "12"}, row{"0", ""}, row{"100", "100"}, row{"0.0", "0"}}) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(bez_zer_koncowych(r.in), r.out);
  }
}

TEST(konwersje, txt_int_accepts_only_whole_integers) {
  struct row {
    const char* text;
    int expected;
    bool is_int;
  };
  // Leading blanks and a sign are accepted, trailing characters are not, not even a blank. Failure
  // gives 0, so txt_jest_int is what tells it from a real zero. The smallest int is written as a
  // subtraction because 2147483648 does not fit an int literal.
  const row rows[] = {
      {"42", 42, true},          {"  -7", -7, true},       {"+3", 3, true},       {"", 0, false},
      {"1.5", 0, false},         {"12a", 0, false},        {"12 ", 0, false},     {"-", 0, false},
      {"2147483647", 2147483647, true}, {"2147483648", 0, false}, {"-2147483648", -2147483647 - 1, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(txt_int(r.text), r.expected);
    EXPECT_EQ(txt_jest_int(r.text), r.is_int);
  }
}

TEST(konwersje, txt_float_reads_comma_or_point) {
  struct row {
    const char* text;
    double expected;
  };
  // A single comma works as a point, a second one makes the text unreadable. "inf" and "nan",
  // which the C library would accept, give 0 like other failures.
  const row rows[] = {
      {"3,75", 3.75},  {"1,234,5", 0}, {"", 0},       {"  -1.5e3", -1500}, {"+.5", 0.5},
      {"12.5 ", 0},    {"inf", 0},     {"nan", 0},    {"1e", 0},           {"abc", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_DOUBLE_EQ(txt_float(r.text), r.expected);
  }
}

TEST(konwersje, txt_tak_nie_and_variants) {
  EXPECT_EQ(txt_tak_nie("TRUE"), "TAK");
  EXPECT_EQ(txt_tak_nie("false"), "NIE");
  EXPECT_EQ(txt_tak_nie("tak"), "");

  // An empty variant gives -1 here, unlike the 0 for unreadable text below and for an empty
  // variant in var_float.
  EXPECT_EQ(var_int(kit::value{}), -1);
  EXPECT_EQ(var_int(kit::value{int64_t{12}}), 12);
  EXPECT_EQ(var_int(kit::value{std::string("7")}), 7);
  EXPECT_EQ(var_int(kit::value{std::string("x")}), 0);
  EXPECT_DOUBLE_EQ(var_float(kit::value{}), 0);
  EXPECT_DOUBLE_EQ(var_float(kit::value{std::string("2,5")}), 2.5);
  EXPECT_EQ(var_txt(kit::value{}), "");
  EXPECT_EQ(var_txt(kit::value{int64_t{5}}), "5");
  EXPECT_EQ(var_tak_nie(kit::value{}), "");
  EXPECT_EQ(var_tak_nie(kit::value{true}), "TAK");
  EXPECT_EQ(var_tak_nie(kit::value{int64_t{0}}), "NIE");
  EXPECT_EQ(var_tak_nie(kit::value{std::string("true")}), "TAK");
  EXPECT_EQ(var_tak_nie(kit::value{std::string("słowo")}), "");
}

TEST(konwersje, kat_z_gml_follows_the_schema_generation) {
  EXPECT_NEAR(kat_z_gml("90", {}), 0, 1e-12);
  // Without zapis_wprost the angle is in degrees, is shifted by 90 and comes out in radians: 180 -
  // 90 = 90 degrees, or about 1.5707963.
  EXPECT_NEAR(kat_z_gml("180", {}), 1.5707963, 1e-7);
  EXPECT_NEAR(kat_z_gml("180", {.direct = true, .negate = true}), 1.5707963, 1e-7);  // direct only counts in 2021
  // With both zapis_wprost and direct set, the number is taken as written, with no shift or change
  // of unit, and negate just turns its sign.
  EXPECT_DOUBLE_EQ(kat_z_gml("30", {.zapis_wprost = true, .direct = true, .negate = true}), -30);
  EXPECT_DOUBLE_EQ(kat_z_gml("30", {.zapis_wprost = true, .direct = true}), 30);
  EXPECT_NEAR(kat_z_gml("90", {.zapis_wprost = true, .negate = true}), 0, 1e-12);
  EXPECT_DOUBLE_EQ(kat_z_gml("30,5", {.zapis_wprost = true, .direct = true}), 0);  // no comma replacement here
}

TEST(konwersje, dates_from_text) {
  const double dec16 = *data_z_czesci(2026, 12, 16);
  // Dates are day counts from 30 December 1899, which the check further down fixes as day 0.
  EXPECT_DOUBLE_EQ(dec16, 46372);
  struct row {
    const char* text;
    double iso, any;
  };
  // The iso column accepts the year first only, the other column either order. Both give 0 for a
  // day the calendar lacks, such as 30 February.
  const row rows[] = {
      {"2026-12-16", dec16, dec16},  {"16-12-2026", 0, dec16},  {"2026-02-30", 0, 0},
      {"2026-13-01", 0, 0},          {"", 0, 0},                {"2026-12-16T10:00:00", dec16, dec16},
      {"2024/02/29", *data_z_czesci(2024, 2, 29), *data_z_czesci(2024, 2, 29)},  // 5th and 8th unchecked
      {"abcd-ef-gh", 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_DOUBLE_EQ(txt_data_iso(r.text).days, r.iso);
    EXPECT_DOUBLE_EQ(txt_data(r.text).days, r.any);
  }
  EXPECT_DOUBLE_EQ(*data_z_czesci(1899, 12, 30), 0);
  EXPECT_FALSE(data_z_czesci(2023, 2, 29).has_value());
}

TEST(konwersje, data_txt_ok_checks_layout_and_range) {
  struct row {
    const char* text;
    bool ok;
  };
  // Layout alone is not enough: 31 April fails, and so do years too far out, such as 1899 and
  // 3101.
  const row rows[] = {
      {"16-09-2026", true}, {"16-10-2026", true}, {"01-01-1899", false}, {"2026-13-01", false},
      {"2026-12-16", true}, {"31-04-2026", false}, {"01-01-3101", false}, {"", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(data_txt_ok(r.text), r.ok);
  }
}

TEST(konwersje, data_txt_layouts) {
  // The fraction .75 is 18:00; the layouts print the date alone.
  const kit::date_time d{46372.75};
  EXPECT_EQ(data_txt(d, 2), "2026-12-16");
  EXPECT_EQ(data_txt(d, 1), "16-12-2026");
  EXPECT_EQ(data_txt(d, 3), "16-gru-2026");
  EXPECT_EQ(data_txt(d, 9), "16.12.2026");
  // Very small day counts stand for no date, so both 0 and 99.5 print as empty text.
  for (int layout : {1, 2, 3, 9}) {
    SCOPED_TRACE(layout);
    EXPECT_EQ(data_txt(kit::date_time{0}, layout), "");
    EXPECT_EQ(data_txt(kit::date_time{99.5}, layout), "");
  }
}

TEST(konwersje, liczba_txt_fixed_point_whatever_the_locale) {
  struct row {
    const char* name;
    double number;
    int decimals;
    const char* expected;
  };
  // Exactly 1e20 means no value. Rounding works on 15 significant decimal digits and goes away
  // from zero at a half: the binary value of 1.005 lies slightly below it, yet the result is
  // "1.01", and 2.5 gives "3". Digits past the fifteenth are zeros, as in the row for one third,
  // and a negative number that rounds to zero loses its minus.
  const row rows[] = {
      {"no value", 1e20, 2, ""},
      {"negative marker is a number", -1e20, 0, "-1.00000000000000E+20"},
      {"pads decimals", 1234.5, 2, "1234.50"},
      {"no decimals rounds", 2.5, 0, "3"},
      {"decimal rounding, not binary", 1.005, 2, "1.01"},
      {"negative", -0.125, 2, "-0.13"},
      {"negative rounding to zero", -0.001, 2, "0.00"},
      {"carry into a new digit", 9.999, 2, "10.00"},
      {"small fraction", 0.000123, 6, "0.000123"},
      {"15 significant digits only", 1.0 / 3, 17, "0.33333333333333300"},
      {"no thousands separator", 1234567.891, 3, "1234567.891"},
      {"zero", 0.0, 1, "0.0"},
  };
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the text behind the returned pointer.
  const std::string saved_locale = saved ? saved : "C";
  for (const char* loc : {"C", "pl_PL.UTF-8"}) {
    std::setlocale(LC_NUMERIC, loc);  // a missing locale leaves "C": still a valid run
    for (const auto& r : rows) {
      SCOPED_TRACE(r.name);
      EXPECT_EQ(liczba_txt(r.number, r.decimals), r.expected);
    }
  }
  std::setlocale(LC_NUMERIC, saved_locale.c_str());
  // 1e17 needs 18 digits, more than the 15 that are kept, so it switches to exponent form.
  EXPECT_EQ(liczba_txt(1e17, 0).find('E') != std::string::npos, true);
}

TEST(konwersje, nowy_guid_form) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string g = nowy_guid();
    // An ASSERT, since the dash positions below are read by index. The form is 8-4-4-4-12 in upper
    // case without braces.
    ASSERT_EQ(g.size(), 36u);
    EXPECT_EQ(g.find_first_of("{}abcdef"), std::string::npos);
    for (size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(g[dash], '-');
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(konwersje, stream_na_txt_takes_bytes_as_they_are) {
  // The length is given explicitly; otherwise the string would end at the zero byte after "a".
  std::stringstream s(std::string("a\0\xff\r\n", 5));
  s.get();  // a read position does not matter: the whole stream comes back
  EXPECT_EQ(stream_na_txt(s), std::string("a\0\xff\r\n", 5));
}

TEST(konwersje, sortuj_liczby_txt) {
  struct row {
    const char* text;
    const char* expected;
  };
  // Sorting is by value, so 999999 comes before 2000000, and repeats are dropped. A list with an
  // empty item comes back as written: "1,,2" does not even get the blank that a sorted list has
  // after its commas.
  const row rows[] = {
      {"12, 3, 7, 3", "3, 7, 12"}, {"3,1,2", "1, 2, 3"},           {"3, x", "3, x"},
      {"   ", ""},                 {"2000000, 999999", "999999, 2000000"}, {"1,,2", "1,,2"},
      {"-5, 4", "-5, 4"},          {"5,", "5"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(sortuj_liczby_txt(r.text), r.expected);
  }
}

}  // namespace
