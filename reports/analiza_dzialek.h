#pragma once
// The parcel area analysis: each parcel's recorded area beside the area of its map shape
// (reduced for the grid's distortion at its centroid) and their difference, and at the deeper
// levels what its boundary points say of sources, accuracy, stabilisation and survey
// documentation, and how many vertices and boundary points it has.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/value.h"
#include "reports/dane_raportu.h"

namespace dira {

struct zakres_analizy_dz {
  /// nullopt: every parcel; else the parcels of these object ids (the list's selection).
  std::optional<std::vector<int64_t>> zaznaczone;
  /// The template's option "ana": "0" areas, "1" with the boundary points' codes, "2" also
  /// the counts of vertices and boundary points.
  std::string ana = "0";
  /// The project's coordinate system ("2178"), for the distortion of areas.
  std::string epsg;
};

enum class wynik_analizy_dz {
  ok,
  brak_warstwy,  ///< the map has no parcel layer: no report
  blad_odczytu,  ///< the project could not be read
  przerwano,
};

/// Fills s.trap with one row per parcel in the project's order. No object mark is written.
/// With the user's setting metry the recorded area, the computed area and their difference
/// are in whole square metres, otherwise in hectares; roznica2 and pew_mat_ha are hectares.
wynik_analizy_dz analiza_dzialek(const kontekst& k, stan_raportu& s, const zakres_analizy_dz& z,
                                 const kit::progress& postep = {});

/// The codes of a set of boundary points as the analysis lists them: 1 to 6 as they are, 0,
/// an empty or unreadable code as 0, other numbers left out; ascending, joined by ", ".
std::string kody_punktow_txt(const std::vector<std::string>& kody);

}  // namespace dira
