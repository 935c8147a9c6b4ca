#pragma once
// The programs other people open our files with, run from tests: Python's dbfread and
// openpyxl (Debian's packages, seen by Debian's interpreter), GDAL's ogrinfo and LibreOffice.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/io/process.h"

namespace dira::test {

/// Debian's python3, where the packages of deps/apt.txt live; else the first in PATH.
inline std::optional<std::filesystem::path> python_debiana() {
  std::error_code ec;
  if (std::filesystem::exists("/usr/bin/python3", ec)) return std::filesystem::path("/usr/bin/python3");
  return kit::io::find_program("python3");
}

/// Runs a Python script with arguments; its standard output, or nullopt when it failed.
inline std::optional<std::string> python_wynik(const std::string& skrypt, std::vector<std::string> args = {}) {
  const auto py = python_debiana();
  if (!py) return std::nullopt;
  args.insert(args.begin(), {"-c", skrypt});
  const auto r = kit::io::run(*py, args, std::chrono::minutes(2), true);
  if (r.exit_code != 0) return std::nullopt;
  return r.out;
}

/// LibreOffice's converter: the file as CSV (UTF-8, comma) of its first sheet; nullopt when
/// the conversion failed.
inline std::optional<std::string> libreoffice_csv(const std::filesystem::path& plik, const std::filesystem::path& katalog) {
  const auto soffice = kit::io::find_program("soffice");
  if (!soffice) return std::nullopt;
  const auto profil = katalog / "profil_lo";
  const auto r = kit::io::run(*soffice,
                              {"-env:UserInstallation=file://" + profil.string(), "--headless", "--convert-to",
                               "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", katalog.string(), plik.string()},
                              std::chrono::minutes(3), true);
  auto csv = katalog / plik.filename();
  csv.replace_extension(".csv");
  std::error_code ec;
  if (r.exit_code != 0 || !std::filesystem::exists(csv, ec)) return std::nullopt;
  std::string tekst;
  if (FILE* f = std::fopen(csv.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) tekst.append(buf, n);
    std::fclose(f);
  }
  return tekst;
}

}  // namespace dira::test
