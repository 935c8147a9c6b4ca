#pragma once
// Undo groups: before a user operation changes or deletes objects it takes a snapshot of
// each into the project's Undo table; the snapshots of one operation form a group, written
// as one batch, which the map frame lists by the operation's name and restores.
//
// The open group is a value its caller owns (cofanie) and hands to each call: undo_start,
// undo_dodaj / undo_dodaj_opis per object, undo_wyslij. Nothing of it is kept elsewhere, so
// two callers (or threads) with their own cofanie never meet.

#include <cstdint>
#include <memory>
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

class cofanie;
wynik_cofania undo_start(cofanie& u, kit::db::store& projekt, std::string_view nazwa);
bool undo_dodaj(cofanie& u, kit::db::store& projekt, int64_t id, bool z_kluczem = false);
wynik_cofania undo_wyslij(cofanie& u, kit::db::store* projekt);
std::string undo_grupa(const cofanie& u);

/// The place of one open group (none at first); the caller keeps it as long as it adds to the
/// group. Moving it moves the open group.
class cofanie {
 public:
  cofanie();
  ~cofanie();
  cofanie(cofanie&&) noexcept;
  cofanie& operator=(cofanie&&) noexcept;

 private:
  struct grupa;
  std::unique_ptr<grupa> m_otwarta;
  friend wynik_cofania undo_start(cofanie&, kit::db::store&, std::string_view);
  friend bool undo_dodaj(cofanie&, kit::db::store&, int64_t, bool);
  friend wynik_cofania undo_wyslij(cofanie&, kit::db::store*);
  friend std::string undo_grupa(const cofanie&);
};

/// Opens a group on `projekt` with a new GUID as its key. A group still open is written first,
/// so its snapshots are never lost; that write's outcome comes back (brak_grupy when none was
/// open). The new group is open whatever that outcome.
wynik_cofania undo_start(cofanie& u, kit::db::store& projekt, std::string_view nazwa);

/// Adds a snapshot of every column of the Obj row `id`; with `z_kluczem` the name gets a
/// blank and the object's key (parcel id, building id, OFU, OZU+OZK) when it has one.
/// False when no group is open on `projekt` or no row has that id (nothing is added).
bool undo_dodaj(cofanie& u, kit::db::store& projekt, int64_t id, bool z_kluczem);
/// undo_dodaj with the key.
bool undo_dodaj_opis(cofanie& u, kit::db::store& projekt, int64_t id);

/// Writes the group and closes it. `projekt` is the project open now (nullptr: none): a group
/// of another project is not written any more.
wynik_cofania undo_wyslij(cofanie& u, kit::db::store* projekt);

/// The key of the open group; "" when none is open.
std::string undo_grupa(const cofanie& u);

}  // namespace dira
