#pragma once
// Repair of the shapes of map layers: every line or polygon the map kit finds invalid gets the
// kit's repair, and the repaired geometry is written into its object row ("id_obj") as a new
// version: the row kept in an undo group, an archive copy made, all of one run in one
// transaction. The shapes of the layers change only when the project took the run.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/gis/layer.h"

namespace dira {

struct kontekst;
class odczyty_obiektow;

/// One repaired shape: its layer and its object id.
struct naprawiony_obiekt {
  std::string warstwa;
  int64_t id = 0;
};

struct wynik_naprawy {
  bool ok = true;                          ///< false: the project refused a write, nothing changed
  std::vector<naprawiony_obiekt> naprawione;  ///< in layer order, then shape order
  std::string grupa;                       ///< the undo group's key; "" when nothing was stored
  int64_t zmieniony = 0;                   ///< refused (ok false): stored by someone else since the map read it
};

/// The name of the undo group of a repair.
inline constexpr const char* nazwa_grupy_naprawy = "Naprawa topologii obiektów";

/// Checks and repairs every shape of the layers, in their order. Points and 3-D shapes stay as
/// they are. A repaired shape whose object row is missing is repaired on the map and reported,
/// with nothing stored. Without a project the shapes are repaired on the map alone. With the
/// map's stamps `odczyty`, an object stored or deleted by someone else since the map read it
/// refuses the run: nothing stored, no shape repaired.
wynik_naprawy napraw_warstwy(const kontekst& k, std::span<kit::gis::vector_layer* const> warstwy,
                             const odczyty_obiektow* odczyty = nullptr);

/// The same for one shape of `warstwa`.
wynik_naprawy napraw_ksztalt(const kontekst& k, kit::gis::vector_layer& warstwa, kit::gis::shape& s,
                             const odczyty_obiektow* odczyty = nullptr);

/// The log line of a repair: the layer, " naprawiony obiekt ", the id.
std::string linia_naprawy(const naprawiony_obiekt& n);

}  // namespace dira
