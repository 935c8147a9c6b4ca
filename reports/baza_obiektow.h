#pragma once
// The object browser "Baza obiektów": every object of the project but the labels and leader
// lines, ordered by class, with its identifier, code, life-cycle dates and survey documents.

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// Fills `t` (id, typ, gml_id, kod, idm, start_ob, verstart, koniec_ob, verkoniec; the dates
/// "" when missing, idm null); false when the project cannot be read.
bool zaladuj_baze(kit::db::store* db, kit::mem::table& t);

}  // namespace dira
