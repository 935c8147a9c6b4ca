#pragma once
// What the main window keeps for the next start when it closes: panel sizes and the legend's
// font in opcje.ini (sizes as they would be at 96 dpi, so a move to another monitor keeps the
// panels' real size), and the current parcel of the project.

#include <filesystem>
#include <optional>
#include <string>

#include "app/historia_obiektow.h"

namespace kit::db {
class store;
}

namespace dira {

/// A size in pixels of a monitor of `dpi` pixels per inch as it would be at 96 dpi,
/// rounded to the nearest whole pixel (halves away from zero); unchanged for a dpi of 0.
int do_96dpi(int piksele, double dpi);
/// The reverse: a size stored at 96 dpi in pixels of a monitor of `dpi`.
int z_96dpi(int piksele_96, double dpi);

/// The legend's width to keep: only while the legend is shown and narrower than two thirds of
/// the map frame (whole thirds); nothing otherwise, and the stored width stays as it was.
std::optional<int> szerokosc_legendy_do_zapisu(bool widoczna, int szerokosc, int szerokosc_ramki, double dpi);

/// Section [Wyglad] and the two [Opc] keys that the close writes; a key left empty (nullopt)
/// keeps its stored value, as do all keys not named here.
struct wyglad_zamkniecia {
  bool tiledpaint = false;
  bool legenda = true;
  std::optional<int> legenda_w;      ///< at 96 dpi
  std::optional<int> dok_podglad_w;  ///< at 96 dpi, while the documents preview is shown
  std::optional<int> pnlwww_down;    ///< at 96 dpi
  int legenda_fs = 8;
  std::string last_db_name;
  std::string warstwy_do_etykiet;
};
bool zapisz_wyglad(const std::filesystem::path& dir_user, const wyglad_zamkniecia& w);

/// The parcel current when the project closes: the identifier (attribute idDzialki) of the
/// last parcel shown up to the history's position; "" when none was shown.
std::string biezaca_dzialka(const historia_obiektow& historia, kit::db::store& db);

}  // namespace dira
