#pragma once
// The map menu's commands of the map itself beside its layers' (map/ui/warstwy_panel): the
// parcel heads, the 3D view, the layers added to the map that are no project classes, and the
// items of tools still to come, shown but not offered.

#include <QString>

class QMenu;

namespace dira {

class Tgis_frame;

/// The message when a layer of that name is there already.
QString msg_warstwa_istnieje(const QString& nazwa);

/// "Dodaj warstwę" with the name asked: an empty layer of the map made the active one; a
/// name the map has is refused with the message. False when nothing was added.
bool dodaj_pusta_warstwe(Tgis_frame& f, const QString& nazwa);

/// Adds the commands to the map menu of frame `f` (and the 3D switch to its top bar).
void dodaj_polecenia_ramki(Tgis_frame& f, QMenu* menu);

}  // namespace dira
