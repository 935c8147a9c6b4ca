#include "kit/io/codepage.h"

#include <gtest/gtest.h>

namespace {

using kit::io::codepage;

constexpr std::string_view polish = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";

std::string text_of(const std::vector<std::byte>& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

TEST(codepage, polish_letters_round_trip_in_every_page) {
  struct row {
    const char* name;
    codepage cp;
    std::string_view bytes_of_a_c_e;  // encoded "ąćę", pinned from the published tables
  };
  const row rows[] = {
      {"cp1250", codepage::cp1250, "\xB9\xE6\xEA"},
      {"cp852", codepage::cp852, "\xA5\x86\xA9"},
      {"mac_ce", codepage::mac_ce, "\x88\x8D\xAB"},
      {"mazovia", codepage::mazovia, "\x86\x8D\x91"},
      {"iso8859_2", codepage::iso8859_2, "\xB1\xE6\xEA"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto bytes = kit::io::from_utf8(polish, r.cp);
    ASSERT_EQ(bytes.size(), 18u);  // one byte per letter, none lost to '?'
    EXPECT_EQ(text_of(bytes).substr(0, 3), r.bytes_of_a_c_e);
    EXPECT_EQ(kit::io::to_utf8(bytes, r.cp), polish);
    const std::string ascii = "Dz. 34/6, ul. Kościuszki 7";
    EXPECT_EQ(kit::io::to_utf8(kit::io::from_utf8(ascii, r.cp), r.cp), ascii);
  }
}

TEST(codepage, characters_outside_the_page_become_question_marks) {
  EXPECT_EQ(text_of(kit::io::from_utf8("a€ж漢b", codepage::cp852)), "a???b");
  EXPECT_EQ(text_of(kit::io::from_utf8("€", codepage::cp1250)), "\x80");
  EXPECT_EQ(text_of(kit::io::from_utf8("x\xFFy", codepage::cp1250)), "x?y");  // broken UTF-8
  EXPECT_EQ(text_of(kit::io::from_utf8("ł", codepage::utf8_bom)), "\xEF\xBB\xBFł");
  // Or left out, as iconv's recoding leaves them out.
  EXPECT_EQ(text_of(kit::io::from_utf8("a€ж漢b", codepage::cp852, true)), "ab");
  EXPECT_EQ(text_of(kit::io::from_utf8("x\xFFyłż", codepage::cp1250, true)), "xy\xB3\xBF");
  // The characters a page cannot hold, each once, so a writer can say what it replaced.
  EXPECT_EQ(kit::io::unencodable("a€ж漢bж", codepage::cp852), U"€ж漢");
  EXPECT_EQ(kit::io::unencodable("Łąka € ß ö", codepage::cp1250), U"");
  EXPECT_EQ(kit::io::unencodable("x\xFFy", codepage::cp1250), U"\uFFFD");
  EXPECT_EQ(kit::io::unencodable("ж", codepage::utf8), U"");
}

TEST(codepage, detect_and_guess) {
  struct row {
    const char* name;
    std::string bytes;
    codepage detected, guessed;
  };
  const row rows[] = {
      {"ASCII", "abc", codepage::utf8, codepage::utf8},
      {"empty", "", codepage::utf8, codepage::utf8},
      {"UTF-8", "Łódź", codepage::utf8, codepage::utf8},
      {"BOM", "\xEF\xBB\xBFx", codepage::utf8_bom, codepage::utf8},
      {"cp1250 Łódź", "\xA3\xF3" "d\x9F", codepage::cp1250, codepage::cp1250},
      {"cp1250 without continuation bytes", "\xA3\xF3" "d", codepage::cp1250, codepage::utf8},
      {"cp1250 continuation bytes after ASCII", "a\xB9 b\xB3", codepage::cp1250, codepage::cp1250},
      {"tie counts as UTF-8", "\xC5\x82 a\xB9", codepage::cp1250, codepage::utf8},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(kit::io::detect_codepage(kit::io::as_bytes(r.bytes)), r.detected);
    EXPECT_EQ(kit::io::guess_utf8_or_cp1250(kit::io::as_bytes(r.bytes)), r.guessed);
  }
  // Pairs across a 128-byte border are not looked at.
  std::string border(128, 'a');
  border += "\xB9";
  EXPECT_EQ(kit::io::guess_utf8_or_cp1250(kit::io::as_bytes(border)), codepage::utf8);
  border += "b\xB9";
  EXPECT_EQ(kit::io::guess_utf8_or_cp1250(kit::io::as_bytes(border)), codepage::cp1250);
}

// A whole text's page is told once from all its bytes, so every line of it decodes alike:
// the Polish letters of each page, and names whose letters another page would misread.
TEST(codepage, polish_page_of_a_whole_text) {
  const std::string tekst = "RD,,G5OSF,O1,1\nD,G5NZW,,ŻÓŁKIEWSKA-ŚLĄSKA\nD,G5PIM,,Jadwiga Łucja\n"
                            "D,G5MSC,,Łódź, Źródlana ąę\nD,G5NPE,,Dúbravka ± Ľubica\nX\n";
  for (const codepage cp : {codepage::cp1250, codepage::iso8859_2, codepage::mazovia, codepage::cp852}) {
    // Each page's text without the characters it lacks.
    std::string t = tekst;
    if (cp != codepage::cp1250) t.replace(t.find("Dúbravka ± Ľubica"), std::string_view("Dúbravka ± Ľubica").size(), "Mazur");
    const auto bajty = kit::io::from_utf8(t, cp);
    ASSERT_TRUE(kit::io::unencodable(t, cp).empty()) << static_cast<int>(cp);
    EXPECT_EQ(kit::io::detect_polish_codepage(bajty), cp);
    EXPECT_EQ(kit::io::to_utf8(bajty, kit::io::detect_polish_codepage(bajty)), t);
  }
  // UTF-8 text is UTF-8 whatever its letters, "±" and "ú" included.
  EXPECT_EQ(kit::io::detect_polish_codepage(kit::io::as_bytes(tekst)), codepage::utf8);
  EXPECT_EQ(kit::io::detect_polish_codepage(kit::io::as_bytes("\xEF\xBB\xBF" + tekst)), codepage::utf8_bom);
  EXPECT_EQ(kit::io::detect_polish_codepage(kit::io::as_bytes("abc")), codepage::utf8);
  // No size makes a file ANSI: past 100,000 KiB UTF-8 is still UTF-8.
  std::string duzy;
  duzy.reserve(102'500'000);
  while (duzy.size() < 102'400'100) duzy += "D,G5NZW,,Żółkiewska Łucja\n";
  EXPECT_EQ(kit::io::detect_polish_codepage(kit::io::as_bytes(duzy)), codepage::utf8);
  // A DOS Latin 2 name whose bytes Mazovia reads as a frame line and "ó".
  EXPECT_EQ(kit::io::detect_polish_codepage(kit::io::from_utf8("NS,ZN,Ożarów\n", codepage::cp852)), codepage::cp852);
  // Without a Polish letter in any page the Windows page stands.
  EXPECT_EQ(kit::io::detect_polish_codepage(kit::io::as_bytes("a\x80\x81")), codepage::cp1250);
}

TEST(codepage, detect_decodes) {
  EXPECT_EQ(kit::io::to_utf8(std::string_view("\xEF\xBB\xBF\xC5\x82"), codepage::detect), "ł");
  EXPECT_EQ(kit::io::to_utf8(std::string_view("\xB3"), codepage::detect), "ł");
  EXPECT_FALSE(kit::io::valid_utf8("\xC0\x80"));        // overlong
  EXPECT_FALSE(kit::io::valid_utf8("\xED\xA0\x80"));    // surrogate
  EXPECT_TRUE(kit::io::valid_utf8("\xF0\x9F\x98\x80"));  // outside the BMP
}

}  // namespace
