#pragma once
// Register attributes of parcels derived after a division and from geometry: the one-third
// area rule with the land-use classes of the largest new parcel, the area from the parcel's
// shape, and the removal of one link.

#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/rekordy.h"

namespace dira {

/// "" stays ""; any other text read as a number, rounded to 2 decimals and written with 2.
std::string zaokraglij_txt(std::string_view text);

/// The attribute document without its land-use members (OFU_n, OZU_n, ...), order kept.
kit::json::doc attr_bez_klu(const kit::json::doc& attr);

/// Recomputes the land-use classes of the largest new parcel into `attr` (its new area is
/// already there): the divided parcel's classes less those of the other new parcels (odejmij)
/// or its own, scaled to the new area, the rounding remainder on the biggest class.
void klu_po_podziale(const kontekst& k, int divided_id, const kit::json::doc* divided_attr, bool odejmij,
                     const std::vector<int>& new_ids, size_t largest, kit::json::doc& attr);

/// The one-third rule after a division: when the new parcels other than the largest have
/// together at most a third of the divided parcel's area, the largest gets the rest as its
/// area and recomputed classes, and the divided parcel is marked "podzial" = "1/3".
void dz_podzial_1_3(const kontekst& k, int divided_id, std::string_view new_ids, bool odejmij);

/// Sets the parcel's register area and its precision (under the names of `schemat`) from the
/// area of the row's polygon, reduced for the distortion of the grid `epsg`: "a" gives hectares
/// to 2 decimals and precision "2", anything else 4 decimals and "1". Nothing without a polygon
/// or attributes.
void dz_pow_z_geometrii(const kodek_obj& schemat, kit::db::record& rec, std::string_view dokladnosc,
                        std::string_view epsg);

/// Removes the link member `nazwa` from the row's Links (nothing when absent).
void ob_usun_link(kit::db::record& rec, std::string_view nazwa);

}  // namespace dira
