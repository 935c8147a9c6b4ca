#pragma once
// The resolution a picture was made at. A file that tells none is read by Qt with the one it
// gives every new picture (the screen's, 96 dpi): such a picture has no resolution of its own.

#include <QImage>

namespace kit::gis {

/// False when the picture's resolution is none or the one Qt gives a new picture.
bool has_own_resolution(const QImage& img);
/// The picture with `dpi` in both directions when it has no resolution of its own.
QImage with_resolution_or(QImage img, double dpi);

}  // namespace kit::gis
