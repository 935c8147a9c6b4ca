#pragma once
// Point records of the national coordinate systems. x is the northing, y the easting
// (the surveying order, the reverse of the map kit's).

#include "common/brak_wartosci.h"

namespace dira {

struct TPoint_d {
  double x = brak_wartosci;  // northing
  double y = brak_wartosci;  // easting
};

struct TPoint_d_3D {
  double x = brak_wartosci;  // northing (geocentric X at the cartesian level)
  double y = brak_wartosci;  // easting (geocentric Y)
  double z = brak_wartosci;  // height (geocentric Z)
};

/// Geodetic latitude and longitude in radians, height in metres.
struct TP_eli {
  double B = brak_wartosci;
  double L = brak_wartosci;
  double h = brak_wartosci;
};

}  // namespace dira
