#pragma once
// The county table of the main window: counties with their register base names and
// coordinate zones, from the account server's shared record "teryt_csv".

#include "kit/memtable/table.h"

namespace dira {

/// Its columns: pow county name, ter TERYT code, bdt, ges, egb, bds register base names,
/// uk, uks zone meridians, o.
inline constexpr const char* kolumny_teryt_csv = "pow!50,ter!4,bdt!20,ges!20,egb!20,bds!20,uk!5,uks!5,o!1";

/// Fills the table from the shared record; false, and the table left as it was, when the
/// record cannot be fetched.
bool zaladuj_teryt_csv(kit::mem::table& tabela);

}  // namespace dira
