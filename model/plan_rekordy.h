#pragma once
// The members of a spatial-plan act's objects (the planning schema) the program reads by name:
// a drawing's link and legend, a formal document's title, date, authority and links.

#include <string>
#include <vector>

#include "kit/json/doc.h"

namespace dira {

struct rysunek_planu_rek {
  std::string lacze;    ///< the georeferenced raster of the sheet
  std::string legenda;  ///< the legend's picture or page
};
rysunek_planu_rek czytaj_rysunek_planu(const kit::json::doc* attr);

struct dokument_planu_rek {
  std::string tytul, data_wejscia, organ;
  /// "lacze", then the repeated "lacze_1", "lacze_2", … as the import keeps them, up to the
  /// first that is missing or empty.
  std::vector<std::string> lacza;
};
dokument_planu_rek czytaj_dokument_planu(const kit::json::doc* attr);

}  // namespace dira
