#pragma once
// Saving the edited object: one transaction that records the undo group (row for row, so that
// undo gives back every row exactly), archives the old version and starts a new one (when asked),
// writes the object, moves the vertices of other objects that share a moved boundary point,
// regenerates the cartographic redaction of the object as written, and writes its labels and
// leader lines. Either all of it lands or nothing does.
//
// The map and the panels are brought up to date by the caller from the result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/edycja_obiektu.h"
#include "model/odczyty_obiektow.h"

namespace dira {

struct opcje_zapisu {
  bool nowa_wersja = false;  ///< archive the old version and start a new one (an edited object)
  /// A moved boundary point and the objects of other layers that share it (chosen by the user).
  std::optional<przesuniecie_punktu> przesuniecie;
  std::vector<int64_t> obiekty_wspolne;
};

/// zmieniony: the object was saved by someone else (another surveyor of a served project, or
/// another window) after this edit read it: nothing is written and the edit stays as it is.
enum class blad_zapisu { brak, baza, archiwum, zmieniony };

struct wynik_zapisu {
  bool ok = false;
  blad_zapisu blad = blad_zapisu::brak;
  std::string szczegoly;           ///< what the database said, for the log
  kit::db::record o_n;             ///< the object as written
  int64_t id = 0;                  ///< its row id (new for an added object)
  int64_t id_archiwum = -1;        ///< the archive copy made, -1 when none
  std::string grupa_cofania;       ///< the undo group's key
  std::vector<std::string> warstwy;  ///< layers to reload: redaction, labels, leaders, the old class
  std::vector<int64_t> obiekty;      ///< objects whose shapes to reload: this one, the moved ones
  /// A new identity was given and the project's TERYT code or the county's namespace was
  /// missing (the caller tells the user msg_brak_teryt, msg_brak_przestrzeni).
  bool brak_teryt = false, brak_przestrzeni = false;
};

/// Saves the object as the editor shows it. On success the editor's state follows (its `o` is the
/// row as written, the new labels carry their row ids, the deletions are done).
wynik_zapisu zapisz_ob(const kontekst_edycji& k, stan_edytora& s, const opcje_zapisu& opcje);

}  // namespace dira
