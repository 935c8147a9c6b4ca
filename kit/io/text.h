#pragma once
// Line-oriented text files in a chosen code page and line ending.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/codepage.h"

namespace kit::io {

/// Collects lines and writes them on close, replacing an existing file. Characters outside the
/// code page become '?'. Closed by the destructor when the caller did not.
class text_writer {
 public:
  text_writer(std::filesystem::path file, codepage cp, std::string_view eol = "\r\n", bool bom = false);
  ~text_writer();
  text_writer(const text_writer&) = delete;
  text_writer& operator=(const text_writer&) = delete;

  void line(std::string_view utf8);
  /// false when the file cannot be written; later calls do nothing.
  bool close();

 private:
  std::filesystem::path m_file;
  codepage m_cp;
  std::string m_eol;
  std::string m_text;  // UTF-8 until close
  bool m_closed = false;
};

/// The lines of a text file as UTF-8; CR LF, LF and CR all end a line, and a final line end
/// adds no empty line. An unreadable file gives no lines.
std::vector<std::string> read_lines(const std::filesystem::path& file, codepage cp = codepage::detect);

/// The same split over text in memory.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace kit::io
