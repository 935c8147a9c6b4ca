/*
 * Pins down the exact results of the calendar and UTF-8 helpers, mostly by walking tables of
 * inputs with their expected outputs. The calendar part takes a text through parsing, formatting
 * and a day count and back. The text part covers folding, comparing, cutting, trimming and
 * validating, with ill-formed bytes among the inputs. The tests share no state, so they can run in
 * any order.
 */
#include "kit/civil.h"
#include "kit/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(civil, day_counts_and_iso_texts) {
  // Days are counted from 1899-12-30. The 127 years to 2026-12-30 give 127 * 365 + 31 leap days =
  // 46386, and 14 days less is 46372.
  EXPECT_EQ(kit::days_from_civil(2026, 12, 16), 46372);
  EXPECT_EQ(kit::days_from_civil(1899, 12, 30), 0);
  struct row {
    const char* text;
    const char* formatted;  // nullptr: not a date
  };
  const row rows[] = {
      {"2024-03-09", "2024-03-09T00:00:00"},
      {"2024-03-09T14:05", "2024-03-09T14:05:00"},
      {"2024-03-09T14:05:07.25", "2024-03-09T14:05:07.250"},
      {"20240309T140507", "2024-03-09T14:05:07"},
      {"2024-02-29", "2024-02-29T00:00:00"},
      {"2023-02-29", nullptr},
      {"2024-13-01", nullptr},
      {"2024-03-09T24:00", nullptr},
      {"2024-03-09Z", nullptr},
      {"", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    const auto t = kit::parse_iso(r.text);
    ASSERT_EQ(t.has_value(), r.formatted != nullptr);
    // A refused text has no value to format, so its row ends here.
    if (!t) continue;
    // Seconds are always written, milliseconds only when they are not zero and then with three
    // digits: ".25" becomes ".250".
    EXPECT_EQ(kit::format_iso(*t), r.formatted);
    EXPECT_EQ(kit::to_civil(kit::to_date_time(*t)), *t);  // day counts keep the millisecond
  }
  // Padded to four year digits, wider years and signs as they are.
  const std::pair<kit::civil_time, const char*> edges[] = {
      {{1, 1, 1, 0, 0, 0, 0}, "0001-01-01T00:00:00"},
      {{9999, 12, 31, 23, 59, 59, 999}, "9999-12-31T23:59:59.999"},
      {{10000, 1, 1, 0, 0, 0, 1}, "10000-01-01T00:00:00.001"},
      {{-1, 1, 2, 3, 4, 5, 0}, "-001-01-02T03:04:05"},
      {{2024, 3, 9, 7, 0, 9, 5}, "2024-03-09T07:00:09.005"},
  };
  // The sign counts towards the four places, so year -1 gives "-001".
  for (const auto& [t, text] : edges) EXPECT_EQ(kit::format_iso(t), text);
}

TEST(utf8, folding_comparing_and_stray_bytes) {
  EXPECT_EQ(kit::fold_case(std::string_view("ŻÓŁĆ ĄĘŚŹŃ Abc")), "żółć ąęśźń abc");
  EXPECT_EQ(kit::compare_nocase("Łódź", "łÓDŹ"), 0);
  EXPECT_GT(kit::compare_nocase("Łódź", "Lublin"), 0);  // folded code points: ł after l
  EXPECT_GT(kit::compare_nocase("b", "A"), 0);

  // The literal is split because "\xC5b" would be read as one longer hex escape.
  const std::string broken = "a\xC5" "b\xFF";  // a lead byte without its tail, and 0xFF
  EXPECT_EQ(kit::fold_case(std::string_view(broken)), broken);  // stray bytes survive as they were
  // The bytes C3 85 are the letter U+00C5, so a stray byte C5 taken for the code point of the same
  // number would wrongly compare equal.
  EXPECT_NE(kit::compare_nocase(broken, "a\xC3\x85" "b"), 0);   // and never equal a real letter

  // A shared prefix of any length (ending anywhere within a letter of two bytes) leaves the
  // order of what follows as it is.
  const std::pair<std::string, std::string> tails[] = {
      {"\xC4\x85", "\xC4\x84"}, {"\xC4\x85", "\xC4\x86"}, {"B", "a"}, {"x", "X"}, {"\xC5", "\xC3\x85"}, {"", "a"}};
  const std::string prefix = "PL.PZGiK.\xC5\xBC\xC3\xB3\xC5\x82ty_";
  // The prefix has 18 bytes, and lengths 10, 12 and 14 end between the two bytes of a letter.
  for (size_t n = 0; n <= prefix.size(); ++n)
    for (const auto& [x, y] : tails) {
      SCOPED_TRACE(testing::Message() << n << " " << x << " " << y);
      // Only the sign of a comparison is compared, not its size.
      const auto sign = [](int v) { return (v > 0) - (v < 0); };
      const std::string p = prefix.substr(0, n);
      EXPECT_EQ(sign(kit::compare_nocase(p + x, p + y)), sign(kit::compare_nocase(x, y)));
      EXPECT_EQ(sign(kit::compare_nocase(p + y, p + x)), sign(kit::compare_nocase(y, x)));
    }

  std::string s = "zażółć";
  // The limit counts characters, not bytes: the four kept here take 6 bytes.
  kit::utf8_cut(s, 4);
  EXPECT_EQ(s, "zażó");
}

TEST(utf8, same_name_ignores_only_ascii_case) {
  struct case_ {
    const char* a;
    const char* b;
    bool expected;
  };
  const case_ cases[] = {
      {"LogonName", "logonname", true}, {"", "", true},        {"ID", "id ", false},
      {"Łąka", "łąka", false},          {"Łąka", "Łąka", true}, {"[a]", "{A}", false},  // '[' is '{' - 32
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(kit::same_name(c.a, c.b), c.expected);
    EXPECT_EQ(kit::same_name(c.b, c.a), c.expected);
  }
  EXPECT_EQ(kit::ascii_lower(std::string("Max-Age=5 ŁĄKA")), "max-age=5 ŁĄka");  // Ł and Ą untouched
}

TEST(utf8, trim_cuts_only_blanks_at_the_ends) {
  EXPECT_EQ(kit::trim(" \t a b \t "), "a b");
  EXPECT_EQ(kit::trim(" \t "), "");
  EXPECT_EQ(kit::trim(""), "");
  // Without a second argument only spaces and tabs are cut; line ends go when they are listed, as
  // in the next check.
  EXPECT_EQ(kit::trim("x\r\n"), "x\r\n");  // only the blanks asked for
  EXPECT_EQ(kit::trim("\r x\r\n", " \r\n"), "x");
}

TEST(utf8, valid_refuses_every_ill_formed_sequence) {
  struct row {
    const char* name;
    // A view carries its length, so the row with a NUL gives 3 explicitly; built from a plain
    // pointer it would end after "a".
    std::string_view bytes;
    bool ok;
  };
  // An overlong form spends more bytes than the character needs: C0 AF would decode to 2F, the
  // slash, which has a one-byte form. F4 90 80 80 would be U+110000, one past the last code point.
  const row rows[] = {
      {"ascii and Polish", "Zażółć gęślą jaźń", true},
      {"empty", "", true},
      {"4-byte (U+1F600)", "\xF0\x9F\x98\x80", true},
      {"last code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"NUL is a character", std::string_view("a\0b", 3), true},
      {"lone continuation", "a\x80" "b", false},
      {"cut at the end", "a\xC5", false},
      {"cut 4-byte", "\xF0\x9F\x98", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong 3-byte", "\xE0\x80\xAF", false},
      {"overlong 4-byte", "\xF0\x80\x80\xAF", false},
      {"surrogate U+D800", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"windows-1250 byte", "\xB9", false},
      {"bad second continuation", "\xE2\x82\x41", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(kit::utf8_valid(r.bytes), r.ok);
  }
}

}  // namespace
