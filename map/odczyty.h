#pragma once
// The readouts of the map while a tool is in use: the running length (and a polygon's area) of
// the line being drawn up to the cursor, and the cursor's coordinates, northing first.

#include <QString>
#include <optional>
#include <vector>

#include "kit/gis/shape.h"

namespace dira {

/// "Długość narastająco: L; długość: d" for the points drawn so far (map order, a polygon's
/// ring open) and the cursor c, with "; pow.: A m2" for a polygon (the area of
/// the points drawn so far); numbers with 2 decimals and ".". Nothing without a
/// point. A polygon of fewer than three points adds no length of its own.
std::optional<QString> odczyt_dlugosci(const std::vector<kit::gis::point>& punkty, kit::gis::point c, bool poligon);

/// "X: 5800000.12 | Y: 7500000.34" for a map point (x east), with the decimal separator given.
QString odczyt_wspolrzednych(kit::gis::point p, QChar separator = QLatin1Char(','));

}  // namespace dira
