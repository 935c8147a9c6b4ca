#pragma once
// Plane geometry of the national grids (x northing, y easting, metres; 1e20 a missing value),
// the program's rounding rule, fixed-width number texts, twips and the scale corrections of
// lengths and areas.

#include "uklady_typy.h"

#include <string>
#include <string_view>
#include <vector>

namespace dira {

// --- distances and directions ---
/// Plane distance, or 3D when !only_2d and both heights are present; 0 when a plane coordinate is 1e20.
double odl_xyz(double x1, double y1, double x2, double y2, double z1, double z2, bool only_2d);
double odl_pkt(TPoint_d p1, TPoint_d p2);
/// Azimuth from point 1 to point 2 in grads, 0 <= a < 400, from the x axis towards y
/// (two equal points give 300).
double azymut(double x1, double y1, double x2, double y2);
/// na_mape: (c1 along, c2 across the line a -> b) to map coordinates; otherwise the map point
/// (c1, c2) to (along, across). c1, c2 above 1e15 count as 0; a = b gives a or (0, 0).
TPoint_d pkt_wzgl_linii(TPoint_d a, TPoint_d b, double c1, double c2, bool na_mape);

// --- rounding and number texts ---
/// v to n decimals, binary noise below the fifth extra decimal removed, then ties to even;
/// n > 7 or |v| >= 1e15 unchanged.
double zaokraglij(double v, int n);
double zaokraglij_fmt(double v, int n);
/// A number given as text ("," or "." separator) rounded to n decimals, written with exactly n
/// decimals and "."; the text itself when it is not a number or n >= 8.
std::string txt_zaokr(std::string_view s, int n);
/// v in fixed notation, right-aligned in width characters; v > 1e13 gives min(width, 22) spaces.
std::string str_liczby(double v, int width, int decimals);
/// As str_liczby, cut to width characters when width > 0; v > 1e15 gives min(width, 37) spaces.
std::string str_liczby_obc(double v, int decimals, int width);
/// Levels areas to the total `cel`: each gets its proportional share of the difference rounded
/// to `miejsca` decimals, and a rounding remainder of more than 0.4 of the last place goes to
/// the first greatest area. A zero total changes nothing. (Land-use classes scaled to a parcel's
/// area: 4 decimals of hectares or whole square metres.)
void wyrownaj_proporcjonalnie(std::vector<double>& pola, double cel, int miejsca);
/// The two points coincide to the centimetre after rounding.
bool pkt_rowne(double x1, double y1, double x2, double y2);

// --- units ---
double twipy_na_mm(int t);
int mm_na_twipy(double mm);

// --- scale corrections (distortion of the project's grid, by its EPSG code; 0 when unknown) ---
/// A length measured in the grid turned into the length on the ground at height h.
double dl_korekta(std::string_view epsg, double x, double y, double h, double length);
/// An area in the grid reduced by the distortion; 0 for area 0 or 1e20.
double pole_korekta(std::string_view epsg, double area, double x, double y);

}  // namespace dira
