#pragma once
// Tiny Hunspell dictionaries written into a test's temporary folder.

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace kit::text::test {

/// <stem>.aff/.dic in UTF-8: kot (with the plural suffix -y), pies, dom.
inline void write_utf8_dictionary(const std::filesystem::path& dir, const std::string& stem) {
  dira::test::write_file(dir / (stem + ".aff"),
                         "SET UTF-8\n"
                         "TRY aeioukotpsdmy\n"
                         "SFX A Y 1\n"
                         "SFX A 0 y .\n");
  dira::test::write_file(dir / (stem + ".dic"), "3\nkot/A\npies\ndom\n");
}

/// <stem>.aff/.dic in ISO-8859-2 (bytes, not UTF-8): żółw, źdźbło, gęś, dom.
inline void write_latin2_dictionary(const std::filesystem::path& dir, const std::string& stem) {
  // TRY: o ó ł ż ź l w d b e ę ś
  dira::test::write_file(dir / (stem + ".aff"),
                         "SET ISO8859-2\n"
                         "TRY o\xF3\xB3\xBF\xBClwdbe\xEA\xB6\n");
  dira::test::write_file(dir / (stem + ".dic"),
                         "4\n"
                         "\xBF\xF3\xB3w\n"              // żółw
                         "\xBC" "d\xBC" "b\xB3o\n"      // źdźbło
                         "g\xEA\xB6\n"                  // gęś
                         "dom\n");
}

}  // namespace kit::text::test
