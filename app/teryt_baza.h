#pragma once
// The TERYT name base teryt.dat (common data folder): one SQLite table "obreby" with a row per
// cadastral precinct and the names of its voivodeship, county, commune and unit. It is built
// from the national precinct list as a CSV text (layouts in data/README.md), taken from a file
// the user picks or from the archive on the maker's download server. The new base is written
// beside the old one under a temporary name, checked, and only then put in its place: a
// failed, refused or cancelled update leaves the old base as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/teryt_wybor.h"

namespace dira {

/// How an update ended.
enum class stan_teryt {
  zbudowana,          ///< the new base is in place
  przerwana,          ///< cancelled by the user
  blad_pobierania,    ///< no answer, a time-out, an error status, too many redirects
  nie_zip,            ///< the download or the chosen file is no ZIP archive (an HTML page, say)
  niedozwolony_wpis,  ///< an archive entry that leaves the folder (".."), an absolute one or a link
  brak_listy,         ///< no precinct list in the archive, or more than one
  za_duza,            ///< the list is larger than any real one could be
  zly_wiersz,         ///< a line that is no precinct line
  pusta_lista,        ///< not one precinct
  blad_zapisu,        ///< the new base could not be written or did not pass its check
  brak_pliku,         ///< the chosen file cannot be read
};

struct wynik_teryt {
  stan_teryt stan = stan_teryt::blad_zapisu;
  int64_t obrebow = 0;   ///< precincts in the new base
  int wiersz = 0;        ///< the line that failed (zly_wiersz), from 1
  std::string szczegol;  ///< the entry, the file, the server's or the database's reason
  bool html = false;     ///< nie_zip: the bytes are an HTML page (a server's error page)
  bool ok() const { return stan == stan_teryt::zbudowana; }
};

/// The message the user is shown, in Polish.
std::string komunikat(const wynik_teryt& w);

/// The stage a progress report belongs to.
enum class etap_teryt { pobieranie, budowa };
/// (stage, done, total or -1); returning false cancels.
using postep_teryt = std::function<bool(etap_teryt etap, int64_t zrobione, int64_t razem)>;

/// The largest list accepted (the national list is about 1.3 MB).
inline constexpr size_t max_lista_teryt = size_t{64} << 20;
/// Redirects the download follows at most.
inline constexpr int max_przekierowan_teryt = 5;

/// Builds teryt_dat from the list's bytes (Windows-1250, or UTF-8 when they are valid UTF-8).
wynik_teryt zbuduj_teryt(std::span<const std::byte> lista, const std::filesystem::path& teryt_dat,
                         const postep_teryt& postep = {});
/// Builds from an archive: every entry is checked first, then its one list (".csv" or ".txt")
/// is read without writing anything else to the disk.
wynik_teryt teryt_z_zip(const std::filesystem::path& zip, const std::filesystem::path& teryt_dat,
                        const postep_teryt& postep = {});
/// Builds from a file the user picked: an archive when its bytes are one, else a list.
wynik_teryt teryt_z_pliku(const std::filesystem::path& plik, const std::filesystem::path& teryt_dat,
                          const postep_teryt& postep = {});
/// Downloads the archive from `adres` into "teryt_obr.zip" beside teryt_dat (only a 2xx answer
/// is kept), builds from it and removes it again.
wynik_teryt pobierz_teryt(const std::string& adres, const std::filesystem::path& teryt_dat,
                          const postep_teryt& postep = {});

/// The archive's address on the maker's download server ("" when no server is set).
std::string adres_archiwum_teryt(std::string_view serwer_pobierania);

}  // namespace dira
