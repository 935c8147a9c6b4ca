#pragma once
// Named lists of boundary points for the protocols and the adding of parties: identifiers of
// boundary points, each with an optional date and sketch number, kept in the project's
// option table under the list's name and filled from text files, the clipboard or the survey
// points chosen on their tab.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memtable/table.h"

namespace kit::db {
class store;
}

namespace dira {

/// The columns of a list: identifier, date, sketch number.
inline constexpr std::string_view pola_punktow_listy = "idd,d,nr";

/// An empty list laid out in `tt`.
void nowa_lista_punktow(kit::mem::table& tt);
/// The stored list into `tt`; an empty list when the project has none of that name.
void wczytaj_punkty_listy(kit::db::store& db, std::string_view nazwa, kit::mem::table& tt);
/// Stores the list under its name (adding the row the first time); false when it failed.
bool zapisz_punkty_listy(kit::db::store& db, std::string_view nazwa, kit::mem::table& tt);

/// Appends the lines' points: the first line holding ";", ",", a tab or a blank (in that
/// preference) fixes the separator for all later lines; a line without one known gives its
/// text up to the first blank as the identifier. A date that is no date is left empty; an
/// identifier already listed and empty lines are passed over. The rows added.
int importuj_linie_punktow(kit::mem::table& tt, const std::vector<std::string>& linie);
/// Appends identifiers (the points chosen on the points tab); those listed are passed over.
int dodaj_identyfikatory_punktow(kit::mem::table& tt, const std::vector<std::string>& identyfikatory);
/// A text file's lines imported (Windows-1250, or the encoding its byte-order mark names);
/// nothing when the file cannot be read.
std::optional<int> importuj_plik_punktow(kit::mem::table& tt, const std::filesystem::path& plik);

}  // namespace dira
