#pragma once
// The options of the points tab: the text export of points, the points' own data given to new
// points, the list's filter, the boundary points' update and the downloads.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the text export of the points' list: the columns, the separator (1 tab, 2 blank,
// 3 ";", 4 ","), all points or the marked ones, the number's form (1 full, 2 precinct.number,
// 3 number) ---
inline constexpr wpis_opcji<bool> exp_ptxt_nr{"Exp_ptxtNr", serwer, true};
inline constexpr wpis_opcji<bool> exp_ptxt_x{"Exp_ptxtX", serwer, true};
inline constexpr wpis_opcji<bool> exp_ptxt_y{"Exp_ptxtY", serwer, true};
inline constexpr wpis_opcji<bool> exp_ptxt_z{"Exp_ptxtZ", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_kod{"Exp_ptxtKod", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_uwagi{"Exp_ptxtUwagi", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_spd{"Exp_ptxtspd", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_isd{"Exp_ptxtisd", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_stb{"Exp_ptxtstb", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_operat{"Exp_ptxtoperat", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_ozr{"Exp_ptxtozr", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_kat{"Exp_ptxtKat", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_lokid{"Exp_ptxtLokid", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_dod{"Exp_ptxtDod", serwer, false};
inline constexpr wpis_opcji<bool> exp_ptxt_nazwy{"Exp_ptxtNazwy", serwer, false};
inline constexpr wpis_opcji<int> exp_ptxt_sep{"Exp_ptxtSep", serwer, 1};
inline constexpr wpis_opcji<bool> exp_ptxt_all{"Exp_ptxtAll", serwer, true};
inline constexpr wpis_opcji<int> exp_ptxt_nr_cut{"Exp_ptxtNrCut", serwer, 1};

// --- the data new points get: the survey work, the category, the remarks, and the indexes of
// the kinds chosen (the source, the accuracy, the stabilisation) ---
inline constexpr wpis_opcji<std::string_view> pkt_o_operat{"pkt_o_operat", projekt, ""};
inline constexpr wpis_opcji<std::string_view> pkt_o_kat{"pkt_o_kat", projekt, ""};
inline constexpr wpis_opcji<std::string_view> pkt_o_uwagi{"pkt_o_uwagi", projekt, ""};
inline constexpr wpis_opcji<int> pkt_o_spd{"pkt_o_spd", projekt, 0};
inline constexpr wpis_opcji<int> pkt_o_isd{"pkt_o_isd", projekt, 0};
inline constexpr wpis_opcji<int> pkt_o_stb{"pkt_o_stb", projekt, 0};

// --- the list ("{}" the user id) ---
/// The list filtered by the find box (1) or not.
inline constexpr wpis_opcji<int> pkt_find{"pkt_find{}", serwer, 0};
/// The TVEX import: the points' markers of the old and the new state, their numbers.
inline constexpr wpis_opcji<bool> tvimp_pkt_ozr1{"tvimp_pkt_ozr1{}", serwer, false};
inline constexpr wpis_opcji<bool> tvimp_pkt_ozr2{"tvimp_pkt_ozr2{}", serwer, false};
inline constexpr wpis_opcji<bool> tvimp_pkt_nr{"tvimp_pkt_nr{}", serwer, false};
/// The boundary points' update: the deviation allowed (cm) and the survey work's points only.
inline constexpr wpis_opcji<int> odch_pkt{"odch_pkt{}", serwer, 15};
inline constexpr wpis_opcji<bool> punkty_gra_operat{"punkty_gra_operat{}", serwer, true};

// --- the point reports: the range (1 every point, 2 the selected ones) and whether new points
// of a list take their own number as the identifier ---
inline constexpr wpis_opcji<int> rap_pkt_zakres{"Rap_pkt_zakres", serwer, 2};
inline constexpr wpis_opcji<bool> rap_pkt_id_dot{"Rap_pkt_id_dot", serwer, false};

// --- the downloads ---
/// The address points asked of the WFS service (else of the WMS).
inline constexpr wpis_opcji<bool> pkt_wfs{"pkt_wfs", serwer, false};

}  // namespace dira::opc
