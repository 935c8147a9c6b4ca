#pragma once
// The map menu's commands of the map itself beside its layers' (map/ui/warstwy_panel): the
// parcel heads.

class QMenu;

namespace dira {

class Tgis_frame;

/// Adds the commands to the map menu of frame `f`.
void dodaj_polecenia_ramki(Tgis_frame& f, QMenu* menu);

}  // namespace dira
