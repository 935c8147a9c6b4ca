#pragma once
// The map picture of a letter's "dodi_" field: the party's parcels on the main map, their
// extent with a margin, drawn at the picture's size on paper.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace dira {

class usluga_mapy;

/// Dots per inch of the letters' map pictures: sharp in print, small enough to merge many.
inline constexpr int dpi_rysunku_pisma = 200;

/// The parcels of these objects (their shapes in the parcels' layer of map `m`) drawn into the PNG
/// `plik` of szer_m × wys_m on paper at dpi_rysunku_pisma: their joint extent grown by a fifth
/// of its size on every side, then widened to the picture's proportions so nothing is
/// stretched; outlined in red when `obwodka`. Nothing when the layer holds none of them or
/// nothing could be drawn. The map must not be drawing meanwhile.
std::optional<std::filesystem::path> rysunek_dzialek(usluga_mapy& m, const std::vector<int64_t>& ids, double szer_m,
                                                     double wys_m, bool obwodka, const std::filesystem::path& plik);

}  // namespace dira
