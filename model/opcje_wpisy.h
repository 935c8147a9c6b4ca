#pragma once
// The project's own options: its identity, coordinate system and descriptive data, and the
// options more than one subsystem reads (what two subsystems share is declared below both).
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"
#include "kit/value.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the project ---
/// The format version of the project's tables (raised by the opening that converts them).
inline constexpr wpis_opcji<int> ver{"ver", projekt, 0};
/// The project's data follow the 2021 schemas (read and written as its codec, model/rekordy.h).
inline constexpr wpis_opcji<bool> gml2021{"gml2021", projekt, false};
inline constexpr wpis_opcji<std::string_view> teryt{"teryt", projekt, ""};  ///< the county's TERYT code
/// The project's coordinate system: its EPSG code as text ("2180"), empty when not set; read
/// as a number with czytaj_liczbe (0 when not set).
inline constexpr wpis_opcji<std::string_view> epsg{"EPSG", projekt, ""};
inline constexpr wpis_opcji<std::string_view> data_imp{"data_imp", projekt, ""};  ///< "date;..." of the GML imports
/// The GML files imported, separated by "; ".
inline constexpr wpis_opcji<std::string_view> plik_gml{"plik_gml", projekt, ""};
/// The last import was one of the price register.
inline constexpr wpis_opcji<bool> rcw{"RCW", projekt, false};
/// The EGiB schema chosen in the options dialog ("egib" 1.9, "egib111" 1.11, "egib_2015"): the
/// schema table is read from it and the GML export names its version.
inline constexpr wpis_opcji<std::string_view> xsd{"xsd", ini, "egib111"};
/// The map's shapes were repaired once (fix_all_shape; an import sets it back).
inline constexpr wpis_opcji<bool> fix_shape{"fix_shape", projekt, false};
/// The project's label scale, two decimals and "." ("1.15"); empty when the project has none.
inline constexpr wpis_opcji<std::string_view> wsp_etykiet_projektu{"wsp_etykiet", projekt, ""};
/// The identifier of the parcel focused last in the parcels' list.
inline constexpr wpis_opcji<std::string_view> last_idd_dz{"last_idd_dz", projekt, ""};
/// The data currency records: "date;file;state|" each.
inline constexpr wpis_opcji<std::string_view> zakres_id{"zakres_id", projekt, ""};
/// Any project option read as text by its key (report variables "info_<key>").
inline constexpr wpis_opcji<std::string_view> informacja_projektu{"{}", projekt, ""};

/// The size of the points' symbols on the map and in the points tab.
inline constexpr wpis_opcji<int> punkty_size{"punkty_size", projekt, 12};

// --- the account's records and dictionaries ---
/// A report template shown in the menus ("{}" its id).
inline constexpr wpis_opcji<bool> rap_vis{"rap_vis_{}", serwer, true};
/// A user dictionary as JSON ("{}" its name: s_kat_pkt, s_celpracy ...).
inline constexpr wpis_opcji<std::string_view> slownik{"{}", serwer, ""};

// --- the project's descriptive data (the "Informacje" dialog; reports, letters and lists print them) ---
inline constexpr wpis_opcji<std::string_view> nr_pracy{"nr_pracy", projekt, ""};
inline constexpr wpis_opcji<std::string_view> id_pracy{"id_pracy", projekt, ""};
inline constexpr wpis_opcji<std::string_view> wojewodztwo{"woj", projekt, ""};
inline constexpr wpis_opcji<std::string_view> powiat{"pow", projekt, ""};
inline constexpr wpis_opcji<std::string_view> gmina{"gmi", projekt, ""};
inline constexpr wpis_opcji<std::string_view> obreb{"obr", projekt, ""};
inline constexpr wpis_opcji<std::string_view> cel_pracy{"celpracy", projekt, ""};
inline constexpr wpis_opcji<std::string_view> wykonawca{"wykonawca", projekt, ""};
inline constexpr wpis_opcji<std::string_view> kierownik{"kierownik", projekt, ""};
inline constexpr wpis_opcji<std::string_view> sporzadzajacy{"sporzadzajacy", projekt, ""};
inline constexpr wpis_opcji<std::string_view> zleceniodawca{"zleceniodawca", projekt, ""};
inline constexpr wpis_opcji<std::string_view> dzialka{"dzialka", projekt, ""};
inline constexpr wpis_opcji<std::string_view> opis_prac{"opis_prac", projekt, ""};
/// The dates the work started and ended.
inline constexpr wpis_opcji<kit::date_time> data_roz{"data_roz", projekt, {}};
inline constexpr wpis_opcji<kit::date_time> data_zak{"data_zak", projekt, {}};

// --- the parcel divisions, their atlas sheets and change lists ---
/// The layer of the division lines and the one holding the new parcels.
inline constexpr wpis_opcji<std::string_view> podzial_war{"podzial_war", projekt, ""};
inline constexpr wpis_opcji<std::string_view> war_nowe_dz{"war_nowe_dz", projekt, "EGB_DzialkaEwidencyjna"};
/// The archive's changes listed from this moment ("yyyyMMddTHHmmss"; the change lists from the
/// archive and the atlas of divided parcels alike).
inline constexpr wpis_opcji<std::string_view> rap_wzde_arch_data_od{"rap_wzde_arch_data_od", projekt, ""};

// --- the parties added to a list (the address list of the letters, the lists of chosen parties):
// the owners, holders and lessees, the address for letters, spouses joined, the numbers with
// their precinct, a party already listed gets the parcel, the town for a missing street ---
inline constexpr wpis_opcji<bool> dod_wl{"dod_wl", serwer, true};
inline constexpr wpis_opcji<bool> dod_wd{"dod_wd", serwer, false};
inline constexpr wpis_opcji<bool> dod_dz{"dod_dz", serwer, false};
inline constexpr wpis_opcji<bool> adr_kor{"adr_kor", serwer, true};
inline constexpr wpis_opcji<bool> lacz{"lacz", serwer, false};
inline constexpr wpis_opcji<bool> nr_obr{"nr_obr", serwer, false};
inline constexpr wpis_opcji<bool> dopisz_dz{"dopisz_dz", serwer, true};
inline constexpr wpis_opcji<bool> adr_brak_ulicy{"adr_brak_ulicy", serwer, false};

// --- the buildings' lists and changes ---
/// The KST class of a building printed as its letter (else as its digit).
inline constexpr wpis_opcji<bool> kst_litera{"kst_litera", serwer, true};

// --- the land uses of divided parcels, for the division and the list of changes alike ---
/// 1: the largest part's land uses settled by subtraction too; "{}" the user id.
inline constexpr wpis_opcji<int> rap_wzde_kl_odjecie{"rap_wzde_kl_odjecie{}", serwer, 0};

// --- the list of changes of building data (struct opcje_wzde) ---
inline constexpr wpis_opcji<std::string_view> rap_wzde_war_nowe{"rap_wzde_war_nowe", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_wzde_bud_war1{"rap_wzde_bud_war1", projekt, ""};
inline constexpr wpis_opcji<std::string_view> rap_wzde_bud_war2{"rap_wzde_bud_war2", projekt, ""};
inline constexpr wpis_opcji<int> rap_wzde_bud_dane{"rap_wzde_bud_dane", projekt, 1};
inline constexpr wpis_opcji<int> rap_wzde_bud_zak{"rap_wzde_bud_zak", projekt, 0};
inline constexpr wpis_opcji<bool> rap_wzde_bud_zmiany{"rap_wzde_bud_zmiany", projekt, false};
/// "{}" the user id.
inline constexpr wpis_opcji<bool> rap_wzde_bud_tylko_zmiany{"rap_wzde_bud_tylko_zmiany{}", serwer, false};

}  // namespace dira::opc
