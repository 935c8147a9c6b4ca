#pragma once
// The buildings in the 3D view: each building's shape extruded by its above-ground storeys,
// 3 m a storey, 3 m when the number is missing or no number.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/scene3d.h"

namespace dira {

/// The extrusion of a building with that storey text.
double wysokosc_budynku(std::string_view kondygnacje);

/// Every building's extrusion by its row id, from one select over the project's buildings.
std::unordered_map<int64_t, double> wysokosci_budynkow(kit::db::store& db);

/// The blocks of the building layer's area shapes (their "id_obj" looked up in `wysokosci`, 3 m
/// when not there), grey with light grey outlines, on the ground.
std::vector<kit::gis::block_3d> bryly_budynkow(kit::gis::vector_layer& budynki,
                                               const std::unordered_map<int64_t, double>& wysokosci);

}  // namespace dira
