#pragma once
// The layer that marks parcel boundaries before a survey: one line object per boundary segment
// whose two end points meet a criterion on their acquisition (SPD) and accuracy (ISD) codes, so
// that the surveyor sees which boundaries are settled. A segment shared by two parcels is one
// object; a ring stored without its first vertex repeated gets its closing segment. A run
// replaces the layer of its criterion (other criteria's layers stay) as one operation with its
// undo group; no mark of any object is touched.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"

namespace dira {

/// The criteria in the order the dialog lists them.
const std::vector<std::string>& kryteria_granic();

/// The codes of a segment's end point ("1": established / meets the accuracy conditions).
struct kody_konca {
  std::string spd, isd;
};

/// The segment qualifies under criterion `kryterium` (its index in kryteria_granic(); any other
/// value lets every segment through).
bool spelnia_kryterium(int kryterium, const kody_konca& a, const kody_konca& b);

/// The layer of a criterion: its text with ";" as "_" and no spaces ("SPDnieustalony"); "" for
/// an index outside the list.
std::string nazwa_warstwy_granic(int kryterium);

/// Which parcels' boundaries are walked.
enum class zakres_granic { wszystkie = 1, zaznaczone = 2, przecinajace = 3, odcinki = 4 };

struct oznaczenie_granic {
  int kryterium = 0;
  zakres_granic zakres = zakres_granic::wszystkie;
  std::vector<int64_t> zaznaczone;     ///< the parcels selected in the parcel list (zaznaczone)
  /// The object selected on the map (przecinajace, odcinki): the parcels having a point in
  /// common with it, and for odcinki only their segments that cross it.
  std::optional<ksztalt_mapy> obiekt;
  int kolor = 0x0000FF;                ///< the segments' colour (0x00BBGGRR)
};

struct wynik_granic {
  bool ok = false;          ///< committed (false: the project is as it was)
  bool warstwy = false;     ///< the map has the parcel and the boundary-point layers
  std::string warstwa;      ///< the layer written ("" when nothing was built)
  int64_t odcinkow = 0;     ///< segment objects written
  int64_t usunietych = 0;   ///< rows of the replaced layer deleted
  std::string grupa;        ///< the undo group's key
};

inline constexpr const char* msg_brak_obiektu_granic =
    "Przed uruchomieniem tej opcji zaznacz na mapie obiekt liniowy lub powierzchniowy przecinający działki";

/// Builds the layer from the map's layers EGB_DzialkaEwidencyjna and EGB_PunktGraniczny: an end
/// point is the boundary point within 0.004 map units of the vertex, its codes its own or its
/// survey point's (pkt_spd, pkt_isd). Nothing is deleted or written when the map lacks either
/// layer, or when a crossing scope has no object.
wynik_granic oznacz_granice(const kontekst& k, mapa_warstwy& mapa, const oznaczenie_granic& u);

}  // namespace dira
