#pragma once
// The options of the address register download (opcje.ini of the per-user folder, section
// [EMUiA]): which of the address points, street names and square names are taken, and whether
// the address points are all of them or only those in the project's buildings.

#include <filesystem>
#include <string>

namespace dira {

struct opcje_emuia {
  bool nra = true;       ///< address points
  bool ulc = true;       ///< street names
  bool plc = true;       ///< names of squares, green spaces and estates
  bool nra_all = false;  ///< every address point (else only those in a building of the map)
};

/// The four keys of [EMUiA] of `opcje_ini`; their defaults where the file has none.
opcje_emuia czytaj_opcje_emuia(const std::filesystem::path& opcje_ini);
/// Writes all four keys (also those that did not change); false when the file cannot be written.
bool zapisz_opcje_emuia(const std::filesystem::path& opcje_ini, const opcje_emuia& o);
/// The kind list of the download: "nra|", "ulc|", "plc|" for the ticked kinds, then "bud|" when
/// only the address points in buildings are wanted.
std::string rodzaje_emuia(const opcje_emuia& o);

}  // namespace dira
