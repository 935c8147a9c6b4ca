#pragma once
// The data of the buildings-and-premises lists: one row per building and per independent
// premises with its identifier and its sort key, KW numbers (a building without its own takes
// those of its parcels), attributes, the identifier of its registration unit and its address
// lines; and the owner filter, which keeps the buildings and premises whose registration unit
// (a building without one: the land unit of its first parcel that names one) is among the units
// of the chosen subject's shares. Units and links are compared as whole GML ids.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

/// Lays out `tbud`: id, gml_id, idb, idb_sort, kw, funkcja, kst, status, pow_z, pow_uz, dzzab
/// (the parcels' GML ids, ";" after each), adr (the addresses' GML ids, likewise), jrb (the
/// unit's GML id), ijr (its identifier), adrt (the address lines).
void def_tab_budynki_listy(kit::mem::table& tbud);
/// Lays out `tlok`: id, gml_id, idl, idl_sort, kw, rodzaj, pow_uz, nr_kond, l_pom, pow_pom,
/// dod_inf, adr, jrl, bud (the building's GML id), ijr, adrt.
void def_tab_lokale_listy(kit::mem::table& tlok);

/// Which buildings and premises a load keeps.
struct filtr_budynkow {
  /// Only those of one subject ("będące własnością:"); the subject's row id, nothing when none
  /// was chosen: then nothing is kept (never the units of an earlier choice).
  bool wlasciciel = false;
  std::optional<int64_t> podmiot;
};

/// The registration units the filter keeps; nothing for "all".
std::optional<std::set<std::string>> jednostki_filtra(const kontekst& k, const filtr_budynkow& f);

/// Fills `tbud` (laid out anew) with the buildings kept by `jednostki` (all when nothing),
/// ordered by idb_sort; only the building of row id `idbud` when idbud >= 1. False without a
/// project or when the select failed.
bool zaladuj_budynki(const kontekst& k, kit::mem::table& tbud, const std::optional<std::set<std::string>>& jednostki,
                     int64_t idbud = 0);
/// Fills `tlok` likewise with the premises, ordered by idl_sort; a premises without a unit is
/// dropped by the owner filter.
bool zaladuj_lokale(const kontekst& k, kit::mem::table& tlok, const std::optional<std::set<std::string>>& jednostki);

/// The sort key of a building identifier: from its 10th character, each dot replaced by
/// (24 - length) zeros, at most six (no dots left for 24 characters or more).
std::string klucz_sort_budynku(std::string_view idb);
/// The sort key of a premises identifier: from its 15th character, each dot replaced by
/// (34 - length) zeros, at most eighteen.
std::string klucz_sort_lokalu(std::string_view idl);

}  // namespace dira
