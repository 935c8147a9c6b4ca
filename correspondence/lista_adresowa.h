#pragma once
// The address list of the parties of a survey: the project table Adr in a memory table, one
// row per party and case (owners, holders and lessees of the main parcels and of their
// neighbours), each posted row stored at once; its numbering, its layouts, the list file
// (.adrk5), the selection file (.zazpoczta) and the values put into chosen rows.
//
// The functions work on the store and tables they are given and return outcomes; the frame
// speaks to the user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kit/memtable/table.h"
#include "kit/value.h"

namespace kit::db {
class store;
}

namespace dira {

/// The columns of the list as the load selects them.
inline constexpr std::string_view kolumny_adr =
    "id, typ, id_os, id_os2, id_dz, nr_dz, obreb, nazwa, ulica, nra, nrl, kod, miasto, kraj, nip, regon, pesel, "
    "udzial, rwd, uwagi, pismo, typ_os, data, godz, nr_nadania, powew, nrdz_daty, opis, typ_adr, miejsce, KW, "
    "id_glowna, typ_osoby, iddg, data_odbioru, lp, rez1, rez2, rez3, status, osfiz, koresp";

/// A column the grid sorts by.
struct sortowanie_adr {
  std::string pole;
  bool malejaco = false;
};
/// The load's order: the main parcel first, then the sorted columns ("iddg asc,nazwa desc");
/// "iddg,id" when no column is sorted. Names that are no column of the list are left out.
std::string kolejnosc_adr(const std::vector<sortowanie_adr>& kolumny);

/// Loads the list in that order. A row stored without "Do wysyłki" shows it checked (as a new
/// row gets it); nothing is stored by the load. False when the select failed (the table stays).
bool zaladuj_adr(kit::db::store& db, kit::mem::table& tadr, std::string_view kolejnosc);

/// Stores the current row of the list (a new one when its id is below 1): every stored column
/// of the list's name, the others keep what is stored. A new row without "Do wysyłki" gets it.
/// The row's id, written into the row for a new one; nothing when the store failed (a new
/// row then keeps id 0, so it is not taken for stored).
std::optional<int64_t> zapisz_wiersz_adr(kit::db::store& db, kit::mem::table& tadr);

/// Deletes every row of the list from the project; false when the delete failed.
bool usun_wszystkie_adr(kit::db::store& db);

/// Sets lp = start + n - 1 for the n-th id of `kolejnosc` and posts each row it changes
/// (the table's before_post stores it).
void numeruj_adr(kit::mem::table& tadr, const std::vector<int64_t>& kolejnosc, int start);

/// The layout: the project's choice (1 grouped, 0 flat, -1 not set), else the user's, else 1
/// for accounts up to 2143 and 0 above.
int uklad_adr(int projekt, std::optional<int> uzytkownika, int id_uzytkownika);

/// A Polish postcode: six characters, the third "-", the others digits.
bool kod_pocztowy_poprawny(std::string_view kod);

/// The meeting hour of a row's `godz` (a day fraction or a date-time) as "hh:nn"; "" when the
/// row has none, so that a letter without a meeting set prints no "00:00".
std::string godzina_spotkania(const kit::value& godz);

// ---------------------------------------------------------------- files

/// The list written as a memory-table file (data/README.md); false when it cannot be written.
bool zapisz_plik_adr(kit::mem::table& tadr, const std::filesystem::path& plik);

struct wynik_otwarcia_adr {
  bool ok = false;
  int wiersze = 0;                ///< rows stored in the project
  std::optional<int> najmniejsze_lp;  ///< the smallest lp of the file (an empty one counts as 0)
  std::string blad;
};
/// Adds the rows of a list file to the project as new rows (the file's ids are not kept).
/// A file that cannot be read stores nothing; a store that fails ends the run and says so,
/// the rows stored before it stay.
wynik_otwarcia_adr otworz_plik_adr(kit::db::store& db, const std::filesystem::path& plik);

/// The key of a row in a selection file: id_os "_" id_os2 "_" id_dz.
std::string klucz_zaznaczenia(kit::mem::table& tadr);
/// One line per key, CR LF, in Windows-1250 (UTF-8 with BOM when a key needs it).
bool zapisz_zaznaczenie(const std::filesystem::path& plik, const std::vector<std::string>& klucze);
/// The file's keys, each a whole line; nothing when the file cannot be read.
std::optional<std::unordered_set<std::string>> wczytaj_zaznaczenie(const std::filesystem::path& plik);

// ---------------------------------------------------------------- values for chosen rows

/// "Wstaw wartość do zaznaczonych rekordów": an empty value leaves its column as it is.
struct wartosci_adr {
  std::optional<kit::date_time> data;  ///< written when above day 100
  std::optional<kit::date_time> godz;  ///< written when above 0 (00:00 never)
  std::string miejsce, uwagi, opis, kraj, kod, zpo;
  bool zpo_numeruj = false;
  std::string zpo_przedrostek;
  int zpo_pierwszy = 1;
  bool uwagi_lp = false;
  bool uwagi_lp_na_koncu = false;
  std::string uwagi_lp_sep;  ///< a blank when empty
};
/// Puts the values into the rows of those ids in that order, posting each; rows not found are
/// passed over. The rows changed.
int wstaw_wartosci_adr(kit::mem::table& tadr, const std::vector<int64_t>& ids, const wartosci_adr& w);

/// Sets typ_adr (0 neighbouring, 1 main, 2 other) of the rows of those ids, posting each.
int zmien_typ_adr(kit::mem::table& tadr, const std::vector<int64_t>& ids, int typ);

/// A named set of the values dialog's inputs, kept in the project's Opcje row named
/// przedrostek_ustawien_adr + the name, its Opc an object of "data" (ISO date-time or ""),
/// "time" (a day fraction with 10 decimals), "miejsce", "uwagi", "opis", "kraj", "kod", "zpo".
inline constexpr std::string_view przedrostek_ustawien_adr = "adr_osoby_zaz_";
struct ustawienia_adr {
  std::optional<kit::date_time> data;  ///< the meeting day; none when not above day 100
  std::optional<double> godz;          ///< the hour as a day fraction; none when not above 0
  std::string miejsce, uwagi, opis, kraj, kod, zpo;
  friend bool operator==(const ustawienia_adr&, const ustawienia_adr&) = default;
};
/// The names of the Opcje rows that begin with the prefix (ignoring case, as the project's names
/// do; "_" is a character like any other), without it, in the order they were stored.
std::vector<std::string> nazwy_ustawien(kit::db::store& db, std::string_view przedrostek);
bool ustawienia_adr_istnieja(kit::db::store& db, std::string_view nazwa);
/// The named set; nothing when the project has none of that name.
std::optional<ustawienia_adr> wczytaj_ustawienia_adr(kit::db::store& db, std::string_view nazwa);
/// Stores the set under the name, replacing one of that name; false when it failed.
bool zapisz_ustawienia_adr(kit::db::store& db, std::string_view nazwa, const ustawienia_adr& u);

}  // namespace dira
