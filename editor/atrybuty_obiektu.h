#pragma once
// The attribute grid's rows of an object (one row per value of a member, a link row per target)
// and the attribute and link documents built back from them.
//
// A row keeps the text it was loaded with. Whatever the user left untouched is written back as
// it was stored, also a value the grid's editor cannot read ("12,5" in a number row, a date in
// another layout); members of the stored documents that the class's schema does not list
// (gml:identifier, members of another schema version) are kept in their place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/klasa_edytora.h"
#include "kit/db/store.h"

namespace dira {

/// One row of the attribute grid.
struct wiersz_atrybutu {
  std::string nazwa;      ///< the member's name (the row's caption)
  std::string wartosc;    ///< the value as the grid holds it
  std::string zapisana;   ///< the stored text the row was loaded with; "" for a row added in the editor
  bool link = false;      ///< holds one target's GML id (tag 1)
  bool wymagany = false;  ///< caption shown as required

  bool zmieniony() const { return wartosc != zapisana; }
  friend bool operator==(const wiersz_atrybutu&, const wiersz_atrybutu&) = default;
};

/// The rows of the object `o` (its Attr and Links) for every member of the class, in table order:
/// every numbered value of a repeated member and every target of a link, gaps included, and one
/// empty row for a member without a value.
std::vector<wiersz_atrybutu> wiersze_obiektu(const klasa_edytora& k, const kit::db::record& o);

/// One new, empty row for a member (the "Dodaj" menu's item), marked like the member's first row.
wiersz_atrybutu nowy_wiersz(const klasa_edytora& k, std::string_view nazwa);

/// Where a new row of the member goes: right after the member's last row, else at the end.
size_t miejsce_nowego_wiersza(const std::vector<wiersz_atrybutu>& wiersze, std::string_view nazwa);

/// The value of the last row of that name; "" when there is none.
std::string wartosc_wiersza(const std::vector<wiersz_atrybutu>& wiersze, std::string_view nazwa);

/// What identifies the object and its version in the attribute document.
struct tozsamosc_obiektu {
  std::string gml_id, lokalny_id, przestrzen_nazw, wersja_id, start_obiekt, start_wersja_obiekt;
};
/// The identity as the record holds it (its GML_Id and Attr).
tozsamosc_obiektu tozsamosc(const kit::db::record& o);

/// The documents written into Attr and Links.
struct dokumenty_obiektu {
  std::string attr;
  std::string links;  ///< "null" when no link has a target and no other link member was stored
};

/// Builds the documents of an object of class k.klasa from the rows. `poprzedni` is the object as
/// it was loaded (its Attr and Links give the units, the embankment points' GML members and the
/// members to keep); when its class differs from k.klasa nothing of it is kept.
dokumenty_obiektu zbuduj_dokumenty(const klasa_edytora& k, const std::vector<wiersz_atrybutu>& wiersze,
                                   const kit::db::record& poprzedni, const tozsamosc_obiektu& id);

/// The distinct values "wladajacy" has in the objects of the class, in ascending order.
std::vector<std::string> wartosci_wladajacego(kit::db::store& db, std::string_view klasa);

}  // namespace dira
