#pragma once
// The list of chosen parcels and their parties: one row per party and parcel (owners, holders,
// lessees with names, addresses, personal data, shares and rights, and the parcel's number,
// precinct, area, land-register number and registration unit), kept in the project and
// written as CSV, tab-separated text, an Excel workbook or a DBF table for letters and lists.
//
// The functions work on the store and the table they are given and return outcomes; the
// dialogs speak to the user.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "model/dzialki.h"

namespace kit::db {
class store;
}

namespace dira {

/// The list's columns as a memory-table specification.
inline constexpr std::string_view pola_listy =
    "typ#i, @id_os#i, @id_dz, obreb, nr_dz, nazwa#m, rodzice#m, ulica, miasto, nip, regon, pesel, kw, jr, pow#f, "
    "udzial, g5rwd, typ_os, nzw, pim, dim, typ_os_dod, typ_s";

/// The list laid out empty.
void uloz_liste(kit::mem::table& tt);
/// The project's list (the option row "rap_adr"); without the row an empty list.
void wczytaj_liste(kit::db::store& db, kit::mem::table& tt);
/// Stores the list in the project, also when it is empty; false when it could not be written.
bool zapisz_liste(kit::db::store& db, kit::mem::table& tt);

/// The exported columns in their order, with their titles.
struct kolumna_listy {
  const char* pole;
  const char* tytul;
};
extern const std::array<kolumna_listy, 20> kolumny_listy;

enum class format_listy { csv, txt, xls, dbf };

struct wynik_listy {
  bool ok = true;
  std::filesystem::path plik;  ///< the file written (an XLSX beside the asked XLS without LibreOffice)
  bool xlsx_zamiast_xls = false;
  std::string blad;
  int wiersze = 0;
};

/// Writes the list. Text files: a title line, then a line per row, CR LF, UTF-8 with a byte
/// order mark; CSV with ";" and every value in double quotes, TXT with tabs and no quotes; a
/// line break inside a value becomes ", "; areas with a decimal comma. XLS: a workbook with a
/// title row, made as XLSX and turned into XLS by LibreOffice when it is installed. DBF: texts
/// in UTF-8, fields named after the titles (10 characters) as wide as their longest value.
wynik_listy eksportuj_liste(kit::mem::table& tt, const std::filesystem::path& plik, format_listy f);

// ---------------------------------------------------------------- adding parties

/// The choices of "Dodawanie osób" that change the rows added.
struct opcje_dodawania {
  bool wlasciciele = true, wladajacy = false, dzierzawcy = false;
  bool lacz = false;         ///< spouses at one address share a row
  bool adr_kor = true;       ///< the correspondence address where there is one
  bool brak_ulicy = false;   ///< the town in place of a missing street
  bool kw_dokument = false;  ///< the signature of an ownership document in place of a missing KW
  /// A party already on the list gets the parcel added to its row instead of a new row.
  bool dopisz_dz = true;
};

/// A parcel found for the list.
using dzialka_wybrana = dzialka_numeru;

/// "*": every parcel ordered by identifier. Otherwise the parcels whose number is exactly
/// `numer` (not those ending in it), within the precinct key `obreb` when it is not empty.
std::vector<dzialka_wybrana> znajdz_dzialki(kit::db::store& db, std::string_view numer, std::string_view obreb);
/// The parcel with this object id.
std::optional<dzialka_wybrana> dzialka_o_id(kit::db::store& db, int64_t id);

/// Adds the parties of the parcel to the list; returns the rows added or given the parcel.
int dodaj_osoby(const kontekst& k, const dzialka_wybrana& d, const opcje_dodawania& o, kit::mem::table& tl);

}  // namespace dira
