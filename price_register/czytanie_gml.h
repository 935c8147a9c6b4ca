#pragma once
// What the price register's configuration tab asks of the program's GML import, which the shell lends: the
// register reads the project the import fills, never GML itself.

#include <filesystem>
#include <functional>
#include <string>

namespace dira {

class schemat_projektu;

/// A GML file read into a project file of its own: ok, or the message; the file's coordinate
/// system (an EPSG code) and its register schema (common/schemat_projektu.h).
struct gml_w_projekcie {
  bool ok = false;
  std::string komunikat;
  std::string epsg;
  const schemat_projektu* schemat = nullptr;
};
/// Reads `gml` into the new project file `folder`/`nazwa`.kk5.
using czytanie_gml = std::function<gml_w_projekcie(const std::filesystem::path& gml, const std::filesystem::path& folder,
                                                   const std::string& nazwa)>;

}  // namespace dira
