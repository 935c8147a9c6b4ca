#pragma once
// Buildings, independent premises and their ancillary rooms as rows of the layouts
// def_tab_bud, def_tab_lok and def_tab_pow, with their parcels, units and addresses; and the
// one-line text of a property address. Code texts of buildings are in model/slowniki.h. The
// queries read the project k.Database with the context's settings.

#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace dira {

/// Appends and posts one building row for a building row held in memory (Attr and Links).
void bud_wiersz(const kontekst& k, const kit::db::record& obj, kit::mem::table& table, std::string_view nr_dz);
/// The buildings standing on the parcel (matched by its whole GML_Id in the building's parcel
/// link), each with nr_dz; the table is laid out anew.
void dz_budynki(const kontekst& k, std::string_view parcel_gml_id, kit::mem::table& table, std::string_view nr_dz);
/// Appends and posts one premises row.
void lok_wiersz(const kontekst& k, const kit::db::record& obj, kit::mem::table& table);
/// The premises of the building (ordered by identifier), or of the whole project when
/// building_gml_id is empty, with their addresses and registration units. Not ok when the
/// select failed (blad_bazy: the user is told) or there is no project.
wynik_sql bud_lokale(const kontekst& k, kit::mem::table& table, std::string_view building_gml_id);
/// The ancillary rooms of the premises with that row id; the table is laid out anew.
void lok_pom_przynalezne(const kontekst& k, int premises_id, kit::mem::table& table);
/// One line of an address object's attributes (Attr) as the building and premises lists give
/// it, in the project's attribute names; no post office.
std::string adres_budynku_txt(const kontekst& k, const kit::json::doc* attr);
/// One-line text of the property address with that GML_Id; "" when none.
std::string adres_nier_txt(const kontekst& k, std::string_view gml_id);

}  // namespace dira
