#pragma once
// The administrator's refresh of the shared list of download services from the national
// spatial-data catalogue: the catalogue's page of a theme (a table of rows, one per service of a
// county or of the country) read into entries, each written as a "wfs" document of the account
// server; the national boundary register's service added once; a CSV copy of the list kept in
// the per-user folder.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/blad_serwera.h"
#include "kit/memtable/table.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// Scheme and host of the national spatial-data catalogue and of the national geoportal's
/// boundary-register WFS; the shell may change them.
extern std::string katalog_uslug_adres;
extern std::string prg_adres;

/// The catalogue page of a theme ("1.1", "1.6").
std::string adres_tematu(const std::string& host, std::string_view temat);
/// The boundary register's WFS on `host`.
std::string adres_prg(const std::string& host);

/// Texts of the page with their character references decoded (&amp; &quot; &#243; &#xF3; and
/// the named letters of Polish); an unknown reference stays as it is.
std::string dekoduj_encje(std::string_view html);

/// One service link of a catalogue row.
struct wpis_katalogu {
  std::string nazwa;       ///< area code ";" second text ";" title
  std::string nazwapliku;  ///< theme ";" row identifier: the key a later refresh finds it by
  std::string link;        ///< the address up to its first "?"
};
/// The links of the rows of a theme's page, in page order; a row without a link gives none.
std::vector<wpis_katalogu> czytaj_katalog(std::string_view html, std::string_view temat);

/// The boundary register's entry.
wpis_katalogu wpis_prg(const std::string& host);

struct wynik_katalogu {
  int dodane = 0, zmienione = 0;           ///< entries written anew and over old ones
  std::vector<std::string> niedostepne;    ///< themes whose page could not be read
  std::vector<blad_serwera> bledy;         ///< server calls that failed (the refresh went on)
};

/// What the refresh needs: the account server, the page of a theme (GET; "" when it could not
/// be read), the service list `tt` (read again by `zaladuj`), the account the entries are
/// written for, the boundary register's host and a progress report (theme, links so far).
struct zadanie_katalogu {
  kit::db::rest_client* srv = nullptr;
  std::function<std::string(std::string_view temat)> strona;
  std::function<void()> zaladuj;
  int64_t main_user_id = 0;
  std::string prg_host;
  std::function<void(std::string_view temat, int licznik)> postep;
};
/// Themes "1.1" and "1.6", then the boundary register: an entry whose key the list holds is
/// written over (the later of two links of one row wins), another one added; the boundary
/// register's entry is written over when the list has one, so there is one however many
/// refreshes run. `tt` is read again at the end.
wynik_katalogu odswiez_katalog(kit::mem::table& tt, const zadanie_katalogu& z);

/// Whether the signed-in account may write the shared list (the account server's "prawa"):
/// the refresh and delete buttons are shown by it; the server refuses the others anyway.
bool lista_uslug_dozwolona(kit::db::rest_client* srv);

/// Every entry of the list deleted on the server ("dokument1" DELETE); the failed calls.
std::vector<blad_serwera> usun_wszystkie_uslugi(kit::db::rest_client* srv, const kit::mem::table& tt);

/// The list as CSV with its field definitions (the per-user folder's "wfs.csv" or
/// "wfs_old.csv"): fields separated by commas, texts in double quotes.
bool zapisz_liste_csv(const kit::mem::table& tt, const std::filesystem::path& plik);

}  // namespace dira
