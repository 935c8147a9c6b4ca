#pragma once
// The options logic reads and writes, each declared once: its key, where it is kept, its type
// and its default (common/magazyn_opcji.h). Logic reads them from the store it is handed
// (kontekst::opcje or a parameter), the feature's options as one struct where it has one
// (model/opcje_wzde, reports/wzde_archiwum). The keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"
#include "kit/value.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the project ---
inline constexpr wpis_opcji<std::string_view> teryt{"teryt", projekt, ""};  ///< the county's TERYT code
inline constexpr wpis_opcji<int> epsg{"EPSG", projekt, 0};                  ///< the project's coordinate system
/// The project's data follow the 2021 schemas (read and written as its codec, model/rekordy.h).
inline constexpr wpis_opcji<bool> gml2021{"gml2021", projekt, false};
inline constexpr wpis_opcji<std::string_view> data_imp{"data_imp", projekt, ""};  ///< "date;..." of the GML imports
/// Any project option read as text by its key (report variables "info_<key>").
inline constexpr wpis_opcji<std::string_view> informacja_projektu{"{}", projekt, ""};
/// Any project option read as a date by its key (letters' "data_roz", "data_zak").
inline constexpr wpis_opcji<kit::date_time> informacja_projektu_data{"{}", projekt, {}};

// --- the map (keys by layer name; "{}" the layer, with the atlas sheet's prefix where it has one) ---
inline constexpr wpis_opcji<int> zorder{"{}_zorder", projekt, 0};
inline constexpr wpis_opcji<bool> warstwa_aktywna{"{}_active", projekt, true};
inline constexpr wpis_opcji<bool> warstwa_na_wierzchu{"{}_topmost", projekt, false};
inline constexpr wpis_opcji<int> warstwa_przezroczystosc{"{}_trans", projekt, 0};
inline constexpr wpis_opcji<int> warstwa_epsg{"{}_epsg", projekt, 0};
inline constexpr wpis_opcji<std::string_view> rastry{"rastry", projekt, ""};
/// The map's groups drawn grey ("{}" the table suffix of an atlas sheet).
inline constexpr wpis_opcji<bool> egb_szary{"egb_szary{}", projekt, false};
inline constexpr wpis_opcji<bool> ges_szary{"ges_szary{}", projekt, false};
inline constexpr wpis_opcji<bool> ot_szary{"ot_szary{}", projekt, false};
/// A group shown on the main ("<group>TAK") or an atlas map ("<group>NIE").
inline constexpr wpis_opcji<bool> grupa_widoczna{"{}", projekt, false};
inline constexpr wpis_opcji<bool> v_egib{"v_egib", projekt, false};
inline constexpr wpis_opcji<bool> v_bdot{"v_bdot", projekt, false};
inline constexpr wpis_opcji<bool> v_gesut{"v_gesut", projekt, false};
/// The shapes were repaired once (fix_all_shape).
inline constexpr wpis_opcji<bool> fix_shape{"fix_shape", projekt, false};
inline constexpr wpis_opcji<std::string_view> uslugi_sieciowe{"uslugi_sieciowe", projekt, ""};
inline constexpr wpis_opcji<std::string_view> mapa_offline{"mapa_offline", projekt, ""};
inline constexpr wpis_opcji<int> punkty_size{"punkty_size", projekt, 12};
/// The style sets' precinct and unit maps downloaded ("{}" the user id).
inline constexpr wpis_opcji<bool> dodi_obr_pob{"dodi_obr_pob{}", serwer, false};
inline constexpr wpis_opcji<bool> dodi_jew_pob{"dodi_jew_pob{}", serwer, false};

// --- the account's records and dictionaries ---
/// A report template shown in the menus ("{}" its id).
inline constexpr wpis_opcji<bool> rap_vis{"rap_vis_{}", serwer, true};
/// A user dictionary as JSON ("{}" its name: s_kat_pkt, s_celpracy ...).
inline constexpr wpis_opcji<std::string_view> slownik{"{}", serwer, ""};

// --- the comparison of two projects: the classes compared ("{}" the user id) ---
inline constexpr wpis_opcji<bool> diffgml_wl{"diffgml_wl{}", serwer, false};
inline constexpr wpis_opcji<bool> diffgml_egib{"diffgml_egib{}", serwer, true};
inline constexpr wpis_opcji<bool> diffgml_gesut{"diffgml_gesut{}", serwer, true};
inline constexpr wpis_opcji<bool> diffgml_bdot{"diffgml_bdot{}", serwer, true};

// --- the WWW tab's land-register browsing ("{}" the user id) ---
inline constexpr wpis_opcji<bool> www_kw_lok{"www_kw_lok{}", serwer, false};
inline constexpr wpis_opcji<bool> www_klik1{"www_klik1_{}", serwer, false};
inline constexpr wpis_opcji<bool> www_klik2{"www_klik2_{}", serwer, false};
inline constexpr wpis_opcji<bool> www_auto_get{"www_auto_get_{}", serwer, false};
/// The sections "Pobierz PDF" downloads: one default each, for the dialog and the download
/// alike (section IV, the mortgages, only when asked for).
inline constexpr wpis_opcji<bool> www_auto_1o{"www_auto_1o_{}", serwer, true};
inline constexpr wpis_opcji<bool> www_auto_1sp{"www_auto_1sp_{}", serwer, true};
inline constexpr wpis_opcji<bool> www_auto_2{"www_auto_2_{}", serwer, true};
inline constexpr wpis_opcji<bool> www_auto_3{"www_auto_3_{}", serwer, true};
inline constexpr wpis_opcji<bool> www_auto_4{"www_auto_4_{}", serwer, false};
/// The tab's panel of downloads and the KW list shown.
inline constexpr wpis_opcji<bool> www_pdf{"www_pdf{}", serwer, false};

// --- letters of the address list ---
/// The template the letters were last made from (proposes the file names).
inline constexpr wpis_opcji<std::string_view> adr_last_sz{"adr_last_sz", projekt, "pismo"};
/// The template the template choice stands on.
inline constexpr wpis_opcji<std::string_view> adr_pismo{"adr_pismo", serwer, ""};
/// The letter editor's as-you-type spelling and its control marks.
inline constexpr wpis_opcji<bool> pismo_pisownia{"spell", serwer, true};
inline constexpr wpis_opcji<bool> pismo_znaki{"rob2", serwer, false};
/// The template editor's control marks (its spelling is the letter editor's).
inline constexpr wpis_opcji<bool> wzor_znaki{"rob", serwer, true};
/// The addressing settings: "{}" the user id, read only once the user saved own settings
/// ("adr_ust_user_{}" not 0), else the common ones with nothing after the key.
inline constexpr wpis_opcji<int> adr_ust_user{"adr_ust_user_{}", serwer, 0};
/// The sender's name, the first line of the sender; "{}" "_" and the user id, or nothing.
inline constexpr wpis_opcji<std::string_view> adr_nad1{"adr_nad1{}", serwer, ""};
/// The rest of the addressing settings, "{}" the same suffix (the font sizes, bold flags and
/// stamp lines put their number before it: "adr1_7", "bold_adr3_7", "adr_mem_zna10_7").
inline constexpr wpis_opcji<std::string_view> adr_nad2{"adr_nad2{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> adr_nad3{"adr_nad3{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> adr_kod{"adr_kod{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> adr_nad4{"adr_nad4{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> adr_nad5{"adr_nad5{}", serwer, ""};
inline constexpr wpis_opcji<bool> adr_nad{"adr_nad{}", serwer, true};
inline constexpr wpis_opcji<bool> adr_data{"adr_data{}", serwer, true};
inline constexpr wpis_opcji<bool> adr_sygn{"adr_sygn{}", serwer, true};
inline constexpr wpis_opcji<std::string_view> adr_syg_akt{"adr_syg_akt{}", serwer, ""};
inline constexpr wpis_opcji<bool> adr_pol{"adr_pol{}", serwer, true};
inline constexpr wpis_opcji<bool> adr_pol2{"adr_pol2{}", serwer, true};
inline constexpr wpis_opcji<bool> adr_zna{"adr_zna{}", serwer, false};
inline constexpr wpis_opcji<std::string_view> adr_mem_zna{"adr_mem_zna{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> adr_szer{"adr_szer{}", serwer, "16.2"};
inline constexpr wpis_opcji<std::string_view> adr_wys{"adr_wys{}", serwer, "10.4"};
inline constexpr wpis_opcji<bool> adr_pion{"adr_pion{}", serwer, false};
inline constexpr wpis_opcji<int> adr_czcionka{"adr{}", serwer, 2};
inline constexpr wpis_opcji<bool> adr_bold{"bold_adr{}", serwer, false};
inline constexpr wpis_opcji<std::string_view> adr_koperta{"adr_koperta{}", serwer, ""};
inline constexpr wpis_opcji<std::string_view> zwr_szablon{"zwr_szablon{}", serwer, "poczta polska - żółta"};
inline constexpr wpis_opcji<std::string_view> zwr_data{"zwr_data{}", serwer, ""};
/// The hybrid-mail batch's boxes "imię i nazwisko w polu "Firma"" and "połącz pisma ...".
inline constexpr wpis_opcji<bool> neolist_firma{"neolist_firma", serwer, false};
inline constexpr wpis_opcji<bool> neolist_polacz{"neolist_polacz", serwer, false};
/// The shipment-tracking service: its endpoint, the service's own host (the account goes to
/// no other), the service account and its password, the password kept protected
/// (kit/io/sejf.h), never in plain text.
inline constexpr wpis_opcji<std::string_view> sledzenie_adres{"sledzenie_adres", serwer, ""};
inline constexpr wpis_opcji<std::string_view> sledzenie_serwer{"sledzenie_serwer", serwer, "tt.poczta-polska.pl"};
inline constexpr wpis_opcji<std::string_view> sledzenie_konto{"sledzenie_konto", serwer, ""};
inline constexpr wpis_opcji<std::string_view> sledzenie_haslo{"sledzenie_haslo", serwer, ""};

// --- reports: the protocol's texts ---
inline constexpr wpis_opcji<std::string_view> nr_pracy{"nr_pracy", projekt, ""};
inline constexpr wpis_opcji<std::string_view> id_pracy{"id_pracy", projekt, ""};
inline constexpr wpis_opcji<std::string_view> wykonawca{"wykonawca", projekt, ""};
inline constexpr wpis_opcji<std::string_view> kierownik{"kierownik", projekt, ""};
inline constexpr wpis_opcji<std::string_view> sporzadzajacy{"sporzadzajacy", projekt, ""};
inline constexpr wpis_opcji<int> rap_prot_ust_lp{"rap_prot_ust_lp", projekt, 1};
inline constexpr wpis_opcji<kit::date_time> rap_prot_data{"rap_prot_data", projekt, {}};
inline constexpr wpis_opcji<kit::date_time> rap_prot_ust_data{"rap_prot_ust_data", projekt, {}};
inline constexpr wpis_opcji<std::string_view> rap_prot_osr{"rap_prot_osr", projekt, ""};

// --- reports: the boundary establishment protocol (struct opcje_prot_ust) ---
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

// --- the map's boundary-marking layer: the criterion's index and the scope (1 to 4) ---
inline constexpr wpis_opcji<int> granice_kat{"granice_kat", serwer, 0};
inline constexpr wpis_opcji<int> granice_all_int{"granice_all_int", serwer, 1};

// --- the mobile app's devices (common/urzadzenia_pnar.h): "pnar_id" the device chosen last,
// "pnar_id1" ... the items of the list ---
inline constexpr wpis_opcji<std::string_view> pnar_id{"pnar_id{}", serwer, ""};
/// The address of the app's note box (its "box3.php" beneath it); "" the box of the account server
/// the program is signed in to.
inline constexpr wpis_opcji<std::string_view> pnar_skrzynka{"pnar_skrzynka", serwer, ""};
/// The map export's delivery (1 the box, 2 a file sent over Wi-Fi, 3 a file) and its points
/// (1 all, 2 those chosen in the point list, 3 none).
inline constexpr wpis_opcji<int> pnar_typ{"pnar_typ", serwer, 1};
inline constexpr wpis_opcji<int> pnar_pkt{"pnar_pkt", serwer, 1};
/// The address of the app maker's exchange box the map export sends through ("box2.php",
/// "box_upload.php" and "box3.php" beneath it).
inline constexpr wpis_opcji<std::string_view> pnar_wymiana{"pnar_wymiana", serwer, "https://pnar.dira.pl/wymiana"};

// --- the labels of a whole layer: the dynamic labels' box and, per layer name, the font colour
// (Windows colours; a layer's own colour when unset) ---
inline constexpr wpis_opcji<int> label_r_kolor{"label_r_kolor", projekt, 0xFFFFFF};
inline constexpr wpis_opcji<int> label_kolor{"label_kolor{}", projekt, 0};

// --- reports: the boundary acceptance protocol (struct opcje_prot_przyj) ---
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
/// The maker's help pages ("Pomoc" of the dialogs opens a page there).
inline constexpr wpis_opcji<std::string_view> adres_pomocy{"adres_pomocy", serwer, "https://dira.k5.pl"};

// --- reports: the boundary-point restoration protocol (struct opcje_prot_wzn) ---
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

// --- parcel divisions ---
/// The parts' land-use classes settled by subtraction (the division to an area reads it as true when unset).
inline constexpr wpis_opcji<bool> podzial_roz_kl33{"podzial_roz_kl33", projekt, false};
/// The last numbers given to the new points and parcels of a division to an area ("PROJ" + number).
inline constexpr wpis_opcji<int> autonr_pkt{"autonr_pkt", projekt, 0};
inline constexpr wpis_opcji<int> autonr_dz{"autonr_dz", projekt, 0};

// --- reports: the lists of changes for divided parcels (struct opcje_wzde_podzial) ---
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
/// "{}" the user id.
inline constexpr wpis_opcji<int> rap_wzde_kl_odjecie{"rap_wzde_kl_odjecie{}", serwer, 0};

// --- reports: the list of changes of building data (struct opcje_wzde) ---
inline constexpr wpis_opcji<std::string_view> rap_wzde_war_nowe{"rap_wzde_war_nowe", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_wzde_bud_war1{"rap_wzde_bud_war1", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_wzde_bud_war2{"rap_wzde_bud_war2", projekt, ""};
inline constexpr wpis_opcji<int> rap_wzde_bud_dane{"rap_wzde_bud_dane", projekt, 1};
inline constexpr wpis_opcji<int> rap_wzde_bud_zak{"rap_wzde_bud_zak", projekt, 0};
inline constexpr wpis_opcji<bool> rap_wzde_bud_zmiany{"rap_wzde_bud_zmiany", projekt, false};
/// "{}" the user id.
inline constexpr wpis_opcji<bool> rap_wzde_bud_tylko_zmiany{"rap_wzde_bud_tylko_zmiany{}", serwer, false};

// --- reports: the changes reports of two states (struct opcje_stanow; "{}" the user id) ---
inline constexpr wpis_opcji<int> rap_zmn_old{"rap_zmn_old{}", serwer, 2};
inline constexpr wpis_opcji<int> rap_zmn_new{"rap_zmn_new{}", serwer, 0};
inline constexpr wpis_opcji<bool> rap_zmn_wzd_bud_zmiany{"rap_zmn_wzd_bud_zmiany{}", serwer, true};
inline constexpr wpis_opcji<std::string_view> rap_zmn_oldp{"rap_zmn_oldp", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_zmn_newp{"rap_zmn_newp", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_zmn_data_od{"rap_zmn_data_od", projekt, ""};

// --- reports: the change lists from the archive (struct opcje_wzde_arch) ---
inline constexpr wpis_opcji<std::string_view> rap_wzde_arch_data_od{"rap_wzde_arch_data_od", projekt, ""};
inline constexpr wpis_opcji<bool> rap_wzde_przejsc{"rap_wzde_przejsc", projekt, true};
inline constexpr wpis_opcji<bool> rap_wzde_przejsc1m{"rap_wzde_przejsc1m", projekt, false};
inline constexpr wpis_opcji<bool> rap_wzde_kw_dok_wl{"rap_wzde_kw_dok_wl", serwer, true};
inline constexpr wpis_opcji<bool> rap_wzde_idd2{"rap_wzde_idd2", projekt, false};
inline constexpr wpis_opcji<bool> rap_wzde_takiesame{"rap_wzde_takiesame", projekt, true};
inline constexpr wpis_opcji<bool> rap_wzde_takiesame1m{"rap_wzde_takiesame1m", projekt, true};
inline constexpr wpis_opcji<std::string_view> rap_wzde_exp_pdf_dir{"rap_wzde_exp_pdf_dir", projekt, ""};
inline constexpr wpis_opcji<bool> rap_wzde_exp_pdf_chk{"rap_wzde_exp_pdf_chk", projekt, false};
inline constexpr wpis_opcji<std::string_view> rap_wzde_czulosc{"rap_wzde_czulosc", projekt, "1.4"};

// --- the map: the parcel heads (struct ustawienia_czolowek) ---
inline constexpr wpis_opcji<int> ety_kolor{"ety_kolor", projekt, 0};
inline constexpr wpis_opcji<std::string_view> ety_txt_h{"ety_txt_h", projekt, "1.8"};
inline constexpr wpis_opcji<int> ety_dok{"ety_dok", projekt, 2};
inline constexpr wpis_opcji<std::string_view> ety_txt_pm{"ety_txt_pm", projekt, "0"};
inline constexpr wpis_opcji<bool> ety_txt_red{"ety_txt_red", projekt, true};

// --- the operat PDF (struct opcje_operatu_pdf) ---
inline constexpr wpis_opcji<bool> op_nr{"op_nr", serwer, true};
inline constexpr wpis_opcji<bool> op_nr_zliczaj{"op_nr_zliczaj", serwer, true};
inline constexpr wpis_opcji<bool> op_nr_tyt{"op_nr_tyt", serwer, false};
inline constexpr wpis_opcji<bool> op_nr_spis{"op_nr_spis", serwer, false};
inline constexpr wpis_opcji<bool> op_nr_drugi{"op_nr_drugi", serwer, false};
inline constexpr wpis_opcji<int> op_nr_pocz{"op_nr_pocz", serwer, 1};
inline constexpr wpis_opcji<int> op_nr_przes{"op_nr_przes", serwer, 0};
inline constexpr wpis_opcji<bool> op_str_tyt{"op_str_tyt", serwer, false};
inline constexpr wpis_opcji<bool> op_spis{"op_spis", serwer, true};
inline constexpr wpis_opcji<int> op_spis_nr{"op_spis_nr", serwer, 1};
inline constexpr wpis_opcji<bool> op_wstaw_spis{"op_wstaw_spis", serwer, false};
inline constexpr wpis_opcji<bool> op_nag{"op_nag", serwer, false};
inline constexpr wpis_opcji<std::string_view> op_nag_tekst{"op_nag_tekst", serwer, "ID pracy: [id_pracy]"};
inline constexpr wpis_opcji<int> op_nag_size{"op_nag_size", serwer, 6};
inline constexpr wpis_opcji<int> op_nag_przes{"op_nag_przes", serwer, 0};
inline constexpr wpis_opcji<std::string_view> op_nag_color{"op_nag_color", serwer, "#111111"};
inline constexpr wpis_opcji<bool> op_nag_st{"op_nag_st", serwer, false};
inline constexpr wpis_opcji<bool> op_nag_toc{"op_nag_toc", serwer, false};
inline constexpr wpis_opcji<bool> op_profil{"op_profil", serwer, false};
inline constexpr wpis_opcji<bool> op_open{"op_open", serwer, true};
inline constexpr wpis_opcji<std::string_view> toc_stopka{"toc_stopka", serwer, ""};

}  // namespace dira::opc
