#pragma once
// The links of parcels to the boundary points on their vertices ("punktGranicyDzialki"),
// rebuilt from the stored geometry: each vertex finds the boundary point within 0.01 m in
// both axes, the closing vertex of a ring counts once, a point is linked once however many
// vertices meet it, and the vertices that found none are listed for the user.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"

namespace dira {

struct wynik_powiazan_punktow {
  bool ok = false;          ///< committed (false: the project is as it was)
  int64_t dzialek = 0;      ///< parcels whose links were written
  int64_t powiazan = 0;     ///< point links written in all
  std::string log;          ///< one line (CR LF) per vertex without a boundary point
  std::string grupa;        ///< the undo group's key
};

/// Rebuilds the boundary-point link of the parcels (object ids, in selection order; their other
/// links stay; a parcel whose vertices found no point is left without the link) from the boundary points of the project that are stored as single
/// points. One operation with its undo group; a local project writes with synchronous writes off
/// and switches them back however the run ends.
wynik_powiazan_punktow powiaz_punkty_graniczne(const kontekst& k, const std::vector<int64_t>& dzialki);

}  // namespace dira
