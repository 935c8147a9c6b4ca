#pragma once
// The settings file of dirak5-server (INI):
//   [Serwer] adres (default 127.0.0.1), port (default 443; 0 = any free port), root
//            (default "dodi_k5"; "rcn" serves the price register), baza (the SQLite file,
//            created when missing), cert and klucz (PEM files; both required: the server
//            speaks TLS only), polaczenia (connections at once, default 256),
//            polaczenia_z_adresu (from one address, default
//            32: an office behind one address shares them), wysylki_konta (large uploads one
//            account sends at once, default 2)
//   [Konta]  haslo_domyslne (stored-form hash of the built-in accounts; its iteration count
//            is the cost of every password hash), or haslo_domyslne_plik (a file whose first
//            line is that stored form: an installation makes a random first password and keeps
//            its hash beside settings it may not rewrite), wersja_dostepna, aktualizacja_wymagana (0/1),
//            waznosc_tokenu_dni ("remember me" tokens, default 30), limit_mb (megabytes an
//            account's documents and their versions may take, default 1024; 0 = no limit)
//   [Poczta] url (smtps://host:465 or smtp://host:587 with STARTTLS; empty = no password
//            reminder by mail), nadawca (From), login (SMTP login, may be empty), haslo_plik (a
//            file whose first line is the SMTP password: the password is never written in the
//            settings), pozwol_bez_tls (0/1: plain SMTP when the server offers no TLS)
// Relative paths are taken from the settings file's folder.

#include <filesystem>
#include <string>

#include "kit/value.h"
#include "server/konta.h"

namespace kit::io {
class ini_file;
}

namespace dira {

struct ustawienia_serwera {
  std::string adres = "127.0.0.1";
  int port = 443;
  std::string root = "dodi_k5";
  std::filesystem::path baza, cert, klucz;
  int polaczenia = 256, polaczenia_z_adresu = 32, wysylki_konta = 2;
  ustawienia_kont konta;
};

/// The settings, or an error naming what is missing (baza, cert, klucz) or cannot be read.
kit::result<ustawienia_serwera> czytaj_ustawienia_serwera(const std::filesystem::path& plik);

/// [Poczta] of a settings file (relative paths from folder): nothing when url is empty; an
/// error when the sender is missing or the password file cannot be read.
kit::result<std::optional<kit::net::mail_settings>> czytaj_ustawienia_poczty(const kit::io::ini_file& ini,
                                                                             const std::filesystem::path& folder);

}  // namespace dira
