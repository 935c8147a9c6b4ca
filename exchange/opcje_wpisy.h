#pragma once
// The options of the exports and imports: the text export of points, the SHP, TIFF and DXF
// exports, the lists of chosen parties, the comparison of two projects, the map export to the
// mobile app, the KW import.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the comparison of two projects: the classes compared ("{}" the user id) ---
inline constexpr wpis_opcji<bool> diffgml_wl{"diffgml_wl{}", serwer, false};
inline constexpr wpis_opcji<bool> diffgml_egib{"diffgml_egib{}", serwer, true};
inline constexpr wpis_opcji<bool> diffgml_gesut{"diffgml_gesut{}", serwer, true};
inline constexpr wpis_opcji<bool> diffgml_bdot{"diffgml_bdot{}", serwer, true};

// --- the text export of points: the columns, all or the marked ones, the number's form (1
// full, 2 precinct.number, 3 number), the separator (1 tab, 2 blank, 3 ";", 4 ",") ---
inline constexpr wpis_opcji<bool> exp_txt_nr{"Exp_txtNr", serwer, true};
inline constexpr wpis_opcji<bool> exp_txt_x{"Exp_txtX", serwer, true};
inline constexpr wpis_opcji<bool> exp_txt_y{"Exp_txtY", serwer, true};
inline constexpr wpis_opcji<bool> exp_txt_z{"Exp_txtZ", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_ozr{"Exp_txtOzr", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_stb{"Exp_txtStb", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_zrd{"Exp_txtZrd", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_bpp{"Exp_txtBpp", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_rzg{"Exp_txtRzg", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_spg{"Exp_txtSpg", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_dod{"Exp_txtdod", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_spd{"Exp_txtSpd", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_isd{"Exp_txtIsd", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_nazwy{"Exp_txtNazwy", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_zero{"Exp_txtZero", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_idd{"Exp_txtidd", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_dz{"Exp_txtdz", serwer, false};
inline constexpr wpis_opcji<bool> exp_txt_all{"Exp_txtAll", serwer, true};
inline constexpr wpis_opcji<int> exp_txt_nr_cut{"Exp_txtNrCut", serwer, 1};
inline constexpr wpis_opcji<int> exp_txt_sep{"Exp_txtSep", serwer, 1};

// --- the SHP exports: of parcels and of buildings with their parties the variant and the
// separator of the parties (1 ","), of a layer the fields chosen ("{}" the layer, then the
// attribute) and the x/y attributes; the TIFF's resolution ---
inline constexpr wpis_opcji<int> exp_shp_war{"exp_shp_war", serwer, 0};
inline constexpr wpis_opcji<int> exp_shp_sep{"exp_shp_sep", serwer, 0};
inline constexpr wpis_opcji<int> exp_shp_war_bud{"exp_shp_war_bud", serwer, 0};
inline constexpr wpis_opcji<int> exp_shp_sep_bud{"exp_shp_sep_bud", serwer, 0};
inline constexpr wpis_opcji<std::string_view> pole_shp_nazwa{"{}__{}", serwer, ""};
/// 1 chosen, 0 not, -1 never stored (every attribute of such a layer is chosen).
inline constexpr wpis_opcji<int> pole_shp_wybrane{"{}_chk_{}", serwer, -1};
/// The x/y attributes and UTF-8 (opcje.ini, what the export and the batch run read; the
/// account keeps the x/y choice too).
inline constexpr wpis_opcji<bool> exp_shp_xy{"exp_shp_xy", ini, false};
inline constexpr wpis_opcji<bool> exp_shp_utf8{"exp_shp_utf8", ini, false};
inline constexpr wpis_opcji<bool> exp_shp_xy_usera{"exp_shp_xy", serwer, false};
inline constexpr wpis_opcji<int> tiff_dpi{"tiff_dpi", serwer, 300};

// --- the lists of chosen parties (the rest of what a party brings along: model/opcje_wpisy.h) ---
/// The KW number or another title in the remarks.
inline constexpr wpis_opcji<bool> inny_akt{"inny_akt", serwer, false};

// --- the KW import: the old form of the numbers ---
inline constexpr wpis_opcji<bool> imp_kw_old{"imp_kw_old", serwer, true};

// --- the DXF export ---
/// The map's redaction applied to the DXF ("{}" the user id).
inline constexpr wpis_opcji<bool> dxf_red{"dxf_red{}", serwer, false};

// --- the map export to the mobile app ---
/// The map export's delivery (1 the box, 2 a file sent over Wi-Fi, 3 a file) and its points
/// (1 all, 2 those chosen in the point list, 3 none).
inline constexpr wpis_opcji<int> pnar_typ{"pnar_typ", serwer, 1};
inline constexpr wpis_opcji<int> pnar_pkt{"pnar_pkt", serwer, 1};
/// The address of the app maker's exchange box the map export sends through ("box2.php",
/// "box_upload.php" and "box3.php" beneath it).
inline constexpr wpis_opcji<std::string_view> pnar_wymiana{"pnar_wymiana", serwer, "https://pnar.dira.pl/wymiana"};

}  // namespace dira::opc
