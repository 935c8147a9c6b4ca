#pragma once
// The settings file of dirak5-server (INI):
//   [Serwer] adres (default 127.0.0.1), port (default 443; 0 = any free port), root
//            (default "dodi_k5"), baza (the SQLite file, created when missing), cert and
//            klucz (PEM files; both required: the server speaks TLS only)
//   [Konta]  haslo_domyslne (stored-form hash of the built-in accounts), wersja_dostepna,
//            aktualizacja_wymagana (0/1)
// Relative paths are taken from the settings file's folder.

#include <filesystem>
#include <string>

#include "kit/value.h"
#include "server/konta.h"

namespace dira {

struct ustawienia_serwera {
  std::string adres = "127.0.0.1";
  int port = 443;
  std::string root = "dodi_k5";
  std::filesystem::path baza, cert, klucz;
  ustawienia_kont konta;
};

/// The settings, or an error naming what is missing (baza, cert, klucz).
kit::result<ustawienia_serwera> czytaj_ustawienia_serwera(const std::filesystem::path& plik);

}  // namespace dira
