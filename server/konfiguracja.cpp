/*
 * Turns the server's INI file into one settings struct, or into the first error met, so a caller
 * gets no half-filled result. The server reader passes the loaded file and its folder on to the
 * mail reader, and both resolve relative paths against that folder, not the working directory.
 * Password and hash files are read during loading, so an unreadable one fails the load.
 */
#include "server/konfiguracja.h"

#include <algorithm>

#include "kit/io/ini.h"

namespace dira {

kit::result<std::optional<kit::net::mail_settings>> czytaj_ustawienia_poczty(const kit::io::ini_file& ini,
                                                                             const std::filesystem::path& folder) {
  kit::net::mail_settings p;
  p.url = ini.read("Poczta", "url");
  // Returns before the sender check, so a file without mail settings still loads.
  if (p.url.empty()) return std::nullopt;
  p.sender = ini.read("Poczta", "nadawca");
  p.user = ini.read("Poczta", "login");
  p.allow_plain = ini.read_bool("Poczta", "pozwol_bez_tls", false);
  if (!kit::net::plain_address(p.sender)) return std::unexpected(kit::error{"Brak lub zły adres w [Poczta] nadawca"});
  if (const std::string plik = ini.read("Poczta", "haslo_plik"); !plik.empty()) {
    const std::filesystem::path sciezka(plik);
    auto haslo = kit::net::read_secret_file(sciezka.is_absolute() ? sciezka : folder / sciezka);
    if (!haslo) return std::unexpected(haslo.error());
    p.password = std::move(*haslo);
  }
  return p;
}

kit::result<ustawienia_serwera> czytaj_ustawienia_serwera(const std::filesystem::path& plik) {
  if (!std::filesystem::exists(plik)) return std::unexpected(kit::error{"Brak pliku ustawień " + plik.string()});
  const auto ini = kit::io::ini_file::load(plik);
  const auto folder = plik.parent_path();
  auto sciezka_z = [&](const std::string& v) -> std::filesystem::path {
    // An empty value must stay empty: joined to the folder it would give the folder itself, and
    // the check for missing settings below would pass.
    if (v.empty()) return {};
    const std::filesystem::path p(v);
    return p.is_absolute() ? p : folder / p;
  };
  auto sciezka = [&](std::string_view key) { return sciezka_z(ini.read("Serwer", key)); };
  ustawienia_serwera u;
  u.adres = ini.read("Serwer", "adres", u.adres);
  u.port = ini.read_int("Serwer", "port", u.port);
  u.root = ini.read("Serwer", "root", u.root);
  u.baza = sciezka("baza");
  u.cert = sciezka("cert");
  u.klucz = sciezka("klucz");
  u.konta.haslo_domyslne = ini.read("Konta", "haslo_domyslne");
  const auto plik_hasla = sciezka_z(ini.read("Konta", "haslo_domyslne_plik"));
  // A hash written in the settings wins, and the file is then not even opened.
  if (u.konta.haslo_domyslne.empty() && !plik_hasla.empty()) {
    auto hash = kit::net::read_secret_file(plik_hasla);
    if (!hash) return std::unexpected(hash.error());
    u.konta.haslo_domyslne = std::move(*hash);
  }
  u.konta.wersja_dostepna = ini.read("Konta", "wersja_dostepna");
  u.konta.aktualizacja_wymagana = ini.read_bool("Konta", "aktualizacja_wymagana", false);
  // Zero or a negative number of days becomes 1.
  u.konta.waznosc_tokenu = std::chrono::days(std::max(1, ini.read_int("Konta", "waznosc_tokenu_dni", 30)));
  u.polaczenia = std::max(1, ini.read_int("Serwer", "polaczenia", u.polaczenia));
  u.polaczenia_z_adresu = std::max(1, ini.read_int("Serwer", "polaczenia_z_adresu", u.polaczenia_z_adresu));
  u.wysylki_konta = std::max(1, ini.read_int("Serwer", "wysylki_konta", u.wysylki_konta));
  // Widened before the shift, since 4096 MB is 2^32 bytes and would not fit in 32 bits. A negative
  // limit becomes 0, no limit.
  u.konta.limit_konta = uint64_t(std::max(0, ini.read_int("Konta", "limit_mb", 1024))) << 20;
  auto poczta = czytaj_ustawienia_poczty(ini, folder);
  if (!poczta) return std::unexpected(poczta.error());
  u.konta.poczta = std::move(*poczta);
  for (const auto& [name, value] : {std::pair{"baza", u.baza}, {"cert", u.cert}, {"klucz", u.klucz}})
    if (value.empty()) return std::unexpected(kit::error{std::string("Brak ustawienia [Serwer] ") + name});
  // A bad port is refused, not clamped like the counts above; 0 passes.
  if (u.port < 0 || u.port > 65535) return std::unexpected(kit::error{"Zły port w [Serwer] port"});
  return u;
}

}  // namespace dira
