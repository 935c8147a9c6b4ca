#pragma once
// Delimited text (CSV and its TAB, semicolon and space cousins) in a chosen code page.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/codepage.h"

namespace kit::io {

enum class quote_mode {
  always,  ///< every value in quotes
  needed,  ///< only values holding the separator, a quote, a line break or edge blanks
  never,   ///< values as they are (the reader must not meet a separator inside one)
};

/// Collects rows and writes them on close, replacing an existing file. A quote inside a
/// quoted value is doubled (double_quotes) or escaped with a backslash.
class csv_writer {
 public:
  csv_writer(std::filesystem::path file, char sep, quote_mode mode, bool double_quotes, codepage cp,
             std::string_view eol = "\r\n");
  ~csv_writer();
  csv_writer(const csv_writer&) = delete;
  csv_writer& operator=(const csv_writer&) = delete;

  void row(std::span<const std::string> values);
  /// false when the file cannot be written; later calls do nothing.
  bool close();

  /// One value as row() writes it.
  std::string field(std::string_view value) const;

 private:
  std::filesystem::path m_file;
  char m_sep;
  quote_mode m_mode;
  bool m_double;
  codepage m_cp;
  std::string m_eol;
  std::string m_text;
  bool m_closed = false;
};

/// Records of a delimited file: quoted values may hold the separator, doubled quotes and
/// line breaks; CR LF, LF and CR end a record outside quotes.
std::vector<std::vector<std::string>> csv_read(const std::filesystem::path& file, char sep, codepage cp);
std::vector<std::vector<std::string>> csv_parse(std::string_view utf8, char sep);

}  // namespace kit::io
