#pragma once
// The new state of a division taken from another project file: its parcels whose version is
// newer than the open project's (or which the open project lacks) become the rows of `trap3`,
// one per land use, as the new-state file gives them. The other file is opened read-only: it
// is neither locked for others nor changed, and no account signs in to it.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/shape.h"
#include "kit/memtable/table.h"

namespace dira {

/// A shape of the open project's parcel layer, for finding where a new parcel came from.
struct dzialka_dotychczasowa {
  std::string idd;
  std::unique_ptr<kit::gis::shape> ksztalt;
};

/// The identifier of the old parcel a new parcel of shape `nowa` came from: the first whose
/// intersection with it differs from the new parcel's area by less than 45 % of it and which is
/// not smaller than the new parcel by 2 m2 or more; "" when none.
std::string znajdz_dz_dot(const kit::gis::shape& nowa, const std::vector<dzialka_dotychczasowa>& stare);

/// A register area text in `uom` ("a", "m2", else hectares; "," read as ".") in whole square metres,
/// to the are when `ary` (ties to even).
int64_t pole_m2_z_zapisu(std::string_view pole, std::string_view uom, bool ary);

struct stan_z_projektu {
  int wierszy = 0;                       ///< rows appended to trap3
  std::vector<std::string> bez_starej;   ///< new parcels no old parcel was found for
};

/// Appends to `trap3` the new state read from the project file `plik` for parcels of type
/// `typ` of the open project k.Database. The message the surveyor is shown when the file is
/// missing or cannot be read as a project.
std::expected<stan_z_projektu, std::string> stan_nowy_z_projektu(const kontekst& k, const std::filesystem::path& plik,
                                                                  const std::string& typ, kit::mem::table& trap3);

}  // namespace dira
