#pragma once
// The shell's entry points of the GML import: one file into the open project (wczytaj_gml)
// or into a fresh temporary project (wczytaj_gml_bezposrednio). The import itself belongs to
// gml/, which plugs in through ustaw_importer_gml; the shell runs it and reloads afterwards.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kit::db {
class store;
}

namespace dira {

class projekt;

struct zadanie_importu {
  std::filesystem::path plik;
  bool rcw = false;        ///< price-register import
  bool roznicowy = false;  ///< differential import
  bool zamien_xy = false;  ///< -xy 1
};

struct wynik_importu {
  bool ok = false;
  int64_t id_first = 0, id_last = 0;
  bool mpzp = false;  ///< the file held spatial-plan drawings
};

using importer_gml = std::function<wynik_importu(kit::db::store& projekt, const zadanie_importu& zadanie)>;

/// The import of gml/; without one every import reports failure.
void ustaw_importer_gml(importer_gml importer);
bool jest_importer_gml();

/// What wczytaj_gml needs from the user interface.
struct interfejs_importu {
  std::function<bool(const std::string& pytanie)> potwierdz;  ///< Yes/No
  std::function<void()> po_imporcie;                           ///< map, styles, init_framy
};

/// The question asked when the file's name is already in the project option plik_gml.
std::string pytanie_duplikat(const std::string& nazwa);

/// Imports into the open project; false when none is open, the user declined a repeated
/// file, or the import failed. Sets the project option RCW.
bool wczytaj_gml(projekt& p, zadanie_importu zadanie, const interfejs_importu& ui);

/// Deletes the temporary projects "beznazwy<n>.kk5" of the folder that are not in use, opens
/// the first free name as a new project and imports the file into it.
bool wczytaj_gml_bezposrednio(projekt& p, const std::filesystem::path& dir_user, zadanie_importu zadanie,
                              const interfejs_importu& ui);

/// The GML schema generation a file announces before its first feature member: 2015 when a
/// line holds "egb_ogolnyobiekt" or "rejestrceniwartoscinieruchomosci", 2021 otherwise and
/// whenever a line holds "rejestrcennieruchomosci"; 0 when the file is not a readable .gml.
int wersja_gml_pliku(const std::filesystem::path& plik);

}  // namespace dira
