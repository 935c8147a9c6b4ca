#pragma once
// Land-use classes of parcels (OFU, OZU, OZK and area) read into a table of the layout
// def_tab_uzytki: from the flat numbered attributes of a 2021 parcel, or from the linked
// class objects of a 2015 parcel; and the comparison of two versions of a parcel.

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace dira {

/// The classes of the parcel's current version in the project k.Database.
void dz_klu(const kontekst& k, int id, kit::mem::table& table);
/// The classes of the current version (arch_id <= 0) or of the archived version arch_id; 2021
/// rows are ordered by their sort key, their ids running from the parcel's id.
void dz_klu_wer(const kontekst& k, int id, kit::mem::table& table, int arch_id);
/// The 2021 flat classes of a row held in memory / of an attribute document (nothing without
/// a project).
void ob_klu(const kontekst& k, const kit::db::record& obj, kit::mem::table& table);
void attr_klu(const kontekst& k, const kit::json::doc* attr, kit::mem::table& table);
/// True when the two versions differ in area or in land-use classes; tolerant compares areas
/// to the square metre.
bool dz_rozne_pow_klu(const kit::json::doc* attr1, const kit::json::doc* attr2, bool tolerant);

}  // namespace dira
