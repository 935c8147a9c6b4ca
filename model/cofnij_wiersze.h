#pragma once
// Undo groups kept row for row: an operation records every row of Obj, ArchObj and Dok it is about
// to change or delete, and the rows it adds, so that restoring the group gives back exactly
// what was there before (every column as stored, time stamps and row ids included), and
// restoring it again redoes the operation exactly.
//
// The entries are rows of the project's Undo table like those of model/cofnij.h, marked by
// UndoTabela (the table: "Obj" or "ArchObj") and UndoStan (1: the entry holds the row to put
// back; 2: the row did not exist, restoring removes it). Values travel from table to table
// inside SQLite, never through the program, so nothing is converted on the way.
//
// The caller runs the operation and the recording in one transaction of its own. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"

namespace dira {

inline constexpr int undo_stan_wiersz = 1;
inline constexpr int undo_stan_brak = 2;

class grupa_cofania_wierszy {
 public:
  /// A group with a new GUID key; `nazwa` is what the undo list shows.
  grupa_cofania_wierszy(kit::db::store& db, std::string nazwa);

  /// Records the row (table "Obj", "ArchObj" or "Dok") as it is now, before the operation
  /// changes or deletes it; a row is recorded once. False when no such row exists or the write
  /// failed. Document rows are kept in the entry table UndoDok.
  bool przed(std::string_view tabela, int64_t id);
  /// Notes the table's highest row id: rows added after this are the operation's own.
  bool od_teraz_nowe(std::string_view tabela);
  /// Records the rows added since od_teraz_nowe (restoring removes them). Call after the
  /// operation's last write. False when a write failed.
  bool zamknij();

  const std::string& klucz() const { return m_klucz; }

 private:
  kit::db::store& m_db;
  std::string m_nazwa, m_klucz;
  std::set<std::pair<std::string, int64_t>> m_zapisane;
  std::vector<std::pair<std::string, int64_t>> m_granice;  // table, highest id before the operation
  bool m_ok = true;
};

/// One operation on the project: a transaction of its own with its undo group kept row for
/// row, so that the group's restore puts back exactly the rows it changed, deleted or added
/// (archive copies included); a failed step rolls the whole operation back. `lokalnie` (a local
/// project file) switches synchronous writes off while it runs.
class operacja_wierszy {
 public:
  operacja_wierszy(kit::db::store& db, std::string_view nazwa, bool lokalnie);
  grupa_cofania_wierszy& grupa() { return m_grupa; }
  bool ok() const { return m_ok; }
  void blad() { m_ok = false; }
  /// Commits when every step went through; false (everything rolled back) otherwise.
  bool zakoncz();

 private:
  std::optional<kit::db::sync_guard> m_sync;
  kit::db::transaction m_tx;
  grupa_cofania_wierszy m_grupa;
  bool m_ok = true;
};

/// The group holds entries kept row for row.
bool grupa_wierszy(kit::db::store& db, std::string_view grupa);

/// Restores the row-for-row entries of a group in one transaction: every row goes back to its
/// recorded state and the entry then holds the state it replaced, under the other undo kind
/// (undo becomes redo and back). The classes (Typ) of the Obj rows touched, each once, in
/// order; nothing when a write failed (the project is then left as it was).
std::optional<std::vector<std::string>> przywroc_wiersze(kit::db::store& db, std::string_view grupa);

/// Removes every object of class `typ` (a layer made anew), each row recorded in the operation's
/// group so that the undo brings it back; how many went. A failed step fails the operation.
int64_t usun_obiekty_klasy(kit::db::store& db, operacja_wierszy& op, std::string_view typ);

/// Records, in the operation's group, the redaction symbols (RED_ objects) of object `id` on map
/// `dodi` before the object's redaction is drawn anew. False when a row could not be recorded.
bool zapamietaj_redakcje(kit::db::store& db, operacja_wierszy& op, int64_t id, int dodi);

/// Runs `zapis`, which adds rows to k.Database and answers the first new row's id (0 when it
/// failed), as one operation with its undo group `nazwa`: the id when it was committed; 0 and
/// nothing stored otherwise.
int64_t jako_operacja(const kontekst& k, std::string_view nazwa, const std::function<int64_t()>& zapis);

}  // namespace dira
