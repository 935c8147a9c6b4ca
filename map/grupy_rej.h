#pragma once
// The register groups of the parcels, as the register-group map works them out: each
// parcel's groups (from its own "grupaRej", else from its registration unit in 2021 projects
// or from the unit's shares in 2015 ones) written into the parcel's attributes and TagStr and
// into the map layer's field grupa_rej, and every group seen kept in one text.

#include <string>

#include "kit/db/store.h"
#include "kit/gis/layer.h"

namespace dira {

struct wynik_grup_rej {
  bool ok = true;
  std::string blad;     ///< the database's words when the parcels could not be written
  int dzialki = 0;      ///< parcels that got (or kept) a group
  std::string grupy;    ///< all groups seen: a blank, then each group followed by a blank
};

/// Works out the groups of every parcel with links, in one transaction. `grupy` is the project
/// option "grupy_rej" before the run ("" when absent); `warstwa` (may be null) is the parcel
/// layer of the map, which gets the field grupa_rej when it lacks it.
wynik_grup_rej wstaw_grupy_rej(kit::db::store& db, bool gml2021, std::string grupy, kit::gis::vector_layer* warstwa);

}  // namespace dira
