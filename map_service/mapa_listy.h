#pragma once
// What a register list does on the main map through the map service: whether a layer is
// there, an object shown selected alone in its layer, the objects selected in a layer, the
// legend's layers, a layer rebuilt from the project and the object last shown. Works on the
// service the getter gives when asked (none: an empty map). UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace kit::gis {
class vector_layer;
}

namespace dira {

class usluga_mapy;

class mapa_listy {
 public:
  explicit mapa_listy(std::function<usluga_mapy*()> mapa = {}) : m_mapa(std::move(mapa)) {}

  usluga_mapy* frame() const { return m_mapa ? m_mapa() : nullptr; }
  bool ma_warstwy() const;
  bool ma_warstwe(std::string_view warstwa) const;

  /// Shows object `id` on the map, selected alone in its layer: a point centred at the same
  /// scale, another shape fitted and zoomed out by 0.8. False when the map, the object, its layer
  /// or its shape is missing.
  bool pokaz_obiekt(kit::db::store& db, int64_t id);
  /// Shows these objects together: each one's shape selected (the layers' other selections
  /// left), the map fitted round them all and zoomed out by 0.8. The ids found.
  std::vector<int64_t> pokaz_obiekty(kit::db::store& db, const std::vector<int64_t>& ids);
  /// Object ids of the selected shapes of a layer (whole map), in the layer's order.
  std::vector<int64_t> zaznaczone(std::string_view warstwa) const;
  /// Names of the vector layers shown in the legend, in map order.
  std::vector<std::string> warstwy_legendy() const;
  /// Rebuilds a layer from the project with its style.
  void odswiez_warstwe(std::string_view warstwa);
  /// The id of the object last shown (the map's last_id_selected).
  void ustaw_ostatni(int64_t id);

 protected:
  kit::gis::vector_layer* wektorowa(std::string_view nazwa) const;

 private:
  std::function<usluga_mapy*()> m_mapa;
};

}  // namespace dira
