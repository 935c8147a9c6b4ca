#pragma once
// Length distortion of the national grids at a point (x northing, y easting, metres): the
// relative difference between a length in the grid and on the ellipsoid, by closed formulas
// valid inside each zone. nullopt outside the formula's range.

#include <optional>
#include <string_view>

namespace dira {

/// By the project's EPSG code ("2176".."2180", "3120", "2172".."2175"); nullopt for any other.
std::optional<double> znieksztalcenie_epsg(std::string_view epsg, double x, double y);
std::optional<double> znieksztalcenie_1992(double x, double y);
/// Zone index 0-3 = zones 5-8.
std::optional<double> znieksztalcenie_2000(int strefa, double x, double y);
/// Zone 1-5.
std::optional<double> znieksztalcenie_1965(int strefa, double x, double y);

}  // namespace dira
