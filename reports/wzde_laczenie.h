#pragma once
// The lists of changes for merged parcels from a merge file: one group per merger, the old
// parcels' register areas and land uses on the left (from the project, else from the object
// archive), the new parcels of the file on the right, with the sums of both sides; numbered,
// and printed one list per merger (each kept for the atlas under every old and new parcel it
// names) or as one combined list.
//
// The merge file: sections "[old identifier;old identifier...]", under each a line per new
// parcel "number=area in m2;OFU;OZU;OZK;area in m2;..." (a land use may leave OZU or OZK empty).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/kontekst.h"
#include "kit/report/engine.h"
#include "reports/dane_raportu.h"
#include "reports/wzde_archiwum.h"

namespace dira {

/// The lines of the window that describes the merge file's format to the surveyor.
const std::vector<std::string>& opis_pliku_laczenia();

/// One section of the merge file: its name and its lines (key and value) in file order.
struct sekcja_pliku {
  std::string nazwa;
  std::vector<std::pair<std::string, std::string>> linie;
};
/// The sections of a merge file's text in file order (blank lines, comments after ";" or "#" at
/// a line's start and lines without "=" are passed over; keys and values trimmed).
std::vector<sekcja_pliku> sekcje_pliku_laczenia(std::string_view tekst);

/// trap (one row per merger) and trap2 (its rows) as the merger lists lay them out, empty.
void definiuj_tabele_laczenia(stan_raportu& s);

/// Fills trap and trap2 from the merge file. The message the surveyor is shown when the file
/// cannot be read.
std::expected<int, std::string> wczytaj_plik_laczenia(const kontekst& k, const std::filesystem::path& plik,
                                                      stan_raportu& s);

/// How the mergers found in the archive get their new side.
struct opcje_laczenia_archiwum {
  /// The new parcel's area from its boundary (reduced for the grid at its centroid) with its
  /// land uses settled against the contour layers and equalised to it; else the area and
  /// land uses recorded for it.
  bool rozlicz = false;
  std::string epsg;  ///< the map's coordinate system, for the reduction
};

/// Where an ended parcel lies within a current parcel: the one holding the most of it, when it
/// misses less than 10 m2 of the old parcel and more than half of it (a small old parcel
/// touching several current ones goes to one of them, not to each).
inline constexpr double tolerancja_laczenia_m2 = 10.0;

/// Fills trap and trap2 with the mergers found in the archive: every parcel of the archive whose
/// object ended (its removal copy) that lies within one current parcel of the map's parcel
/// layer is an old parcel of that one; a current parcel with at least two old parcels is a
/// merger, listed in the order its first old parcel was found, its old parcels on the left and
/// its new state beside them (`o`), the sums on its last row (to the are when every old parcel
/// is determined to ares and the areas are the recorded ones). Nothing is written into the
/// project. The number of mergers, or the message the surveyor is shown.
std::expected<int, std::string> zbierz_polaczone(const kontekst& k, stan_raportu& s, const opcje_laczenia_archiwum& o);

/// Numbers the mergers in trap's order (lp of each group's first row): 1, 2, 3 ... for one
/// combined list (wersja 1), 1 on each list of its own (wersja 0). trap2 is left unfiltered.
void numeruj_lp(stan_raportu& s, int wersja);

/// Prints the lists into `suma`: wersja 0 one report per merger appended, each kept in tatlas
/// once under every distinct old and new parcel it names; wersja 1 one combined report. The
/// number of mergers printed.
int drukuj_wykazy_laczenia(stan_raportu& s, int wersja,
                           const std::function<bool(kit::report::prepared_document&)>& przygotuj,
                           kit::report::prepared_document& suma);

}  // namespace dira
