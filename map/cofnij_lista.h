#pragma once
// The undo and redo lists of a map: the groups recorded in the Undo table for the objects of
// one map, newest first, and the restore of a whole group (its recorded states swapped with the
// current ones, so the same group can be redone; deleted objects come back under a new id, except
// in groups kept row for row (model/cofnij_wiersze.h), which come back exactly).

#include <cstdint>
#include <string>
#include <vector>

#include "map/mapa_projektu.h"

namespace dira {

inline constexpr int undo_cofnij = 0;
inline constexpr int undo_ponow = 1;

struct wpis_cofnij {
  int64_t id = 0;     ///< a row of the group
  std::string nazwa;  ///< the operation's name
};

/// At most 32 groups of the kind (undo_cofnij, undo_ponow) for map `dira`, newest first.
std::vector<wpis_cofnij> lista_cofnij(kit::db::store& db, int rodzaj, int dira);

/// Restores the group of the Undo row `undo_id`; returns the layer names touched (each once, in
/// order), empty when the row is gone. Refreshes and restyles those layers of the map.
std::vector<std::string> przywroc_grupe(mapa_projektu& mapa, int64_t undo_id);

}  // namespace dira
