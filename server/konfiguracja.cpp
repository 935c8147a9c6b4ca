#include "server/konfiguracja.h"

#include "kit/io/ini.h"

namespace dira {

kit::result<ustawienia_serwera> czytaj_ustawienia_serwera(const std::filesystem::path& plik) {
  if (!std::filesystem::exists(plik)) return std::unexpected(kit::error{"Brak pliku ustawień " + plik.string()});
  const auto ini = kit::io::ini_file::load(plik);
  const auto folder = plik.parent_path();
  auto sciezka = [&](std::string_view key) -> std::filesystem::path {
    const std::string v = ini.read("Serwer", key);
    if (v.empty()) return {};
    const std::filesystem::path p(v);
    return p.is_absolute() ? p : folder / p;
  };
  ustawienia_serwera u;
  u.adres = ini.read("Serwer", "adres", u.adres);
  u.port = ini.read_int("Serwer", "port", u.port);
  u.root = ini.read("Serwer", "root", u.root);
  u.baza = sciezka("baza");
  u.cert = sciezka("cert");
  u.klucz = sciezka("klucz");
  u.konta.haslo_domyslne = ini.read("Konta", "haslo_domyslne");
  u.konta.wersja_dostepna = ini.read("Konta", "wersja_dostepna");
  u.konta.aktualizacja_wymagana = ini.read_bool("Konta", "aktualizacja_wymagana", false);
  for (const auto& [name, value] : {std::pair{"baza", u.baza}, {"cert", u.cert}, {"klucz", u.klucz}})
    if (value.empty()) return std::unexpected(kit::error{std::string("Brak ustawienia [Serwer] ") + name});
  if (u.port < 0 || u.port > 65535) return std::unexpected(kit::error{"Zły port w [Serwer] port"});
  return u;
}

}  // namespace dira
