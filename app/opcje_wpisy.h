#pragma once
// The shell's options: the program options of the "Opcje" dialog that no subsystem reads
// itself (the session carries them), the start-up and the WWW tab's land-register browsing.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the "Opcje" dialog: how data are printed ("{}" the user id where the key has it) ---
inline constexpr wpis_opcji<bool> naz_imi{"naz_imi{}", serwer, true};  ///< the surname before the first names
inline constexpr wpis_opcji<bool> imiona_r{"imiona_r", serwer, false};
inline constexpr wpis_opcji<bool> dr_drugie_imie{"dr_drugie_imie", serwer, false};
inline constexpr wpis_opcji<bool> dr_nip{"dr_nip", serwer, false};
inline constexpr wpis_opcji<bool> dr_pesel{"dr_pesel", serwer, false};
inline constexpr wpis_opcji<bool> dr_do{"dr_do", serwer, false};
inline constexpr wpis_opcji<bool> naz_skr{"naz_skr", serwer, false};
inline constexpr wpis_opcji<bool> sort_os{"sort_os{}", serwer, false};
/// A label text the imported object carries wins over the rule's.
inline constexpr wpis_opcji<bool> gml_etyk{"gml_etyk{}", serwer, true};
/// Parcel numbers shown with their map sheet (set when the user never chose).
inline constexpr wpis_opcji<bool> ar_map{"ar_map{}", serwer, true};
/// Areas in hectares (1) or whole square metres (0).
inline constexpr wpis_opcji<int> jednostki_pola{"pow", serwer, 1};
/// The user's label scale, two decimals and "." ("1.15"); a new project starts with it.
inline constexpr wpis_opcji<std::string_view> wsp_etykiet{"wsp_etykiet{}", serwer, "1.15"};

// --- the "Opcje" dialog: the look and the start ---
/// Where the tabs stand (polozenie_zakladek: 0 ... 3).
inline constexpr wpis_opcji<int> zakladki{"zakladki", serwer, 1};
/// The project of the last session opens at the start.
inline constexpr wpis_opcji<bool> open_last{"open_last{}", serwer, true};
/// A GML file's version is shown when its name is typed.
inline constexpr wpis_opcji<bool> hint_wer_gml{"hint_wer_gml{}", serwer, false};

// --- the project ---
/// The map's scale denominator of the "Informacje" dialog.
inline constexpr wpis_opcji<int> skala{"skala", projekt, 500};

// --- opcje.ini ---
/// The works tab first among the tabs.
inline constexpr wpis_opcji<bool> prace_start{"prace_start", ini, false};
/// The project open when the program last closed, the layers of the dynamic labels.
inline constexpr wpis_opcji<std::string_view> last_db_name{"last_db_name", ini, ""};
inline constexpr wpis_opcji<std::string_view> warstwy_do_etykiet{"warstwy_do_etykiet", ini, ""};
/// The program's major version the "Dira" style set was last fetched for.
inline constexpr wpis_opcji<int> last_styl_ver{"last_styl_ver", ini, 0};

// --- the batch run ---
/// The project was built by a -p batch run: the next run with the same -p may build it again.
inline constexpr wpis_opcji<bool> projekt_wsadu{"projekt_wsadu", projekt, false};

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

// --- spatial-plan drawings ---
/// 1 once drawings of a plan were fetched into the project (the menu "PZP" then serves it).
inline constexpr wpis_opcji<int> mpzp{"mpzp", projekt, 0};
/// The folder the drawings are downloaded to ("" the common documents' "mpzp").
inline constexpr wpis_opcji<std::string_view> mpzp_dir{"mpzp_dir", serwer, ""};

}  // namespace dira::opc
