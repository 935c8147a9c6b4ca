#pragma once
// Storing a division: the new points in the survey points layer "Punkty", the new parcels as
// GML versions (new boundary points, the new vertices in the neighbours and contours, the
// divided parcels archived and ended, their buildings linked to the new parcels) or as plain
// objects of another layer. Each store is one operation: one transaction with its undo group,
// so a failure anywhere leaves the project as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "topology/podzial.h"

namespace dira {

struct kontekst;

inline constexpr const char* nazwa_grupy_podzialu = "Podział działek";
inline constexpr const char* msg_brak_dzialek_zapisu = "Brak działek do zapisu!";
inline constexpr const char* msg_brak_numeru_pkt =
    "Jeden (lub więcej) z nowo wyznaczonych punktów nie ma identyfikatora lub OZR. Uzupełnij te wartości!";
inline constexpr const char* msg_punkty_zapisane = "Punkty zostały zapisane.";

/// What storing the points in "Punkty" came to.
struct wynik_punktow_podzialu {
  bool zapisano = false;            ///< the project took them (nothing to store counts)
  int dodane = 0;
  std::vector<std::string> zajete;  ///< numbers stored elsewhere already: not stored a second time
};
/// Each point as a "Punkty" object ("Numer", "OZR", "Data" = `stamp`, ...); one already stored
/// with its number at its place is passed over, a number stored at another place is refused.
wynik_punktow_podzialu zapisz_punkty(const kontekst& k, const std::vector<nowy_punkt>& punkty, const std::string& stamp);

struct opcje_zapisu_podzialu {
  bool zaok = true;        ///< new parcels' coordinates rounded to 1 cm
  bool pkt_uz = true;      ///< the new points go into the land-use and classification contours too
  bool roz_kl_33 = false;  ///< the parts' land-use classes settled by subtraction
  bool odjecie = false;    ///< ... by subtracting ("wykonaj odjęcie") rather than arithmetically
  std::string epsg;
  /// Called after each step with its number (1 points .. 6 buildings); false fails the
  /// operation there (a test forces a failure so).
  std::function<bool(int krok)> po_kroku;
};

struct wynik_zapisu_podzialu {
  bool zapisano = false;
  std::string komunikat;                 ///< why nothing was stored (msg_brak_...), else ""
  bool brak_numeru_pkt = false;          ///< a point without number and OZR
  std::vector<int64_t> nowe_dzialki;     ///< per parcel of the division (0: its divided parcel was gone)
  std::vector<int64_t> nowe_punkty;      ///< the new EGB_PunktGraniczny rows
  std::vector<int64_t> zmienione;        ///< neighbours and contours that got new vertices
  std::vector<int64_t> budynki;          ///< buildings relinked, each once
  std::vector<std::string> bez_wzoru;    ///< divided parcels no longer in the project: skipped
  std::string warstwy;                   ///< "class|" of the classes to rebuild
  wynik_punktow_podzialu punkty;                  ///< the survey points stored first
};
/// The GML-conformant store. The parcels' `id_new_dz` get their new rows.
wynik_zapisu_podzialu zapisz_jako_gml(const kontekst& k, std::vector<nowa_dzialka>& dzialki,
                                 const std::vector<nowy_punkt>& punkty, const opcje_zapisu_podzialu& o);

struct wynik_zapisu_warstwy_podzialu {
  bool zapisano = false;
  std::string komunikat;
  std::vector<int64_t> nowe;
};
/// Every new parcel as a plain object of class `typ` (a GML identity for the register classes'
/// prefixes), with its identifiers and label; nothing else changes.
wynik_zapisu_warstwy_podzialu zapisz_na_warstwe(const kontekst& k, const std::vector<nowa_dzialka>& dzialki,
                                                const std::string& typ, bool zaok);

/// A new vertex `p` (x easting, y northing) put into every segment of the rings that lies on
/// the old segment a-b and holds p between its ends; true when one was put in. Several points
/// on one old segment go in one after another, each between the two that enclose it.
bool wstaw_wierzcholek(std::vector<double>& x, std::vector<double>& y, double px, double py, double ax, double ay,
                       double bx, double by);

}  // namespace dira
