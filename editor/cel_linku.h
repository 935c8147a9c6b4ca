#pragma once
// The candidates of a link row's target: every object of the link's target class with its GML
// id and a short description made from its attributes by a rule of its class (subjects by their
// names, addresses by their parts, registration units by number and group ...).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

struct kandydat_linku {
  int64_t id = 0;
  std::string typ, gml_id, opis;
  friend bool operator==(const kandydat_linku&, const kandydat_linku&) = default;
};

/// The target class of a link's schema type: the part before "PropertyType"
/// ("EGB_PomieszczeniePrzynalezneDoLokaluPropertyType" → "EGB_PomieszczeniePrzynalezneDoLokalu").
std::string klasa_celu(std::string_view typ);

/// The objects a link to the class may point to, in row order: the class's own objects; for
/// "EGB_Podmiot" the five subject classes, for "EGB_JednostkaRejestrowa" the three kinds of
/// units and the two subjects that hold registration units.
std::vector<kandydat_linku> kandydaci_linku(kit::db::store& db, std::string_view klasa);

}  // namespace dira
