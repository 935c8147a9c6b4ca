#pragma once
// The land-use classes of a parcel shape from the map: the shape is cut against the land-use
// contours and, within each piece, against the classification contours; each part is measured,
// reduced for the grid's distortion at its centroid and added to the row of its class in a
// memory table (the report's trap3).

#include <cstdint>
#include <string>

#include "common/kontekst.h"
#include "common/mapa_uslugi.h"
#include "kit/memtable/table.h"

namespace dira {

/// The layers of the settlement: a layer's name, or "layer|sub-layer" as the layer chooser
/// gives it; "" the defaults EGB_KonturUzytkuGruntowego and EGB_KonturKlasyfikacyjny.
struct warstwy_rozliczenia {
  std::string uz, kl;
};

/// Lays `t` out as the settlement's table: id, idd, nowa, ofu, ozu, ozk, kl_pew, pew, nr_dz,
/// bylo, jest_dot, sort; indexes idd and sort, ordered by sort.
void def_tab_rozliczenia(kit::mem::table& t);

enum class wynik_rozliczenia {
  dopisano,          ///< at least one row appended
  bez_nowych,        ///< nothing appended (no class found, or only rows already there grew)
  brak_warstwy_uz,   ///< the map has no such land-use layer: nothing written
  brak_obiektu,      ///< the shape's object is not in the project: nothing written
  /// The parcel layer stands for contours and a covering parcel records several classes, so
  /// which of them a piece holds cannot be told: nothing written.
  klasy_niejednoznaczne,
};

/// Settles the parcel shape of object `id_obj`. A classification part counts when its plane
/// area exceeds 0.49 m2 and is cut from what remains, so an area under two classification
/// contours counts once, for the first; the remainder of a piece counts above 0.5 m2 (with no
/// classification layer every piece counts). Areas are whole square metres as texts; a row is
/// keyed by the parcel's identifier and the class, so settling twice adds twice.
wynik_rozliczenia rozlicz_uz_dz(const kontekst& k, const ksztalt_mapy& dzialka, int64_t id_obj,
                                const warstwy_rozliczenia& w, std::string_view epsg, kit::mem::table& trap3);

/// The settlement of a division's new parcel as the run's options give it.
struct opcje_rozlicz_uz {
  warstwy_rozliczenia warstwy;  ///< the layers chosen in the dialog ("" the defaults)
  /// Classification parts and remainders of at most this many plane square metres are slivers.
  double prog_m2 = 0;
  bool ofu_proj = false;  ///< carry the parcel's planned land use OFU_PROJ into its rows
  std::string war_dzialki = "EGB_DzialkaEwidencyjna";
  /// Where the parcel's object is read: "ArchObj" for an archived parcel's version (it then
  /// carries no planned land use of the present).
  std::string tabela = "Obj";
};

/// Settles the new parcel shape of object `id_obj` into the division's trap3 (definiuj_trap3_wzde)
/// as rows keyed by old parcel, number and class. `idd_dot` is the old parcel it comes from ("P"
/// at its end for the transitional copy; "" takes the parcel's own identifier), `nowych_dot` the
/// number of new parcels of that old parcel: a numberless only one takes the old number, others
/// are "X" and the run's counter `bez_numeru`. Only contours meeting the shape's extent are read.
/// On klasy_niejednoznaczne `blad` names the parcel.
wynik_rozliczenia rozlicz_uz(const kontekst& k, const ksztalt_mapy& dzialka, int64_t id_obj, std::string_view idd_dot,
                             int nowych_dot, const opcje_rozlicz_uz& o, std::string_view epsg, int& bez_numeru,
                             kit::mem::table& trap3, std::string* blad = nullptr);

/// "Na mapie brak warstwy <name>." for a missing land-use layer.
std::string msg_brak_warstwy(std::string_view nazwa);

}  // namespace dira
