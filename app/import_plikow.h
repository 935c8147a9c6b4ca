#pragma once
// "Importuj GML (EGiB, BDOT, GESUT, PZP)": several chosen files imported into the open
// project one after another, in the order chosen.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dira {

struct kroki_importu_plikow {
  std::function<void(const std::filesystem::path&)> importuj;
  /// Whether a file may be read now (another program may hold it); a held file is passed over.
  std::function<bool(const std::filesystem::path&)> dostepny;
  std::function<void(const std::string&)> toast;
};

/// How one file of several imported in one go went: its end text or why it failed.
struct wynik_pliku_importu {
  std::filesystem::path plik;
  bool ok = false;
  std::string tekst;
};
/// The end texts of several files imported in one go, each under its file's name: one window
/// with one "Zamknij" instead of one per file.
std::string podsumowanie_importu(const std::vector<wynik_pliku_importu>& wyniki);

/// Imports each file that exists and is free; a missing one costs one note "BRAK pliku: "
/// + its name and the next file goes on. Gives the number of files handed to the import.
int importuj_pliki(const std::vector<std::filesystem::path>& pliki, const kroki_importu_plikow& k);

}  // namespace dira
