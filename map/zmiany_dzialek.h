#pragma once
// The changes of the parcel layout made after a date, for the atlas's "podziały" frames: the
// parcels as they stood before (rebuilt from their archived versions) and after (the current
// ones whose version began after the date), linked where an old and a new parcel overlap by
// more than 1.49 m²; each linked group a division (one old, more new), a merger (more old, one
// new) or both. Everything is held in memory: the project is only read.

#include <memory>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/value.h"

namespace dira {

enum class rodzaj_zmiany { podzial, scalenie, scalenie_i_podzial };

/// One change that gets a sheet.
struct zmiana_dzialek {
  rodzaj_zmiany rodzaj = rodzaj_zmiany::podzial;
  std::string idd;                                  ///< the sheet's parcel: the anchor's idDzialki
  std::unique_ptr<kit::gis::shape> kotwica;         ///< the parcel the sheet is laid around
  std::vector<std::unique_ptr<kit::gis::shape>> nowe;  ///< the group's new parcels, in group order
  std::vector<std::string> stare_idd, nowe_idd;     ///< the group's parcels, in group order
};

/// The date after which changes count: the project option rap_wzde_arch_data_od, else the date
/// of the last GML import (data_imp before its first ";"), else now.
kit::date_time data_zmian(std::string_view rap_wzde_arch_data_od, std::string_view data_imp);

/// The changes after `od` that get a sheet, in the order their groups are met.
std::vector<zmiana_dzialek> zmiany_dzialek(kit::db::store& db, kit::date_time od);

}  // namespace dira
