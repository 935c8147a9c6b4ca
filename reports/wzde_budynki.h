#pragma once
// The lists of changes of cadastral data (WZDE) for buildings and for premises over two
// states of a project: one row of `trap` per building (premises) that the new state changed,
// added or lost - told by the version starts of both states - with its register attributes in
// the old state beside the same attributes in the new one. Each state's links (parcels, units,
// addresses, buildings of a premises) are read in that state's own project.

#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

struct opcje_wzde_bud {
  /// The precinct identifier the objects' identifiers begin with; "" for every precinct.
  std::string obreb;
  /// Only the rows whose compared attributes differ (an object only in one state included
  /// unless all its compared values are empty).
  bool tylko_zmiany = true;
  /// The building kind printed as the digit code of the KŚT instead of its letter.
  bool kst_cyfra = false;
};

/// `trap` rebuilt with the columns of the buildings' (premises') list and its index "sort".
void tabela_wzde_bud(kit::mem::table& trap);
void tabela_wzde_lok(kit::mem::table& trap);

/// Fills `trap` with the list over the old and the new state; `k` gives the project's schema
/// and the user's address settings. The rows come ordered by the identifier of the building
/// (premises) in the new state, else in the old one. False when a state cannot be read.
bool raport_wzde_bud(const kontekst& k, kit::db::store& stary, kit::db::store& nowy, const opcje_wzde_bud& o,
                     kit::mem::table& trap);
bool raport_wzde_lok(const kontekst& k, kit::db::store& stary, kit::db::store& nowy, const opcje_wzde_bud& o,
                     kit::mem::table& trap);

/// The outline's vertices one per line, "x y" with 2 decimals, lines split by CR LF; the
/// arrays' first pair and every marker pair skipped; "" for fewer than three elements.
std::string geometria_txt(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace dira
