#pragma once
// Land-register (KW) numbers of the project's parcels, buildings and premises: the list of the
// distinct numbers with the objects that hold each (for the choosers and the replacement), the
// completion of a stored number to its full form (court code / 8 digits / check digit), the
// check of a full number's form, and the replacement of one number by another in the parcels.
//
// The replacement runs in one transaction with one undo group kept row for row
// (model/cofnij_wiersze.h); it changes only the two KW attributes of the parcels, no version
// and no archive copy. Every value (a number typed by the user too) travels as a bound parameter.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

/// Whose numbers a list holds.
enum class obiekty_kw {
  dzialki,   ///< parcels: the electronic number, else the older numbers joined by "; "
  budynki,   ///< buildings: numerKW, a blank and numerElektronicznejKW, trimmed
  lokale,    ///< premises: as buildings
};

/// One distinct KW text and the objects that hold it, in the order they were found (by id).
struct pozycja_listy_kw {
  int64_t id = 0;             ///< the first object found with this text
  std::string kw;             ///< the text as stored
  std::string idd;            ///< the objects' identifiers joined by ", "
  std::vector<int64_t> ids;   ///< every object with this text
  bool pobrane = false;       ///< parcels: a saved register page (document of kind 3) is named so
};

/// The distinct KW texts of the objects, ordered by the text. Objects without one are left out,
/// unless `z_pustym`: then they form one row with an empty text (parcels only).
std::vector<pozycja_listy_kw> lista_kw(kit::db::store& db, obiekty_kw rodzaj, bool z_pustym = false);

/// The full form of the number `kw` of object `id` (a parcel, building or premises):
/// - "court/number/digit": the check digit computed anew, the other parts as they are;
/// - "court/number": the number padded with zeros to 8 digits, then the check digit;
/// - a bare number: its digits padded to 8, the court code of the first parcel (by id) of the
///   object's cadastral unit (the first 8 characters of its identifier) whose KW text is a full
///   number, then the check digit; no such parcel gives an empty court code ("/...");
/// - several numbers joined by ";" or ",": the first of them as above.
/// Empty when `id` is not positive or the object does not exist.
std::string wyznacz_kw(kit::db::store& db, int64_t id, std::string_view kw);

/// What is wrong with a full KW number.
enum class blad_numeru_kw {
  brak,       ///< a well-formed number with the right check digit
  uklad,      ///< not three parts separated by "/"
  sad,        ///< the court code is not 4 capital letters or digits
  numer,      ///< the register number is not 8 digits
  cyfra,      ///< the check digit is not one digit
  kontrolna,  ///< the check digit differs from the computed one
};
blad_numeru_kw sprawdz_numer_kw(std::string_view kw);
/// The Polish text of the fault ("" for none).
std::string komunikat_numeru_kw(blad_numeru_kw b, std::string_view kw);

/// Writes the numbers, one a line (CR LF), in Windows-1250 (characters it lacks become "?"),
/// replacing the file; false when it cannot be written (an old file is then left as it was).
bool zapisz_liste_kw(const std::filesystem::path& plik, const std::vector<std::string>& numery);

/// The question before a replacement, naming the parcels.
std::string pytanie_zamiany_kw(std::string_view stary, std::string_view nowy, std::string_view idd);

inline constexpr std::string_view nazwa_zamiany_kw = "Zmiana numeru KW";

struct wynik_zamiany_kw {
  int dzialki = 0;        ///< parcels written (0 when rolled back)
  bool zapisano = true;   ///< false when a write or the undo group failed: nothing changed
};

/// In each parcel of `ids` whose numerElektronicznejKW or numerKW equals `stary` exactly, that
/// member becomes `nowy`; other parcels are passed over. One transaction and one undo group.
wynik_zamiany_kw zamien_kw(kit::db::store& db, std::string_view stary, std::string_view nowy,
                           const std::vector<int64_t>& ids, bool lokalnie);

}  // namespace dira
