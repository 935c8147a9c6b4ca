#pragma once
// Workbooks of text and number cells, written as XLSX (libxlsxwriter) for the spreadsheet
// programs and read from XLSX (our reader of the package: libzip and expat) and from old XLS
// files (FreeXL). Cells are held in memory; formatting is neither read nor kept.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "kit/value.h"

namespace kit::io {

class sheet {
 public:
  explicit sheet(std::string name) : m_name(std::move(name)) {}
  const std::string& name() const { return m_name; }

  // Rows and columns are 1-based.
  int used_rows() const { return static_cast<int>(m_rows.size()); }
  int used_cols() const { return m_cols; }
  /// The cells held for a row: up to its last set column (0 for a row past used_rows).
  int row_size(int row) const {
    return row >= 1 && row <= used_rows() ? static_cast<int>(m_rows[static_cast<size_t>(row - 1)].size()) : 0;
  }
  /// The cell as text: numbers in their shortest form, empty cells "".
  std::string text(int row, int col) const;
  bool is_number(int row, int col) const;
  /// The cell holds a value (an empty text counts as none).
  bool has_value(int row, int col) const;

  void set_text(int row, int col, std::string text);
  void set_number(int row, int col, double number);
  /// Text for a string, a number for an integer, float or boolean, nothing for NULL; a date as
  /// its ISO text.
  void set_value(int row, int col, const kit::value& v);
  void set_column_width(int col, double chars);

 private:
  friend class workbook;
  using cell = std::variant<std::monostate, std::string, double>;
  cell* at(int row, int col);
  const cell* get(int row, int col) const;
  std::string m_name;
  std::vector<std::vector<cell>> m_rows;
  std::vector<double> m_widths;  // by column, 0 = default
  int m_cols = 0;
};

/// What reading one workbook may hold. Cells are held row by row up to each row's last one,
/// so one cell far to the right holds the empty cells before it, and a shared string is copied
/// into every cell that names it: a small file could otherwise take gigabytes.
struct workbook_limits {
  int64_t max_cells = 4'000'000;                ///< cells held in all sheets, empty ones included
  int64_t max_text_bytes = int64_t{256} << 20;  ///< bytes of all texts held (shared strings and cells)
};

class workbook {
 public:
  /// Reads a workbook by its file's extension (any case): ".xlsx" (the cached values of
  /// formulas, shared and inline strings, booleans as 1/0; dates stay the numbers the file
  /// holds) or ".xls" (BIFF 5-8 through FreeXL; dates and times as their ISO texts). Sheets in
  /// workbook order with their names. An error for another extension, a file that is not a
  /// readable workbook, a password-protected XLS, or one that would hold more than the limits
  /// (the message names the sheet and the row where it passed them).
  static kit::result<workbook> load(const std::filesystem::path& file, const workbook_limits& limits = {});

  /// A sheet named as given; names are cut to the 31 characters a workbook allows and the
  /// characters it forbids ([]:*?/\) become "_".
  sheet& add_sheet(std::string name);
  int sheet_count() const { return static_cast<int>(m_sheets.size()); }
  sheet& at(int i) { return m_sheets.at(static_cast<size_t>(i)); }
  const sheet& at(int i) const { return m_sheets.at(static_cast<size_t>(i)); }

  /// Writes an .xlsx file: into a temporary file beside it, renamed over the target when
  /// complete, so a failure leaves no half-written workbook. Progress counts rows; returning
  /// false from it cancels and writes nothing. Texts longer than a cell holds (32767
  /// characters) are cut.
  kit::result<void> save(const std::filesystem::path& file, const kit::progress& progress = {}) const;

 private:
  std::vector<sheet> m_sheets;
};

}  // namespace kit::io
