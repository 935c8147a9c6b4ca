#pragma once
// Parcels of one land-register (KW) number that touch along a boundary: what merging them would
// join. Used by the automatic merge and by the report that proposes merges.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit::gis {
class shape;
}  // namespace kit::gis

namespace dira {

/// The groups of parcels of one KW number linked by shared boundaries (a common stretch of edge
/// longer than a centimetre, not two common vertices): merging them pair by pair until no pair is
/// left gives the same polygons. A parcel of `kw` "" stays alone (its shape may be null); the others
/// need their shape. For each parcel the smallest index of its group; nullopt when `przed_kw`,
/// called before each KW number's parcels in the numbers' order, says false.
std::optional<std::vector<size_t>> grupy_jednego_kw(const std::vector<const kit::gis::shape*>& ksztalty,
                                                    const std::vector<std::string>& kw,
                                                    const std::function<bool()>& przed_kw = {});

}  // namespace dira
