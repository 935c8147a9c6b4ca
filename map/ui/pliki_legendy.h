#pragma once
// Layers from files, reached from the map's "Podkład" and by a double click on the legend's
// panel beside its list (its bar's free space): the files chosen become layers of the group
// "Inne" as they were read; nothing is kept in the project.

#include <QStringList>
#include <functional>

class QWidget;

namespace dira {

class Tgis_frame;

/// The files chosen in the dialog "Pliki DXF, SHP, GeoJSON" (several at once; none when
/// cancelled). A test replaces it.
extern std::function<QStringList(QWidget* rodzic)> wybierz_pliki_warstw;

/// Asks for the files and adds their layers; nothing without a project or when cancelled.
/// The number of layers added.
int otworz_warstwy_z_plikow(Tgis_frame& f);

/// A double click on the legend's panel (not on its list) opens the files.
void pliki_dwuklikiem_legendy(Tgis_frame& f);

}  // namespace dira
