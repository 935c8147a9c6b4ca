#pragma once
// The differential import's last step and its log: objects read from an earlier file that the
// new file no longer holds leave the project, unless the program changed them; every object's
// outcome is listed for the log window and its text file.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gml/import_czytnik.h"

namespace kit::db {
class store;
}

namespace dira {

/// Asked before a removal that would empty the project of a file it shares nothing with
/// (an empty or foreign file): the number of objects that would go. True lets them go.
using potwierdz_usuniecie_fn = std::function<bool(int ile_do_usuniecia)>;

enum class wynik_usuwania { wykonano, odmowa, blad };

/// Removes the objects missing from troz and lists them in tdel (status 4 removed, 8 kept
/// because the program changed them). Without a confirmation callback, or when it answers
/// false, a file that matched none of the project's objects removes nothing (odmowa).
wynik_usuwania usun_brakujace(kit::db::store& db, const std::vector<wiersz_logu>& troz,
                              std::vector<wiersz_logu>& tdel, const potwierdz_usuniecie_fn& potwierdz);

/// The log window's text of a status value.
std::string_view status_txt(int status);
/// Both lists in one, conflicts and removals first (status descending, stable).
std::vector<wiersz_logu> log_importu(const std::vector<wiersz_logu>& troz, const std::vector<wiersz_logu>& tdel);
/// The list as text, one "gml_id;typ;status text" line per row; false when it cannot be written.
bool zapisz_log(const std::filesystem::path& file, const std::vector<wiersz_logu>& rows);

/// The default file name of the saved log.
inline constexpr std::string_view k_plik_logu = "logimp.txt";

}  // namespace dira
