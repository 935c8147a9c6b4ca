#pragma once
// User dictionaries: named ordered lists of short texts kept as one text option of the
// user's server options (entry opc::slownik: the name as is, no account id) of the store
// handed in, in the flat JSON form of a memory table "n#m,k#i" (n the text, k a colour or -1).

#include <string>
#include <string_view>
#include <vector>

#include "common/magazyn_opcji.h"
#include "kit/memtable/table.h"

namespace dira {

/// The texts of a dictionary in order. "s_kat_pkt", "s_org_status" and "s_celpracy" start
/// from built-in defaults, saved at once; the old misspelt point category is mended and
/// saved back. A save that fails leaves the list as given.
std::vector<std::string> slownik_lista(magazyn_opcji& opcje, std::string_view nazwa);

/// The purposes of a survey work the regulation names: the default of "s_celpracy" and what
/// the project's data offer (any other text may be typed).
const std::vector<std::string>& cele_pracy();

/// The dictionary as a table "n#m,k#i" (no defaults made here); an option that is no valid
/// JSON gives an empty table.
void slownik_wczytaj(const magazyn_opcji& opcje, kit::mem::table& tabela, std::string_view nazwa);
/// Stores the table as the dictionary; false when the option store refused.
wynik_opcji slownik_zapisz(magazyn_opcji& opcje, kit::mem::table& tabela, std::string_view nazwa);

/// "Na pewno usunąć pozycję "<text>"?"
std::string pytanie_usun_pozycje(std::string_view tekst);

}  // namespace dira
