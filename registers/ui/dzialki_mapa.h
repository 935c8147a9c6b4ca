#pragma once
// What the registers' panels do on the main map beyond every register list (map/mapa_listy.h):
// the map relations the marking rules use (parcels touching a parcel, parcels crossing the
// clicked object or a layer), the parcel colouring, and the clicked shape's fields. Works on the
// map service the getter gives when asked (none: an empty map).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/db/store.h"
#include "map_service/mapa_listy.h"
#include "registers/budynki_panel.h"
#include "registers/grop_dane.h"

namespace dira {

class usluga_mapy;

/// The parcel list's and the data panels' map: the list's relations and colouring beside what
/// every register list does on the map (map/mapa_listy.h).
class mapa_rejestrow : public mapa_listy {
 public:
  using mapa_listy::mapa_listy;

  /// Selects exactly the shapes of these objects in the layer; the ids found.
  std::vector<int64_t> zaznacz(std::string_view warstwa, const std::vector<int64_t>& ids);
  /// Object ids of the shapes touching the shape of `id` (neighbours), `id` left out; nothing
  /// when the layer or that shape is missing.
  std::optional<std::vector<int64_t>> sasiedzi(std::string_view warstwa, int64_t id) const;
  /// Object ids of the shapes of `warstwa` having a point in common with the shape last clicked on
  /// the map; nothing when no shape was clicked or it is no longer selected.
  std::optional<std::vector<int64_t>> przecinajace_klikniety(std::string_view warstwa) const;
  /// Object ids of the shapes of `warstwa` having a point in common with some shape of `inna`.
  std::vector<int64_t> przecinajace_warstwe(std::string_view warstwa, std::string_view inna) const;

  /// For each shape of `warstwa` (those of the objects `ids` when given, else all) the objects of
  /// `inna` it covers by more than min_pole_nakladki (registers/budynki_panel.h), in the layers'
  /// order; an object without a shape is left out.
  std::vector<std::pair<int64_t, std::vector<int64_t>>> nakladki(std::string_view warstwa,
                                                                 const std::optional<std::vector<int64_t>>& ids,
                                                                 std::string_view inna) const;

  /// Every shape of the layer in the map's system with its object's row id, in the layer's
  /// order (held by the map: valid while the layer is not reloaded); none without the layer.
  std::vector<ksztalt_budynku> ksztalty(std::string_view warstwa) const;
  /// Sets the field `kolor` of the shapes of these objects; the ids that have a shape.
  std::vector<int64_t> koloruj(std::string_view warstwa, const std::vector<int64_t>& ids, int kolor);
  /// Every shape of the layer back to no colour.
  void bez_kolorow(std::string_view warstwa, int bez_koloru);
  /// The colouring section "Kolorowanie działek": removed (the layer opaque again), then, with a
  /// colour chosen, added anew (hatched or solid) with the layer half transparent.
  void sekcja_kolorowania(std::string_view warstwa, bool z_kolorem, bool szrafura, int bez_koloru);

  void odswiez();
  /// Reloads one object's shape from the project (a restored version).
  void odswiez_obiekt(int64_t id);
  /// No shape of any vector layer selected.
  void odznacz_wszystko();
  /// Centres the map on a point lying on the object's shape; false when it has none.
  bool wysrodkuj_na(const kit::db::record& obiekt);

  /// The fields of the shape last clicked on the map; nothing when none.
  std::optional<ksztalt_kliku> klikniety() const;
};

}  // namespace dira
