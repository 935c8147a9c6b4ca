#pragma once
// The docking layout in layout.ini (per-user folder): sections "1".."50", each naming one
// panel (Name) with where it sits; [ver] v, the layout version (1 when missing; written as 7);
// [Stan] the window's own packed state, when the window library keeps one.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dira {

inline constexpr int wersja_ukladu = 7;

struct panel_ukladu {
  std::string nazwa;            ///< the panel's object name (pnl_dz, pnl_map ...)
  std::string obszar;           ///< "left", "right", "top", "bottom", "tab:<panel>" or "" (own tab site)
  bool widoczny = true;
  bool plywajacy = false;
  int x = 0, y = 0, w = 0, h = 0;  ///< the floating window's geometry
};

struct uklad_okien {
  int wersja = 1;
  std::vector<panel_ukladu> panele;
  /// The window library's packed state of each dock site (site name, Base64).
  std::vector<std::pair<std::string, std::string>> stany;
};

/// The upgrade steps a layout of an older version needs, in order.
enum class krok_ukladu { dokumenty_lewo = 2, google_prawo, dokumenty_wypis, budlok, archiwum, atlas };
std::vector<krok_ukladu> kroki_aktualizacji(int wersja);

/// The saved layout, nullopt when there is no layout.ini. Panels named "pnl_wypis_graf" (an
/// older name of the documents panel) come back as "pnl_dokumenty".
std::optional<uklad_okien> czytaj_uklad(const std::filesystem::path& dir_user);
/// Writes the layout with version 7; other keys of the file are replaced.
bool zapisz_uklad(const std::filesystem::path& dir_user, const uklad_okien& uklad);
/// "Przywróć domyślne ustawienie okien": removes layout.ini.
bool usun_uklad(const std::filesystem::path& dir_user);

}  // namespace dira
