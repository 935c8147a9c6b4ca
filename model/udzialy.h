#pragma once
// Owners, holders and lessees of a registration unit read from the share objects that link
// to it, into tables of the owners layout def_tab_wlasc; register groups of a parcel; and
// the leases of a parcel. A share belongs to every unit its link array names.

#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// One row per share of the unit (owners: ownership shares, else holding shares), its
/// subjects described as text. link_suffix forms the alternative link "JR" + suffix. With
/// share_gml_id (owners only) just that share is read; ids_only leaves out the share columns
/// and names; merge drops later rows naming the same subjects.
void jr_wl_wd_ext(kit::db::store* client, std::string_view unit_gml_id, bool owners, bool with_addresses,
                  kit::mem::table& table, std::string_view link_suffix, std::string_view share_gml_id = {},
                  bool ids_only = false, bool merge = false);
/// jr_wl_wd_ext with no single share, ids_only and merge off.
void jr_wl_wd(kit::db::store* client, std::string_view unit_gml_id, bool owners, bool with_addresses,
              kit::mem::table& table, std::string_view link_suffix);
/// One row per subject (persons' data in separate columns) for the exports.
void jr_wl_wd_eksport(kit::db::store* client, std::string_view unit_gml_id, bool owners, bool with_addresses,
                      kit::mem::table& table, std::string_view link_suffix);

/// Party rows of the unit: owners, holders and the lessees of the parcel, one row per person
/// or institution. The table must be laid out by def_tab_wlasc.
void jr_strony(kit::db::store* client, std::string_view parcel_gml_id, std::string_view unit_gml_id, bool owners,
               bool holders, bool lessees, bool merge_spouses, bool correspondence, bool parents_names,
               kit::mem::table& table);

/// ";" followed by each register group and subgroup of the parcel's unit (and, for a unit of
/// a one-character group, of its shares), each followed by ";".
std::string dz_grupy_rej(int parcel_id);
/// The leases of a parcel (2015 projects): `result` describes every lease, one per line;
/// the table receives one row per lease share. A 2021 project leaves both empty / untouched.
void dz_dzierzawy(std::string& result, kit::db::store* client, std::string_view parcel_gml_id, kit::mem::table& table);

}  // namespace dira
