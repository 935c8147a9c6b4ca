#pragma once
// The county download services (WFS services of the geodetic resource, one per county and
// theme) as documents of the kind "wfs" on the account server, and the download of the county's
// geodetic control points from them into the project's survey points.
//
// A service entry: Nazwa "<county TERYT>;<...>;<title>", NazwaPliku "<theme>;<id>" (the control
// points are the theme "1.1"), Link the service address without a query.
//
// The control points are stored as objects of the layer "Punkty": "Numer" the service's
// nr_punktu, "H" its H_PLEVRF2007NH (as the points tab writes heights), every other field under
// its own name, and Kod "OSSP" for horizontal, "OSSH" for height control.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "common/blad_serwera.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/memtable/table.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// The columns of the service list read from the account server.
inline constexpr std::string_view kolumny_uslug_pobierania = "id#i,nazwa,grupa,typ,link#m,user#i,data_mod,nazwapliku";
/// The catalogue theme of the geodetic control points.
inline constexpr std::string_view temat_osnowy = "1.1";
inline constexpr std::string_view kod_osnowy_poziomej = "OSSP";
inline constexpr std::string_view kod_osnowy_wysokosciowej = "OSSH";

/// Fills `tt` with the download services ("wfs" documents, ordered by name) when it is closed or
/// empty; a list already read is kept. The failed call "dok_list" (the table then as it was).
std::expected<void, blad_serwera> zaladuj_uslugi_pobierania(kit::db::rest_client* srv, kit::mem::table& tt);

/// The address of the county's service for a TERYT code (its first four characters): the first
/// entry of that county of the control-point theme, else the first entry of that county.
/// Nothing for an empty code or a county without a service. The table's cursor is not moved.
std::optional<std::string> usluga_powiatu(const kit::mem::table& tt, std::string_view teryt);

/// The control-point feature types of a service (the last one listed of each kind); empty when
/// the service lists none. Labels, portal types and types with "z_" are no control points.
struct typy_osnowy {
  QString pozioma, wysokosciowa;
};
typy_osnowy rozpoznaj_typy_osnowy(const std::vector<QString>& typy);

/// The kind of control a feature holds by its fields rodzaj_osnowy and kod_d: "OSSP", "OSSH"
/// or "" when neither tells.
std::string rodzaj_osnowy(const kit::gis::shape& s);

/// What is downloaded: 1 horizontal, 2 height, 3 both control kinds.
enum class tryb_osnowy { pozioma = 1, wysokosciowa = 2, obie = 3 };
/// The kind a menu entry's tag stands for: the tag itself below 11, else the tag less 10.
tryb_osnowy tryb_z_tagu(int tag);

/// The rectangle in the map's system; a negative xmin lets every point through.
struct prostokat_osnowy {
  double xmin = -1, ymin = 0, xmax = 0, ymax = 0;
  /// The point lies in the rectangle, its edges included.
  bool zawiera(kit::gis::point p) const;
};

struct zadanie_osnowy {
  tryb_osnowy tryb = tryb_osnowy::obie;
  std::string teryt;              ///< the project's TERYT code (the county is its first four characters)
  prostokat_osnowy prostokat;
  /// The project's coordinate system: the features are asked for in it; nothing takes the
  /// service's own.
  std::optional<kit::gis::coord_system> uklad;
  bool lokalnie = true;           ///< a local project file
};

struct wynik_osnowy {
  bool brak_uslugi = false;  ///< the list holds no service of the county (nothing done)
  bool brak_typow = false;   ///< the service offers no control-point feature type
  /// The service could not be read (capabilities or features) or the project not written:
  /// nothing was stored.
  QString blad;
  int zapisane = 0;               ///< points stored
  std::vector<int64_t> dodane;    ///< their object ids
};

/// Downloads the control points of the county's service into the project as survey points: all
/// the features of the control types the mode asks for, of the kind their layer's first feature
/// tells, whose lower-left corner lies in the rectangle. Everything or nothing is stored.
wynik_osnowy pobierz_osnowe(kit::db::store& db, const kit::mem::table& tt, const zadanie_osnowy& z);

}  // namespace dira
