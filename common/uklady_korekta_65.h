#pragma once
// Empirical correction of the 1965 system: a polynomial per zone and direction that carries
// the coordinates computed from the projection into the published 1965 coordinates (forward)
// and back (inverse). The normalisation records are fixed here; the coefficients are national
// data read from the text file described in data/README.md ("korekta_65.txt").

#include "kit/value.h"
#include "uklady_typy.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace dira {

/// Name of the coefficient file in the common data folder.
inline constexpr const char* plik_korekty_65 = "korekta_65.txt";

class tablice_korekty_65 {
 public:
  /// Reads the coefficient file; an error names the file or the line at fault.
  static kit::result<tablice_korekty_65> wczytaj(const std::filesystem::path& plik);
  /// Parses the text of a coefficient file (layout in data/README.md).
  static kit::result<tablice_korekty_65> z_tekstu(std::string_view tekst);

  /// Both coefficient vectors of the zone (1-5) and direction are present.
  bool ma_strefe(int strefa, bool odwrotna) const;
  /// Number of coefficients in one vector of the zone: 153 for zones 1-4, 91 for zone 5.
  static int liczba_wspolczynnikow(int strefa);

  /// The polynomial of the zone at (x, y); the point itself when it lies outside the
  /// normalised square [-1, 1]², when the zone is not 1-5 or its vectors are missing.
  TPoint_d popraw(int strefa, bool odwrotna, TPoint_d p) const;

 private:
  struct wektory {
    std::vector<double> ax, ay;
  };
  std::array<std::array<wektory, 2>, 5> m_wektory;  // [zone - 1][inverse]
};

/// Installs the tables used by every 1965 system (nullptr: none; the correction is skipped).
void ustaw_korekte_65(std::shared_ptr<const tablice_korekty_65> tablice);
/// The installed tables, or nullptr.
std::shared_ptr<const tablice_korekty_65> korekta_65_tablice();
/// Reads "korekta_65.txt" from the common data folder and installs it; on error nothing is
/// installed (1965 systems then work without the correction and say so).
kit::result<void> wczytaj_korekte_65(const std::filesystem::path& folder_danych);

struct wynik_korekty_65 {
  TPoint_d p;
  bool brak_danych = false;  // the correction applied to this zone but its coefficients are missing
};

/// The 1965 correction by the installed tables: zone 1-5, forward (computed to final) or inverse.
wynik_korekty_65 korekta_65(double x, double y, int strefa, bool odwrotna);

}  // namespace dira
