#pragma once
// Writing a division to an area: new boundary points (each with a survey point of its number)
// at the first part's corners that have none, the two parts as new parcels, the new points put
// into the neighbours' and, when asked, the land-use and classification contours' boundaries,
// the one-third rule and the removal of the divided parcel when asked, and the numbering
// counters, all in one operation: one transaction with its undo group, so that a failure
// anywhere leaves the project, its counters included, as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/gis/shape.h"

namespace dira {

struct kontekst;

/// A boundary point of the divided parcel as the window found it; x the northing, y the easting.
struct punkt_dzielonej {
  int64_t id = 0;
  std::string nr;
  double x = 0, y = 0;
};

struct opcje_zapisu_podzialu_pow {
  bool usun = true;        ///< the divided parcel removed (ended) afterwards
  bool zaok = true;        ///< new points and the parts' vertices rounded to 1 cm
  bool pkt_uz = true;      ///< the new points also into the land-use and classification contours
  bool roz_kl_33 = true;   ///< the parts' land-use classes settled by subtraction
  bool odjecie = false;    ///< ... by subtracting ("wykonaj odjęcie")
  std::string epsg;
  /// Called after each step (1 points, 2 parcels, 3 settlement, 4 neighbours and contours,
  /// 5 removal, 6 counters); false fails the operation there (a test forces a failure so).
  std::function<bool(int krok)> po_kroku;
};

struct wynik_zapisu_podzialu_pow {
  bool zapisano = false;
  std::vector<int64_t> nowe_dzialki;  ///< the first part's parcel, then the second's
  std::vector<int64_t> nowe_punkty;   ///< the new EGB_PunktGraniczny rows
  std::vector<int64_t> zmienione;     ///< neighbours and contours that got new vertices
  std::string idd_drugiej;            ///< the second new parcel's identifier (the list goes to it)
  int autonr_pkt = 0, autonr_dz = 0;  ///< the counters as stored
  std::string warstwy;                ///< "class|" of the classes to rebuild
  std::string grupa;                  ///< the undo group
};

inline constexpr const char* nazwa_grupy_podzialu_pow = "Podział działki na zadaną powierzchnię";
inline constexpr const char* msg_zapis_podzialu_nieudany = "Nie udało się zapisać podziału - projekt pozostał bez zmian.";

/// The number after `n` (raised by 1, then past every one taken) whose "PROJ" text `zajety`
/// does not report taken.
int wolny_numer(int n, const std::function<bool(const std::string&)>& zajety);

/// Writes the division of object `ido` (shape `dz`) into `czesc1` and `czesc2`; `punkty` are
/// its boundary points. The counters (project options "autonr_pkt", "autonr_dz") and
/// "podzial_roz_kl33" are read from and stored into `k.opcje` inside the operation.
wynik_zapisu_podzialu_pow zapisz_podzial_pow(const kontekst& k, int64_t ido, const kit::gis::shape& dz,
                                             const kit::gis::shape& czesc1, const kit::gis::shape& czesc2,
                                             const std::vector<punkt_dzielonej>& punkty,
                                             const opcje_zapisu_podzialu_pow& o);

}  // namespace dira
