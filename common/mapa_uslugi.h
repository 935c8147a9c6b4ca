#pragma once
// What logic needs of the main map. The map frame implements the interface and registers
// itself as the session's map (kontekst::mapa); app/ and the ui/ libraries hand it to logic in
// the context, and while none is registered logic behaves as with an empty map.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

/// A point of a map shape: x the easting, y the northing (the map's order, not the grid's).
struct punkt_mapy {
  double x = 0;
  double y = 0;
};

/// The parts of a shape as the map draws it.
struct ksztalt_mapy {
  bool linia = false;
  std::vector<std::vector<punkt_mapy>> czesci;
  std::optional<punkt_mapy> punkt_na_ksztalcie;  ///< for a polygon a point inside it
};

class mapa_uslugi {
 public:
  virtual ~mapa_uslugi() = default;
  /// The shape of a stored object (id and geometry); nothing when it cannot be shown.
  virtual std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) = 0;
  /// Reloads one layer from the project.
  virtual void refresh_layer(std::string_view layer, int colour) = 0;
  /// Reloads one object.
  virtual void refresh_one_obj(int64_t id) = 0;
  /// The object ids ("id_obj") of the selected shapes of a layer within the extent in view,
  /// in the layer's order; empty for a layer that does not exist.
  virtual std::vector<int64_t> zaznaczone(std::string_view layer) = 0;
  /// Applies the style set "Dira" to one layer; a map without styles does nothing.
  virtual void styl_warstwy(std::string_view /*layer*/) {}
  /// Repaints the whole map after its layers changed.
  virtual void przerysuj() {}
};

/// The session's main map; nullptr while none is registered (app/ and the ui/ libraries only).
mapa_uslugi* mapa();
/// The map frame registers itself as the session's map (nullptr when it goes).
void ustaw_mapa(mapa_uslugi* map);

}  // namespace dira
