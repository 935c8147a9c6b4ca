#pragma once
// The command line: the text `parametry` the switches are read from, the switches, and what
// the start-up opens.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

/// Each argument after one blank; arguments not beginning with "-" in double quotes.
std::string zbuduj_parametry(const std::vector<std::string>& argumenty);

/// The switches of a command line (their values; "" when absent).
struct przelaczniki {
  std::string o, s, d, f, exp, t, p, rcn, grupyrej, war, rudivi, xy, rozliczklu, impmpzp;

  /// "-exp" upper-cased (ASCII); "" in the reduced configuration, which has no batch export.
  std::string batch_exp(bool wersja_mini) const;
  bool ukryte_okno(bool wersja_mini) const;  ///< batch, -rozliczklu 1 or -impmpzp 1
};

przelaczniki czytaj_przelaczniki(std::string_view parametry);

/// What the interactive start opens from the command line.
struct plan_otwarcia {
  /// rejestr_cen: "-rcn 1" with a GML file, read into the price register's working file.
  enum class rodzaj { nic, projekt_o, projekt_kk5, gml_bez_projektu, import_gml, rejestr_cen } co = rodzaj::nic;
  std::filesystem::path plik;    ///< the project or GML file
  std::filesystem::path zrodlo;  ///< import_gml: the GML source
};

/// The rules of the start-up timer: an existing -o file; else the file named beside the
/// switches - the whole text taken as one name, else the first argument that is neither a
/// switch nor a switch's value - by its extension (".kk5" / ".gml", existing files only; a
/// ".gml" with "-rcn 1" goes to the price register); else the -s GML (first of "|" names) into
/// the -f project in the -d folder, when folder and source exist.
plan_otwarcia plan_z_wiersza(std::string_view parametry);

}  // namespace dira
