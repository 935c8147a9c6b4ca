#pragma once
// Workbooks written by LibreOffice for tests that read what spreadsheet users hand us: a CSV
// (UTF-8, ';' between fields) converted to XLSX or old XLS by `soffice --headless`. Needs a
// test binary linked with kit_io.

#include <filesystem>
#include <optional>
#include <string>

#include "kit/io/process.h"

namespace dira::test {

/// The CSV converted into `katalog` as "xlsx" or "xls"; nullopt when LibreOffice is missing or
/// the conversion failed. `kolumny_tekstowe` keeps columns as text ("1/2/3/2": columns 1 and 3),
/// the others are read as LibreOffice reads them. Each call uses its own profile folder, so parallel tests do not meet.
inline std::optional<std::filesystem::path> libreoffice_z_csv(const std::filesystem::path& csv,
                                                              const std::filesystem::path& katalog,
                                                              const std::string& format,
                                                              const std::string& kolumny_tekstowe = {}) {
  const auto soffice = kit::io::find_program("soffice");
  if (!soffice) return std::nullopt;
  const std::string filtr = format == "xls" ? "xls:MS Excel 97" : "xlsx:Calc MS Excel 2007 XML";
  const auto profil = katalog / ("profil_lo_" + format);
  // Separator ';' (59), quote '"' (34), UTF-8 (76), from line 1, then the column formats.
  const auto r = kit::io::run(
      *soffice,
      {"-env:UserInstallation=file://" + profil.string(), "--headless", "--infilter=CSV:59,34,76,1," + kolumny_tekstowe,
       "--convert-to", filtr, "--outdir", katalog.string(), csv.string()},
      std::chrono::minutes(3), true);
  auto wynik = katalog / csv.filename();
  wynik.replace_extension("." + format);
  std::error_code ec;
  if (r.exit_code != 0 || !std::filesystem::exists(wynik, ec)) return std::nullopt;
  return wynik;
}

}  // namespace dira::test
