#pragma once
// Undo groups: before a user operation changes or deletes objects it takes a snapshot of
// each into the project's Undo table; the snapshots of one operation form a group, written
// as one batch, which the map frame lists by the operation's name and restores.
//
// One group is open at a time (main thread only): undo_start, undo_dodaj / undo_dodaj_opis
// per object, undo_wyslij.

#include <cstdint>
#include <string>
#include <string_view>

namespace kit::db {
class store;
}

namespace dira {

/// What writing a group came to.
enum class wynik_cofania {
  zapisana,
  brak_grupy,   ///< no group was open: nothing to write
  niezapisana,  ///< a snapshot could not be written or the project changed meanwhile (the user
                ///< is told "Nie udało się zapisać danych do cofnięcia operacji")
};

/// Opens a group on `projekt` with a new GUID as its key. A group still open is written first,
/// so its snapshots are never lost; that write's outcome comes back (brak_grupy when none was
/// open). The new group is open whatever that outcome.
wynik_cofania undo_start(kit::db::store& projekt, std::string_view nazwa);

/// Adds a snapshot of every column of the Obj row `id`; with `z_kluczem` the name gets a
/// blank and the object's key (parcel id, building id, OFU, OZU+OZK) when it has one.
/// False when no group is open on `projekt` or no row has that id (nothing is added).
bool undo_dodaj(kit::db::store& projekt, int64_t id, bool z_kluczem = false);
/// undo_dodaj with the key.
bool undo_dodaj_opis(kit::db::store& projekt, int64_t id);

/// Writes the group and closes it. `projekt` is the project open now (nullptr: none): a group
/// of another project is not written any more.
wynik_cofania undo_wyslij(kit::db::store* projekt);

/// The key of the open group; "" when none is open.
std::string undo_grupa();

}  // namespace dira
