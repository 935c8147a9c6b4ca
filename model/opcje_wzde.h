#pragma once
// The options of the list of changes of building data (WZDE): the layers it reads and its
// range, kept in the project's option store (one option, "rap_wzde_bud_tylko_zmiany" + user
// id, in the user's server store). The reports' dialog stores them and the buildings panel of
// the registers reads them.

#include <string>

#include "common/magazyn_opcji.h"

namespace dira {

struct opcje_wzde {
  std::string war_nowe;            ///< "" = none
  std::string war1 = "EGB_Budynek";  ///< previous state
  std::string war2 = "EGB_Budynek";  ///< new state
  int dane = 1;                     ///< 1 archive objects and the current layer, 2 the two layers
  int zakres = 0;                   ///< 0 the current building, 1 all, 2 the marked ones
  bool zmiany = false;              ///< only buildings that changed
  bool tylko_zmiany = false;        ///< only changed values (per user)
};

/// The stored options of store `m` (their defaults where a project or a user has none).
opcje_wzde czytaj_opcje_wzde(const magazyn_opcji& m, int user_id);
/// Stores them: the project's options in one save, the per-user one only when it changed.
/// "" when stored, else the message the user is shown.
std::string zapisz_opcje_wzde(magazyn_opcji& m, const opcje_wzde& o, int user_id);
/// Stores only the new-parcels layer; "" when stored, else the message.
std::string zapisz_warstwe_nowych(magazyn_opcji& m, const std::string& war);

}  // namespace dira
