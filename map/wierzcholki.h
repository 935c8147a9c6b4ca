#pragma once
// Vertex editing of a map object and the vertices it shares with its neighbours: the changes
// the editor makes during an edit (a moved vertex keeps its first old and its latest new
// position), the layers whose other objects stand on a moved vertex, and the save of the edit
// as one operation - the object itself, the same vertex of the neighbouring objects of the
// layers the user chose, their redaction drawings, the boundary points of a parcel's new or
// removed vertices and the survey points there - with one undo group kept row for row, so
// that one undo puts every object back exactly.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"

namespace dira {

class odczyty_obiektow;

enum class rodzaj_zmiany_punktu { przesuniecie = 1, dodanie = 2, usuniecie = 3 };

/// One vertex changed during an edit.
struct zmiana_punktu {
  kit::gis::point pold;  ///< before its first change (map order: x east)
  kit::gis::point pnew;  ///< its latest position (a removed vertex: where it stood)
  kit::gis::point l1, l2;  ///< the neighbouring vertices of an addition or a removal
  int64_t uid = 0;         ///< the edited shape
  QString warstwa;         ///< its layer
  rodzaj_zmiany_punktu typ = rodzaj_zmiany_punktu::przesuniecie;
  int edt_pos = 0;  ///< the vertex index at the change
};

/// The changes of one vertex edit, as many as the edit makes.
class zmiany_punktow {
 public:
  void wyczysc() { m_lista.clear(); }
  /// Records a change the editor is about to make: `op` (0 move, 1 add, 2 remove, 3 locate as
  /// the editor numbers them) at vertex `index` to `nowy`, with the working part's vertices
  /// before the change. Moves are kept for every layer, additions and removals only for
  /// parcels; a locate is no change.
  void zapamietaj(int op, int index, kit::gis::point nowy, const std::vector<kit::gis::point>& punkty,
                  int64_t uid, const QString& warstwa);
  const std::vector<zmiana_punktu>& lista() const { return m_lista; }

 private:
  std::vector<zmiana_punktu> m_lista;
};

/// The search box about a vertex: a metre each way.
kit::gis::extent ramka_punktu(kit::gis::point p);

/// The layers offered for a moved vertex, in the map's order: vector layers shown in the
/// legend, no atlas layer, no working layer but "Moje notatki", no "red_..." layer, holding a
/// shape other than the edited one (layer and uid) with a vertex at `p` (to the centimetre;
/// a ring's closing vertex not counted twice).
std::vector<QString> warstwy_z_punktem(kit::gis::map& m, kit::gis::point p, const QString& warstwa, int64_t uid);

/// The layers the user lets the vertex move in, out of those offered; empty: none.
using wybor_warstw_fn = std::function<std::vector<QString>(const std::vector<QString>& oferowane)>;

/// What a save of a vertex edit did.
struct wynik_edycji_wierzcholkow {
  bool zapisane = false;             ///< the operation was committed
  std::string grupa;                 ///< its undo group
  std::vector<int64_t> zmienione;    ///< the objects rewritten (the edited one first)
  std::vector<int64_t> nowe;         ///< objects added (boundary points, survey points)
  std::vector<std::string> warstwy;  ///< layers to rebuild (redaction, points)
  bool punkty_pomiarowe = false;     ///< survey points changed: their list reloads
  /// Refused: the object (the edited one or a neighbour) someone else stored since the map
  /// read it; nothing was written.
  int64_t zmieniony = 0;
};

/// Saves the edit of shape `uid` of layer `warstwa` (its geometry as the map now holds it) in
/// one operation of the project k.Database. The object's row gets the geometry with its undo
/// copy and an archive version, loses its redaction link (a leader line keeps it) and its
/// redaction is drawn anew. On the main map (dodi 0) the changes are then handled in order:
/// a moved vertex moves in the other objects of the layers `wybor` lets it (map shapes and
/// rows, a boundary point keeping its first position in Xp/Yp, redaction drawings shifted
/// with it, the survey point of a boundary point following it); a vertex added to a parcel
/// gets a boundary point (from the survey point there) and the parcel's point links are
/// rebuilt; a vertex removed from a parcel loses its boundary-point link and the survey point
/// there is marked as removed. A move that an editor step took back (the shape holds no vertex
/// at its new place) moves nothing. A failed write rolls everything back, on the map too: the
/// other objects' shapes are put back and no new boundary point is left on it. With the map's
/// stamps `odczyty`, the edited object and each neighbour are rewritten only while they are
/// as the map read them; else the whole save is refused (wynik.zmieniony).
wynik_edycji_wierzcholkow zapisz_edycje_wierzcholkow(const kontekst& k, kit::gis::map& m, const QString& warstwa,
                                                      int64_t uid, const std::vector<zmiana_punktu>& zmiany,
                                                      const wybor_warstw_fn& wybor, int dodi = 0,
                                                      const odczyty_obiektow* odczyty = nullptr);

/// The layers that receive snapping, as the project option keeps them (each followed by "|").
std::string tekst_war_snap(const std::vector<QString>& warstwy);

}  // namespace dira
