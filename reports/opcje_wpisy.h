#pragma once
// The options of the reports: the boundary protocols and the lists of changes.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"
#include "kit/value.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the protocol's texts ---
inline constexpr wpis_opcji<int> rap_prot_ust_lp{"rap_prot_ust_lp", projekt, 1};
inline constexpr wpis_opcji<kit::date_time> rap_prot_data{"rap_prot_data", projekt, {}};
inline constexpr wpis_opcji<kit::date_time> rap_prot_ust_data{"rap_prot_ust_data", projekt, {}};
inline constexpr wpis_opcji<std::string_view> rap_prot_osr{"rap_prot_osr", projekt, ""};

// --- the simple reports: all parcels (1) or the marked ones (2) ---
inline constexpr wpis_opcji<int> rap_simple{"rap_simple", projekt, 1};

// --- the reports of parties ("{}" the user id): the marked parcels only ---
inline constexpr wpis_opcji<bool> rap_wyk_zaz{"rap_wyk_zaz{}", serwer, false};

// --- the KW check ("{}" the user id): by KW (1) or of the marked parcels (2), by precinct ---
inline constexpr wpis_opcji<int> rap_bad_kw{"rap_bad_kw{}", serwer, 1};
inline constexpr wpis_opcji<bool> rap_bad_kw_obr{"rap_bad_kw_obr{}", serwer, false};

// --- the analysis of land-use classes ("{}" the user id): the scope (1 or 2), the count of
// classes, their areas, the dictionary, the area threshold [m²] ("." decimals); the layers of
// the new land uses and classes (project) ---
inline constexpr wpis_opcji<int> rap_ana_kl_zak{"rap_ana_kl_zak{}", serwer, 1};
inline constexpr wpis_opcji<bool> rap_ana_l_kl{"rap_ana_l_kl{}", serwer, true};
inline constexpr wpis_opcji<bool> rap_ana_pow_kl{"rap_ana_pow_kl{}", serwer, false};
inline constexpr wpis_opcji<bool> rap_ana_slow{"rap_ana_slow{}", serwer, false};
inline constexpr wpis_opcji<std::string_view> rap_ana_pow{"rap_ana_pow{}", serwer, "100"};
inline constexpr wpis_opcji<std::string_view> rap_ana_nowe_uz{"rap_ana_nowe_uz", projekt, "EGB_KonturUzytkuGruntowego"};
inline constexpr wpis_opcji<std::string_view> rap_ana_nowe_kl{"rap_ana_nowe_kl", projekt, "EGB_KonturKlasyfikacyjny"};

// --- the boundary establishment protocol (struct opcje_prot_ust) ---
inline constexpr wpis_opcji<int> rap_prot_ust_zakres{"rap_prot_ust_zakres", serwer, 2};
inline constexpr wpis_opcji<std::string_view> rap_prot_ust_plik{"rap_prot_ust_plik", projekt, ""};
inline constexpr wpis_opcji<bool> rap_prot_ust_id_dz{"rap_prot_ust_id_dz", projekt, false};
inline constexpr wpis_opcji<std::string_view> rap_prot_ust_dz{"rap_prot_ust_dz", projekt, ""};
inline constexpr wpis_opcji<bool> rap_prot_ust_1pkt{"rap_prot_ust_1pkt", serwer, false};
inline constexpr wpis_opcji<bool> rap_prot_ust_all_lp{"rap_prot_ust_all_lp", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_ust_grupuj{"rap_prot_ust_grupuj", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_ust_grupuj_dz{"rap_prot_ust_grupuj_dz", serwer, false};
inline constexpr wpis_opcji<bool> rap_prot_ust_idd{"rap_prot_ust_idd", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_ust_adr{"rap_prot_ust_adr", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_ust_kol5{"rap_prot_ust_kol5", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_ust_ud{"rap_prot_ust_ud", serwer, false};
inline constexpr wpis_opcji<bool> rap_prot_ust_rp{"rap_prot_ust_rp", serwer, false};
/// "{}" the user id (the key the program's options dialog keeps too).
inline constexpr wpis_opcji<bool> rap_prot_ust_ios{"rap_prot_ust_ios{}", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_ust_wiersz{"rap_prot_ust_wiersz", serwer, false};
inline constexpr wpis_opcji<bool> rap_prot_ust_sort_prot{"rap_prot_ust_sort_prot", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_ust_druk_dok_wla{"rap_prot_ust_druk_dok_wla", serwer, true};
/// "{}" the user id: 0 by name, 1 by parcel number.
inline constexpr wpis_opcji<int> rap_prot_ust_sort{"rap_prot_ust_sort{}", serwer, 0};
inline constexpr wpis_opcji<std::string_view> rap_prot_geodeta{"rap_prot_geodeta", serwer, ""};
inline constexpr wpis_opcji<std::string_view> geodeta_nr_upraw{"geodeta_nr_upraw", serwer, ""};

// --- the boundary acceptance protocol (struct opcje_prot_przyj) ---
inline constexpr wpis_opcji<bool> rap_prot_pg{"rap_prot_pg", serwer, true};
inline constexpr wpis_opcji<int> rap_prot_pg2{"rap_prot_pg2", serwer, 0};
inline constexpr wpis_opcji<std::string_view> rap_prot_plik_id{"rap_prot_plik_id", projekt, ""};
inline constexpr wpis_opcji<bool> rap_prot_add_gl{"rap_prot_add_gl", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_pkt_glowne_zaz{"rap_prot_pkt_glowne_zaz", serwer, false};
inline constexpr wpis_opcji<bool> rap_prot_pkt_zbiorczy{"rap_prot_pkt_zbiorczy", serwer, false};
inline constexpr wpis_opcji<int> rap_prot_opis_granic{"rap_prot_opis_granic", serwer, 0};
inline constexpr wpis_opcji<int> rap_prot_opis_granic_nr{"rap_prot_opis_granic_nr", serwer, 0};
inline constexpr wpis_opcji<int> rap_prot_opis_granic_styl{"rap_prot_opis_granic_styl", serwer, 0};
inline constexpr wpis_opcji<bool> rap_prot_druk_dok_wla{"rap_prot_druk_dok_wla", serwer, true};
inline constexpr wpis_opcji<bool> rap_prot_druk_dok_all{"rap_prot_druk_dok_all", serwer, false};
/// "{}" the user id: reports print the parties' addresses.
inline constexpr wpis_opcji<bool> rap_adr_os{"rap_adr_os{}", serwer, false};
/// The head data of the boundary protocols kept in the project too (the user's give the default).
inline constexpr wpis_opcji<std::string_view> rap_prot_geodeta_projektu{"rap_prot_geodeta", projekt, ""};
inline constexpr wpis_opcji<std::string_view> geodeta_nr_upraw_projektu{"geodeta_nr_upraw", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_prot_osr_usera{"rap_prot_osr", serwer, ""};

// --- the boundary-point restoration protocol (struct opcje_prot_wzn) ---
inline constexpr wpis_opcji<bool> rap_wzn_pkt_operat{"rap_wzn_pkt_operat", serwer, false};
inline constexpr wpis_opcji<bool> rap_wzn_pkt_operat2{"rap_wzn_pkt_operat2", serwer, false};
inline constexpr wpis_opcji<bool> rap_wzn_pkt_ozr{"rap_wzn_pkt_ozr", serwer, false};
inline constexpr wpis_opcji<bool> rap_wzn_pkt_ozr2{"rap_wzn_pkt_ozr2", serwer, false};
inline constexpr wpis_opcji<bool> rap_wzn_pkt_ozr_id{"rap_wzn_pkt_ozr_id", serwer, false};
inline constexpr wpis_opcji<bool> rap_wzn_pkt_malz{"rap_wzn_pkt_malz", serwer, false};
inline constexpr wpis_opcji<bool> rap_wzn_pkt_ud{"rap_wzn_pkt_ud", serwer, false};
inline constexpr wpis_opcji<bool> rap_wzn_pkt_dz_obr{"rap_wzn_pkt_dz_obr", serwer, false};
/// The list of an older version: one identifier a line.
inline constexpr wpis_opcji<std::string_view> rap_wzn_pkt_id{"rap_wzn_pkt_id", projekt, ""};

// --- the lists of changes for divided parcels (struct opcje_wzde_podzial) ---
inline constexpr wpis_opcji<int> rap_wzde_zakres{"rap_wzde_zakres", projekt, 1};
inline constexpr wpis_opcji<int> rap_wzde_sort{"rap_wzde_sort", serwer, 1};
/// The settlement choices of a confirmed list are remembered and applied to the next lists.
inline constexpr wpis_opcji<bool> wzde_save_roz{"wzde_save_roz", projekt, true};
inline constexpr wpis_opcji<std::string_view> rap_wzde_nowe_uz{"rap_wzde_nowe_uz", projekt, "EGB_KonturUzytkuGruntowego"};
inline constexpr wpis_opcji<std::string_view> rap_wzde_nowe_kl{"rap_wzde_nowe_kl", projekt, "EGB_KonturKlasyfikacyjny"};
inline constexpr wpis_opcji<bool> rap_wzde_nowe_uz_chk{"rap_wzde_nowe_uz_chk", projekt, false};
inline constexpr wpis_opcji<bool> rap_wzde_nowe_kl_chk{"rap_wzde_nowe_kl_chk", projekt, false};
/// Square metres with two decimals and ".".
inline constexpr wpis_opcji<std::string_view> rap_wzde_klu_ignore{"rap_wzde_klu_ignore", projekt, "1.00"};
inline constexpr wpis_opcji<bool> rap_wzde_nie_zmieniaj_pow_dz{"rap_wzde_nie_zmieniaj_pow_dz", projekt, false};
inline constexpr wpis_opcji<std::string_view> rap_wzde_obr{"rap_wzde_obr", projekt, ""};
inline constexpr wpis_opcji<bool> rap_wzde_nie_zmieniaj_1m{"rap_wzde_nie_zmieniaj_1m", projekt, false};
inline constexpr wpis_opcji<bool> rap_wzde_nie_zmieniaj_dok{"rap_wzde_nie_zmieniaj_dok", projekt, false};
inline constexpr wpis_opcji<bool> rap_wzde_tp{"rap_wzde_tp", projekt, false};
/// Which lists are printed: 1 all, 2 only the transitional ones, 3 only the division lists.
inline constexpr wpis_opcji<int> rap_wzde_zak_wyk{"rap_wzde_zak_wyk", projekt, 1};
/// The archive scope: every modified parcel (0) or only the divided ones (1).
inline constexpr wpis_opcji<int> rap_wzde_arch{"rap_wzde_arch", projekt, 1};
inline constexpr wpis_opcji<bool> rap_wzde_pyt{"rap_wzde_pyt", projekt, false};
inline constexpr wpis_opcji<std::string_view> rap_wzde_plik_proj{"rap_wzde_plik_proj", projekt, ""};
/// The merger lists' new areas: the recorded sums (0) or settled from the new boundary (1).
inline constexpr wpis_opcji<int> rap_wzde_lacz_pow{"rap_wzde_laczenie_pow", serwer, 0};

// --- the changes reports of two states (struct opcje_stanow; "{}" the user id) ---
inline constexpr wpis_opcji<int> rap_zmn_old{"rap_zmn_old{}", serwer, 2};
inline constexpr wpis_opcji<int> rap_zmn_new{"rap_zmn_new{}", serwer, 0};
inline constexpr wpis_opcji<bool> rap_zmn_wzd_bud_zmiany{"rap_zmn_wzd_bud_zmiany{}", serwer, true};
inline constexpr wpis_opcji<std::string_view> rap_zmn_oldp{"rap_zmn_oldp", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_zmn_newp{"rap_zmn_newp", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_zmn_data_od{"rap_zmn_data_od", projekt, ""};

// --- the change lists from the archive (struct opcje_wzde_arch) ---
inline constexpr wpis_opcji<bool> rap_wzde_przejsc{"rap_wzde_przejsc", projekt, true};
inline constexpr wpis_opcji<bool> rap_wzde_przejsc1m{"rap_wzde_przejsc1m", projekt, false};
inline constexpr wpis_opcji<bool> rap_wzde_kw_dok_wl{"rap_wzde_kw_dok_wl", serwer, true};
inline constexpr wpis_opcji<bool> rap_wzde_idd2{"rap_wzde_idd2", projekt, false};
inline constexpr wpis_opcji<bool> rap_wzde_takiesame{"rap_wzde_takiesame", projekt, true};
inline constexpr wpis_opcji<bool> rap_wzde_takiesame1m{"rap_wzde_takiesame1m", projekt, true};
inline constexpr wpis_opcji<std::string_view> rap_wzde_exp_pdf_dir{"rap_wzde_exp_pdf_dir", projekt, ""};
inline constexpr wpis_opcji<bool> rap_wzde_exp_pdf_chk{"rap_wzde_exp_pdf_chk", projekt, false};
inline constexpr wpis_opcji<std::string_view> rap_wzde_czulosc{"rap_wzde_czulosc", projekt, "1.4"};

}  // namespace dira::opc
