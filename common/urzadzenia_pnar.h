#pragma once
// The mobile app's devices the surveyor sends maps to and reads notes from: items
// "description [IDENTIFIER]", kept in the account's options under one family of keys - the key
// itself holds the item chosen last, the key followed by 1, 2, ... the items in order, and the
// first empty one ends the list. The caller names the family (opc::pnar_id of common/opcje_wpisy.h).

#include <string>
#include <string_view>
#include <vector>

#include "common/magazyn_opcji.h"

namespace dira {

/// Items read at most.
inline constexpr int max_urzadzen = 99;

struct lista_urzadzen {
  std::vector<std::string> pozycje;  ///< "opis [ID]", in list order
  std::string wybrana;               ///< the text of the device field when it was last closed
};

/// The list as the store keeps it (an empty store: no items, nothing chosen).
lista_urzadzen czytaj_urzadzenia(const magazyn_opcji& m, const wpis_opcji<std::string_view>& wpis);
/// Stores the chosen text, the items (at most max_urzadzen) and the empty key after them, in one save.
wynik_opcji zapisz_urzadzenia(magazyn_opcji& m, const wpis_opcji<std::string_view>& wpis, const lista_urzadzen& l);

/// The item of a device: description, " [", identifier, "]", trimmed.
std::string pozycja_urzadzenia(std::string_view opis, std::string_view id);
/// The identifier the note box is asked about: the text between the first "[" and the next "]"
/// as it is; a text without "[" is the identifier itself (trimmed).
std::string id_urzadzenia(std::string_view pozycja);
/// The identifier a map is sent under: after the first "[" (trimmed) without its last
/// character, else the whole trimmed text; in upper case unless it is an e-mail address ("@").
std::string id_urzadzenia_wysylki(std::string_view pozycja);

}  // namespace dira
