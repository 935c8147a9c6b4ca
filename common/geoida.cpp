#include "geoida.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace dira {

TGeoida_dat::TGeoida_dat(std::filesystem::path plik) : m_plik(std::move(plik)) {}

void TGeoida_dat::ustaw_plik(std::filesystem::path plik) {
  std::lock_guard lock(m_mutex);
  m_plik = std::move(plik);
  m_dane.clear();
}

bool TGeoida_dat::wczytaj_geoide() {
  if (m_plik.empty()) return false;
  std::ifstream in(m_plik, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> bajty(rozmiar);
  if (!in.read(reinterpret_cast<char*>(bajty.data()), static_cast<std::streamsize>(rozmiar)))
    return false;  // shorter than the grid
  std::vector<std::uint16_t> dane(rozmiar / 2);
  for (std::size_t i = 0; i < dane.size(); ++i)
    dane[i] = static_cast<std::uint16_t>(bajty[2 * i] | (bajty[2 * i + 1] << 8));
  m_dane = std::move(dane);
  return true;
}

bool TGeoida_dat::zaladowana() {
  std::lock_guard lock(m_mutex);
  return !m_dane.empty() || wczytaj_geoide();
}

std::optional<double> TGeoida_dat::delta_h(double B, double L) {
  if (!zaladowana()) return std::nullopt;
  const double fi = B * 180 / std::numbers::pi, la = L * 180 / std::numbers::pi;
  if (!(fi >= 49 && fi <= 55 && la >= 14 && la <= 24.166666666666668)) return std::nullopt;
  const double r = (fi - 49) * 60, c = (la - 14) * 60;
  int i = static_cast<int>(r), j = static_cast<int>(c);
  double u = r - i, v = c - j;
  if (i >= wiersze - 1) i = wiersze - 2, u = 1;
  if (j >= kolumny - 1) j = kolumny - 2, v = 1;
  auto d = [&](int w, int k) {
    return static_cast<double>(m_dane[static_cast<std::size_t>(w) * kolumny + static_cast<std::size_t>(k)]);
  };
  return (d(i, j) * (1 - u) * (1 - v) + d(i, j + 1) * (1 - u) * v + d(i + 1, j) * u * (1 - v) +
          d(i + 1, j + 1) * u * v) *
         0.001;
}

TGeoida_dat& geoida() {
  static TGeoida_dat g;
  return g;
}

void ustaw_folder_geoidy(const std::filesystem::path& folder) { geoida().ustaw_plik(folder / plik_geoidy); }

}  // namespace dira
