#pragma once
// An object of the compared project (B) taken into the open project (A): B's row copied whole
// (a new row id, the store's own stamps) with every object its links name that A lacks and B
// has, to any depth; replacing also archives A's object of the row as removed and deletes it.
// One operation: a transaction of its own with its undo group kept row for row, so that the
// undo puts A back exactly and a failed step leaves A as it was. B is only read.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"

namespace kit::db {
class store;
}

namespace dira {

enum class stan_kopii {
  skopiowany,
  brak_w_b,       ///< B has no row of that id (B changed since the comparison)
  jest_w_a,       ///< adding only: A holds an object of that GML_Id already (replace it instead)
  nieudana,       ///< a write failed: A left as it was
};

struct wynik_kopii {
  stan_kopii stan = stan_kopii::nieudana;
  int64_t kopia = -1;           ///< the copy's row id in A
  std::vector<int64_t> dodane;  ///< every row added to A, the copy first, then the linked ones in the order followed
  bool widoczne = false;        ///< the copy is drawn (Visible)
  std::string grupa;            ///< the undo group of the operation
};

inline constexpr const char* nazwa_kopii = "Zmiana obiektu z innego projektu";
inline constexpr const char* msg_obiekt_jest_w_a =
    "Obiekt o tym identyfikatorze jest już w aktualnym projekcie. Użyj polecenia \"Zastąp obiekt w projekcie A "
    "obiektem z projektu B\".";
inline constexpr const char* msg_brak_w_b = "Nie znaleziono obiektu w projekcie B.";
inline constexpr const char* msg_kopia_nieudana = "Nie udało się skopiować obiektu. Projekt nie został zmieniony.";

/// Copies B's object id_b into A (k.Database); with id_a >= 0 A's object id_a is archived (a
/// 2021 project's object with a version) and deleted in the same operation.
wynik_kopii zmien_obiekt(const kontekst& k, kit::db::store& b, int64_t id_a, int64_t id_b);

}  // namespace dira
