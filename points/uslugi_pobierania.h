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
#include <functional>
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

// ---- opening a service in the tab and importing its features ----

/// The key of the boundary-register service: its features are asked for by the view's box.
inline constexpr std::string_view klucz_prg = "PRG";

/// The options appended to a service layer's address: paging by 500 features when asked, and
/// every feature at once (no box) unless the service is the boundary register's.
std::string opcje_warstw_wfs(bool stronicowanie, std::string_view nazwapliku);
/// The map layer of one feature type: the first ";" part of the entry's name, "_" and the type.
QString nazwa_warstwy_wfs(std::string_view nazwa_uslugi, const QString& typ);
/// The layer's address: the service address, "?SERVICE=WFS&TYPENAME=", the type and the options.
QString adres_warstwy_wfs(std::string_view link, const QString& typ, std::string_view opcje);
/// The query of the chosen types: "SERVICE=WFS&TYPENAME=" and the types separated by ",".
std::string zapytanie_typow(const std::vector<QString>& typy);

/// The project layer proposed for a service's sub-layer by its name: parcels, buildings and
/// control points their own layers, anything else its caption.
std::string propozycja_celu(std::string_view nazwa, std::string_view opis);

/// The rows of the mapping dialog from its list text ("name;caption;" per sub-layer).
struct wiersz_mapowania {
  std::string wfs;  ///< the sub-layer's caption
  std::string k5;   ///< the project layer receiving its features; "" skips the sub-layer
  std::string naz;  ///< the sub-layer's name
};
std::vector<wiersz_mapowania> wiersze_mapowania(std::string lista);

/// Which features of each sub-layer are imported.
enum class tryb_importu {
  wszystko = 0,     ///< all of them
  zaznaczone = 1,   ///< the ones selected on the tab's map
  w_zakresie = 2,   ///< the ones whose interior meets the range shape's
};
/// The features of a sub-layer the mode takes, in their order; none in the range mode without a
/// range shape (in the layer's map system).
std::vector<kit::gis::shape*> obiekty_do_importu(kit::gis::vector_layer& l, tryb_importu tryb,
                                                const kit::gis::shape* zakres);

/// The survey point's names of a downloaded layer's fields: id_dzialki -> idDzialki, nr_punktu ->
/// Numer, H_PLEVRF2007NH -> H (the height as the points tab writes it). A layer holding the new
/// name already keeps both.
void nazwy_pol_punktu(kit::gis::vector_layer& l);
/// A feature may list several parcels in "iddzialki" separated by "|": when the layer's first
/// feature does, every feature keeps its first one (trimmed); otherwise nothing changes.
void pierwsza_dzialka(kit::gis::vector_layer& l);

/// Layers of shapes to be stored as objects of their types, all in one transaction.
struct warstwa_zapisu {
  const kit::gis::vector_layer* warstwa = nullptr;
  std::string typ;
};
struct wynik_zapisu_warstw {
  QString blad;                  ///< "" when stored; else nothing was
  std::vector<int64_t> dodane;   ///< ids of the objects added
};
wynik_zapisu_warstw zapisz_warstwy(kit::db::store& db, const std::vector<warstwa_zapisu>& warstwy, bool lokalnie);

/// One sub-layer of the tab's map with the project layer its features go to ("" skips it).
struct zrodlo_importu {
  kit::gis::vector_layer* warstwa = nullptr;
  std::string cel;
};
struct wynik_importu_wfs {
  QString blad;                    ///< the project could not be written: nothing was stored
  int zaimportowane = 0;           ///< features stored
  std::vector<std::string> cele;   ///< the project layers that received objects, in order
  std::vector<int64_t> dodane;
};
/// Copies the features the mode takes of each sub-layer (with "kod" the control kind its first
/// feature tells, the survey point's field names and the first parcel of "iddzialki") and stores
/// them as objects of their targets in one transaction. `postep` gets the features copied every
/// 200 and after each sub-layer.
wynik_importu_wfs importuj_obiekty_wfs(kit::db::store& db, const std::vector<zrodlo_importu>& zrodla, tryb_importu tryb,
                                      const kit::gis::shape* zakres, bool lokalnie,
                                      const std::function<void(int)>& postep = {});

// ---- selecting on the tab's map ----

/// A feature under a click: points before lines before areas (a smaller area first); in the
/// service's sub-layers parcels and buildings come after points and lines, buildings first.
double priorytet_klikniecia(const kit::gis::shape& s, std::string_view podwarstwa, bool z_podwarstwy);

struct kandydat_klikniecia {
  kit::gis::shape* ksztalt = nullptr;
  QString warstwa;
  double priorytet = 0;
};
/// What a click selects of the features under it: the one of highest priority, or, when one of
/// them is selected already (labels aside), the next after it (after the last the first), so
/// repeated clicks go round the overlapping features. `odznacz` the one to deselect (-1 none).
/// `kandydaci` are sorted by priority, highest first.
struct wybor_klikniecia {
  int zaznacz = -1, odznacz = -1;
};
wybor_klikniecia wybierz_kandydata(std::vector<kandydat_klikniecia>& kandydaci);

/// Downloads the control points of the county's service into the project as survey points: all
/// the features of the control types the mode asks for, of the kind their layer's first feature
/// tells, whose lower-left corner lies in the rectangle. Everything or nothing is stored.
wynik_osnowy pobierz_osnowe(kit::db::store& db, const kit::mem::table& tt, const zadanie_osnowy& z);

}  // namespace dira
