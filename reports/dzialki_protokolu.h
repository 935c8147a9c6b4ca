#pragma once
// The parcel rows both boundary protocols start from: one select of the register's data, rows
// of it read into a memory table, a parcel appended to the protocol's table.

#include <cstdint>
#include <string>

#include "common/kontekst.h"
#include "common/sql_mem.h"
#include "kit/memtable/table.h"
#include "reports/dane_raportu.h"

namespace dira {

/// The select (id, links, idd, ekw, nkw, pew, drp, uom, adr_dz) a protocol's tables start with;
/// the caller adds the where clause.
std::string select_dzialek_protokolu(const kontekst& k);

/// The select with `koniec` into `t`, the land-register texts kept whole (no column cuts them).
bool wybierz_dzialki_protokolu(const kontekst& k, kit::mem::table& t, const std::string& koniec,
                               const kit::db::params& p = {});

/// Appends the parcel `id` (the select's columns, read through s.trap4) to `cel` with `glowna`;
/// false when there is none.
bool dopisz_dzialke_protokolu(const kontekst& k, stan_raportu& s, kit::mem::table& cel, int64_t id, int64_t glowna);

/// The current row of `t` (being edited; columns idd, links) gets its precinct's name (from
/// s.tobr, else its key), its parcel number and its registration unit (jrg2, its number jr);
/// the unit's GML id, "" when the parcel names none.
std::string opisz_dzialke_protokolu(const kontekst& k, stan_raportu& s, kit::mem::table& t);

}  // namespace dira
