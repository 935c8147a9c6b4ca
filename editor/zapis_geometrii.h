#pragma once
// "Zapisz zmiany" of the coordinate editor in the object-geometry window: the edited geometry
// written into its object row on its own, without the attribute editor. An existing row that
// changed is recorded in an undo group, archived as a new version, given the new arrays (and the
// angle of a point), its redaction drawn anew, and the objects of other layers that share a moved
// boundary point moved with it; a row that does not exist becomes a new object of the map's
// current layer. One transaction: all of it lands or nothing does.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/edycja_obiektu.h"
#include "editor/zapis_obiektu.h"

namespace dira {

struct wynik_zapisu_geometrii {
  bool ok = false;
  bool zmiana = false;        ///< something was written (an unchanged row is not)
  bool nowy = false;          ///< a new object was added
  int64_t id = 0;             ///< the row written (the new one's id for a new object)
  std::string typ;            ///< its class (its layer)
  std::string grupa_cofania;  ///< the undo group's key
  blad_zapisu blad = blad_zapisu::brak;
  std::string szczegoly;
  std::vector<std::string> warstwy;  ///< layers to reload (redaction)
  std::vector<int64_t> obiekty;      ///< objects whose shapes to reload
};

/// Saves the geometry (and a point's angle in degrees) into row `id_o`, or adds a new object of
/// class `warstwa` ("Moje notatki" when empty) when no row has that id. `obiekty_wspolne` are
/// the objects of other layers the user chose to carry along a moved boundary point.
wynik_zapisu_geometrii zapisz_geometrie_obiektu(const kontekst_edycji& k, int64_t id_o, const geometria_edycji& g,
                                                std::optional<double> kat_stopnie, const std::string& warstwa,
                                                const std::vector<int64_t>& obiekty_wspolne = {});

}  // namespace dira
