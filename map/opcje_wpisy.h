#pragma once
// The map's options: the layers' order, visibility and look per layer name, the backgrounds,
// the style sets, the editing, the printouts and atlas sheets, the descriptions exported with
// the map, the register maps, the boundary-marking layer and the parcel heads.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the map (keys by layer name; "{}" the layer, with the atlas sheet's prefix where it has one) ---
inline constexpr wpis_opcji<int> zorder{"{}_zorder", projekt, 0};
inline constexpr wpis_opcji<bool> warstwa_aktywna{"{}_active", projekt, true};
inline constexpr wpis_opcji<bool> warstwa_na_wierzchu{"{}_topmost", projekt, false};
inline constexpr wpis_opcji<int> warstwa_przezroczystosc{"{}_trans", projekt, 0};
inline constexpr wpis_opcji<int> warstwa_epsg{"{}_epsg", projekt, 0};
inline constexpr wpis_opcji<std::string_view> rastry{"rastry", projekt, ""};
/// The map's groups drawn grey ("{}" "TAK" on an atlas sheet, "NIE" on the main map).
inline constexpr wpis_opcji<bool> egb_szary{"egb_szary{}", projekt, false};
inline constexpr wpis_opcji<bool> ges_szary{"ges_szary{}", projekt, false};
inline constexpr wpis_opcji<bool> ot_szary{"ot_szary{}", projekt, false};
/// The legend's switches "EGiB", "BDOT", "GESUT" down.
inline constexpr wpis_opcji<bool> v_egib{"v_egib", projekt, true};
inline constexpr wpis_opcji<bool> v_bdot{"v_bdot", projekt, true};
inline constexpr wpis_opcji<bool> v_gesut{"v_gesut", projekt, true};
/// A layer chosen in the legend's layer list ("{}" the atlas sheet's prefix, then the layer).
inline constexpr wpis_opcji<bool> war_wyb{"{}war_wyb_{}", projekt, true};
/// A layer's labels shown in the dynamic labels ("{}" the layer), where they stand (0 ... 2)
/// and their height.
inline constexpr wpis_opcji<bool> war_ety{"war_ety_{}", projekt, true};
inline constexpr wpis_opcji<int> pos_et_dyn{"pos_et_dyn", projekt, 0};
inline constexpr wpis_opcji<int> h_et_dyn{"h_et_dyn", projekt, 10};
inline constexpr wpis_opcji<std::string_view> uslugi_sieciowe{"uslugi_sieciowe", projekt, ""};
/// The folder orthophotos are saved to (the per-user folder's own when unset).
inline constexpr wpis_opcji<std::string_view> orto_dir{"orto_dir", serwer, ""};
inline constexpr wpis_opcji<std::string_view> mapa_offline{"mapa_offline", projekt, ""};
/// The style sets' precinct and unit maps downloaded ("{}" the user id).
inline constexpr wpis_opcji<bool> dodi_obr_pob{"dodi_obr_pob{}", serwer, false};
inline constexpr wpis_opcji<bool> dodi_jew_pob{"dodi_jew_pob{}", serwer, false};

// --- editing ---
/// The layers snapped to, each followed by "|".
inline constexpr wpis_opcji<std::string_view> war_snap{"war_snap", projekt,
                                                       "EGB_PunktGraniczny|Punkty|EGB_DzialkaEwidencyjna|"};
/// The selection by layer: the cutting layer, the kind (1 by layer, 2 by marks) and the layers
/// marked by each user ("{}" the user id).
inline constexpr wpis_opcji<std::string_view> sel_war_tnaca{"sel_war_tnaca", projekt, ""};
inline constexpr wpis_opcji<int> sel_typ{"sel_typ", projekt, 2};
inline constexpr wpis_opcji<std::string_view> sel_war_zaz{"sel_war_zaz{}", projekt, ""};

// --- the printouts of the map ---
/// The extract's scale, its extent (1 the frame, 0 the centre) and a field of the form ("{}"
/// the field's name).
inline constexpr wpis_opcji<int> skala_wyr{"skala_wyr", projekt, 500};
inline constexpr wpis_opcji<int> zakres_wyr{"zakres_wyr", projekt, 0};
inline constexpr wpis_opcji<std::string_view> fdruk{"fdruk_{}", projekt, ""};
/// The print frame's scale and the size chosen last (-1 none).
inline constexpr wpis_opcji<int> skala_ramka{"skala_ramka", projekt, 500};
inline constexpr wpis_opcji<int> ramka_sz{"ramka_sz", projekt, -1};

// --- the atlas ---
/// The sheet frame's size chosen last (-1 none), the user's frame colour (-1 none) and a sheet's
/// own ("{}" the sheet), the texts before and after a sheet's number, how extra frames are added.
inline constexpr wpis_opcji<int> atlas_ramka_sz{"atlas_ramka_sz", projekt, -1};
inline constexpr wpis_opcji<int> atlas_ramka_color{"atlas_ramka_color", serwer, -1};
inline constexpr wpis_opcji<int> atlas_ramka_color_arkusza{"atlas_ramka_color_{}", projekt, 255};
inline constexpr wpis_opcji<std::string_view> atlas_nr_przed{"atlas_nr_przed_{}", projekt, ""};
inline constexpr wpis_opcji<std::string_view> atlas_nr_przy{"atlas_nr_przy_{}", projekt, ""};
inline constexpr wpis_opcji<int> atlas_ramka_dod_tryb{"atlas_ramka_dod_tryb", projekt, 2};
/// What the generated sheets draw.
inline constexpr wpis_opcji<bool> atlas_siatka{"atlas_siatka", projekt, true};
inline constexpr wpis_opcji<bool> atlas_opis_krzyza{"atlas_opis_krzyza", projekt, true};
inline constexpr wpis_opcji<bool> atlas_gen_ramka{"atlas_gen_ramka", projekt, false};
inline constexpr wpis_opcji<bool> atlas_pkt_adr{"atlas_pkt_adr", projekt, false};
inline constexpr wpis_opcji<bool> atlas_polnoc{"atlas_polnoc", projekt, false};
inline constexpr wpis_opcji<bool> atlas_obwodka{"atlas_obwodka", projekt, false};
inline constexpr wpis_opcji<bool> atlas_wypelnienie{"atlas_wypelnienie", projekt, false};
inline constexpr wpis_opcji<bool> atlas_linia_podz{"atlas_linia_podz", projekt, true};
inline constexpr wpis_opcji<bool> atlas_nr_nowe_dz{"atlas_nr_nowe_dz", projekt, true};
inline constexpr wpis_opcji<bool> atlas_pow_nowe_dz{"atlas_pow_nowe_dz", projekt, false};
inline constexpr wpis_opcji<bool> atlas_pkt_gra{"atlas_pkt_gra", projekt, true};
inline constexpr wpis_opcji<bool> atlas_nr_przekr{"atlas_nr_przekr", projekt, true};
inline constexpr wpis_opcji<bool> atlas_pow_dot_dz{"atlas_pow_dot_dz", projekt, false};
inline constexpr wpis_opcji<bool> atlas_bud_ciecie{"atlas_bud_ciecie", projekt, false};
/// The location sketches: the user's ("{}" the user id) scale printed, background, outline and
/// caption; the project's scale and the single-object sketch's size (0 "5 cm" … 2 "10 cm").
inline constexpr wpis_opcji<bool> atlas_szkic_druk_skala{"atlas_szkic_druk_skala{}", serwer, true};
inline constexpr wpis_opcji<int> atlas_szkic_serwer{"atlas_szkic_serwer{}", serwer, 3};
inline constexpr wpis_opcji<int> atlas_szkic_zarys{"atlas_szkic_zarys{}", serwer, 0};
inline constexpr wpis_opcji<std::string_view> atlas_szkic_tekst{"atlas_szkic_tekst{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> atlas_szkic_skala{"atlas_szkic_skala", projekt, "1:10000"};
inline constexpr wpis_opcji<int> atlas_szkic_rozmiar{"atlas_szkic_rozmiar", projekt, 2};

// --- the register maps: the units and the groups found so far, each after a blank ---
inline constexpr wpis_opcji<std::string_view> jedn_rej{"jedn_rej", projekt, " "};
inline constexpr wpis_opcji<std::string_view> grupy_rej{"grupy_rej", projekt, " "};

// --- the descriptions exported with the map: of parcels, of owners, of boundary points ---
inline constexpr wpis_opcji<bool> dz_dodi_id{"dz_dodi_id", serwer, true};
inline constexpr wpis_opcji<bool> dz_dodi_pow_ew{"dz_dodi_pow_ew", serwer, false};
inline constexpr wpis_opcji<bool> dz_dodi_kw{"dz_dodi_kw", serwer, false};
inline constexpr wpis_opcji<int> dz_dodi_kolor{"dz_dodi_kolor", serwer, 0};
inline constexpr wpis_opcji<std::string_view> dz_dodi_txt_h{"dz_dodi_txt_h", serwer, "1.8"};
inline constexpr wpis_opcji<int> dz_dodi_NrCut{"dz_dodi_NrCut", serwer, 1};
inline constexpr wpis_opcji<bool> dz_dodi_et{"dz_dodi_et", serwer, true};
inline constexpr wpis_opcji<int> dz_dodi_f_h{"dz_dodi_f_h", serwer, 10};
inline constexpr wpis_opcji<bool> oso_dodi_adr{"oso_dodi_adr", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_adr2{"oso_dodi_adr2", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_imie_pod{"oso_dodi_imie_pod", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_jr{"oso_dodi_jr", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_kw{"oso_dodi_kw", serwer, true};
inline constexpr wpis_opcji<bool> oso_dodi_sluz{"oso_dodi_sluz", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_rwd{"oso_dodi_rwd", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_nr{"oso_dodi_nr", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_pow{"oso_dodi_pow", serwer, false};
inline constexpr wpis_opcji<bool> oso_dodi_wl{"oso_dodi_wl", serwer, true};
inline constexpr wpis_opcji<bool> oso_dodi_wd{"oso_dodi_wd", serwer, true};
inline constexpr wpis_opcji<bool> oso_dodi_dz{"oso_dodi_dz", serwer, false};
/// The owners' description templates: their names, each followed by "|", and each one's text
/// ("{}" its name).
inline constexpr wpis_opcji<std::string_view> sz_na_mape{"sz_na_mape", serwer, ""};
inline constexpr wpis_opcji<std::string_view> sz_na_mape_szablon{"sz_na_mape_{}", serwer, ""};
inline constexpr wpis_opcji<bool> oso_dodi_mnu_rwd{"oso_dodi_mnu_rwd", serwer, false};
inline constexpr wpis_opcji<int> oso_dodi_kolor{"oso_dodi_kolor", serwer, 0};
inline constexpr wpis_opcji<std::string_view> oso_dodi_txt_h{"oso_dodi_txt_h", serwer, "1.8"};
inline constexpr wpis_opcji<bool> oso_dodi_et{"oso_dodi_et", serwer, true};
inline constexpr wpis_opcji<int> oso_dodi_f_h{"oso_dodi_f_h", serwer, 10};
inline constexpr wpis_opcji<bool> pkt_dodi_id{"pkt_dodi_id", serwer, true};
inline constexpr wpis_opcji<bool> pkt_dodi_ozr{"pkt_dodi_ozr", serwer, false};
inline constexpr wpis_opcji<bool> pkt_dodi_spd{"pkt_dodi_spd", serwer, false};
inline constexpr wpis_opcji<bool> pkt_dodi_isd{"pkt_dodi_isd", serwer, false};
inline constexpr wpis_opcji<bool> pkt_dodi_stb{"pkt_dodi_stb", serwer, false};
inline constexpr wpis_opcji<bool> pkt_dodi_kerg{"pkt_dodi_kerg", serwer, false};
inline constexpr wpis_opcji<bool> pkt_dodi_dod{"pkt_dodi_dod", serwer, false};
inline constexpr wpis_opcji<int> pkt_dodi_kolor{"pkt_dodi_kolor", serwer, 0};
inline constexpr wpis_opcji<std::string_view> pkt_dodi_txt_h{"pkt_dodi_txt_h", serwer, "1.8"};
inline constexpr wpis_opcji<int> pkt_dodi_NrCut{"pkt_dodi_NrCut", serwer, 1};
inline constexpr wpis_opcji<int> pkt_dodi_isdv{"pkt_dodi_isdv", serwer, 1};
inline constexpr wpis_opcji<int> pkt_dodi_spdv{"pkt_dodi_spdv", serwer, 1};
inline constexpr wpis_opcji<bool> pkt_dodi_et{"pkt_dodi_et", serwer, true};
inline constexpr wpis_opcji<int> pkt_dodi_f_h{"pkt_dodi_f_h", serwer, 10};
inline constexpr wpis_opcji<int> pkt_dodi_ods{"pkt_dodi_ods", serwer, 2};

// --- the map's boundary-marking layer: the criterion's index and the scope (1 to 4) ---
inline constexpr wpis_opcji<int> granice_kat{"granice_kat", serwer, 0};
inline constexpr wpis_opcji<int> granice_all_int{"granice_all_int", serwer, 1};

// --- the mobile app's notes: where they are fetched from ---
/// The address of the app's note box (its "box3.php" beneath it); "" the box of the account server
/// the program is signed in to.
inline constexpr wpis_opcji<std::string_view> pnar_skrzynka{"pnar_skrzynka", serwer, ""};

// --- the parcel heads (struct ustawienia_czolowek) ---
inline constexpr wpis_opcji<int> ety_kolor{"ety_kolor", projekt, 0};
inline constexpr wpis_opcji<std::string_view> ety_txt_h{"ety_txt_h", projekt, "1.8"};
inline constexpr wpis_opcji<int> ety_dok{"ety_dok", projekt, 2};
inline constexpr wpis_opcji<std::string_view> ety_txt_pm{"ety_txt_pm", projekt, "0"};
inline constexpr wpis_opcji<bool> ety_txt_red{"ety_txt_red", projekt, true};

}  // namespace dira::opc
