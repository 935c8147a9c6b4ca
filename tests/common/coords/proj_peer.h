#pragma once
// PROJ's cs2cs as an independent peer: runs it on a list of points when it is installed.

#include "support/test_support.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace dira::test {

inline bool cs2cs_zainstalowany() { return std::system("command -v cs2cs >/dev/null 2>&1") == 0; }

/// Points (first, second, height) in the axis order of the CRSs (EPSG: latitude first, northing
/// first); nullopt when cs2cs fails or answers a different number of lines.
inline std::optional<std::vector<std::array<double, 3>>> cs2cs(const std::string& z, const std::string& na,
                                                               const std::vector<std::array<double, 3>>& p) {
  temp_dir tmp;
  {
    std::ofstream o(tmp / "we.txt");
    o.precision(17);
    for (const auto& q : p) o << q[0] << ' ' << q[1] << ' ' << q[2] << '\n';
  }
  const std::string cmd = "cs2cs -f %.10f " + z + " " + na + " " + (tmp / "we.txt").string() + " > " +
                          (tmp / "wy.txt").string() + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  std::ifstream in(tmp / "wy.txt");
  std::vector<std::array<double, 3>> w;
  std::string linia;
  while (std::getline(in, linia)) {
    std::istringstream s(linia);
    std::array<double, 3> q{};
    if (!(s >> q[0] >> q[1] >> q[2])) return std::nullopt;
    w.push_back(q);
  }
  if (w.size() != p.size()) return std::nullopt;
  return w;
}

}  // namespace dira::test
