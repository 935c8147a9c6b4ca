#pragma once
// The boundary-point export: one line per point with the columns the user ticks (number,
// coordinates, register codes, the identifiers of the point's parcels), for the survey
// calculation programs. Windows-1250 text with CR LF; a value holding the separator is quoted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/eksport_dzialek_txt.h"

namespace kit::db {
class store;
}

namespace dira {

/// The ticked columns, in the order a line carries them.
struct kolumny_punktow {
  bool numer = true, x = true, y = true, z = false, ozr = false, rzg = false, zrd = false, bpp = false, spd = false,
       isd = false, stb = false, spg = false, dod = false;
  bool idd = false;  ///< the identifiers of the point's parcels, last
};

enum class forma_numeru { pelny = 1, obreb_numer = 2, numer = 3 };

/// A row of the parcel list: the object id and the parcel identifier.
struct dzialka_listy {
  int64_t id = 0;
  std::string idd;
};

struct zadanie_punktow_txt {
  std::filesystem::path plik;
  kolumny_punktow kolumny;
  char separator = '\t';
  bool naglowek = false;
  bool zero = false;       ///< an empty code is written as "0"
  bool dzialkami = false;  ///< parcel by parcel: a shared point once per parcel
  bool zaznaczone = false; ///< only the chosen parcels' points
  forma_numeru forma = forma_numeru::pelny;
  /// The user's settings as the run starts: a copy, since the run may be on a worker; its
  /// project is the connection the run is given.
  kontekst ustawienia;
};

/// Writes the file. `lista` is the parcel list in its order, `zaznaczone` its chosen rows in
/// the order they were chosen. Every mode but "all points, not by parcel" leaves the work
/// marks (Tag) of the project as the numbering of the last parcel (or of all chosen ones).
wynik_txt eksportuj_punkty_txt(kit::db::store& db, const zadanie_punktow_txt& z, const std::vector<dzialka_listy>& lista,
                               const std::vector<dzialka_listy>& zaznaczone);

/// The number in the chosen form: whole, from the second-to-last dot on, or after the last
/// dot; an identifier with fewer dots whole.
std::string numer_pkt(std::string_view id, forma_numeru f);

/// The separator of a stored choice 1-4 (TAB, blank, ";", ","); TAB for any other.
char separator_z_opcji(int wybor);

}  // namespace dira
