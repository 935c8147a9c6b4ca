#pragma once
// Picking objects on the map: the shapes under a click in their fixed order (label points,
// boundary points, redaction, points, lines, buildings, parcels, other areas the smaller
// first), the selection a click makes (a second click on the same place goes to the next
// shape under it, Ctrl adds), and the selection by a rectangle or circle. Every search asks
// whether the interiors meet (the relation "T********"), so a shape that only touches the
// square or the band at its edge is not taken.

#include <QString>
#include <functional>
#include <vector>

#include "kit/gis/layer.h"
#include "kit/gis/map.h"

namespace dira {

/// One shape under a click.
struct kandydat {
  kit::gis::vector_layer* warstwa = nullptr;
  kit::gis::shape* ksztalt = nullptr;
  double priorytet = 0;
};

/// At most this many shapes are gathered for one click.
inline constexpr int max_kandydatow = 30;

/// The rank of a shape under a click (higher wins); `podwarstwa` for a shape of a sub-layer,
/// whose names are compared in lower case.
double priorytet_klikniecia(const kit::gis::vector_layer& l, const kit::gis::shape& s, bool podwarstwa);

/// The layer draws its points as diagonal crosses: the insertion points of labels.
bool warstwa_etykiet(const kit::gis::layer& l);
/// The point is drawn as a diagonal cross: by its own marker when it has one, else by its layer's.
bool znacznik_etykiety(const kit::gis::shape& s);
/// The shape is drawn at this scale: not hidden, and some visible section of its layer holds it.
bool ksztalt_widoczny(const kit::gis::shape& s, double mianownik_skali);

/// The square of half side d about p as a polygon.
std::unique_ptr<kit::gis::shape> kwadrat(kit::gis::point p, double d);

/// The shapes whose interior meets the square of half side d about p, highest rank first (equal
/// ranks in layer order): the active top-level vector layers shown in the legend, then the
/// sub-layers of the layers shown in the legend; `wybieralna` (layer name; empty: every layer)
/// may leave layers out; shapes not drawn at the scale are left out.
std::vector<kandydat> kandydaci(kit::gis::map& m, kit::gis::point p, double d, double mianownik_skali,
                                const std::function<bool(const QString&)>& wybieralna = {});

/// What a click made of the selection.
struct wynik_wyboru {
  /// The shape that goes along the click road; none when the click chose nothing or took a
  /// shape's selection away.
  std::optional<kandydat> wybrany;
  bool odznaczono = false;  ///< the click took the selection away (last_id_selected becomes -1)
  bool etykieta = false;    ///< the chosen shape is a label point: it may be dragged at once
};

/// Changes the selection for a click with its candidates (kandydaci' order): nothing under the
/// cursor clears the selection (not with Ctrl); the only candidate, already selected, loses its
/// selection (not a label); with several, the one after the first selected one is chosen in its
/// place, so clicks on one place go round the shapes under it; otherwise the first one becomes
/// the selection (Ctrl: is added to it).
wynik_wyboru wybierz(kit::gis::map& m, const std::vector<kandydat>& k, bool ctrl);

/// Clears the selection of every vector layer and sub-layer.
void odznacz_wszystko(kit::gis::map& m);

/// Selects, on a cleared selection, every shape of the active top-level vector layers shown in the
/// legend whose interior meets the band (a polygon); the number selected.
int zaznacz_obszarem(kit::gis::map& m, const kit::gis::shape& pasmo);
/// The band of a circle about c with radius r (32 segments).
std::unique_ptr<kit::gis::shape> kolo(kit::gis::point c, double r);

}  // namespace dira
