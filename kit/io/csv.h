#pragma once
// Delimited text (CSV and its TAB, semicolon and space cousins) in a chosen code page, and the
// looser tables people type or paste (point lists, vertex lists) cut into fields.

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

/// The fields of one line of a typed table, numbered from the left: a field is the text up to
/// the next separator (the rest of the line after the last one); the blanks that follow a
/// separator are dropped, so "12;  5.5" gives "12" and "5.5" while "a;;b" keeps its empty middle
/// field and a line that begins with the separator has an empty first field. With runs_as_one
/// the line and every rest are first stripped of the separator at both ends, so runs of it (the
/// spaces between aligned columns) count as one. sep 0: the whole line is one field.
std::vector<std::string> split_fields(std::string_view line, char sep, bool runs_as_one = false);

}  // namespace kit::io
