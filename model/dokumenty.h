#pragma once
// Documents and technical surveys behind an object's version and its registration unit,
// gathered into a table of the layout def_tab_dok.

#include <string_view>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// Fills the table with the documents and surveys of the object (row id) and, when
/// jr_gml_id is given, of its registration unit, in the project k.Database; each document or
/// survey once.
void ob_dokumenty(const kontekst& k, int id, std::string_view jr_gml_id, kit::mem::table& table);

}  // namespace dira
