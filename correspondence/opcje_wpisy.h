#pragma once
// The options of the letters, the addressing, the hybrid mail, the shipment tracking and the
// operat PDF.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"
#include "kit/value.h"

namespace dira::opc {

using enum miejsce_opcji;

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
/// The options of the meeting-data import: the summary remark and its template, and the file's
/// encoding ("{}" the user id).
inline constexpr wpis_opcji<bool> adr_imp_data{"adr_imp_data", serwer, true};
inline constexpr wpis_opcji<std::string_view> adr_imp_data_txt{"adr_imp_data_txt", serwer, ""};
inline constexpr wpis_opcji<bool> adr_imp_utf8{"adr_imp_utf8{}", serwer, false};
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

// --- the address list ---
/// The list's layout: of the project (1 grouped by main parcels, 0 flat, -1 not set) and the
/// user's for projects without one ("{}" the user id; -100 not set: uklad_adr chooses by the
/// account).
inline constexpr wpis_opcji<int> adr_oso_uklad{"adr_oso_uklad", projekt, -1};
inline constexpr wpis_opcji<int> adr_oso_uklad_usera{"adr_oso_uklad{}", serwer, -100};
/// The first number of the list.
inline constexpr wpis_opcji<int> adr_start_lp{"adr_start_lp", projekt, 1};
/// Adding parties: a party of a neighbouring parcel already listed is not marked for sending,
/// the neighbours only of the marked parcels.
inline constexpr wpis_opcji<bool> adr_do_wys{"adr_do_wys", serwer, false};
inline constexpr wpis_opcji<bool> adr_sas_only_zaz{"adr_sas_only_zaz", serwer, false};
/// The acknowledgement forms' data confirmed last: the date, the time (a fraction of a day),
/// the place, the remarks, the description, the country, the postcode, the post office.
inline constexpr wpis_opcji<kit::date_time> a_o_data{"a_o_data", projekt, {}};
inline constexpr wpis_opcji<std::string_view> a_o_time{"a_o_time", projekt, ""};
inline constexpr wpis_opcji<std::string_view> a_o_miejsce{"a_o_miejsce", projekt, ""};
inline constexpr wpis_opcji<std::string_view> a_o_uwagi{"a_o_uwagi", projekt, ""};
inline constexpr wpis_opcji<std::string_view> a_o_opis{"a_o_opis", projekt, ""};
inline constexpr wpis_opcji<std::string_view> a_o_kraj{"a_o_kraj", projekt, ""};
inline constexpr wpis_opcji<std::string_view> a_o_kod{"a_o_kod", projekt, ""};
inline constexpr wpis_opcji<std::string_view> a_o_zpo{"a_o_zpo", projekt, ""};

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
