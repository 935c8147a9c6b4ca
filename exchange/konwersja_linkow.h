#pragma once
// The one-time conversion of a project of a format below 6 to version-less identifiers: the
// GML_Id and Ref of every object and every target of its links lose their version part
// ("PL.A.1_b2c3_2019-05-01T10-00-00" becomes "PL.A.1_b2c3"). All rows in one transaction: a
// conversion that fails leaves every row as it was, and the caller keeps the project's format
// version so that the next opening tries again.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kit::db {
class store;
}

namespace dira {

/// The version-less form of one identifier: the first ":" read as "_", a "#" before "PL"
/// dropped, then the text up to the second "_" (an identifier without "_" gains one).
std::string id_bez_wersji(std::string_view id);

struct wynik_konwersji {
  bool ok = false;
  int64_t obiekty = 0;  ///< rows converted (all of them when ok)
  std::string blad;     ///< what failed
};

inline constexpr const char* msg_konwersja_nieudana =
    "Konwersja bazy danych do nowego formatu nie powiodła się. Projekt nie został zmieniony; konwersja zostanie "
    "powtórzona przy następnym otwarciu projektu.";

/// Converts every object of `db`; `postep` (may be empty) hears the row number before rows 1,
/// 501, 1001, ... and the total, and -1 when the writing begins. `lokalnie`: a local file,
/// written with synchronous writes off.
wynik_konwersji konwertuj_linki_na_bez_wersji(kit::db::store& db, bool lokalnie,
                                              const std::function<void(int64_t nr, int64_t ile)>& postep = {});

}  // namespace dira
