#pragma once
// The variables of report templates: every [name] that is neither a dataset column nor a
// built-in gets its text here, from the current rows of the report tables, the owners,
// holders and land-use classes loaded for them, the option stores, the report's counters and
// sums, and the project's objects. A name nobody knows gives "". Lists join their items with
// CR LF.

#include <functional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "reports/dane_raportu.h"

namespace dira {

struct zrodla_zmiennych {
  /// The numbers of the neighbouring parcels of an object (the map's neighbour search).
  std::function<std::string(int64_t id)> dz_sas;
  /// The user-defined project information: one row of pairs n1/v1, n2/v2 ... (may be null).
  kit::mem::table* tuser_info = nullptr;
};

/// The text of the variable. "lpp_ust" raises s.lpp; some names reload s.t_kl, s.t_wl, s.t_wd,
/// s.tmp or s.t_dz as they read them. Never throws.
std::string wartosc_zmiennej(const kontekst& k, stan_raportu& s, std::string_view nazwa,
                             const zrodla_zmiennych& z = {});

}  // namespace dira
