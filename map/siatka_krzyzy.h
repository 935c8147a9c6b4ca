#pragma once
// The grid of coordinate crosses of the map sheets: for a scale 1:s a cross every 10 cm of
// paper (s / 10 metres), stored as objects of the layer "siatka_krzyzy_<s>" with the
// coordinates of the first cross written beside it.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/gis/shape.h"
#include "kit/value.h"

namespace kit::db {
class store;
}

namespace dira {

/// The scales a grid can be made for, in the order they are inserted.
inline constexpr int skale_siatki[] = {500, 1000, 2000, 5000};
std::string warstwa_siatki(int skala);

/// How many crosses the grids of the scales put over the area (x easting, y northing):
/// per scale (ny + 2) × (nx + 2) with i = s / 10 rounded, ny = round(height) div i and
/// nx = round(width) div i.
int64_t ile_krzyzy(const kit::gis::extent& obszar, const std::vector<int>& skale);
/// Above this many crosses the user is warned and asked.
inline constexpr int64_t duzo_krzyzy = 10000;

struct wynik_siatki {
  bool ok = false;        ///< false: the project could not be written (or the run was stopped)
  int64_t krzyzy = 0;     ///< crosses inserted
};
/// Deletes the grids of all four scales, then inserts the grid of each scale asked over the
/// area, from the cross at the largest multiples of the spacing not above the area's rounded
/// minimum, in one transaction every 32768 rows. `postep` is told every 100 crosses.
wynik_siatki wstaw_siatki(kit::db::store& db, const kit::gis::extent& obszar, const std::vector<int>& skale,
                          const kit::progress& postep = {});

}  // namespace dira
