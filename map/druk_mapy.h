#pragma once
// Printing the map through print templates: the map picture of a template's map window at the
// print scale (its extent, size and resolution), the print frame of a template placed on the
// map, the title-block fields a template asks for and the values of its variables, and the
// report prepared from all of it.

#include <QImage>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gis/map.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"
#include "map_service/warstwy_pomoc.h"

namespace dira {


/// The map picture of a window of paper szer_mm × wys_mm at the scale 1:skala.
struct plan_obrazu {
  kit::gis::extent zasieg;  ///< what the picture shows, in map units
  double dpi = 0;           ///< sqrt(1e8 / (w_in · h_in)), at most 500
  int dpi_calk = 0;         ///< dpi rounded (halves to the even neighbour)
  int roz_x = 0, roz_y = 0; ///< inches × dpi, rounded the same way
};
/// The extent is the view resized about its centre to the paper's size on the ground, or the
/// print frame's extent when one is given. Nothing for a window without area.
std::optional<plan_obrazu> plan_obrazu_druku(const kit::gis::extent& widok, double szer_mm, double wys_mm, int skala,
                                             const std::optional<kit::gis::extent>& ramka = {});

/// The extent of the print frame of a template on the map; nothing without the frame layer or
/// without a frame of that template.
std::optional<kit::gis::extent> zasieg_ramki(kit::gis::map& m, int64_t id_sz);

/// The map picture of a print: the frame layer switched off, markers and selections hidden
/// (ukryj_markery), folder_uzytkownika's "tmp/rys_druk_tmp.png" (and .tif, .bmp) deleted, the picture
/// written there by exporttoimage, and then everything put back and the viewer unlocked
/// whatever came of the drawing. `blokada` locks (true) and unlocks (false) the viewer
/// (default: the map's own lock). The picture read from the file; nothing when none was made.
std::optional<QImage> obraz_druku(kit::gis::map& m, const plan_obrazu& p, const std::filesystem::path& folder_uzytkownika,
                                  const std::function<void(bool)>& blokada = {});

/// The size in mm of a template's map window: the last picture whose name begins with exactly
/// "dodi"; 0 × 0 without one.
std::pair<double, double> okno_mapy(const kit::report::report_template& t);
/// Places the print frame of a template on the map: an open five-point line around the centre
/// of the view, szer_mm × wys_mm of paper at 1:skala, in place of the template's former frame.
/// False (nothing drawn) without the frame layer.
bool wstaw_ramke(kit::gis::map& m, int64_t id_sz, const QString& nazwa, double szer_mm, double wys_mm, int skala);

/// One title-block field of a template: its caption, its variable name and its value.
struct pole_opisu {
  int id = 0;
  std::string cc, ff, tt;
};
/// Every [name] of the texts that carry a caption (tag-text), in template order, each name once.
std::vector<pole_opisu> pola_opisu(const kit::report::report_template& t);

/// What names of units and other values are found from.
struct zrodla_opisu {
  std::string idd;  ///< the current parcel's identifier ("" without one)
  std::string teryt, woj, pow, gmi, obr, wykonawca, id_pracy;  ///< project options
  int skala = 500;                                              ///< the print scale
  /// The name of the unit the first `znakow` characters of a code (TERYT or parcel id) name.
  std::function<std::string(std::string_view kod, size_t znakow)> nazwa_jednostki;
  std::function<std::string(std::string_view)> obr_nazwa;       ///< a precinct's name by an id
};
/// The values the description dialog starts with: looked-up names (the options first, then the
/// current parcel, then the project's TERYT code), then what was typed last time
/// (`ostatnie` by field name) over them.
void wypelnij_pola(std::vector<pole_opisu>& pola, const zrodla_opisu& z,
                   const std::function<std::string(std::string_view ff)>& ostatnie);
/// The value of a template variable: a typed field value first; else the names of units (the
/// current parcel, then the TERYT code, then the options), the contractor, the scale; "" else.
std::string zmienna_druku(std::string_view nazwa, const std::vector<pole_opisu>& pola, const zrodla_opisu& z);

/// The precinct under the centre of a view whose coordinates are in `uklad`, asked of the
/// cadastral WMS (obreb_z_wms) with the centre converted to EPSG:2180; "" for an empty view, a
/// view without a coordinate system, a failed conversion or no answer.
std::string obreb_srodka_widoku(const kit::gis::extent& widok, const std::optional<kit::gis::coord_system>& uklad);

/// Prepares a template into a document: its "dodi" pictures get the map at 1:skala (over the
/// template's print frame when `ramka` and the frame exists), its variables zmienna_druku.
struct zlecenie_druku {
  kit::gis::map* mapa = nullptr;
  kit::gis::extent widok;  ///< the viewer's visible extent
  int skala = 500;
  bool ramka = false;
  int64_t id_sz = 0;
  std::filesystem::path folder_uzytkownika;
  std::function<void(bool)> blokada;
};
bool przygotuj_druk(const kit::report::report_template& t, kit::report::prepared_document& doc,
                    const zlecenie_druku& z, const std::vector<pole_opisu>& pola, const zrodla_opisu& zrodla);

/// The program's own print templates: raporty/*.rpt.xml in the program's data folder whose
/// option "rodzaj" is "dodi", with ids -101, -102, ... in name order (the server's are positive);
/// those of atlas sheets are of the kind "atlas" (szablony_atlasu_wlasne).
struct szablon_wlasny {
  int64_t id = 0;
  QString nazwa;
  std::filesystem::path plik;
};
std::vector<szablon_wlasny> szablony_wlasne(const std::filesystem::path& dir_dane, std::string_view rodzaj = "dodi",
                                           int64_t pierwszy = -101);
/// The program's own atlas sheet templates, ids -201, -202, ... in name order.
inline std::vector<szablon_wlasny> szablony_atlasu_wlasne(const std::filesystem::path& dir_dane) {
  return szablony_wlasne(dir_dane, "atlas", -201);
}

}  // namespace dira
