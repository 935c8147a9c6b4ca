#pragma once
// The values of the attribute rows that have dialogs of their own: a parcel's land-use class
// entry ("OFU;OZU;OZK;area"), the two points of a direction polyline or of an embankment's top
// edge ("x1 y1 x2 y2", x the northing), and the pick of an outline vertex near a click.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kit::gis {
class shape;
struct point;
}  // namespace kit::gis

namespace dira {

/// A land-use class entry.
struct klasouzytek {
  std::string ofu, ozu, ozk, pow;
  friend bool operator==(const klasouzytek&, const klasouzytek&) = default;
};
/// The entry's four parts cut at ";" from the left (a part that is not there is empty).
klasouzytek czytaj_klasouzytek(std::string_view tekst);
/// The entry text with the area as typed, every "," made "."; nothing when the area does not
/// read as a number (an empty one neither).
std::optional<std::string> zloz_klasouzytek(const klasouzytek& k);

/// Four coordinates x1, y1, x2, y2 from a row's text: the text is cut at blanks and the n-th
/// token (n from 0, every token counted) that reads whole as a number goes to place n; the rest
/// stay 0 and tokens past the fourth are ignored.
std::array<double, 4> czytaj_dwa_punkty(std::string_view tekst);
/// The four numbers with 2 decimals and ".", joined by single blanks.
std::string zapisz_dwa_punkty(const std::array<double, 4>& p);

/// Of all vertices of all parts of the shape, the one nearest to the point (map order: x the
/// easting) whose two coordinates each differ from it by less than `tolerancja`; nothing when
/// none does.
std::optional<kit::gis::point> najblizszy_wierzcholek(const kit::gis::shape& s, kit::gis::point p, double tolerancja);

}  // namespace dira
