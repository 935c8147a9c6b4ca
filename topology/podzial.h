#pragma once
// Parcel division: every parcel of a layer cut by cutting lines and areas into new parcels with
// temporary identifiers, the new boundary points where the cutters cross the boundaries, their
// numbering, and the text file of the temporary numbers. What the cut needs of the project (the
// parcels' identifiers, ended versions, the existing boundary points, the highest temporary
// number) comes in one value, so that a test or a bench can hand in its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gis/layer.h"
#include "kit/gis/shape.h"

namespace dira {

struct kontekst;

/// The choices of the division window.
struct opcje_podzialu {
  bool przedluz = true;  ///< cutting lines lengthened by 5 cm at both ends
  bool pkt_wew = true;   ///< the cutting lines' own vertices inside parcels become new points
  bool polacz = false;   ///< two-point lines meeting end to end joined into one cutting line first
  bool dz_1m2 = false;   ///< pieces under 1 m² count
  double prog = 2;       ///< areas in m² an area cutter must exceed (and differ from the parcel by)
  std::string epsg;      ///< the project's grid: areas are reduced by its distortion
};

/// A new parcel. `id` is its row number, also kept in its shape's field "idd".
struct nowa_dzialka {
  int id = 0;
  std::string id_old;   ///< idDzialki of the divided parcel
  std::string id_new;   ///< temporary identifier ("146501_1.0001.X1")
  double pew_old = 0;   ///< the divided parcel's area, whole m²
  double pew_new = 0;   ///< this piece's area, whole m²
  int64_t id_old_dz = 0;
  int64_t id_new_dz = 0;  ///< the stored new parcel, once saved
  std::unique_ptr<kit::gis::shape> ksztalt;
};

/// A new boundary point; x the northing, y the easting. The segment (l1, l2) is the divided
/// parcel's boundary segment the point lies on, all 0 for a cutting line's own vertex.
struct nowy_punkt {
  std::string nr, ozr;
  double x = 0, y = 0;
  double xl1 = 0, yl1 = 0, xl2 = 0, yl2 = 0;
  std::string idd;     ///< identifiers of its parcels joined with ","
  std::string uwagi;   ///< their numbers joined with ", " ("Dotyczy działek")
  std::string idd_dz;  ///< their identifiers joined with ", "
};

/// What the cut reads of the project.
struct dane_podzialu {
  std::function<std::string(int64_t)> identyfikator;  ///< idDzialki of an object id
  std::function<bool(int64_t)> zakonczona;           ///< its version has ended: never divided
  std::vector<kit::gis::point> punkty_granicy;       ///< existing boundary points (x northing, y easting)
  int max_nr = 0;                                    ///< highest temporary number ("X12") in use
};

/// The parcels' identifiers, ended versions, boundary points and highest "X" number of the project.
dane_podzialu dane_z_projektu(const kontekst& k);

/// The parcels of the project as a layer whose shapes carry "id_obj" (what the main map holds).
std::unique_ptr<kit::gis::vector_layer> warstwa_dzialek(const kontekst& k);

struct wynik_podzialu {
  std::vector<nowa_dzialka> dzialki;  ///< by the divided parcel's identifier, then cut order
  std::vector<nowy_punkt> punkty;
};

/// Cuts every parcel of `dzialki` (polygons with "id_obj") by the lines and areas of `tnace`.
/// A parcel no cutter divides, or that ends in one piece, gives no row.
wynik_podzialu podziel(const kit::gis::vector_layer& dzialki, const kit::gis::vector_layer& tnace,
                       const opcje_podzialu& o, const dane_podzialu& d);

/// Lines meeting end to end joined into chains; areas stay as cutters of their own.
std::unique_ptr<kit::gis::vector_layer> polacz_linie(const kit::gis::vector_layer& tnace);

/// The line lengthened by 5 cm beyond its first and last point.
std::unique_ptr<kit::gis::shape> przedluz_linie(const kit::gis::shape& linia);

/// Numbers from a pattern: "P100" gives P100, P101, ...; "146501_1.0001.7" goes on after the
/// last dot; no digit in the pattern gives nothing.
std::optional<std::vector<std::string>> zanumeruj(const std::string& wzorzec, size_t ile);
inline constexpr const char* msg_brak_liczby = "Brak liczby we wprowadzonym wzorcu nadawania numerów!";

/// The temporary numbers file: "id_old;pew_old;id_new;pew_new" per parcel, CR LF, Windows-1250.
std::string plik_numerow(const std::vector<nowa_dzialka>& dzialki);

/// The shape as a new parcel stores it: vertices closer than 1 cm to the previous one dropped,
/// coordinates rounded to 1 cm when `zaokraglij`.
std::unique_ptr<kit::gis::shape> ksztalt_do_zapisu(const kit::gis::shape& s, bool zaokraglij);

}  // namespace dira
