#pragma once
// "Pobierz punkty osnowy" of the map's "Podkład": the geodetic control points of the project's
// county, horizontal, height or both, over the whole map or its visible part. The download
// itself is the county download services' (points/ui), which registers it on the main map
// (usluga_mapy::pobieranie_osnowy).

#include <QString>
#include <functional>
#include <string>

#include "kit/gis/shape.h"

class QMenu;

namespace dira {

class Tgis_frame;

/// Adds the sub-menu with its six entries (tags 3, 1, 2 over the whole map; 13, 11, 12 over
/// the visible part) to `menu`.
QMenu* dodaj_menu_osnowy(Tgis_frame& f, QMenu* menu);

enum class krok_osnowy { brak_projektu, brak_teryt, pobrano };
/// One entry chosen: without a project the no-project message; without the project option
/// "teryt" the question whether to enter it now (yes opens "Informacje"); else the download.
/// `pytanie` answers the question (a message box when unset).
krok_osnowy mnu_osn_poz_wyzClick(Tgis_frame& f, int tag, const std::function<bool(const QString&)>& pytanie = {});

}  // namespace dira
