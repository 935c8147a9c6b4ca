#pragma once
// Register attributes of a parcel read off the main map: its land-use classes from the overlay
// with the land-use and classification contours, and its links to the boundary points at its
// vertices. Both change only the row in memory; saving it is the caller's. The objects behind
// the map's shapes are read from the project k.Database.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "model/klasouzytki.h"

namespace dira {

/// Recomputes the land-use classes (OFU_n, OZU_n, OZK_n, powierzchnia_n ...) of the parcel row
/// from the contour layers; areas are reduced for the distortion of the grid `epsg`. wyrownaj
/// scales the classes to the parcel's own area. False, with the row untouched, when the map has
/// no land-use layer, the row no polygon on the map, or no class was found.
bool dz_rozlicz_klu(const kontekst& k, kit::db::record& rec, bool wyrownaj, std::string_view epsg);
/// The same classes without writing them (hectares, whole square metres once `wyrownaj`), for a
/// caller that stores them its own way (2015: class objects); nullopt when dz_rozlicz_klu would
/// leave the row untouched.
std::optional<std::vector<klasa_uzytku>> dz_klasy_z_konturow(const kontekst& k, const kit::db::record& rec,
                                                             bool wyrownaj, std::string_view epsg);

/// Replaces the row's punktGranicyDzialki links by the boundary points lying at the vertices
/// of its shape, in vertex order; returns one "Brak punktu granicznego (x, y)" line (CR LF) per
/// vertex without a point. "" and the row untouched when it has no shape on the map.
std::string dz_przypisz_pkt_gr(const kontekst& k, kit::db::record& rec);

}  // namespace dira
