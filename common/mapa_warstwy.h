#pragma once
// The shapes of the main map's layers within a box, for register operations that overlay an
// object with other layers. The map frame implements this beside mapa_uslugi and registers
// itself once (ustaw_mapa); a map without it counts as a map without layers.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/mapa_uslugi.h"

namespace dira {

/// A box in the map's order: x the easting, y the northing.
struct zasieg_mapy {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

/// A shape of a layer with the row id of its object (the shape's field "id_obj").
struct ksztalt_warstwy {
  int64_t id_obj = 0;
  ksztalt_mapy ksztalt;
};

class mapa_warstwy {
 public:
  virtual ~mapa_warstwy() = default;
  /// The shapes of the layer (named after the object type) whose bounds meet the box, touching
  /// included, in the layer's order; nothing when the map has no such layer.
  virtual std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) = 0;
};

/// The layers of the map; nullptr when there is none or it cannot give them.
inline mapa_warstwy* warstwy_mapy(mapa_uslugi* map) { return dynamic_cast<mapa_warstwy*>(map); }
/// The layers of the session's main map (app/ and the ui/ libraries only).
inline mapa_warstwy* warstwy_mapy() { return warstwy_mapy(mapa()); }

}  // namespace dira
