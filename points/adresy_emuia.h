#pragma once
// The national address register's WFS (address points, street names, names of squares and
// estates) for a rectangle of the main map, stored as label objects of the project:
// "Punkty_adresowe" (the house number turned along the nearest long wall of the building that
// holds it), "Nazwy_ulic" (at the middle of each part's longest segment, along it) and
// "Nazwy_placow_osiedli". A feature already stored is not stored again, so the download can be
// repeated: an address point by its GML id, a street name by name and position, a square by
// name and town (two towns may each have their "Rynek").

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/sources.h"
#include "kit/gis/topology.h"

namespace dira {

/// Scheme and host of the address-integration service; the shell may change it.
extern std::string emuia_adres;
inline constexpr std::string_view sciezka_emuia = "/wss/ext/KrajowaIntegracjaNumeracjiAdresowej";

inline constexpr std::string_view typ_punktow_adresowych = "Punkty_adresowe";
inline constexpr std::string_view typ_nazw_ulic = "Nazwy_ulic";
inline constexpr std::string_view typ_nazw_placow = "Nazwy_placow_osiedli";
/// The map's layers of the three feature types, in this order.
inline constexpr const char* warstwy_adresow[] = {"adr", "ulc", "plc"};

/// The label angle (radians) of the segment from (x1, y1) to (x2, y2), x the easting: the
/// azimuth of the direction from the second point to the first, a quarter turn on, folded so
/// that the text never stands upside down; with `flip` a result beyond a full turn is folded too.
double kat_odcinka(double x1, double y1, double x2, double y2, bool flip);

struct kat_w_budynku {
  double kat = 0;
  bool w_budynku = false;
};
/// The angle of an address point at `p` (the buildings' system): along the longest wall within
/// 1.8 units of the building's nearest wall; 0 and outside when no building holds the point.
/// When several hold it, the last one found decides.
kat_w_budynku kat_sciany(kit::gis::vector_layer* budynki, kit::gis::point p);

/// What the download stores, from the words "nra", "ulc", "plc", "bud" in any order.
struct wybor_adresow {
  bool nra = false, ulc = false, plc = false, bud = false;
  static wybor_adresow z_tekstu(std::string_view tekst);
};

/// The service's three layers on `host` ("adr", "ulc", "plc").
std::vector<std::unique_ptr<kit::gis::wfs_service_layer>> warstwy_emuia(const std::string& host);

/// Fetches the features of the rectangle (EPSG 2180) into the layers; "" when every layer
/// answered, else the first failure (an unreachable service, an error answer, no GML).
QString wczytaj_warstwy_emuia(const std::vector<kit::gis::wfs_service_layer*>& warstwy, const kit::gis::extent& e2180);

struct zadanie_adresow {
  wybor_adresow wybor;
  /// The main map's system (the objects' and the buildings'); none: the objects stay in 2180.
  std::optional<kit::gis::coord_system> uklad;
  kit::gis::vector_layer* budynki = nullptr;  ///< the main map's "EGB_Budynek" (none: no building)
  bool lokalnie = true;                       ///< a local project file
};
struct wynik_adresow {
  int punkty = 0, ulice = 0, place = 0;  ///< objects added of each type
  QString blad;                          ///< the project could not be written: nothing was stored
  std::vector<std::string> typy;         ///< the types that got objects
};
/// Stores the chosen features of the loaded layers (by their names "adr", "ulc", "plc"; in EPSG
/// 2180) in one transaction.
wynik_adresow zapisz_adresy(kit::db::store& db, const std::vector<kit::gis::layer*>& warstwy, const zadanie_adresow& z);

}  // namespace dira
