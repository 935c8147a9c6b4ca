#pragma once
// The address list's file exchange beside the postal operator's: the meeting date, hour and
// place of each parcel read from a text file into the rows of its parties, and the list
// written as CSV (the grid's texts), DBF (its columns by kind) or an Excel workbook.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

/// Whether the row's parcels (id_dz, "a, b, c") include the identifier as a whole item.
bool wiersz_ma_dzialke(std::string_view id_dz, std::string_view idd);

struct opcje_importu_terminow {
  bool uwagi = false;   ///< append the summary remark made from `szablon`
  std::string szablon;  ///< placeholders [nr_dz] [obreb] [data] [godz] [miejsce] [kw]
  bool cls = false;     ///< empty every row's remarks first
  /// The file is UTF-8 (true) or Windows-1250 (false); unset: UTF-8 when its bytes are valid
  /// UTF-8. A byte-order mark decides in every case.
  std::optional<bool> utf8;
};
struct wynik_importu_terminow {
  bool odczytany = false;             ///< false when the file could not be read
  int wiersze = 0;                    ///< rows changed (a row once per line that matched it)
  std::vector<std::string> nieznane;  ///< identifiers of the lines no row matched, in file order
};
/// Reads the file line by line (fields by TAB when the line has one, else by ";": parcel id,
/// "dd.mm.rrrr", "gg:mm", place, remark, description) into every row of that parcel, each
/// posted; k.Database gives the KW texts of the remark.
wynik_importu_terminow importuj_terminy(const kontekst& k, kit::mem::table& tadr, const std::filesystem::path& plik,
                                        const opcje_importu_terminow& o);

/// The CSV of the grid: the captions line, then the rows; every value in quotes (a quote
/// inside doubled) followed by ";", lines ended by CR LF, in Windows-1250.
bool eksport_csv_adr(const std::filesystem::path& plik, const std::vector<std::string>& naglowki,
                     const std::vector<std::vector<std::string>>& wiersze);

/// The DBF (dBase IV, Windows-1250) of the rows of those ids, one field per named column of the
/// list in that order: texts 251 or 250 wide, whole numbers, dates "dd.mm.yyyy" and hours
/// "hh:nn" as text; "Do wysyłki" and columns the list has not are left out.
bool eksport_dbf_adr(const std::filesystem::path& plik, kit::mem::table& tadr, const std::vector<std::string>& kolumny,
                     const std::vector<int64_t>& ids);

/// The columns of the workbook, titled by their names.
inline const std::vector<std::string> kolumny_xls_adr = {"id_dz", "nr_dz",  "obreb",  "nazwa",      "ulica",
                                                          "nra",   "nrl",    "kod",    "miasto",     "udzial",
                                                          "typ_os", "nr_nadania", "status", "uwagi"};
/// Every row of the list in its order as a workbook (.xls through LibreOffice, .xlsx directly).
bool eksport_xls_adr(const std::filesystem::path& plik, kit::mem::table& tadr);

}  // namespace dira
