#pragma once
// What the press of some map tools does at once: the snap of the press point to the nearest
// object (the rectangle, circle, picture, arc and offsets tools), the survey point stored by the
// point tools (with the terrain height when asked), the parcel found by a click stored from the
// national service's answer, and the offsets ("Domiary") of a point against a base line with
// its line and two labels. New objects write no undo entry.

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>

#include "common/kontekst.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"
#include "map_service/geoportal.h"

namespace dira {

// --- press snapping ---

/// Where a press was pulled to and the colour of its marker: red for a point object, green
/// for a vertex of a line or area, blue for the nearest point of its outline.
struct przyciagniecie_nacisku {
  kit::gis::point p;
  QColor kolor;
};
/// Snaps p to the best of at most 30 shapes under the square of half side d (map units):
/// points before lines before areas (parcels and buildings before other areas, smaller areas
/// first); an area counts only when its outline crosses the square. A point gives its place, a
/// line or area its first vertex within the square, else the nearest point of its first part.
/// Visible shapes of active layers shown in the legend only; nothing when none.
std::optional<przyciagniecie_nacisku> przyciagnij_nacisk(kit::gis::map& m, kit::gis::point p, double d,
                                                         double mianownik_skali);

// --- point tools ---

/// Stores a survey point ("Punkty") at the map point p rounded to centimetres, with "Numer"
/// empty, "Data" now and, when given, the height "H"; on an atlas sheet with its id. The new
/// row's id; 0 when nothing was stored.
int64_t dodaj_punkt(const kontekst& k, kit::gis::point p, std::optional<double> h, int dodi = 0);

// --- offsets ---

/// The offsets of P against the base line A -> B (x northing, y easting).
struct domiar {
  double s = 0;            ///< running distance from A along A -> B
  double o = 0;            ///< offset, negative on the left of A -> B
  kit::gis::point f;       ///< the foot point (x northing, y easting)
  double kat = 0;          ///< text angle in radians, never upside down
  int just_s = 6;          ///< position of the running-distance label (reading order 1..9)
  bool etykieta_o = false; ///< the offset is labelled (|o| > 5 mm)
};
/// Nothing when A and B coincide.
std::optional<domiar> oblicz_domiar(kit::gis::point a, kit::gis::point b, kit::gis::point p);

/// Stores the offset line F -> P on `warstwa` ("" : "Moje notatki", on an atlas sheet
/// "Moje notatki_ATLAS") and the labels of the running distance at F and of the offset in the
/// middle of F P, text height 15. The new line's id; 0 when nothing was stored.
int64_t zapisz_domiar(const kontekst& k, const domiar& d, kit::gis::point p, const std::string& warstwa, int dodi = 0);

}  // namespace dira
