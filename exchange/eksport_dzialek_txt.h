#pragma once
// The parcel text export: one TAB-separated line per parcel (or per land use of a parcel)
// with its precinct, sheet, number, identifier, land register, unit, area, land uses, owners
// and holders, for the survey calculation programs. Windows-1250 text with CR LF.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "common/kontekst.h"

namespace kit::db {
class store;
}

namespace dira {

struct zadanie_dzialek_txt {
  std::filesystem::path plik;
  bool wiersz_na_uzytek = true;  ///< one line per land use
  bool tytuly = true;            ///< a header line
  bool status = true;            ///< the subject status in the party lists
  /// The user's settings and the project's schema as the run starts: a worker's copy, since the
  /// run may be on a worker; its project is the connection the run is given.
  kontekst_watku ustawienia;
  /// The shares, leases and buildings of every parcel found from one pass over their links;
  /// false: a query per parcel, the slow way to the same files.
  bool indeks_linkow = true;
};

enum class blad_txt { brak, przerwany, zapis, odczyt };

struct wynik_txt {
  blad_txt blad = blad_txt::brak;
  std::filesystem::path plik;
  int wiersze = 0;  ///< objects written (parcels or points)
  bool ok() const { return blad == blad_txt::brak; }
};

/// (advanced, maksimum): the bar moves by one after every 100th parcel.
using postep_txt = std::function<void(int pozycja, int maksimum)>;

/// Writes the file (replacing one; a stopped or failed run leaves the old one). `stop` is
/// read before each parcel.
wynik_txt eksportuj_dzialki_txt(kit::db::store& db, const zadanie_dzialek_txt& z, const std::atomic<bool>& stop,
                                const postep_txt& postep = {});

/// The dialog's stored choices, section [EXP_TXT] of opcje.ini.
struct opcje_dzialek_txt {
  bool uz_row = true, tyt = true, sti = true;
};
opcje_dzialek_txt czytaj_opcje_dzialek_txt(const std::filesystem::path& opcje_ini);
bool zapisz_opcje_dzialek_txt(const std::filesystem::path& opcje_ini, const opcje_dzialek_txt& o);

/// Line breaks of a party text become "; ".
std::string bez_nowych_linii(std::string_view tekst);

}  // namespace dira
