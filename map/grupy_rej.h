#pragma once
// The register groups of the parcels, as the register-group map works them out: each
// parcel's groups (its own "grupaRej", else grupy_rejestrowe_jednostki of its registration
// unit, the one answer every output gives) written into the parcel's attributes and TagStr and
// into the map layer's field grupa_rej, and every group seen kept in one text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "model/rekordy.h"

namespace dira {

/// What a run over the parcels with links wrote.
struct wynik_dzialek_rej {
  bool ok = true;
  std::string blad;  ///< the database's words when the parcels could not be written
  int dzialki = 0;   ///< parcels that got (or kept) a value
  /// Each parcel written and its value, in the order written (for a map layer filled after
  /// the caller's transaction went through).
  std::vector<std::pair<int64_t, std::string>> wartosci;
};

/// Every parcel with links, in one transaction (inside the caller's when there is one): the
/// value its attribute `pole` keeps, else what `z_jednostki` makes of the gml id of the
/// registration unit its link JRG2 names first (then kept in `pole`; "" leaves the parcel
/// out); the value also goes into TagStr. `przed` (when set) is told of each parcel before its
/// row is written (the caller's undo record; false stops the run as failed); `postep` hears of
/// the parcels done out of all, every 50.
wynik_dzialek_rej wstaw_wartosci_dzialek(kit::db::store& db, std::string_view pole,
                                         const std::function<std::string(const std::string& jednostka)>& z_jednostki,
                                         const std::function<bool(int64_t id)>& przed,
                                         const std::function<void(int64_t done, int64_t total)>& postep);

/// Writes the values into the shapes of the parcel layer whose id_obj they name (the field
/// grupa_rej is added when the layer lacks it); returns the shapes written.
int ustaw_grupa_rej(kit::gis::vector_layer& warstwa, const std::vector<std::pair<int64_t, std::string>>& wartosci);

struct wynik_grup_rej : wynik_dzialek_rej {
  std::string grupy;  ///< all groups seen: a blank, then each group followed by a blank
};

/// Works out the groups of every parcel with links, in one transaction. `grupy` is the project
/// option "grupy_rej" before the run ("" when absent); `warstwa` (may be null) is the parcel
/// layer of the map, which gets the field grupa_rej when it lacks it. `przed` (when set) is
/// told of each parcel before its row is written (the caller's undo record; false stops the
/// run as failed); `postep` hears of the parcels done out of all, every 50.
wynik_grup_rej wstaw_grupy_rej(kit::db::store& db, const kodek_obj& schemat, std::string grupy, kit::gis::vector_layer* warstwa,
                               const std::function<bool(int64_t id)>& przed = {},
                               const std::function<void(int64_t done, int64_t total)>& postep = {});

}  // namespace dira
