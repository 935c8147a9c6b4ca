#pragma once
// The small settings files the start-up reads, and the program's own settings.
//
// The program's settings file (plik_ustawien_programu: beside it in the build tree, under etc/
// once installed): dirak5.ini (the program's
// settings: [Serwer] Adres, Port, CA of the account server, empty Adres = the in-process server
// over a file in the per-user folder; [Konta] haslo_domyslne, the stored-form hash of the
// built-in accounts; [Poczta] as the server's settings file has it).
// Beside the executable: serwer.ini (only in the -rudivi 1 mode: [Serwer] and [Serwer_dodi]
// Adres, Port, SSL; [Serwer_dodi] also Baza, Projekt, Login, CA, SSLMode of the served
// project), wersja.ini ([Program] wersja_mini), proxy.txt (first line: the proxy).
// In the per-user folder: serwer.ini ([Serwer] Adres, Port, Lokalnie, Baza, Projekt, Login),
// okno.ini ([Pos] l t h w).

#include <filesystem>
#include <optional>
#include <string>

#include "kit/net/mail.h"

namespace dira {

/// The configuration the program was built as (cmake -DDIRA_WERSJA_RCN=ON: the price register).
#ifdef DIRA_WERSJA_RCN
inline constexpr bool wersja_rcn_budowy = true;
#else
inline constexpr bool wersja_rcn_budowy = false;
#endif

struct adres_serwera {
  std::string adres;
  std::string port = "443";
  bool ssl = false;
  // A map server is the office's PostgreSQL: the project is a schema of a database there,
  // reached as a role of the surveyor's own (its password from ~/.pgpass or asked).
  std::string baza = "dirak5", projekt = "projekt", login;
  std::string ca;       ///< the CA file the server's certificate is checked against ("" libpq's own)
  std::string sslmode;  ///< libpq's sslmode when set; else verify-full with SSL or a CA
};

struct ustawienia_programu {
  adres_serwera konta;           ///< the account server; adres "" = in-process
  std::string ca;                ///< optional CA bundle for the account server's certificate
  std::string haslo_domyslne;    ///< stored-form hash of the built-in accounts
  std::optional<kit::net::mail_settings> poczta;  ///< [Poczta]: the in-process server's password reminder
  std::optional<adres_serwera> serwer_rudivi, serwer_dodi;  ///< from serwer.ini beside the program (-rudivi 1)
  bool wersja_mini = false;
  std::string strona;             ///< dirak5.ini [Strona] adres: the maker's web site ("" none)
  std::string serwer_pobierania;  ///< dirak5.ini [Pobieranie] serwer: the maker's download server ("" none)
  /// dirak5.ini [WWW] ekw: the public land-register viewer's search page (empty: the default).
  std::string ekw = "https://przegladarka-ekw.ms.gov.pl/eukw_prz/KsiegiWieczyste/wyszukiwanieKW";
  std::string proxy;
  /// The maker's help pages (dirak5.ini [Program] pomoc); the help buttons open pages under it.
  std::string pomoc = "https://dirak5.pl/pomoc/";
  std::string ip, port = "8080";  ///< the per-user project-data server; ip "" = lokalnie
  std::string ip_baza = "dirak5", ip_projekt = "projekt", ip_login;  ///< its database, project and role
  bool lokalnie() const { return ip.empty(); }
};

/// The served project the settings name: the -rudivi map server first, else the per-user
/// project-data server when an address is set; nullopt: projects are local files.
std::optional<adres_serwera> serwer_projektu(const ustawienia_programu& u);

/// Reads every file named above; a missing file or key gives its default.
ustawienia_programu czytaj_ustawienia(const std::filesystem::path& dir_prog, const std::filesystem::path& dir_user,
                                      bool rudivi);

/// [Import] max_tekst_mb of the program's settings file (plik_ustawien_programu): the longest
/// text of one GML element an import holds, in bytes (64 MB when unset; a file with a longer one
/// is refused).
size_t max_tekst_importu(const std::filesystem::path& ustawienia);

/// The per-user serwer.ini as the location dialog keeps it.
struct polozenie_bazy {
  bool lokalnie = true;
  std::string adres, port = "8080";
  std::string baza = "dirak5", projekt = "projekt", login;
};
polozenie_bazy czytaj_polozenie_bazy(const std::filesystem::path& dir_user);
bool zapisz_polozenie_bazy(const std::filesystem::path& dir_user, const polozenie_bazy& p);
/// The location dialog's check of the port: a whole number.
bool port_poprawny(std::string_view port);

/// okno.ini [Pos]: nullopt when l is missing or below 0; a missing t, h or w keeps the value
/// of `biezaca` (the window as it is).
struct pozycja_okna {
  int l = 0, t = 0, h = 0, w = 0;
};
std::optional<pozycja_okna> czytaj_pozycje_okna(const std::filesystem::path& dir_user, const pozycja_okna& biezaca);
/// okno.ini [Pos] l is -1 (the window was maximised when its place was saved) or absent (no
/// place saved yet: the first start opens maximised).
bool okno_zmaksymalizowane(const std::filesystem::path& dir_user);
/// h and w are stored in the window's own units (device-independent pixels), as they are
/// read back, so a place saved on one monitor comes back the same size on another.
bool zapisz_pozycje_okna(const std::filesystem::path& dir_user, const pozycja_okna& p);

}  // namespace dira
