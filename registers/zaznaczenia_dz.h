#pragma once
// Parcel selections: the selection files (".zaz", also ".txt", common/pliki_zaznaczen.h), the
// selection kept in the project between sessions, and the register rules that choose parcels
// (KW number, registration group, land use, owner and holder status). The map rules
// (neighbours, crossing) live with the map in the list's frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/kontekst.h"
#include "common/pliki_zaznaczen.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

// --- the selection kept in the project ---

/// The project's option row that keeps the selection text.
inline constexpr std::string_view opcja_zaz = "save_zaz_dz";
/// The transfer file of the per-user folder.
inline constexpr std::string_view plik_zaz = "dz_zaz.txt";

/// Writes the identifiers to `folder_uzytkownika`/dz_zaz.txt and keeps the file's text in the project's
/// option row "save_zaz_dz" (added when missing). False when the file or the row cannot be written.
bool zapisz_zaz_w_projekcie(kit::db::store& db, const std::filesystem::path& folder_uzytkownika,
                            const std::vector<std::string>& identyfikatory);
/// The kept text, written again to `folder_uzytkownika`/dz_zaz.txt (a leftover file is deleted first);
/// nothing, and no file, when the project keeps no selection.
std::optional<std::string> wczytaj_zaz_z_projektu(kit::db::store& db, const std::filesystem::path& folder_uzytkownika);

// --- register rules ---

/// The KW numbers of a parcel (kw_numery: the electronic ones, then the older ones), each once.
std::vector<std::string> numery_kw(const kit::json::doc* attr);
/// Row ids of the parcels whose KW numbers hold a number of `kw` (one number, or a KW text of
/// several joined by ";" or ",") as a whole number (blanks and the case of letters do not count).
std::vector<int64_t> dzialki_z_kw(kit::db::store& db, std::string_view kw);
/// The KW text the KW question offers for a parcel (kw_txt of its attributes); "" when none.
std::string kw_dzialki(kit::db::store& db, int64_t id);

/// The 59 lines of the group question: each registration group and subgroup of the land and
/// building register in the regulation's order ("grupa 7 - osoby fizyczne;").
const std::vector<std::string>& linie_grup_rejestrowych();
/// The registration-group code of a line of the group question: its second blank-separated
/// word ("podgrupa 12.3 - ..." gives "12.3").
std::string kod_grupy(std::string_view linia);
/// True when the parcel's registration groups (";1;7;" as dz_grupy_rej gives them) hold the
/// code exactly: a group does not match its subgroups, nor a subgroup its group.
bool grupa_pasuje(std::string_view grupy_dzialki, std::string_view kod);

/// True when one of the classes of the parcel of project k.Database has exactly that OFU code
/// (case counts).
bool dzialka_ma_ofu(const kontekst& k, int64_t id, std::string_view ofu);

/// The 24 land-use codes of the land-use marking, in menu order.
const std::vector<std::string>& kody_ofu();

/// True when an owner (wlasciciele) or holder of the parcel's registration unit has one of the
/// status codes ("1;4;34"; blanks around codes ignored). A parcel without a registration unit
/// link does not match.
bool dzialka_ma_status(const kontekst& k, int64_t id, std::string_view kody_wl, std::string_view kody_wd);

}  // namespace dira
