#pragma once
// The map redaction: the extra drawing objects a base map shows beside the register objects
// (vertex and centre symbols, inner offset lines, hatching, ticks along overhead lines, symbols
// from the server's symbol table). Each drawing is a new Obj row of layer "RED_" + the source's
// code; a source handled by a marking stage gets Redakcja 0, so a second run leaves it alone.
//
// Headless: runs on the caller's thread over the caller's store. The GML import calls it from
// its worker inside its own transaction (the writes here nest as savepoints); the redaction
// refresh of one object and the other subsystems call it on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/uklady_typy.h"
#include "model/rekordy.h"

namespace kit::db {
class store;
}

namespace dira {

struct ustawienia_redakcji {
  /// Denominator of the map scale; only the ticks of overhead lines depend on it.
  double skala_mapy = 500;
  /// Map index stamped on every new object (Dira) when above 0; 0 is the main map.
  int dodi = 0;
  /// From 1 on, only this object is redacted (symbol placement still takes every unredacted
  /// object of that object's code).
  int64_t ob_id = 0;
  /// When not empty, symbol placement handles only this code; the other stages ignore it.
  std::string kod_do_redakcji;
  /// The schema of the project's data (its codec, model/rekordy.h).
  const kodek_obj* schemat = &kodek_obj::schemat_2015();
  /// The symbol definitions: the text of member "symb" of the option record of server account 1.
  /// Empty or unset: no symbols are placed (the fetch shows its own toast when it fails).
  std::function<std::string()> definicje_symboli;
  /// Symbol placement's progress: (code number from 0, number of codes - 1). Called on the
  /// redaction's thread; a caller on a worker queues it to its window.
  std::function<void(int pozycja, int maksimum)> postep;
};

struct wynik_redakcji {
  bool ok = true;       ///< false when a database write failed
  int64_t dodane = 0;   ///< redaction objects added
};

/// Runs every stage in order over the project db.
wynik_redakcji redakcja_mapy(kit::db::store& db, const ustawienia_redakcji& u);

/// Direction of the segment a -> b in the object's axes (x northing, y easting), measured from
/// the x axis towards y and turned by a right angle: a value in [pi/2, 5pi/2); equal points
/// give 2pi.
double kat_odcinka(TPoint_d a, TPoint_d b);

}  // namespace dira
