#pragma once
// The map menu's commands of the map itself beside its layers' (map/ui/warstwy_panel): the
// parcel heads, the 3D view, the layers added to the map that are no project classes, and the
// items of tools still to come, shown but not offered.

#include <QString>
#include <filesystem>
#include <QStringList>

class QMenu;

namespace dira {

class Tgis_frame;

/// The message when a layer of that name is there already.
QString msg_warstwa_istnieje(const QString& nazwa);

/// "Dodaj warstwę" with the name asked: an empty layer of the map made the active one; a
/// name the map has is refused with the message. False when nothing was added.
bool dodaj_pusta_warstwe(Tgis_frame& f, const QString& nazwa);

/// "Dodaj warstwę rastrową": each file the layer factory opens becomes a layer of the group
/// "Rastry" drawn below the map's classes, its full path kept once in the project's "rastry" so
/// that the next load brings it back; a file that cannot be opened is said ("Nie mogę otworzyć
/// pliku! " and why) and the others are still added. Returns how many were added.
int dodaj_warstwy_rastrowe(Tgis_frame& f, const QStringList& pliki);

/// "Dodaj warstwę LAS/LAZ": the laser scanning cloud of `plik` as a layer of the map named after
/// the file (its extension kept), drawn below every other layer as points coloured by class, or by
/// height when the cloud is not classified. A file that cannot be read (a compressed LAZ among
/// them) is said ("Nie mogę otworzyć pliku! " and why) and adds nothing. The layer lives in the
/// map only: the project does not keep it.
bool dodaj_warstwe_las(Tgis_frame& f, const QString& plik);

/// The style of the note layers after an import: each of "Notatki1" .. "Notatki3" on the map is
/// reset to the defaults and given the layer style document of `plik` (the common documents'
/// "notatki1_def.ini"). No file, or one that is no style document, leaves the layers as they are.
/// The layers styled.
int styl_warstw_notatek(Tgis_frame& f, const std::filesystem::path& plik);

/// Adds the commands to the map menu of frame `f` (and the 3D switch to its top bar).
void dodaj_polecenia_ramki(Tgis_frame& f, QMenu* menu);

}  // namespace dira
