#pragma once
// Moving, scaling and rotating objects of the map: the affine map a drag of the mouse gives,
// the geometry arrays of a row carried through it, and the write-back of the chosen objects as
// one operation with its undo group kept row for row and an archive version of each.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/layer.h"
#include "kit/gis/shape.h"
#include "map/narzedzia.h"

namespace dira {

class odczyty_obiektow;

enum class rodzaj_przeksztalcenia { przesuniecie, skalowanie, obrot };

/// The transform a tool set asks for: of move, scale and rotate the last one it holds wins;
/// nothing when it holds none of them.
std::optional<rodzaj_przeksztalcenia> rodzaj_z_narzedzi(Tgis_tool_set t);
/// The name of its undo group ("Przesunięcie obiektu(ów)" ...).
const char* nazwa_grupy(rodzaj_przeksztalcenia r);
/// The question asked before it is applied ("Przesunąć obiekt?" ...).
const char* pytanie_przeksztalcenia(rodzaj_przeksztalcenia r);

/// A drag from the press to the release: map points and pixel columns of the viewer.
struct przeciagniecie {
  kit::gis::point start, koniec;  ///< map points (x east, y north)
  int start_px = 0, koniec_px = 0;  ///< pixel columns counted from the viewer's left edge
};

/// The affine map of a drag about its start: a move by the map difference; a uniform scale by
/// the ratio of the columns (release over press); a counter-clockwise turn by one degree per
/// pixel to the right. A scale pressed on column 0 has no ratio: nothing.
std::optional<kit::gis::affine> afinicznie(rodzaj_przeksztalcenia r, const przeciagniecie& d);
/// The angle of a rotating drag in radians (what labels and point symbols lose of their angle).
double kat_obrotu(const przeciagniecie& d);

/// Carries the geometry arrays (X northings, Y eastings) through the map `a` about `o` (map
/// order: x east): every pair from index 2 on, marker pairs and their codes skipped; a circle
/// (kind 5) moves its centre and scales its radius (X[3], Y[3]) by the map's length scale.
void przeksztalc_tablice(std::vector<double>& x, std::vector<double>& y, kit::gis::point o,
                         const kit::gis::affine& a);

/// What przeksztalc_obiekty did.
struct wynik_przeksztalcenia {
  bool zapisane = false;               ///< the operation was committed
  std::vector<int64_t> przeksztalcone;  ///< the rows rewritten, in the order given
  std::string grupa;                    ///< the key of its undo group
  std::vector<int64_t> odnosniki;       ///< leader lines redrawn to their moved labels
  int64_t zmieniony = 0;                ///< refused: stored by someone else since it was read
};

/// Applies the drag to the objects `ids` of the project k.Database in one operation (one undo
/// group named by the transform, every row kept before it changes, archive versions in 2021
/// projects): the arrays carried through the map (the first change keeps the old arrays in Xp
/// and Yp), the redaction link cleared, a label's or point's angle turned with a rotation, an
/// atlas frame's "__dataMod" stamped and its "__obrot" turned. With fewer than 10 objects
/// the redaction of those with a symbol code is drawn anew. Nothing is written when the drag
/// gives no map; a failed write rolls everything back. `dodi` is the map shown. The leader line
/// of a labelled point (the row whose Redakcja is the point) keeps its anchor and is redrawn to
/// the label's new place, in the same group. With the map's stamps `odczyty`, one object
/// stored by someone else since the map read it refuses the whole drag (wynik.zmieniony).
wynik_przeksztalcenia przeksztalc_obiekty(const kontekst& k, const std::vector<int64_t>& ids,
                                          rodzaj_przeksztalcenia r, const przeciagniecie& d, int dodi = 0,
                                          const odczyty_obiektow* odczyty = nullptr);


/// One shape of the outline a transform drag shows, with the extent it was listed by.
struct pozycja_konturu {
  kit::gis::vector_layer* warstwa = nullptr;
  kit::gis::shape* ksztalt = nullptr;
  kit::gis::extent zasieg;
  double pole = 0;  ///< the extent's area
};
/// Adds a selected shape to the outline list. Past `limit` shapes the outline keeps showing the
/// extent of the selection: a shape whose extent not every listed extent holds replaces the
/// listed shape of the smallest extent lying strictly inside the union of the listed extents;
/// when none lies so, or every listed extent holds the new one, nothing changes.
void dodaj_do_konturu(std::vector<pozycja_konturu>& lista, pozycja_konturu p, size_t limit = 64);

}  // namespace dira
