#pragma once
// "Pobierz punkty osnowy" of the map's "Podkład": the geodetic control points of the project's
// county, horizontal, height or both, over the whole map or its visible part. The download
// itself is the county download services' (points/ui), which hands its engine in here.

#include <QString>
#include <functional>
#include <string>

#include "kit/gis/shape.h"

class QMenu;

namespace dira {

class Tgis_frame;

/// The download of the control points of `rodzaj` (1 horizontal, 2 height, 3 both) for the
/// project's TERYT code within `zakres` (the map's system); set by the download-services frame.
extern std::function<void(Tgis_frame& f, int rodzaj, const std::string& teryt, const kit::gis::extent& zakres)>
    pobieranie_osnowy;

/// Adds the sub-menu with its six entries (tags 3, 1, 2 over the whole map; 13, 11, 12 over
/// the visible part) to `menu`.
QMenu* dodaj_menu_osnowy(Tgis_frame& f, QMenu* menu);

enum class krok_osnowy { brak_projektu, brak_teryt, pobrano };
/// One entry chosen: without a project the no-project message; without the project option
/// "teryt" the question whether to enter it now (yes opens "Informacje"); else the download.
/// `pytanie` answers the question (a message box when unset).
krok_osnowy mnu_osn_poz_wyzClick(Tgis_frame& f, int tag, const std::function<bool(const QString&)>& pytanie = {});

}  // namespace dira
