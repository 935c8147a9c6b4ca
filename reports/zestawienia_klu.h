#pragma once
// The land-use class summaries: one row per land-use symbol with the area summed over the
// chosen parcels, or one row per class of each chosen parcel with the parcel's precinct,
// commune, number, area, land register, registration unit and address. The parcels are chosen
// by precinct, by the parcel list's selection, by an owner or holder and by land uses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "reports/dane_raportu.h"

namespace dira {

/// The land-use codes the summaries offer, in the order offered.
const std::vector<std::string>& kody_uzytkow_zestawien();

struct zakres_klu {
  std::string obreb;  ///< a precinct's name from tobr; "" for every precinct
  /// nullopt: every parcel; else only the parcels of these object ids (the list's selection).
  std::optional<std::vector<int64_t>> zaznaczone;
  /// GML ids of the subjects whose parcels count: as owner, as holder ("" none). With either
  /// given only the parcels they own or hold count, none when they have none.
  std::string wlasciciel, wladajacy;
  /// Only the classes of these land uses ("R", "Ls" ...) count; empty: every class.
  std::vector<std::string> uzytki;
  bool adr = false;  ///< detailed list: the column adr (template option adr=1)
  bool zdn = false;  ///< detailed list: the column lp numbered 1 to 8 (template option zdn=1)
};

/// The summary: s.trap2 the chosen parcels (id, idd), s.trap one row per symbol (ozn, pow_ew)
/// in the order first met, s.suma_kl their sum (hectares, or square metres with the user's
/// setting metry). False when the project cannot be read.
bool zest_klasouzytkow(const kontekst& k, stan_raportu& s, const zakres_klu& z);

/// The detailed list: s.trap2 the chosen parcels, s.trap one row per counted class ordered by
/// parcel number, s.suma_kl as above.
bool zest_klasouzytkow_szczegolowe(const kontekst& k, stan_raportu& s, const zakres_klu& z);

}  // namespace dira
