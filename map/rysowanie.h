#pragma once
// New objects drawn on the map: the row of a finished line, arc, polygon, rectangle or circle
// on the active layer with the style bar's look, and the free text placed by a click. The rows
// are added with bound values; a drawing is an undo group of its own, so the map's undo list
// takes a new object away again. A drawing on a register class is only prepared: the object
// editor checks it against the schema and stores it.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/params.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "map/narzedzia.h"

namespace dira {

/// The style bar's boxes as the user left them.
struct styl_rysowania {
  QString warstwa;    ///< the active layer ("" : the notes layer of the map)
  QString typ_linii;  ///< line style number
  QString grubosc;    ///< line width in millimetres ("" : 0.18)
  QString kolor;      ///< line colour as a number
};

/// The layer a drawing goes to: the active layer, else "Moje notatki" ("Moje notatki_ATLAS" on
/// an atlas sheet).
QString warstwa_rysunku(const styl_rysowania& s, int dodi);

/// True for the layers of register classes ("EGB_", "BDZ_", "OT_", "GES_"): their objects carry a
/// national identity and the schema's required members.
bool warstwa_rejestrowa(const QString& warstwa);

/// Said when a register object was drawn where no object editor can take it.
inline constexpr const char* msg_rysunek_bez_edytora =
    "Obiekt warstwy rejestrowej zapisuje edytor obiektu GML - rysunek nie został zapisany.";

/// What zapisz_rysunek made of a drawing.
struct wynik_rysunku {
  int64_t id = 0;  ///< the new row; 0 when nothing was stored
  bool bledna_topologia = false;  ///< a line or polygon crossing itself: refused
  /// On a register layer: the new object with its geometry and look, not stored (id 0); the
  /// object editor gives it its attributes and identity and stores it once its checks pass.
  std::optional<kit::db::record> do_edytora;
};

/// Stores a finished drawing of the tool (gtLine and gtArc as a line, gtPoly, gtRect and gtCircle
/// as a polygon whose ring is closed by the first point when the last differs) with the points in
/// map order (x east); on a register layer the object is only prepared (do_edytora). A line or
/// polygon of too few points or one crossing itself is refused.
wynik_rysunku zapisz_rysunek(const kontekst& k, Tgis_tool narzedzie, const std::vector<kit::gis::point>& punkty,
                             const styl_rysowania& s, int dodi = 0);

/// The corners of a rectangle drawn from a to b, in drawing order (a, (b.x, a.y), b, (a.x, b.y)).
std::vector<kit::gis::point> prostokat(kit::gis::point a, kit::gis::point b);

/// Label positions: the justification numbers stored with objects (1 "UPRIGHT" ... 9
/// "DOWNLEFT") and the reading order of the offset labels (1 upper left ... 9 lower right) are
/// two numberings of the nine named positions of the map kit.
enum class numeracja_pozycji { obiekt, czytelna };
/// The kit's position of a number; nothing outside 1..9.
std::optional<kit::gis::label_position> pozycja_etykiety(numeracja_pozycji n, int nr);
/// The stored justification number of a position (1..9); 5 (centre) for anything else.
int nr_wyrownania(kit::gis::label_position p);

/// A free text placed at p: layer "Etykieta" ("Etykieta_ATLAS" on an atlas sheet), its height in
/// tenths of a millimetre as given (0 too), colour and justification; the new row's id (0 when
/// nothing was stored). The row is only added: the caller runs the operation (jako_operacja).
int64_t wstaw_tekst(const kontekst& k, const napis_t& napis, kit::gis::point p, int dodi = 0);

}  // namespace dira
