#pragma once
// Documents and technical surveys behind an object's version and its registration unit,
// gathered into a table of the layout def_tab_dok.

#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// Fills the table with the documents and surveys of the object (row id) and, when
/// jr_gml_id is given, of its registration unit; each document or survey once.
void ob_dokumenty(kit::db::store* client, int id, std::string_view jr_gml_id, kit::mem::table& table);

}  // namespace dira
