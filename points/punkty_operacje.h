#pragma once
// The commands of the points tab that change many points at once: new codes and texts for the
// chosen points (passed on to their boundary points), a colour, deletion, the parcels a point
// lies in written into its remarks, and the numbering of the designations in the source
// material (OZR), which the boundary points take too.
//
// Each command is one operation: one transaction with one undo group kept row for row
// (common/cofnij_wiersze.h), so the map's undo list puts back exactly what it changed; a failed
// write changes nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"

namespace dira {

inline constexpr std::string_view nazwa_zmiany_atrybutow = "Zmiana atrybutów punktów";
inline constexpr std::string_view nazwa_koloru_punktow = "Zmiana koloru punktów";
inline constexpr std::string_view nazwa_usuniecia_punktow = "Usunięcie punktów";
inline constexpr std::string_view nazwa_dzialek_w_uwagach = "Numery działek w uwagach punktów";
inline constexpr std::string_view nazwa_numeracji_ozr = "Numeracja OZR";

struct wynik_punktow {
  bool zapisano = true;  ///< false: a write failed and nothing changed
  int zmienione = 0;     ///< survey points changed
  int graniczne = 0;     ///< boundary points brought into line
};

/// What "Wstaw wartość do zaznaczonych rekordów" sets: a code 1 and up, 0 for no change; a text
/// when not empty.
struct zmiana_atrybutow {
  int spd = 0, isd = 0, stb = 0;
  std::string operat, uwagi, kat;
  bool cokolwiek() const { return spd > 0 || isd > 0 || stb > 0 || !operat.empty() || !uwagi.empty() || !kat.empty(); }
};

/// Sets the values into the survey points `ids` (with "Data_mod" = the stamp). A chosen STB also
/// gives the point its symbol code; a chosen code or survey documentation passes the point's
/// codes on to the boundary point of its number (archived first, its symbol redrawn when the
/// code changed). Texts that are empty and codes of 0 leave the field as it is.
wynik_punktow zmien_atrybuty(const kontekst& k, const std::vector<int64_t>& ids, const zmiana_atrybutow& z,
                             std::string_view znacznik);

/// The marker colour of the points.
wynik_punktow ustaw_kolor_punktow(const kontekst& k, const std::vector<int64_t>& ids, int kolor);

/// Deletes the survey points (only them: boundary points and other objects stay).
wynik_punktow usun_punkty(const kontekst& k, const std::vector<int64_t>& ids);

/// Writes into the remarks of every survey point the identifiers of the parcels that contain or
/// touch it (within a millimetre), in the order of the parcel layer, after what the remarks
/// held: an identifier the remarks hold already as a whole item is not written again, and the
/// remarks of points outside every parcel stay as they were.
wynik_punktow dzialki_do_uwag(const kontekst& k, mapa_warstwy& mapa);

enum class metoda_ozr { kolejne, z_numeru };
struct numeracja_ozr {
  metoda_ozr metoda = metoda_ozr::kolejne;
  int od = 1;                 ///< the first consecutive number
  bool usun_teryt = false;    ///< copying: only the part after the last "."
  bool tylko_puste = true;    ///< only points without an OZR
};
/// A row of the list to number, in the order to number them.
struct punkt_ozr {
  int64_t id = 0;
  std::string nr, ozr;
};
struct nadany_ozr {
  int64_t id = 0;
  std::string ozr;
};
/// The values the numbering gives, in order; points it skips are not listed. The counter grows
/// only when a number is given.
std::vector<nadany_ozr> plan_ozr(const std::vector<punkt_ozr>& punkty, const numeracja_ozr& n);
/// Writes the values into the survey points ("OZR", "Data_mod") and into their boundary points
/// ("oznWMaterialeZrodlowym", archived first), so that the register says the same.
wynik_punktow zapisz_ozr(const kontekst& k, const std::vector<nadany_ozr>& wartosci, std::string_view znacznik);

}  // namespace dira
