#pragma once
// What a project's database keeps for itself about its objects, whoever writes them:
// - Obj.Time, the modification stamp the stale-edit check compares (model/odczyty_obiektow.h),
//   is moved on by the database at every update of an object row that leaves it as it was
//   (kit::db::table_def::stamp_in_database: a trigger on the file and on the server alike), so
//   that no writer - plain SQL, another tool, an older program - changes an object unseen by
//   another surveyor's open edit. Only the stamp itself (the lock of the check, Time=Time) and
//   Tag leave it alone: Tag keeps the redaction's links and the import's and the converter's
//   working marks, which no surveyor edits.
// - The selection marks (0 not marked, 1 marked, 1, 2, 3 ... for points in order) are kept
//   per surveyor in ZnacznikiObj (IdObj, Rola, Tag): the role a served project's connection
//   signed in as, "" in a local file, so that one surveyor's marking never changes another's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/db/store.h"

namespace dira {

/// The marks' table made ready on a server: its owner lets the roles that write the objects
/// write their marks (an older project gets that at its owner's next open); nothing on a file.
/// False when the database refused.
bool przygotuj_znaczniki(kit::db::connection& db);

/// The role whose marks the connection reads and writes ("" for a file).
std::string rola_znacznikow(kit::db::store& db);

/// Clears every mark of the connection's role.
bool wyczysc_znaczniki(kit::db::store& db);
/// Marks object `id` with `znak` (0 clears its mark).
bool ustaw_znacznik(kit::db::store& db, int64_t id, int64_t znak);
/// Marks with `znak` every object of Obj the condition `gdzie` (with its parameters) chooses.
bool oznacz_gdzie(kit::db::store& db, std::string_view gdzie, const kit::db::params& p, int64_t znak = 1);
/// The mark of object `id`; 0 when it has none.
int64_t znacznik(kit::db::store& db, int64_t id);

/// A condition on a row of Obj (a where clause's part): its mark compares so, e.g. "=1",
/// ">=1" (the role's marks only).
std::string sql_oznaczone(kit::db::store& db, std::string_view porownanie = "=1");
/// The mark of a row of Obj as an SQL value, 0 when it has none (for a select list or an order).
std::string sql_znacznik(kit::db::store& db);

}  // namespace dira
