#pragma once
// When an object was read: the modification stamp (Obj.Time) its row carried then. A save that
// rewrites or deletes an object someone else (another surveyor of a served project, another
// window) stored since is refused, so that nobody's change is overwritten unseen; the check
// holds the row to the commit, so two such saves at once cannot both go through.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kit/db/store.h"

namespace dira {

/// The refusal of such a save: in the object editor, whose window keeps the edit; on the map,
/// which puts its edit back and shows the object as it is now.
inline constexpr const char* msg_obiekt_zmieniony =
    "Obiekt został w międzyczasie zmieniony przez innego użytkownika. Zapis nie został wykonany, "
    "a Twoje zmiany pozostały w oknie. Aby zobaczyć obecną wersję obiektu, zamknij okno i otwórz obiekt ponownie.";
inline constexpr const char* msg_obiekt_zmieniony_mapa =
    "Obiekt został w międzyczasie zmieniony przez innego użytkownika. Zapis nie został wykonany, "
    "a mapa pokazuje teraz obecną wersję obiektu.";

/// The row of Obj `id` still carries the stamp `czas` it had when it was read (a value read
/// without its stamp, NULL, is taken as read now). The update of the stamp to itself holds the
/// row (on a server until the commit of the caller's transaction): a second save of the object
/// at the same moment waits and then finds it changed. False also when the row is gone.
bool obiekt_jak_odczytany(kit::db::store& db, int64_t id, const kit::value& czas);

/// The stamps of the objects a view (the map) shows, by object id, as it read them.
class odczyty_obiektow {
 public:
  void zapamietaj(int64_t id, const kit::value& czas);
  void zapomnij(int64_t id) { m_czas.erase(id); }
  void wyczysc() { m_czas.clear(); }
  /// The stamp as read; NULL for an object read without it or never read.
  kit::value czas(int64_t id) const;
  /// Every object of `ids` still as read; the first that is not, when one is not.
  std::optional<int64_t> pierwszy_zmieniony(kit::db::store& db, const std::vector<int64_t>& ids) const;

 private:
  std::unordered_map<int64_t, kit::value> m_czas;
};

}  // namespace dira
