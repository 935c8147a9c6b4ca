#pragma once
// The options of the register panels: the extracts, the lists of parcels and buildings, the
// labels of a whole layer.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the extracts ("Opcje" of the extract panel) ---
/// The extract's titles for a parcel and for a register unit.
inline constexpr wpis_opcji<std::string_view> tyt_dz{"tyt_dz", serwer, "INFORMACJA Z REJESTRU GRUNTÓW"};
inline constexpr wpis_opcji<std::string_view> tyt_jed{"tyt_jed", serwer, "WYPIS DLA JEDNOSTKI REJESTROWEJ"};
/// An address's own name before the street.
inline constexpr wpis_opcji<bool> nazwa_wlasna{"nazwa_wlasna", serwer, true};
/// The corner marks of the extract's drawing, the GML file's date.
inline constexpr wpis_opcji<bool> dod_ozn{"dod_ozn", serwer, true};
inline constexpr wpis_opcji<bool> data_gml{"data_gml", serwer, false};
/// The parcel's sketch on its extract, and its form (0 or 1).
inline constexpr wpis_opcji<bool> szkic{"szkic", serwer, true};
inline constexpr wpis_opcji<int> szkic2{"szkic2", serwer, 0};
/// The boundary's last point not repeated.
inline constexpr wpis_opcji<bool> no_last_point{"no_last_point", serwer, true};
/// The footer's own text, whether it is printed, and the GML file's name in it.
inline constexpr wpis_opcji<std::string_view> wypis_stopka_txt{"wypis_stopka_txt", serwer, ""};
inline constexpr wpis_opcji<bool> wypis_stopka_txt_tak{"wypis_stopka_txt_tak", serwer, false};
inline constexpr wpis_opcji<bool> wypis_stopka_naz_plik{"wypis_stopka_naz_plik", serwer, false};
/// The drawing's scale denominator (below 10 read as 500), or fitted to the parcel ("{}" the user id).
inline constexpr wpis_opcji<int> skala_wyrysu{"skala_wyrysu", serwer, 500};
inline constexpr wpis_opcji<bool> wypis_skala_auto{"wypis_skala_auto{}", serwer, false};
/// The extract shown as PDF (0) or in the report preview (1).
inline constexpr wpis_opcji<int> view_pdf_fr{"view_pdf_fr", serwer, 0};

// --- the parcels' list ---
/// The precinct's column shown, the find box filtering (opcje.ini).
inline constexpr wpis_opcji<bool> dz_col_obr{"dz_col_obr", ini, false};
inline constexpr wpis_opcji<bool> dz_find_filtr{"dz_find_filtr", ini, false};
/// The marks of the parcels kept for the next session.
inline constexpr wpis_opcji<bool> zap_zaz_dz{"zap_zaz_dz", serwer, false};
/// The questions' last answers ("{}" the user id): the register groups of the status list
/// ("1;7;" each), the colour map's hatching ("1" or "0").
inline constexpr wpis_opcji<std::string_view> sti_wd{"sti_wd{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> sti_wl{"sti_wl{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> kolor_szraf{"kolor_szraf{}", serwer, "1"};

// --- the buildings' list ---
/// The buildings on the chosen parcel marked with it.
inline constexpr wpis_opcji<bool> bud_zaz_bud_dz{"bud_zaz_bud_dz", projekt, true};

// --- the labels of a whole layer: the dynamic labels' box and, per layer name, the font colour
// (Windows colours; a layer's own colour when unset) ---
inline constexpr wpis_opcji<int> label_r_kolor{"label_r_kolor", projekt, 0xFFFFFF};
inline constexpr wpis_opcji<int> label_kolor{"label_kolor{}", projekt, 0};

}  // namespace dira::opc
