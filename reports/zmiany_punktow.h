#pragma once
// The changes report of boundary points over two states of a project: one row of `trap` (the
// comparison form of the points table) per boundary point the new state changed, added or
// lost - told by the version starts - with its number, coordinates, codes and survey
// documentation old beside new and its shift. Each state's codes and documentation are read
// in that state's own project (its survey points, its documents).

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// A shift counts from this distance on in either coordinate (metres).
inline constexpr double tolerancja_przesuniecia = 0.005;

/// Fills `trap` with the points of `stary` beside those of `nowy`, ordered by number; with
/// `tylko_zmiany` only the points whose number, a coordinate (by more than the tolerance), a
/// code or the documentation differ. `k` gives the schema and the settings. False when a
/// state cannot be read.
bool raport_zmian_pkt(const kontekst& k, kit::db::store& stary, kit::db::store& nowy, bool tylko_zmiany,
                      kit::mem::table& trap);

}  // namespace dira
