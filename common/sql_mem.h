#pragma once
// Query results into memory tables, and the fixed table layouts the register queries fill.

#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// What a load of a select into a memory table came to.
struct wynik_sql {
  bool ok = false;
  /// The select failed on the project (the user is told "Wystąpił błąd połączenia z bazą
  /// danych!"); false when there was simply no project.
  bool blad_bazy = false;
  explicit operator bool() const { return ok; }
};

/// Loads the rows of a select on the project `client` into `table`, rebuilding its columns
/// from the result. See sql_do_mem_rest.
wynik_sql sql_do_mem(kit::db::store* client, kit::mem::table& table, std::string_view sql,
                     const kit::db::params& p = {});
/// As sql_do_mem, then builds the indexes of a comma list ("#id,gml_id": "#" = primary unique).
wynik_sql sql_do_mem_idx(kit::db::store* client, kit::mem::table& table, std::string_view sql,
                         std::string_view indexes, const kit::db::params& p = {});
/// As sql_do_mem_idx, and adds empty extra columns after the result's ("x#f,y#f", "jest#i").
wynik_sql sql_do_mem_kol(kit::db::store* client, kit::mem::table& table, std::string_view sql,
                         std::string_view indexes, std::string_view extra, const kit::db::params& p = {});

/// The worker of the three above. No store: the table is closed with no columns, not ok. A
/// failed select (blad_bazy) leaves the table as it was.
/// Texts become text columns of 250 characters (memo for "attr", "links", names beginning
/// "m_" and the names of `memo`: a column is memo when its upper-cased name occurs anywhere in
/// the upper-cased list "nazwa,adres"); integers 32-bit integers; JSON memo; modification
/// stamps date-times; creation stamps and arrays get no column.
wynik_sql sql_do_mem_rest(kit::db::store* client, kit::mem::table& table, std::string_view sql,
                          std::string_view indexes, std::string_view extra, const kit::db::params& p = {},
                          std::string_view memo = {});

// --- fixed layouts: each closes the table, lays it out and opens it empty ---
void def_tab_wlasc(kit::mem::table& table);   ///< owners and other parties
void def_tab_uzytki(kit::mem::table& table);  ///< land-use and classification contours
void def_tab_pow(kit::mem::table& table);     ///< area items of premises
void def_tab_dok(kit::mem::table& table);     ///< documents of objects, ordered by `data`
void def_tab_bud(kit::mem::table& table);     ///< buildings
void def_tab_lok(kit::mem::table& table);     ///< premises

}  // namespace dira
