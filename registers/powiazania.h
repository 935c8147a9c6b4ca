#pragma once
// The links panel's logic: the links of an object as rows (association name, target GML id and
// the target named by its class and description), each association cut at 100 targets unless
// all are asked for, and the object a link names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

inline constexpr size_t limit_linkow = 100;

struct wiersz_linku {
  std::string nazwa;  ///< the association
  std::string cel;    ///< the target's GML id as stored
  /// The target as the panel names it: its class and description ("EGB_OsobaFizyczna: Anna
  /// Maria Nowak Kowalska"), or the id and "(brak obiektu w projekcie)".
  std::string opis;
};
struct linki_obiektu {
  std::vector<wiersz_linku> wiersze;
  bool obciete = false;  ///< an association had more than 100 targets and was cut
};
/// The links of object `id` in the document's order (nothing when the object has no row or its
/// Links are empty: the panel then keeps its notice as it was). Text that is not JSON gives no
/// rows. A member holding null or an empty array gives no row; a member holding a single text
/// gives one. With `wszystkie` false each association shows at most 100 targets.
std::optional<linki_obiektu> linki(kit::db::store& db, int64_t id, bool wszystkie);

/// The row id of the object a link names (exact GML id; a leading "#" of the link is not part of
/// the id); 0 when the project has none.
int64_t obiekt_linku(kit::db::store& db, std::string_view cel);

}  // namespace dira
