#pragma once
// The lists of changes of cadastral data (WZDE) taken from the project's object archive: the
// parcels of the main map whose current version began after a date are the new state, their
// archived versions (and those of removed parcels) the old state. Both are copied into the
// project as objects of temporary types for the time of one run; the run removes them at its
// start (leftovers) and at its end, also when a step fails or throws. After the classification
// into change groups the lists are finished in the report tables (unchanged ones dropped,
// numbered, described) and printed: one report per list, kept for the atlas and optionally
// written as a PDF of its own, or one combined report.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "kit/db/store.h"
#include "kit/value.h"
#include "reports/dane_raportu.h"

namespace kit::report {
class prepared_document;
}

namespace dira {

inline constexpr const char* typ_stan_dot = "_dz_stan_dot_";
inline constexpr const char* typ_stan_nowy = "_dz_stan_nowy_";
inline constexpr const char* typ_stan_przejsc = "_dz_stan_przejsc_";

/// The options of a run, as the options dialog shows and stores them.
struct opcje_wzde_arch {
  kit::date_time data_od;     ///< changes count when they began strictly after this
  double czulosc = 1.4;       ///< the smallest overlap [m2] that pairs an old and a new parcel
  bool przejsc = true;        ///< make transitional lists
  bool przejsc1m = false;     ///< ... only for area differences above 1 m2
  bool kw_dok_wl = true;      ///< the ownership document where a parcel has no land-register number
  bool idd2 = false;          ///< full identifiers instead of parcel numbers
  bool takiesame = true;      ///< drop the lists whose new state equals the old one
  bool takiesame1m = true;    ///< the old state ignores area differences of 1 m2 or less
  bool exp_pdf = false;       ///< each list also as a PDF of its own ...
  std::string dir_pdf;        ///< ... in this folder
};

/// The date from which changes count: the project option "rap_wzde_arch_data_od", else the
/// first GML import date of "data_imp", else `teraz`.
kit::date_time data_od_wzde_arch(const magazyn_opcji& m, kit::date_time teraz);
/// The stored options (their defaults where none is stored) with the resolved date.
opcje_wzde_arch czytaj_opcje_wzde_arch(const magazyn_opcji& m, kit::date_time teraz);
/// Stores the options: the per-user one only when it changed, the project's in one save (the
/// date as "20240309T140500", the sensitivity with 2 decimals). "" when stored, else the
/// message the user is shown.
std::string zapisz_opcje_wzde_arch(magazyn_opcji& m, const opcje_wzde_arch& o);

/// Deletes every object of the three temporary types; false when a statement failed.
bool usun_stany_tymczasowe(kit::db::store& db);

/// The new state: a copy (type "_dz_stan_nowy_") of every main-map parcel whose attribute
/// "startWersjaObiekt" is strictly later than `data_od`. The number of copies.
kit::result<int> zbierz_stan_nowy(kit::db::store& db, kit::date_time data_od);

/// Tells whether a present boundary point lies in the box around a vertex (northing x,
/// easting y, half-width 0.005); empty when the main map has no boundary-point layer.
using punkt_obecny_fn = std::function<bool(double x, double y)>;

/// The old state: for each GML id one copy (type "_dz_stan_dot_") of its earliest-ended
/// archived version (import versions and removal closings) that differs from the parcel now
/// in area or land-use classes (`tolerancja_1m`: area differences of 1 m2 or less do not
/// count), or whose parcel was removed. A live parcel's copy takes its present geometry and
/// land-register number; a removed one's the last closed version's, with its vertices moved
/// onto boundary points that have moved since. The number of copies.
kit::result<int> zbierz_stan_dot(kit::db::store& db, bool tolerancja_1m, const punkt_obecny_fn& punkt_obecny);

/// The steps a run hands over: the classification into change groups, which records the
/// lists in the report tables, and the printing of the finished tables.
struct kroki_wzde_arch {
  std::function<void()> szukaj_powiazan;
  std::function<void()> drukuj;
  /// Before the printing, when the states have been collected (the cursor returns to default).
  std::function<void()> przed_drukiem;
};

/// A run after the options were confirmed: the temporary objects of earlier runs removed, the
/// two states collected, the lists classified, finished and printed, and the temporary objects
/// removed again - also when a step fails or throws (the exception then goes on to the caller).
kit::result<void> wzde_archiwum(const kontekst& k, stan_raportu& s, const opcje_wzde_arch& o,
                                const punkt_obecny_fn& punkt_obecny, const kroki_wzde_arch& kroki);

// --- finishing the report tables (trap: one row per list; trap2: the rows of all lists) ---

/// Drops each list none of whose rows differs between its old and new values (compared as
/// texts), and a list without rows, with all its rows; `krok` after every 10 lists looked at.
void usun_bez_zmian(stan_raportu& s, const std::function<void()>& krok = {});
/// The first row of each list gets `lp` 1, 2, 3, ... in the order of trap.
void numeruj_wykazy(stan_raportu& s);
/// Every row of a list gets the list's land-register text and first identifier (kw_all,
/// idd_all) and the lists of its old parcels, new parcels and new parcels with areas.
void opisy_wykazow(const kontekst& k, stan_raportu& s);
/// The land-register number of a list (trap2 filtered to it): the current row's, else the
/// first non-empty one of its rows; "" when none has one.
std::string kw_wykazu(kit::mem::table& trap2);
/// Numbers all rows 1, 2, 3, ... in `sort` in the order of the lists; for `wersja` 2 every
/// row of a list also gets the list's land-register number.
void dodaj_sort_do_trap2(stan_raportu& s, int wersja);

/// The PDF of the current list of trap: the folder, the cleaned "<kw>_dz_<number>" and ".pdf".
std::filesystem::path plik_pdf_wykazu(const kontekst& k, const std::filesystem::path& katalog,
                                      const kit::mem::table& trap);
/// The parcel under which the current list of trap is kept for the atlas: its first old
/// parcel, or for a merger the merged parcel (the old parcel's prefix with the new number of
/// `nr_dz_pierwszego`, the list's first row).
std::string idd_atlasu(const kontekst& k, const kit::mem::table& trap, std::string_view nr_dz_pierwszego);

/// Lays out tatlas empty (id, idd, raport; index "idd").
void utworz_tatlas(kit::mem::table& tatlas);

/// What the printing of the lists needs of the report frame.
struct druk_wykazow {
  int wersja = 0;
  /// The template holds a map picture: every list moves the progress and may be stopped.
  bool mapa_w_szablonie = false;
  /// An existing folder for one PDF per list (wersja 0); empty for none.
  std::filesystem::path katalog_pdf;
  /// Prepares the template over the tables as they stand into the document (emptied first).
  std::function<bool(kit::report::prepared_document&)> przygotuj;
  /// Writes a prepared document as a PDF.
  std::function<bool(const kit::report::prepared_document&, const std::filesystem::path&)> zapisz_pdf;
  /// The progress: start (label, maximum, stop offered), a step with its label, the end.
  std::function<void(const std::string&, int, bool)> postep_start;
  std::function<void(const std::string&)> postep_krok;
  std::function<void()> postep_koniec;
  /// Asked after each list when the stop is offered: true once the user pressed "Przerwij".
  std::function<bool()> przerwano;
};
/// The folder of the run's PDFs: the dialog's folder when the option is on and it exists.
std::filesystem::path katalog_pdf_wykazow(const opcje_wzde_arch& o);
/// Prints the finished lists into `suma`: wersja 0 one report per list appended (each kept in
/// tatlas and written as a PDF when there is a folder; a stop keeps the lists made so far),
/// wersja 1 and 2 one combined report over trap2 in the order of `sort`. The number of lists
/// printed.
int drukuj_wykazy(const kontekst& k, stan_raportu& s, const druk_wykazow& d, kit::report::prepared_document& suma);

}  // namespace dira
