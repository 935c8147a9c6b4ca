#pragma once
// Geoid separation over Poland (height of the geoid above GRS 80, metres) by bilinear
// interpolation in the 1′ grid "ggg.bbb" (layout in data/README.md). The grid is read on
// first use; while it cannot be read every query tries again and answers "no value".

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace dira {

/// Name of the grid file.
inline constexpr const char* plik_geoidy = "ggg.bbb";

class TGeoida_dat {
 public:
  static constexpr int wiersze = 361;   // 49°00′ .. 55°00′ N
  static constexpr int kolumny = 611;   // 14°00′ .. 24°10′ E
  static constexpr std::size_t rozmiar = std::size_t{wiersze} * kolumny * 2;

  /// A model reading the grid from `plik` on first use.
  explicit TGeoida_dat(std::filesystem::path plik = {});

  /// The grid file; changing it drops a loaded grid.
  void ustaw_plik(std::filesystem::path plik);
  const std::filesystem::path& plik() const { return m_plik; }

  /// N in metres at GRS 80 latitude B and longitude L (radians); nullopt outside the grid or
  /// while the grid file is missing or short.
  std::optional<double> delta_h(double B, double L);
  /// Whether the grid is in memory (tries to read it when not).
  bool zaladowana();

 private:
  bool wczytaj_geoide();

  std::filesystem::path m_plik;
  std::vector<std::uint16_t> m_dane;  // empty while not loaded
  std::mutex m_mutex;                 // guards loading; queries after loading read only
};

/// The program's model; its file is set by ustaw_folder_geoidy.
TGeoida_dat& geoida();
/// Points the program's model to folder / "ggg.bbb".
void ustaw_folder_geoidy(const std::filesystem::path& folder);

}  // namespace dira
