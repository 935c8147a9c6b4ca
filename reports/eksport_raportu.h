#pragma once
// Helpers of the report previews' saving: the formats of the save dialog, the name proposed
// once for the next saved file, the number format of numeric editors, a program run with an
// argument vector and a time-out, and the labelled-marker test of map objects.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

enum class format_zapisu { pdf, docx, rtf, xlsx, xls, odt, csv, png, jpg, tif };
struct opis_formatu {
  const char* rozszerzenie;  ///< "pdf"
  const char* filtr;         ///< the save dialog's filter, "Pliki PDF (*.pdf)"
  const char* podpis;        ///< the menu item, "Plik PDF"
};
const opis_formatu& opis(format_zapisu f);

/// The name proposed for a saved report file: made safe for a file name (plik_nazwa_popraw);
/// "" stays "". PDF, DOCX and RTF use it once: `nazwa` is cleared; the other formats keep it
/// for the next export.
std::string nazwa_do_zapisu(std::string& nazwa, format_zapisu f);

/// The display and edit format of a numeric editor with that many decimals and the editor's
/// decimal places: ",0.00;,-,0.00" and 4 for 2 decimals, " 0;,- 0" and 2 for none.
struct format_liczby {
  std::string format;
  int miejsca = 0;
};
format_liczby format_edycji(int dziesietne);

/// Runs the program with its arguments (no shell, no command line) and waits for it, at most
/// `limit`; a program still running then is ended. True when it started and ended by itself
/// with exit code 0. Nothing is said when it cannot start.
bool uruchom_czekaj(const std::filesystem::path& program, const std::vector<std::string>& argumenty,
                    std::chrono::seconds limit = std::chrono::minutes(10));

/// A point object (kind 0 in the second X value) with a label text drawn in a layer whose
/// markers are diagonal crosses (warstwa_krzyzyki tells that of the object's type).
bool obj_marker_etyk(const std::vector<double>& x, std::string_view etykieta, std::string_view typ,
                     const std::function<bool(std::string_view typ)>& warstwa_krzyzyki);

}  // namespace dira
