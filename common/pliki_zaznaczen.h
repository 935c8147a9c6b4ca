#pragma once
// Selection files: the parcels marked in the register list and the points marked in the points
// table are kept and exchanged as them.
//
// Selection file: one identifier a line, lines ended by CR LF. Written in CP1250, the code page
// the files are exchanged in; when an identifier holds a character CP1250 cannot hold, the file
// is written as UTF-8 with a byte-order mark instead, so that nothing is lost (readers take
// both). Read: UTF-8 with or without a BOM, else CP1250.
//
// A line names a row when, without its leading and trailing blanks, it equals the row's
// identifier (also without them): whole identifiers only, so "…0001.2/1" does not name
// "…0001.12/1". Empty lines name nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

/// Writes the identifiers, one a line; false when the file cannot be written.
bool zapisz_zaz(const std::filesystem::path& plik, const std::vector<std::string>& identyfikatory);
/// The file's text as it would be written (CP1250 or UTF-8 with BOM, CR LF).
std::string tekst_zaz(const std::vector<std::string>& identyfikatory);
/// The lines of a selection file; nothing when it cannot be read.
std::optional<std::vector<std::string>> czytaj_zaz(const std::filesystem::path& plik);
/// The lines of a selection text held in memory (any line ends; a BOM or CP1250 as in files).
std::vector<std::string> linie_zaz(std::string_view tekst);

/// A row the list shows: its key and its identifier.
struct wiersz_listy {
  int64_t id = 0;
  std::string idd;
};
struct dopasowanie_zaz {
  std::vector<int64_t> do_zaznaczenia;  ///< keys of the rows the lines name, in list order
  std::vector<std::string> brakujace;   ///< non-empty lines that name no row, trimmed
};
/// Matches the lines against the rows (whole identifiers, blanks around them ignored).
dopasowanie_zaz dopasuj_zaz(const std::vector<std::string>& linie, const std::vector<wiersz_listy>& wiersze);

}  // namespace dira
