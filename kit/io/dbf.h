#pragma once
// dBase tables (DBF) as other programs read them: the header's language-driver byte names the
// code page of the text, so QGIS, LibreOffice and the county systems show the Polish letters.
// Writing and reading go through shapelib.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/io/codepage.h"
#include "kit/value.h"

namespace kit::io {

/// One column: 'C' text, 'N' number, 'L' logical, 'D' date. Names have at most 10 ASCII
/// characters; text widths at most 254.
struct dbf_field {
  std::string name;
  char type = 'C';
  int width = 10;
  int decimals = 0;
};

/// The language-driver bytes of the published dBase table for the pages we write.
inline constexpr uint8_t ldid_cp852 = 0x23;    // code page 852, Polish
inline constexpr uint8_t ldid_cp1250 = 0xC8;   // code page 1250
inline constexpr uint8_t ldid_mac_ce = 0x97;   // Macintosh Eastern European, 10029
inline constexpr uint8_t ldid_mazovia = 0x69;  // Mazovia, 620

/// Writes one table record by record; the file is complete after close().
class dbf_writer {
 public:
  dbf_writer();
  ~dbf_writer();  ///< closes
  dbf_writer(dbf_writer&& other) noexcept;
  dbf_writer& operator=(dbf_writer&& other) noexcept;
  dbf_writer(const dbf_writer&) = delete;
  dbf_writer& operator=(const dbf_writer&) = delete;

  /// Creates the table, replacing an existing file; its header carries the day of writing. The text of every record is encoded into
  /// cp. With a language driver of 0 the header names none; for UTF-8 text a ".cpg" beside the
  /// table says so (readers take it before the header byte, so a stale one is removed).
  bool create(const std::filesystem::path& file, std::vector<dbf_field> fields, uint8_t language_driver,
              codepage cp);
  /// One record, one value per field (missing values leave their fields empty). Text is cut
  /// to the field's width in characters (counted in cut_counts); numbers are written right-aligned with the field's
  /// decimals, and a number too wide for its field leaves the field empty; NULL leaves a
  /// field empty. False when the record could not be written.
  bool append(std::span<const kit::value> values);
  /// Writes the header with the record count and closes the file; false on a write error.
  bool close();

  bool is_open() const { return m_handle != nullptr; }
  int record_count() const { return m_records; }
  const std::vector<dbf_field>& fields() const { return m_fields; }
  /// Per field, how many values were longer than the field and were cut to fit it.
  const std::vector<int>& cut_counts() const { return m_cut; }
  /// What went wrong last ("" when nothing did).
  const std::string& error() const { return m_error; }

 private:
  void* m_handle = nullptr;  // DBFHandle
  std::vector<dbf_field> m_fields;
  std::vector<int> m_cut;
  codepage m_cp = codepage::cp1250;
  int m_records = 0;
  std::string m_error;
};

/// A whole table as read back: the header byte, the fields and each record's values (text
/// decoded from cp, numbers as double, empty fields NULL).
struct dbf_table {
  uint8_t language_driver = 0;
  std::vector<dbf_field> fields;
  std::vector<std::vector<kit::value>> rows;
  /// The code page a ".cpg" beside the table names ("" when there is none).
  std::string cpg;
};

/// nullopt when the file is no readable DBF.
std::optional<dbf_table> dbf_read(const std::filesystem::path& file, codepage cp);

/// The code page that a language-driver byte names (cp1250 for an unknown byte).
codepage codepage_of_ldid(uint8_t language_driver);

}  // namespace kit::io
