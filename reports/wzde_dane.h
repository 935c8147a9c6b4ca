#pragma once
// The report tables of the lists of changes of cadastral data (WZDE) and the rows of one list
// of the archive variant: `trap` holds one row per list (its header), `trap2` the lines of the
// lists, the old parcels with their land-use classes on the left, the new parcels beside them
// on the right, paired by position, and the sums of both sides on a list's last line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

/// Options of the lines of a list.
struct opcje_wykazu {
  bool kw_dok_wl = true;  ///< a parcel without a KW number gets its ownership documents instead
  bool idd2 = false;      ///< new parcels shown by their full identifier instead of their number
};

/// The columns of `trap` as every change list builds it: the parcel's own columns (id, gml_id,
/// links, idd, ekw, dok_wl, nkw, pew, drp, uom, adr_dz), then kw ... kom_kw.
std::vector<kit::mem::field_def> pola_trap_wzde();
/// Defines `trap2` of the change lists (its columns from i to bylo_odjecie_uz, the indexes "id"
/// and "sort") and opens it empty.
void definiuj_trap2_wzde(kit::mem::table& trap2);
/// `trap2` narrowed to the lines of one list (its "id"), on the first of them.
void filtruj_liste(kit::mem::table& trap2, int64_t id);
/// `trap2` with the lines of every list again.
void bez_filtra_list(kit::mem::table& trap2);

/// Prepares both tables for a run of the archive lists: `trap` with the columns above and
/// idd_sort, id_grupy, typ_zmiany; `trap2` as definiuj_trap2_wzde; both open, empty, unfiltered.
void utworz_tabele_wykazu(kit::mem::table& trap, kit::mem::table& trap2);

/// One land-use class of a parcel as a list prints it.
struct klasa_wykazu {
  std::string ofu, ozu, ozk;
  std::string pew;  ///< the class area as text (pow_txt, "." separator)
};
/// One parcel of a list: what its lines show.
struct dzialka_wykazu {
  std::string idd;  ///< idDzialki
  std::string pew;  ///< the register area as stored
  std::string drp;  ///< precision code of the register area ("1" square metres, "2" ares)
  std::string uom;  ///< unit of the register area
  std::string kw;   ///< KW text (or the ownership documents, when asked and there is no number)
  std::string jr;   ///< number of its registration unit, or ""
  std::string obreb;  ///< precinct name of its identifier
  std::vector<klasa_wykazu> klasy;  ///< in the land-use sort order
};

/// The parcel of the object row `id` of the project; nothing when there is no such row.
std::optional<dzialka_wykazu> czytaj_dzialke_wykazu(const kontekst& k, int64_t id, const opcje_wykazu& o);
/// idDzialki of the object row `id`; "" when there is no such row.
std::string idd_obiektu(const kontekst& k, int64_t id);

/// The lines of one list into `trap2`, under the id of the current row of `trap` (whose kw it
/// sets): the old parcels' classes row by row, the new parcels' classes beside them by
/// position, surplus new classes on rows of their own, the four sums on the last row. A list
/// whose two states hold no class gets no line.
void wypelnij_wykaz(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                    const std::vector<dzialka_wykazu>& dot, const std::vector<dzialka_wykazu>& nowe,
                    const opcje_wykazu& o);

/// Records one list: its header row in `trap` (id and idd of its first old parcel, the group,
/// the kind, idd_sort "#A" + idd for a transitional list, else "#B" + idd) and its lines.
/// The id lists are object row ids in decimal separated by commas (a trailing comma allowed);
/// ids without a row are passed over.
void dodaj_zmiane(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2, const opcje_wykazu& o,
                  std::string_view ids_dot, std::string_view ids_nowe, bool przejsciowy, int grupa,
                  std::string_view typ_zmiany);

}  // namespace dira
