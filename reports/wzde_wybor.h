#pragma once
// The settlement choice of each old parcel of a division list (trap.corobic: 1 register area,
// 2 reduced area with a transitional list, 3 reduced area without one, 4 division by
// subtraction): the choices the project remembers from earlier lists, the sets a surveyor saves
// by name, the changes of the dialog's menu and the transitional copies the choices ask for.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

namespace dira {

/// A set of choices: parcel identifier to choice.
using wybor_rozliczenia = std::map<std::string, int>;

inline constexpr const char* klucz_wyboru_pamietanego = "wzde_auto_save";
inline constexpr const char* prefiks_zestawu_wyboru = "wzde_usersave_";
inline constexpr const char* msg_pusta_nazwa_wyboru = "Nazwa nie może być pusta!";
inline constexpr const char* msg_nadpisac_wybor =
    "Pod podaną nazwą jest już zapisany stan wyboru rozliczenia. Nadpisać?";

/// The set stored in the project's options under `klucz`; empty when there is none.
wybor_rozliczenia czytaj_wybor(kit::db::store& db, std::string_view klucz);
/// Stores the set under `klucz` (adding or replacing the option row); false when the project refused.
bool zapisz_wybor(kit::db::store& db, std::string_view klucz, const wybor_rozliczenia& w);

/// The choices of every row of `trap` (idd, corobic).
wybor_rozliczenia wybor_z_tabeli(kit::mem::table& trap);
/// Gives the rows of `trap` whose idd the set names their choice; other rows keep theirs.
void zastosuj_wybor(kit::mem::table& trap, const wybor_rozliczenia& w);

/// The confirmation: the list's choices merged into the remembered set, whose other parcels
/// keep their choices, whatever named set was loaded meanwhile.
bool zapamietaj_wybor(kit::db::store& db, kit::mem::table& trap);

enum class wynik_zapisu_wyboru { zapisano, pusta_nazwa, istnieje, blad };
/// Saves the choices of all rows under a name; an existing name is replaced only with `nadpisz`.
wynik_zapisu_wyboru zapisz_zestaw_wyboru(kit::db::store& db, std::string_view nazwa, kit::mem::table& trap,
                                         bool nadpisz);
/// The names of the saved sets, in the order of the project's option rows.
std::vector<std::string> nazwy_zestawow_wyboru(kit::db::store& db);

/// The dialog's menu on the rows of the given ids: 1-4 set that choice, 5 turns 2 into 3.
void ustaw_wybor(kit::mem::table& trap, const std::vector<int64_t>& id, int polecenie);
/// "Usuń wykazy przejściowe (we wszystkich wierszach)": every 2 becomes 3.
void usun_wykazy_przejsciowe(kit::mem::table& trap);

/// The transitional copy of every row chosen 2 or 3, in table order: every column of its row
/// but idd + "P", sort2 0 and the negated id; the source row's drp becomes "4". Returns the ids
/// of the source rows.
std::vector<int64_t> utworz_kopie_przejsciowe(kit::mem::table& trap);

}  // namespace dira
