#pragma once
// Parcel selections: the selection files (".zaz", also ".txt"), the selection kept in the
// project between sessions, and the register rules that choose parcels (KW number,
// registration group, land use, owner and holder status). The map rules (neighbours, crossing)
// live with the map in the list's frame.
//
// Selection file: one parcel identifier a line, lines ended by CR LF. Written in CP1250, the
// code page the files are exchanged in; when an identifier holds a character CP1250 cannot
// hold, the file is written as UTF-8 with a byte-order mark instead, so that nothing is lost
// (readers take both). Read: UTF-8 with or without a BOM, else CP1250.
//
// A line names a parcel when, without its leading and trailing blanks, it equals the parcel's
// identifier (also without them): whole identifiers only, so "…0001.2/1" does not name
// "…0001.12/1". Empty lines name nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

// --- selection files ---

/// Writes the identifiers, one a line; false when the file cannot be written.
bool zapisz_zaz(const std::filesystem::path& plik, const std::vector<std::string>& identyfikatory);
/// The file's text as it would be written (CP1250 or UTF-8 with BOM, CR LF).
std::string tekst_zaz(const std::vector<std::string>& identyfikatory);
/// The lines of a selection file; nothing when it cannot be read.
std::optional<std::vector<std::string>> czytaj_zaz(const std::filesystem::path& plik);
/// The lines of a selection text held in memory (any line ends; a BOM or CP1250 as in files).
std::vector<std::string> linie_zaz(std::string_view tekst);

/// A row the list shows: its key and its identifier.
struct wiersz_listy {
  int64_t id = 0;
  std::string idd;
};
struct dopasowanie_zaz {
  std::vector<int64_t> do_zaznaczenia;  ///< keys of the rows the lines name, in list order
  std::vector<std::string> brakujace;   ///< non-empty lines that name no row, trimmed
};
/// Matches the lines against the rows (whole identifiers, blanks around them ignored).
dopasowanie_zaz dopasuj_zaz(const std::vector<std::string>& linie, const std::vector<wiersz_listy>& wiersze);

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
