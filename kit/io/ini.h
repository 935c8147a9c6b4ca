#pragma once
// INI files as the program has always read them: sections and keys kept in file order, section
// and key names ASCII-case-insensitive, a line's first '=' splitting key from value, ';' or '#'
// starting a comment only at the beginning of a line (so ',' and ';' inside values are data).
// Lines before the first section, comments and lines without '=' are not kept.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/io/codepage.h"

namespace kit::io {

class ini_file {
 public:
  /// A missing or unreadable file gives an empty ini_file.
  static ini_file load(const std::filesystem::path& file, codepage cp = codepage::detect);
  static ini_file parse(std::string_view utf8_text);

  // --- reading ---
  std::vector<std::string> sections() const;
  std::vector<std::pair<std::string, std::string>> section_values(std::string_view section) const;
  bool has_section(std::string_view section) const;
  /// The first value of the key, trimmed of blanks; def when the section or key is absent.
  std::string read(std::string_view section, std::string_view key, std::string_view def = {}) const;
  /// A whole decimal number; def when absent or not a number.
  int read_int(std::string_view section, std::string_view key, int def) const;
  /// "1"/"true" → true, "0"/"false" → false (any case); def otherwise.
  bool read_bool(std::string_view section, std::string_view key, bool def) const;

  // --- changing ---
  /// Replaces the first value of the key, or appends the key to its section (appended when new).
  void write(std::string_view section, std::string_view key, std::string_view value);
  void erase_section(std::string_view section);
  void erase_key(std::string_view section, std::string_view key);

  /// Writes "[section]" and "key=value" lines with a blank line between sections; the file is
  /// replaced atomically. false when it cannot be written.
  bool save(const std::filesystem::path& file, codepage cp = codepage::utf8) const;
  std::string text() const;

 private:
  struct section_data {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
  };
  const section_data* find(std::string_view section) const;
  section_data* find(std::string_view section);

  std::vector<section_data> m_sections;
};

}  // namespace kit::io
