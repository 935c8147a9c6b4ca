#pragma once
// The flat tables of the register export: one layout, written either as a dBase table (rows
// go to the file as they come) or kept as a worksheet until the workbook is saved.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/io/codepage.h"
#include "kit/io/dbf.h"
#include "kit/io/workbook.h"
#include "kit/value.h"

namespace dira {

/// One column: 'C' text, 'I' integer, 'F' fraction. Text widths may differ between the two
/// formats; a column may exist in one format only.
struct kolumna_eksportu {
  const char* nazwa;
  char typ = 'C';
  int szer_dbf = 0;
  int szer_xlsx = 0;  ///< 0: as in DBF
  bool w_dbf = true;
  bool w_xlsx = true;
};

enum class format_eksportu { dbf, xlsx };

/// The code page of the DBF files: the header byte and the page of their text.
struct kodowanie_dbf {
  uint8_t ldid = 0;
  kit::io::codepage cp = kit::io::codepage::cp852;
};

/// One output table. Values are given for every column of the layout (those of the other
/// format are skipped); texts are cut to the column's width in both formats.
class tabela_eksportu {
 public:
  tabela_eksportu(std::string nazwa, std::vector<kolumna_eksportu> uklad, format_eksportu format);

  const std::string& nazwa() const { return m_nazwa; }
  /// DBF: creates the file (replacing one); false when it cannot be made.
  bool otworz_dbf(const std::filesystem::path& plik, kodowanie_dbf k);
  /// False when a DBF record could not be written.
  bool dodaj(std::vector<kit::value> wiersz);
  int wiersze() const { return m_wiersze; }
  /// DBF: completes the file; false on a write error.
  bool zamknij();
  /// XLSX: the field names in row 1, the records below.
  const kit::io::workbook& skoroszyt() const { return m_skoroszyt; }
  const std::string& blad() const;
  /// The columns whose texts were longer than the column, with how many were cut to fit.
  std::vector<std::pair<std::string, int>> przyciete() const;

 private:
  std::string m_nazwa;
  std::vector<kolumna_eksportu> m_uklad;
  format_eksportu m_format;
  kit::io::dbf_writer m_dbf;
  kit::io::workbook m_skoroszyt;
  int m_wiersze = 0;
  std::vector<int> m_przyciete;  ///< workbook: per column of the layout
};

}  // namespace dira
