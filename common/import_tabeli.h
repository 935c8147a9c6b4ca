#pragma once
// Tables read from text files (TXT, CSV), spreadsheets (XLS, XLSX) or pasted text into a work
// table whose columns depend on the importer and its mode: the vertex lists of the coordinate
// editor and its other survey tables ("Wyr" importer) and the point lists of the points tab, the
// boundary-point update and the parcel numbering ("Pkt" importer). The user's choices (separator,
// rows to skip, sheet, the file column of every work column) are kept per mode in txt_imp.ini
// of the per-user folder; the vertex importer also keeps named schemes as files there.
//
// Text files are read in the encoding they were written in: UTF-8 with or without BOM, else
// Windows-1250. A number is read with "," or "." before its decimals and blanks around it.
// The dialogs over this are common/ui/import_tabeli_dlg.h.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/ini.h"
#include "kit/memtable/table.h"

namespace dira {

enum class importer_tabeli {
  wyr,  ///< the coordinate editor's table importer: modes 0-7 and 9 (mode 1: vertices x, y)
  pkt,  ///< the point-list import: 1 points, 2 boundary-point update, 3 new parcel numbers
};

/// One column of the work table.
struct kolumna_importu {
  std::string nazwa;
  kit::mem::ftype typ = kit::mem::ftype::float64;
  int rozmiar = 0;  ///< characters of a text column
};

/// The columns of a mode, in order; none for a mode the importer does not have.
std::vector<kolumna_importu> kolumny_importu(importer_tabeli imp, int tryb);
/// Defines and opens the work table of the mode (its rows dropped).
void przygotuj_tabele(kit::mem::table& tt, importer_tabeli imp, int tryb);

enum class separator_importu { tabulator, spacja, inny };

/// What the user chooses in the dialog.
struct ustawienia_tabeli {
  separator_importu separator = separator_importu::tabulator;
  std::string znak = ";";  ///< the "Inny" separator (its first character counts)
  bool kolejne = false;    ///< runs of the separator count as one (point lists)
  bool pkt_gr = true;      ///< the point list's "utwórz nowe obiekty na EGB_PunktGraniczny"
  int pomin = 0;           ///< leading rows skipped, 0-10
  int arkusz = 1;          ///< sheet of a workbook, 1-30
  int uk = 0;              ///< index of the (unused) coordinate-system choice
  std::string zestaw;      ///< the scheme chosen when the dialog closed
  /// The file column of every work column: "brak" or "1".."20" ("" and "0" read nothing).
  std::vector<std::string> poz;

  /// The separator character; 0 when "Inny" has no character.
  char znak_separatora() const;
};

/// The positions offered for a column: "brak", "1" .. "20".
std::vector<std::string> pozycje_importu();

/// The file of the settings: txt_imp.ini in the per-user folder.
std::filesystem::path plik_ustawien_importu(const std::filesystem::path& folder_usera);
/// The settings of the mode from txt_imp.ini (absent keys take the mode's defaults).
ustawienia_tabeli czytaj_ustawienia_tabeli(const kit::io::ini_file& ini, importer_tabeli imp, int tryb);
/// Every key of the mode's section from the settings (the sheet number is not kept there).
void zapisz_ustawienia_tabeli(kit::io::ini_file& ini, importer_tabeli imp, int tryb, const ustawienia_tabeli& u);

/// What a reading gave besides the rows.
struct wynik_importu_tabeli {
  bool plik = false;  ///< the file exists and was read (else the table stays empty)
  std::string blad;   ///< a workbook that could not be opened, in English for the log
  /// Lines (text) or rows (sheet), numbered from 1 in the file, whose field mapped to a number
  /// column is not a number; the vertex importer leaves them out, the point list keeps them
  /// with the number empty.
  std::vector<int> bez_liczb;
  /// The first such field, for the message.
  std::string pierwszy_bez_liczby;
  /// The decimals each number was written with, by row of the table and work column (-1: no
  /// number there, or one written with an exponent): the preview shows 5792255.50 as the file
  /// writes it, not 5792255.5.
  std::vector<std::vector<int>> miejsca;
};

/// Reads the file into the work table (emptied first, laid out for the mode when it is not) with
/// the settings: a text file line by
/// line, or a sheet of a workbook (".xls", ".xlsx" in any case) row by row. A blank line is
/// skipped; a workbook row without a value in any mapped column is kept as an empty row.
wynik_importu_tabeli czytaj_tabele(const std::filesystem::path& plik, importer_tabeli imp, int tryb,
                                   const ustawienia_tabeli& u, kit::mem::table& tt);

/// A number as the importers read it: blanks around it allowed, the first "," taken for "."; a
/// value of 1e19 or more, or anything else, is none.
std::optional<double> liczba_importu(std::string_view tekst);

// --- schemes of the vertex importer (named sets of settings kept as files) ---

/// The scheme's file name for a name as typed: characters a file name cannot hold, control
/// characters and leading or trailing blanks and dots go; nothing when no name is left.
std::optional<std::string> nazwa_pliku_zestawu(std::string_view nazwa);
/// The schemes of the mode in the folder, by name.
std::vector<std::string> zestawy_importu(const std::filesystem::path& folder, int tryb);
/// Writes the scheme (an existing one of that name is overwritten); false when the name is no
/// usable file name or the file cannot be written.
bool zapisz_zestaw_importu(const std::filesystem::path& folder, std::string_view nazwa, int tryb,
                           const ustawienia_tabeli& u);
/// The settings with the scheme applied: separator, rows to skip, sheet and the positions of
/// the columns it names; nothing when it does not exist.
std::optional<ustawienia_tabeli> zastosuj_zestaw_importu(const std::filesystem::path& folder, std::string_view nazwa,
                                                         int tryb, const ustawienia_tabeli& u);
bool usun_zestaw_importu(const std::filesystem::path& folder, std::string_view nazwa, int tryb);

}  // namespace dira
