/*
 * Remembers stamps by object id and checks them with an update whose count of changed rows tells
 * whether id and stamp still match.
 */
#include "model/odczyty_obiektow.h"

namespace dira {

bool obiekt_jak_odczytany(kit::db::store& db, int64_t id, const kit::value& czas) {
  if (kit::is_null(czas)) return true;
  return db.execute("update Obj set Time=Time where ID=? and Time=?", {id, czas}) && db.db().changes() == 1;
}

void odczyty_obiektow::zapamietaj(int64_t id, const kit::value& czas) {
  if (kit::is_null(czas))
    m_czas.erase(id);
  else
    m_czas[id] = czas;
}

kit::value odczyty_obiektow::czas(int64_t id) const {
  const auto i = m_czas.find(id);
  return i == m_czas.end() ? kit::value{} : i->second;
}

// Stops at the first mismatch; an id never remembered gives NULL and so passes.
std::optional<int64_t> odczyty_obiektow::pierwszy_zmieniony(kit::db::store& db, const std::vector<int64_t>& ids) const {
  for (const int64_t id : ids)
    if (!obiekt_jak_odczytany(db, id, czas(id))) return id;
  return std::nullopt;
}

}  // namespace dira
