#pragma once
// "WYKAZ WSPÓŁRZĘDNYCH" of a division: the new points in the order the window lists them, their
// coordinates with 2 decimals, under a head naming the unit and the precinct of the divided
// parcel and the work's id. The shipped template of the data folder prints it as dataset
// "frx_podzial".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/report/engine.h"
#include "kit/report/template.h"
#include "topology/podzial.h"

namespace dira {

struct kontekst;

/// What the list prints above its rows.
struct naglowek_wykazu {
  std::string jew;       ///< the cadastral unit's name
  std::string obreb;     ///< the precinct's name
  std::string id_pracy;  ///< the project's work id
};

/// The head for a parcel identifier: the unit's and precinct's names as the project records
/// them (the unit's from the TERYT base when the project has none), the work id of its options.
naglowek_wykazu naglowek_wykazu_wsp(const kontekst& k, std::string_view id_dz);

/// The shipped template of the list.
std::filesystem::path szablon_wykazu_wsp(const std::filesystem::path& dir_dane);

/// Runs the template over the points into `doc`.
bool przygotuj_wykaz_wsp(const std::vector<nowy_punkt>& punkty, const naglowek_wykazu& n,
                         const kit::report::report_template& t, kit::report::prepared_document& doc);

}  // namespace dira
