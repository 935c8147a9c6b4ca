#pragma once
// The register export: parcels, land uses, documents, owners, holders, lessees, buildings,
// their owners, premises and their owners as ten flat tables, written as dBase files or as
// XLSX workbooks into one folder, for the counties' systems and spreadsheets.
//
// It reads the project through the store it is given (a worker opens its own), and tells its
// progress and outcome; the dialog and the batch run speak to the user.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "exchange/eksport_tabele.h"

namespace kit::db {
class store;
}

namespace dira {

/// The items of the code-page choice, in list order.
enum class strona_kodowa_dbf { plk852, ee1250, ee10029, pol620, utf_v1, utf_v2 };
inline constexpr std::array<const char*, 6> nazwy_stron_kodowych = {"PLK-852", "EEurope-1250", "EEurope-10029",
                                                                    "POL-620", "UTF v1", "UTF v2"};
/// The header byte and text page of an item. "UTF v1" is code page 852 (its header byte
/// says so); "UTF v2" writes UTF-8 with no header byte and a .cpg naming it.
kodowanie_dbf kodowanie(strona_kodowa_dbf s);
/// The item of a stored index; 0 for one out of range.
strona_kodowa_dbf strona_z_indeksu(int indeks);

/// The ten tables, in the order their files are replaced.
inline constexpr std::array<const char*, 10> tabele_rejestru = {
    "dzialki", "uzytki", "wlasc", "wlad", "dzierz", "dokumenty", "budynki", "budynki_wlasc", "lokale", "lokale_wlasc"};

/// Layout of one of the ten tables.
std::vector<kolumna_eksportu> uklad_tabeli(std::string_view nazwa);

std::string rozszerzenie(format_eksportu f);  ///< "dbf" / "xlsx"

struct zadanie_eksportu_rejestru {
  std::filesystem::path katalog;
  format_eksportu format = format_eksportu::dbf;
  strona_kodowa_dbf strona = strona_kodowa_dbf::plk852;
  std::string prefiks;   ///< only parcels whose identifier starts so ("%" and "_" are wildcards)
  /// The user's settings and the project's schema (which says whether leases have a table) as
  /// the run starts: a worker's copy, since the run may be on a worker; its project is the
  /// connection the run is given.
  kontekst_watku ustawienia;
  /// The shares, leases and buildings of every parcel found from one pass over their links;
  /// false: a query per parcel, the slow way to the same files.
  bool indeks_linkow = true;
};

/// The task as the export's dialog and the batch run both make it, from the context `k` of
/// their caller (the session's) on the calling thread: its settings and options copied for the
/// run, the project's schema generation its own.
zadanie_eksportu_rejestru zadanie_rejestru(const kontekst& k, std::filesystem::path katalog, format_eksportu format,
                                           strona_kodowa_dbf strona, std::string prefiks = {});

/// The overwrite check: whether dzialki.<ext> is in the folder.
bool pliki_rejestru_istnieja(const std::filesystem::path& katalog, format_eksportu f);
enum class usuwanie_plikow { usuniete, otwarte, blad };
/// Deletes the ten files of the format (a missing one counts as deleted); all are tried.
/// otwarte when another program holds one or it cannot be deleted.
usuwanie_plikow usun_pliki_rejestru(const std::filesystem::path& katalog, format_eksportu f);

/// Where the run is, for the progress bar.
enum class etap_eksportu {
  start_dzialek,  ///< after the parcel query: maksimum = parcels / 5
  dzialka,        ///< before every fifth parcel: numer = its row number
  start_lokali,   ///< maksimum = premises / 50
  lokal,          ///< at every fiftieth premises row
  koniec_lokali,  ///< back to parcels: maksimum = parcels / 5
  start_zapisu,   ///< a workbook: numer = table index, maksimum = records / 100
  zapis,          ///< every hundredth record of a workbook
};
struct postep_eksportu {
  etap_eksportu etap;
  int numer = 0;
  int maksimum = 0;
};
using raport_eksportu = std::function<void(const postep_eksportu&)>;

enum class blad_eksportu {
  brak,
  przerwany,     ///< stopped by the user: the files begun are removed
  brak_katalogu, ///< the folder does not exist
  tworzenie,     ///< a table could not be created (plik)
  zapis,         ///< a table could not be written (plik)
  zapytanie,     ///< the project could not be read
};

/// Texts longer than their field, cut to fit: the file, the field and how many values.
struct przyciete_pole {
  std::filesystem::path plik;
  std::string pole;
  int ile = 0;
};
/// The outcome's words about them ("" when nothing was cut).
std::string opis_przycietych(const std::vector<przyciete_pole>& p);

struct wynik_eksportu_rejestru {
  blad_eksportu blad = blad_eksportu::brak;
  std::filesystem::path plik;     ///< the file of tworzenie / zapis
  std::string szczegoly;          ///< the writer's own words
  /// Workbooks left unwritten because another program holds their files (the others are
  /// written).
  std::vector<std::filesystem::path> zajete;
  /// The tables are complete but these texts did not fit their fields.
  std::vector<przyciete_pole> przyciete;
  int dzialki = 0, lokale = 0;
  bool ok() const { return blad == blad_eksportu::brak; }
};

/// Runs the export. `stop` is read before each parcel and each premises row. Writes only
/// into the folder; a stopped or failed run removes the files it began.
wynik_eksportu_rejestru eksportuj_rejestr(kit::db::store& db, const zadanie_eksportu_rejestru& z,
                                          const std::atomic<bool>& stop, const raport_eksportu& postep = {});

/// The dialog's stored choices, section [DBF] of opcje.ini: the folder and the two list items.
struct opcje_dbf {
  std::string path;
  int pol_dbf = 0;
  int pol_xls = 0;
};
opcje_dbf czytaj_opcje_dbf(const std::filesystem::path& opcje_ini);
bool zapisz_opcje_dbf(const std::filesystem::path& opcje_ini, const opcje_dbf& o);

/// The one letter of a party's kind in every export: F a person, P an institution, M a
/// marriage, G a group subject; "" for another kind (subject types 1 to 4).
std::string kod_rodzaju_osoby(int64_t typ);

/// Line breaks of a text become "; " (a lone carriage return stays).
std::string linie_na_srednik(std::string_view tekst);

}  // namespace dira
