#include "znieksztalcenia.h"

#include <cmath>
#include <string>

namespace dira {
namespace {

// Whole metres written as text must take exactly seven characters.
bool siedem_cyfr(double v) {
  const double r = std::nearbyint(v);
  if (!(std::fabs(r) < 1e15)) return false;
  return std::to_string(static_cast<long long>(r)).size() == 7;
}

}  // namespace

std::optional<double> znieksztalcenie_1992(double x, double y) {
  const double xk = x / 1000, yk = y / 1000;
  if (!(xk >= 0 && xk <= 1000 && yk >= 0 && yk <= 1000)) return std::nullopt;
  return ((yk - 500) * (yk - 500) * 0.01228 - 700) / 1000000;
}

std::optional<double> znieksztalcenie_2000(int strefa, double x, double y) {
  if (strefa < 0 || strefa > 3) return std::nullopt;
  const double xk = x / 1000, yk = y / 1000 - (5000 + 1000 * strefa);
  if (!(xk >= 5300 && xk <= 6300 && yk >= 0 && yk <= 1000)) return std::nullopt;
  return ((yk - 500) * (yk - 500) * 0.01228 - 77) / 1000000;
}

std::optional<double> znieksztalcenie_1965(int strefa, double x, double y) {
  const double xk = x / 1000, yk = y / 1000;
  if (strefa == 5) {
    if (!(yk >= 100)) return std::nullopt;
    return ((yk - 237) * (yk - 237) * 0.01227 - 17) / 1000000;
  }
  struct srodek {
    double x0, y0, k;
  };
  static constexpr srodek srodki[4] = {{5467, 4637, 6.13164706},
                                       {5806, 4603, 6.13514556},
                                       {5999, 3501, 6.13434346},
                                       {5627, 3703, 6.13699929}};
  if (strefa < 1 || strefa > 4) return std::nullopt;
  if (!(xk >= 5000 && yk >= 3000) || !siedem_cyfr(x) || !siedem_cyfr(y)) return std::nullopt;
  const srodek& s = srodki[strefa - 1];
  const double dx = xk - s.x0, dy = yk - s.y0;
  return (s.k * (dx * dx + dy * dy) / 1000 - 200) / 1000000;
}

std::optional<double> znieksztalcenie_epsg(std::string_view epsg, double x, double y) {
  static constexpr std::string_view u2000[] = {"2176", "2177", "2178", "2179"};
  static constexpr std::string_view u1965[] = {"3120", "2172", "2173", "2174", "2175"};
  for (int i = 0; i < 4; ++i)
    if (epsg == u2000[i]) return znieksztalcenie_2000(i, x, y);
  for (int i = 0; i < 5; ++i)
    if (epsg == u1965[i]) return znieksztalcenie_1965(i + 1, x, y);
  if (epsg == "2180") return znieksztalcenie_1992(x, y);
  return std::nullopt;
}

}  // namespace dira
