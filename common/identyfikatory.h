#pragma once
// Parts of dotted register identifiers ('146501_1.0001.AR_1.123/4') and the fixed-width
// sort keys of parcels and survey points. Keys are three 20-character fields compared as
// plain texts, so right-aligned digit runs order as numbers ('2' before '10').

#include <string>
#include <string_view>

namespace dira {

/// The parts of a dotted identifier id_dz_czesc gives.
enum class czesc_id {
  calosc,         ///< the identifier as it is
  prefiks,        ///< up to and including the last dot
  numer,          ///< the parcel number (with its "AR_" map sheet when asked)
  obreb_i_numer,  ///< the precinct and the number
};

/// A part of a dotted identifier. `ar_map` is the user's choice to show parcel numbers with
/// their map sheet (kontekst::ar_map). An identifier without dots comes back unchanged.
std::string id_dz_czesc(std::string_view identifier, czesc_id czesc, bool ar_map);

/// Sort key of a parcel identifier or number: prefix, number and sub-number, each
/// right-aligned in 20 characters.
std::string klucz_sort_dz(std::string_view identifier);
/// As klucz_sort_dz for a stored parcel key: a key starting with "#" carries its unit in
/// characters 2-7, and the letter "G" of the number is ignored ('12G' sorts with '12').
std::string klucz_sort_idd(std::string_view key);
/// Sort key of a survey point number: prefix and digits right-aligned, suffix left-aligned.
std::string klucz_sort_pkt(std::string_view number);
/// The items of a comma list of parcels ordered by klucz_sort_idd, each listed once, joined
/// by ", "; "" for a blank list.
std::string sortuj_nr_dz_txt(std::string_view list);

}  // namespace dira
