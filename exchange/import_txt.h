#pragma once
// Register data from a text file of "key;value" lines written into the project's objects: the
// land-register numbers of parcels, buildings and premises (by their identifiers), and new
// identifiers of parcels (their labels renumbered) and of buildings. The file may be CP1250 or
// UTF-8 (told apart by its bytes); keys and values lose their leading and trailing blanks.
// Each changed object is archived once (a 2021 project), marked Tag = 1 (other objects keep
// their Tag) and written back; a key that matches no object is listed. No widgets.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"
#include "model/rekordy.h"

namespace kit::db {
class store;
}

namespace dira {

/// One line of the file: the part before its first ";" and the rest.
struct wiersz_importu_txt {
  std::string klucz, wartosc;
  bool operator==(const wiersz_importu_txt&) const = default;
};

/// The lines of the file's bytes with a value (a line without ";" or with an empty value is
/// skipped); both parts trimmed of blanks, tabs and the line's CR.
std::vector<wiersz_importu_txt> wiersze_importu_txt(std::span<const std::byte> bajty);

/// What an import writes.
enum class import_txt { kw, id_dzialek, id_budynkow };

struct opcje_importu_txt {
  const kodek_obj* schemat = &kodek_obj::schemat_2015();  ///< the project's schema
  bool lokalnie = true;  ///< a local project file: written with synchronous OFF meanwhile
  /// KW: the number the object had goes into "numerKWzGML", its KW members are emptied.
  bool stary_kw = true;
  /// KW: a new version of each changed object, the previous one archived (identifiers always).
  bool archiwum = true;
  std::string stempel;  ///< the time stamp of the versions (ISO 8601, local)
};

struct wynik_importu_obiektow {
  int zmienione = 0;
  std::vector<int64_t> obiekty;        ///< the objects changed, in the order changed
  std::vector<std::string> brakujace;  ///< keys that matched no object not changed already
};

/// Writes the lines into the project. Each object changes once a run: a chain "A;B", "B;C"
/// gives A the identifier B and a parcel that was B before the identifier C. The database's
/// synchronous mode is restored whatever happens. An error when a write failed (what was
/// written before stays).
kit::result<wynik_importu_obiektow> importuj_txt(kit::db::store& db, import_txt rodzaj,
                                            const std::vector<wiersz_importu_txt>& wiersze,
                                            const opcje_importu_txt& o);

/// The toast at the end: "Import zakończony (n szt.)".
std::string msg_importu_txt(int zmienione);
/// The message listing the keys found nowhere ("" without any): its first line names what was
/// looked for, the keys follow joined by ", ", cut at 512 characters.
std::string msg_brakujacych_txt(import_txt rodzaj, const std::vector<std::string>& klucze);

}  // namespace dira
