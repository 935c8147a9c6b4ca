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

/// Imports each file that exists and is free; a missing one costs one note "BRAK pliku: "
/// + its name and the next file goes on. Gives the number of files handed to the import.
int importuj_pliki(const std::vector<std::filesystem::path>& pliki, const kroki_importu_plikow& k);

}  // namespace dira
