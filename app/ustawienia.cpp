#include "app/ustawienia.h"

#include <algorithm>
#include <charconv>

#include "common/katalogi.h"
#include "kit/io/ini.h"
#include "kit/net/http.h"
#include "server/konfiguracja.h"

namespace dira {
namespace {

adres_serwera czytaj_adres(const kit::io::ini_file& ini, std::string_view sekcja, bool ssl_domyslnie) {
  adres_serwera a;
  a.adres = ini.read(sekcja, "Adres");
  a.port = ini.read(sekcja, "Port", "443");
  a.ssl = ini.read_bool(sekcja, "SSL", ssl_domyslnie);
  return a;
}

}  // namespace

ustawienia_programu czytaj_ustawienia(const std::filesystem::path& dir_prog, const std::filesystem::path& dir_user,
                                      bool rudivi) {
  ustawienia_programu u;
  // dirak5.ini: beside the program in the build tree, under etc/ once installed.
  const std::filesystem::path plik = plik_ustawien_programu(dir_prog);
  const std::filesystem::path folder = plik.parent_path();
  const auto program = kit::io::ini_file::load(plik);
  u.konta = czytaj_adres(program, "Serwer", true);
  // A relative CA path is the settings file's neighbour, wherever the program was started from.
  u.ca = program.read("Serwer", "CA");
  if (!u.ca.empty() && std::filesystem::path(u.ca).is_relative()) u.ca = (folder / u.ca).string();
  u.haslo_domyslne = program.read("Konta", "haslo_domyslne");
  u.pomoc = program.read("Program", "pomoc", u.pomoc);
  if (auto poczta = czytaj_ustawienia_poczty(program, folder)) u.poczta = *poczta;
  u.serwer_pobierania = program.read("Pobieranie", "serwer");
  u.strona = program.read("Strona", "adres");
  if (std::string ekw = program.read("WWW", "ekw"); !ekw.empty()) u.ekw = std::move(ekw);

  std::error_code ec;
  if (rudivi && std::filesystem::exists(dir_prog / "serwer.ini", ec)) {
    const auto ini = kit::io::ini_file::load(dir_prog / "serwer.ini");
    u.serwer_rudivi = czytaj_adres(ini, "Serwer", false);
    u.serwer_dodi = czytaj_adres(ini, "Serwer_dodi", false);
    u.serwer_dodi->baza = ini.read("Serwer_dodi", "Baza", u.serwer_dodi->baza);
    u.serwer_dodi->projekt = ini.read("Serwer_dodi", "Projekt", u.serwer_dodi->projekt);
    u.serwer_dodi->login = ini.read("Serwer_dodi", "Login");
    u.serwer_dodi->sslmode = ini.read("Serwer_dodi", "SSLMode");
    // A relative CA file lies beside the settings file, as the program's own CA does.
    u.serwer_dodi->ca = ini.read("Serwer_dodi", "CA");
    if (!u.serwer_dodi->ca.empty() && std::filesystem::path(u.serwer_dodi->ca).is_relative())
      u.serwer_dodi->ca = (dir_prog / u.serwer_dodi->ca).string();
    if (u.serwer_rudivi->adres.empty()) u.serwer_rudivi.reset();
    if (u.serwer_dodi->adres.empty()) u.serwer_dodi.reset();
  }
  u.wersja_mini = kit::io::ini_file::load(dir_prog / "wersja.ini").read_bool("Program", "wersja_mini", false);
  u.proxy = kit::net::read_proxy_file(dir_prog / "proxy.txt");
  const auto baza = czytaj_polozenie_bazy(dir_user);
  u.ip = baza.adres;
  u.port = baza.port;
  u.ip_baza = baza.baza;
  u.ip_projekt = baza.projekt;
  u.ip_login = baza.login;
  return u;
}

std::optional<adres_serwera> serwer_projektu(const ustawienia_programu& u) {
  if (u.serwer_dodi) return u.serwer_dodi;
  if (u.lokalnie()) return std::nullopt;
  adres_serwera s;
  s.adres = u.ip;
  s.port = u.port;
  s.baza = u.ip_baza;
  s.projekt = u.ip_projekt;
  s.login = u.ip_login;
  return s;
}

size_t max_tekst_importu(const std::filesystem::path& ustawienia) {
  const int mb = kit::io::ini_file::load(ustawienia).read_int("Import", "max_tekst_mb", 64);
  return static_cast<size_t>(std::clamp(mb, 1, 4096)) << 20;
}

polozenie_bazy czytaj_polozenie_bazy(const std::filesystem::path& dir_user) {
  const auto ini = kit::io::ini_file::load(dir_user / "serwer.ini");
  polozenie_bazy p;
  p.lokalnie = ini.read_bool("Serwer", "Lokalnie", true);
  p.adres = ini.read("Serwer", "Adres");
  p.port = ini.read("Serwer", "Port", "8080");
  p.baza = ini.read("Serwer", "Baza", p.baza);
  p.projekt = ini.read("Serwer", "Projekt", p.projekt);
  p.login = ini.read("Serwer", "Login");
  return p;
}

bool zapisz_polozenie_bazy(const std::filesystem::path& dir_user, const polozenie_bazy& p) {
  auto ini = kit::io::ini_file::load(dir_user / "serwer.ini");
  ini.write("Serwer", "Lokalnie", p.lokalnie ? "1" : "0");
  ini.write("Serwer", "Adres", p.adres);
  ini.write("Serwer", "Port", p.port);
  ini.write("Serwer", "Baza", p.baza);
  ini.write("Serwer", "Projekt", p.projekt);
  ini.write("Serwer", "Login", p.login);
  return ini.save(dir_user / "serwer.ini");
}

bool port_poprawny(std::string_view port) {
  int v = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), v);
  return !port.empty() && ec == std::errc{} && end == port.data() + port.size();
}

std::optional<pozycja_okna> czytaj_pozycje_okna(const std::filesystem::path& dir_user, const pozycja_okna& biezaca) {
  const auto ini = kit::io::ini_file::load(dir_user / "okno.ini");
  pozycja_okna p;
  p.l = ini.read_int("Pos", "l", -1);
  if (p.l < 0) return std::nullopt;
  p.t = ini.read_int("Pos", "t", biezaca.t);
  p.h = ini.read_int("Pos", "h", biezaca.h);
  p.w = ini.read_int("Pos", "w", biezaca.w);
  return p;
}

bool okno_zmaksymalizowane(const std::filesystem::path& dir_user) {
  // The first start, with no place saved, fills the screen: the map panel's bars need its width.
  return kit::io::ini_file::load(dir_user / "okno.ini").read_int("Pos", "l", -1) == -1;
}

bool zapisz_pozycje_okna(const std::filesystem::path& dir_user, const pozycja_okna& p) {
  auto ini = kit::io::ini_file::load(dir_user / "okno.ini");
  ini.write("Pos", "l", std::to_string(p.l));
  ini.write("Pos", "t", std::to_string(p.t));
  ini.write("Pos", "h", std::to_string(p.h));
  ini.write("Pos", "w", std::to_string(p.w));
  return ini.save(dir_user / "okno.ini");
}

}  // namespace dira
