#pragma once
// The parcel index: one row per parcel of the project in the report table "raport", ordered
// by parcel number, with its precinct, land-register number, registration unit and area.

#include <string>

#include "common/kontekst.h"
#include "reports/dane_raportu.h"

namespace dira {

struct zakres_skorowidza {
  std::string obreb;           ///< a precinct's name from tobr; "" for every precinct
  bool tylko_zaznaczone = false;  ///< only the parcels selected in the parcel list
  bool grupa_rej = false;      ///< the template's option gruparej=1: the column grupa_rej
};

/// Fills s.trap and s.suma_pow_ew; false when the project cannot be read. A precinct name
/// that tobr lacks leaves the report empty.
bool skorowidz_dzialek(const kontekst& k, stan_raportu& s, const zakres_skorowidza& z);

}  // namespace dira
