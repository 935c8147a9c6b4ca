#pragma once
// Whole layers of the project moved into another national system in place: every object's X
// and Y arrays recomputed, all chosen layers in one transaction. A layer whose system is not
// one of the national table's, or any point that lies outside its layer's system, refuses the
// whole run before anything is written: the layers move together or not at all.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/store.h"

namespace dira {

/// The target systems in the order the dialog lists them.
const std::vector<std::string>& uklady_docelowe();
/// The EPSG code in an item's text ("1992 (EPSG: 2180)" → "2180"): after ":" up to ")", blanks
/// removed; "" when it has none.
std::string epsg_pozycji(const std::string& pozycja);

/// A layer to move: its class and the EPSG code of its system as the map has it.
struct warstwa_do_transformacji {
  std::string typ;
  std::string epsg;
};

struct wynik_transformacji {
  bool ok = false;                     ///< committed
  std::vector<std::string> bez_ukladu; ///< layers whose system is outside the table (nothing written)
  bool zly_cel = false;                ///< the target is outside the table (nothing written)
  int64_t poza_ukladem = 0;            ///< objects with a point outside their layer's system (nothing written)
  int64_t pierwszy_poza = 0;           ///< the first of them
  int64_t przeliczonych = 0;           ///< objects rewritten
};

/// Moves the layers' objects (every row of each class, on every map) into the system `cel`
/// (an EPSG code of the table). The local project writes with synchronous writes off, back on
/// however it ends.
wynik_transformacji transformuj_warstwy(kit::db::store& db, const std::vector<warstwa_do_transformacji>& warstwy,
                                        const std::string& cel, bool lokalnie);

}  // namespace dira
