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

namespace dira {

/// Opens a group on the open project with a new GUID as its key. A group still open is
/// written first, so its snapshots are never lost. False when no project is open or the
/// earlier group could not be written (reported as undo_wyslij reports it).
bool undo_start(std::string_view nazwa);

/// Adds a snapshot of every column of the Obj row `id`; with `z_kluczem` the name gets a
/// blank and the object's key (parcel id, building id, OFU, OZU+OZK) when it has one.
/// False when no group is open or no row has that id (nothing is added).
bool undo_dodaj(int64_t id, bool z_kluczem = false);
/// undo_dodaj with the key.
bool undo_dodaj_opis(int64_t id);

/// Writes the group and closes it. False, with the toast "Nie udało się zapisać danych do
/// cofnięcia operacji", when any snapshot could not be written (or the project changed
/// meanwhile); false without a toast when no group is open.
bool undo_wyslij();

/// The key of the open group; "" when none is open.
std::string undo_grupa();

}  // namespace dira
