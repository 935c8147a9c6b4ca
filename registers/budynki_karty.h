#pragma once
// The register information sheets of a building ("INFORMACJA O BUDYNKU") and of an independent
// premises ("INFORMACJA O LOKALU"): the object's row, the owners and holders of its registration
// unit (a building without one: the land unit of its first parcel that names one), a premises'
// ancillary rooms, and the sheet's values as the templates of the data folder ask for them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "kit/report/engine.h"

namespace dira {

/// What one sheet prints.
struct dane_karty {
  bool lokal = false;
  kit::mem::table trap;  ///< the object's row (def_tab_bud or def_tab_lok)
  kit::mem::table t_wl, t_wd;  ///< owners and holders (def_tab_wlasc)
  kit::mem::table t_pp;  ///< a premises' ancillary rooms (def_tab_pow)
  /// A building's parcels: their identifiers ("a, b"), each number with its map sheet and its
  /// precinct's name on lines of their own, and the numbers of their land units ("a, b").
  std::string idd2, dz, jrg;
};

/// A stored floating-point field as the sheets and reports print it: "" for none, else the
/// number with the decimals it has (at most four).
std::string liczba_pola(const kit::mem::table& t, std::string_view pole);

/// The GML id of the land unit a building without a unit of its own takes its owners from:
/// that of the first of its parcels (in the building's link order) whose "JRG2" names one; ""
/// when none does.
std::string jednostka_z_dzialek(const kontekst& k, int64_t id_budynku);

/// Gathers the sheet of the building of row id `id`; `jrb` is the GML id of its registration
/// unit ("" when it has none). An id the project lacks gives an empty row.
void dane_karty_budynku(const kontekst& k, int64_t id, std::string_view jrb, dane_karty& d);
/// Gathers the sheet of the premises of row id `id`; `jrl` is the GML id of its unit.
void dane_karty_lokalu(const kontekst& k, int64_t id, std::string_view jrl, dane_karty& d);

/// The value of a variable of the sheet (names compared exactly; the current rows of t_wl and
/// t_wd give the owners' and holders' values); nothing for a name the sheet does not know.
std::optional<std::string> wartosc_karty(const kontekst& k, const dane_karty& d, std::string_view nazwa);

/// The shipped templates: data/raporty/karta_budynku.rpt.xml and karta_lokalu.rpt.xml.
std::filesystem::path szablon_karty(const std::filesystem::path& dir_dane, bool lokal);

/// Runs the template over the sheet's data into `doc` (after its pages with append).
bool przygotuj_karte(const kontekst& k, dane_karty& d, const kit::report::report_template& t,
                     kit::report::prepared_document& doc, bool append);

}  // namespace dira
