#pragma once
// Owners, holders and lessees of a registration unit read from the share objects that link
// to it, into tables of the owners layout def_tab_wlasc; register groups of a parcel; and
// the leases of a parcel. A share belongs to every unit its link array names. Every query
// reads the project k.Database with the context's display settings; without a project the
// tables stay empty.

#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace dira {

/// Which shares of a unit jr_wl_wd reads and what it writes of them.
struct opcje_udzialow {
  bool wlasciciele = true;         ///< ownership shares; false: holding shares
  bool z_adresami = false;         ///< the subjects' addresses into `adres`
  std::string sufiks_linku = "G";  ///< the alternative link of a share to its unit is "JR" + this
  std::string udzial_gml_id;       ///< owners only: just this share
  bool tylko_id = false;           ///< no share columns and no names, the subjects' ids only
  bool scal = false;               ///< later rows naming the same subjects are dropped
};

/// One row per share of the unit, its subjects described as text.
void jr_wl_wd_ext(const kontekst& k, std::string_view unit_gml_id, const opcje_udzialow& o, kit::mem::table& table);
/// jr_wl_wd_ext with no single share, tylko_id and scal off.
void jr_wl_wd(const kontekst& k, std::string_view unit_gml_id, opcje_udzialow o, kit::mem::table& table);
/// One row per subject (persons' data in separate columns) for the exports (udzial_gml_id,
/// tylko_id and scal play no part); the two spouses of a marriage have its object id in id2.
void jr_wl_wd_eksport(const kontekst& k, std::string_view unit_gml_id, const opcje_udzialow& o,
                      kit::mem::table& table);

/// Which parties jr_strony lists and how.
struct opcje_stron {
  bool wlasciciele = false;      ///< the owners of the unit
  bool wladajacy = false;        ///< the holders of the unit
  bool dzierzawcy = false;       ///< the lessees of the parcel
  bool lacz_malzenstwa = false;  ///< spouses at one address share a row
  bool koresp = false;           ///< the correspondence address fills the main columns
  bool imiona_rodzicow = false;  ///< parents' names behind persons' names
};
/// Party rows of the unit and the parcel, one row per person or institution. The table must
/// be laid out by def_tab_wlasc.
void jr_strony(const kontekst& k, std::string_view parcel_gml_id, std::string_view unit_gml_id, const opcje_stron& o,
               kit::mem::table& table);

/// The register groups of a land registration unit, each once, in the order found: the unit's
/// own group; for a unit of a whole group (one character) or of none, the subgroup (else the
/// group) of each of its shares; when no record names a group, the groups its owners' statuses
/// put it in. Every output that shows a parcel's group reads it through these functions.
std::vector<std::string> grupy_rejestrowe_jednostki(const kontekst& k, std::string_view unit_gml_id);
/// The parcel's register group text: its own "grupaRej" (kept by the register-group map), else
/// the groups of the unit its link JRG2 names first, joined by blanks; "" when none.
std::string grupa_rejestrowa_dzialki(const kontekst& k, const kit::json::doc* attr, const kit::json::doc* links);
std::string grupa_rejestrowa_dzialki(const kontekst& k, int parcel_id);
/// grupa_rejestrowa_dzialki as ";" followed by each group and ";" (";7.1;7.2;"), for marking
/// by a pattern ";code;".
std::string dz_grupy_rej(const kontekst& k, int parcel_id);
/// The leases of a parcel (2015 projects): `result` describes every lease, one per line;
/// the table receives one row per lease share. A 2021 project leaves both empty / untouched.
void dz_dzierzawy(const kontekst& k, std::string& result, std::string_view parcel_gml_id, kit::mem::table& table);

}  // namespace dira
