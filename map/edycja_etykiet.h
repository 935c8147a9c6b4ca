#pragma once
// A label of the map edited by a double click: its text, colour, height, angle and position
// read for the label dialog and written back, with its leader line ("Odnosnik") made, laid
// anew along the label's new box or deleted. The height is typed in millimetres as on the
// paper of the map; an atlas sheet stores it enlarged by its scale against 1:500, so that it
// prints as typed at the sheet's scale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/etykieta_edycji.h"
#include "common/kontekst.h"
#include "kit/gis/shape.h"

namespace dira {

class odczyty_obiektow;

/// A double click on this shape edits its label: a shape of a label layer ("Etykieta...") or a
/// point shape showing a label.
bool etykieta_do_edycji(std::string_view warstwa, kit::gis::shape_type typ, std::string_view etykieta);

/// The stored height (tenths of a millimetre, Size) as the dialog shows it on a map of scale
/// `skala` (500 on the main map): Size / (skala / 500), rounded to a tenth.
int rozmiar_w_dialogu(int size, double skala);
/// The height typed (tenths of a millimetre) as it is stored on a map of scale `skala`: h ×
/// skala / 500, rounded; the main map keeps it.
int rozmiar_do_zapisu(int h, double skala);

/// The label row `id` as the dialog edits it (height as the dialog shows it on a map of scale
/// `skala`, odn: the label has a leader line); nothing when there is no such row.
std::optional<etykieta_edycji> czytaj_etykiete_mapy(const kontekst& k, int64_t id, double skala = 500);

/// What became of the leader line.
enum class zmiana_odnosnika { bez_zmian, utworzony, przeliczony, usuniety };

struct wynik_edycji_etykiety {
  bool ok = false;
  zmiana_odnosnika odnosnik = zmiana_odnosnika::bez_zmian;
  int64_t id_odnosnika = 0;  ///< the leader line made or laid anew (0 otherwise)
  std::string warstwy;       ///< the layers the deletion of the leader touched, each followed by ","
  int64_t zmieniony = 0;     ///< refused: the label or its leader stored by someone else since the map read it
  explicit operator bool() const { return ok; }
};

/// Writes the dialog's label into its row `e.id` (Etykieta, Kolor, Align, Size at the map's
/// scale, Angle) and sets its leader line by `e.odn`: one that exists is laid from its own
/// anchor to the label's new box, or deleted (archived as removed) when no longer wanted; a new
/// one (class "Odnosnik", "Odnosnik_ATLAS" on sheet `dodi`) starts at the point object the
/// label describes (its Ref), at the label's own point for any other object. One operation
/// ("Edycja etykiety") with its undo group; nothing written when the row is not there. With the
/// map's stamps `odczyty`, a label or leader line stored or deleted by someone else since the
/// map read it refuses the edit (wynik.zmieniony), nothing written.
wynik_edycji_etykiety zapisz_etykiete_mapy(const kontekst& k, const etykieta_edycji& e, double skala = 500,
                                           int dodi = 0, const odczyty_obiektow* odczyty = nullptr);

}  // namespace dira
