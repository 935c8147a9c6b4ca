#pragma once
// The memory table of survey points: the list of the points tab, and the comparison form the
// point reports fill (the previous state of each point beside it, with its shift).

#include "kit/memtable/table.h"

namespace dira {

/// Kind 1 is the comparison table of the reports (the previous state of each point beside it);
/// every other value builds the list kind 0 of the points tab.
inline constexpr int tabela_listy = 0;
inline constexpr int tabela_porownania = 1;

/// Closes the table and defines it anew, empty, as kind `typ`.
void make_tab_pkt(kit::mem::table& tt, int typ);

}  // namespace dira
