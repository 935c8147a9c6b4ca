#pragma once
// Object geometry rewritten in another national system: the X/Y arrays of a row recomputed
// point by point through a transformer, and the price-register objects brought into PL-1992.

#include <string_view>
#include <vector>

#include "common/uklady_transform.h"
#include "kit/db/store.h"

namespace dira {

/// What przelicz_geometrie did with one object.
enum class wynik_geometrii {
  przeliczona,   ///< the arrays were rewritten
  bez_zmian,     ///< nothing to transform (fewer than three entries, X and Y of different lengths)
  poza_ukladem,  ///< some point lies outside the source system; the arrays are left as they were
};

/// Recomputes the arrays (X northings, Y eastings, as the transformer's x and y) in place.
/// A circle (kind 5) gets its centre moved and its radius X[3] re-derived from the moved centre
/// and the moved image of (X[2] + X[3], Y[2]); any other shape gets every pair from index 2
/// on, each marker above 1e19 skipped together with the code after it. Heights go in as 0;
/// Z and M are not the business of this function. The arrays change only as a whole: when the
/// transformer reports a point outside its system, none of them is written.
wynik_geometrii przelicz_geometrie(std::vector<double>& x, std::vector<double>& y, Ttransf_m_ukladami& t);
/// The same on the row's X and Y columns.
wynik_geometrii przelicz_geometrie(kit::db::record& o, Ttransf_m_ukladami& t);

struct wynik_rcn_na_1992 {
  bool wyslane = false;  ///< a known source system and every batch sent
  int przeliczone = 0;   ///< objects rewritten
  int poza_ukladem = 0;  ///< objects left unchanged because a point lay outside the source system
};

/// Brings the objects of "RCN_Dzialka", "RCN_Budynek" and "RCN_Lokal", in this order, from the
/// system of the EPSG code z_epsg into PL-1992 (2180): one batch and one transformer per
/// class, only the X and Y fields read and written. A code outside the national table changes
/// nothing (wyslane false).
wynik_rcn_na_1992 rcn_na_1992(kit::db::store& db, std::string_view z_epsg);

}  // namespace dira
