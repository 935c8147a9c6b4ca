#pragma once
// The references of an import's objects resolved after its reading pass. A reference names its
// target by the identity the reader makes of the target's national identifier
// ("przestrzenNazw_lokalnyId") or by the target's gml:id; an object whose stored identity
// differs from what its full identifier (gml:identifier) or its gml:id give (a damaged
// lokalnyId) is found under those as well: the references naming it so are rewritten to its
// stored identity. What no object of the project answers to is listed.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/store.h"

namespace dira {

/// A reference of an imported object that names no object of the project.
struct link_nierozwiazany {
  std::string typ;     ///< the class of the object holding it
  std::string gml_id;  ///< that object's identity
  std::string czlon;   ///< the member
  std::string cel;     ///< the target as read
};

struct wynik_linkow {
  bool ok = true;
  int poprawione = 0;  ///< objects whose references were rewritten
  std::vector<link_nierozwiazany> nierozwiazane;
};

/// Resolves the references of the objects with row ids first..last (an import's run) inside
/// the caller's transaction; not ok when a row could not be written.
wynik_linkow rozwiaz_linki(kit::db::store& db, int64_t id_first, int64_t id_last);

/// "obiekt EGB_Budynek PL.X_1: dzialkaZabudowanaBudynkiem → PL.X_2", one line.
std::string opis_linku(const link_nierozwiazany& l);
/// "Powiązania bez obiektu docelowego w projekcie: N" and a line per reference; "" for none.
std::string opis_linkow(const std::vector<link_nierozwiazany>& linki);

}  // namespace dira
