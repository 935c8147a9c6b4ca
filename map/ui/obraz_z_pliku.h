#pragma once
// The map's picture tool started with a picture file chosen elsewhere (a rendered report page
// placed on the map): the user then draws the rectangle the picture is stored in.

#include <QImage>
#include <QString>

namespace dira {

class Tgis_frame;

/// Reads the picture (transparent areas made white, as on paper) and turns the frame's picture
/// tool on with it. False, after a message, when the file cannot be read; false without a
/// project (the frame's brak_projektu is called).
bool wstaw_obraz_z_pliku(Tgis_frame& f, const QString& plik);
/// The picture prepared elsewhere (the picture dialog) for the picture tool, `plik` naming it
/// (its extension the format it is stored in). False without a project or a picture.
bool wstaw_obraz(Tgis_frame& f, QImage img, const QString& plik);

}  // namespace dira
