#include "app/start.h"

#include <utility>

#include "app/o_programie.h"
#include "app/opcje_wpisy.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "registers/opcje_wpisy.h"
#include "reports/opcje_wpisy.h"
#include "server/konta.h"

namespace dira {
namespace {

int liczba_portu(const std::string& port, int domyslny) {
  try {
    return std::stoi(port);
  } catch (...) {
    return domyslny;
  }
}

}  // namespace

polaczenie_serwera polacz_z_serwerem(const ustawienia_programu& u, const std::filesystem::path& dir_user) {
  polaczenie_serwera p;
  const adres_serwera* zdalny = u.serwer_rudivi ? &*u.serwer_rudivi : (u.konta.adres.empty() ? nullptr : &u.konta);
  if (zdalny) {
    kit::db::https_options o;
    o.host = zdalny->adres;
    o.port = liczba_portu(zdalny->port, 443);
    o.tls = zdalny->ssl;
    o.root = model_serwera(u.serwer_rudivi ? "dodi_konta" : "").root;
    o.ca_file = u.ca;
    o.proxy = u.proxy;
    p.klient = kit::db::make_https(o);
    return p;
  }
  const auto plik = dir_user / "konta.db";
  {
    auto baza = kit::db::store::open(plik, model_serwera());
    if (!baza || !przygotuj_konta(**baza, {u.haslo_domyslne, {}, false})) return p;
  }
  p.uslugi = std::make_unique<kit::db::service_registry>();
  dodaj_uslugi_serwera(*p.uslugi, {u.haslo_domyslne, {}, false, u.poczta});
  p.klient = kit::db::make_inprocess(plik, model_serwera(), *p.uslugi, true);
  return p;
}

std::string komunikat_polaczenia(kit::db::connection_failure przyczyna, const ustawienia_programu& u) {
  using kit::db::connection_failure;
  const adres_serwera* zdalny = u.serwer_rudivi ? &*u.serwer_rudivi : (u.konta.adres.empty() ? nullptr : &u.konta);
  const std::string adres = zdalny ? zdalny->adres : std::string();
  const std::string z_portem = zdalny ? adres + ":" + zdalny->port : std::string();
  std::string dlaczego;
  switch (przyczyna) {
    case connection_failure::certificate:
      dlaczego = "Certyfikat serwera " + adres + " nie jest zaufany" +
                 (u.ca.empty() ? std::string(" (certyfikat prywatnego urzędu wskazuje ustawienie CA w dirak5.ini).")
                               : " przez urząd z pliku " + u.ca + " (ustawienie CA w dirak5.ini) albo tego pliku nie można odczytać.");
      break;
    case connection_failure::certificate_name:
      dlaczego = "Certyfikat serwera nie został wystawiony na nazwę " + adres + " (ustawienie Adres w dirak5.ini).";
      break;
    case connection_failure::host_not_found:
      dlaczego = "Nie znaleziono serwera o nazwie " + adres + " (ustawienie Adres w dirak5.ini).";
      break;
    case connection_failure::refused:
      dlaczego = "Serwer " + z_portem + " odmówił połączenia (czy dirak5-server działa na tym porcie?).";
      break;
    case connection_failure::timeout: dlaczego = "Serwer " + z_portem + " nie odpowiedział w wyznaczonym czasie."; break;
    case connection_failure::none:
    case connection_failure::other: break;
  }
  return dlaczego.empty() ? std::string(msg_brak_polaczenia) : std::string(msg_brak_polaczenia) + "\n" + dlaczego;
}

namespace {
rejestr_ukladow_l& rejestr_programu() {
  static rejestr_ukladow_l r;
  return r;
}
}  // namespace

void wczytaj_dane_programu(const std::filesystem::path& dir_dane) {
  rejestr_programu() = wczytaj_uklady_l(dir_dane / "trf");
}

const rejestr_ukladow_l& uklady_l_programu() { return rejestr_programu(); }

std::string msg_zle_haslo(int proba) { return "Login lub hasło niepoprawne (" + std::to_string(proba) + "/3)!"; }

std::optional<dane_logowania> zaloguj(kit::db::rest_client& klient, const dialog_logowania& dialog) {
  auto dane = dialog.pokaz({});
  for (int proba = 1; dane; ++proba) {
    if (klient.sign_in(dane->login, dane->haslo)) return dane;
    dialog.ostrzez(klient.sign_in_status() == 429 ? msg_za_duzo_prob : msg_zle_haslo(proba));
    if (proba == 3) break;
    dane = dialog.pokaz(dane->login);
  }
  return std::nullopt;
}

zapamietane_logowanie czytaj_zapamietane(const std::filesystem::path& dir_user) {
  const auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  zapamietane_logowanie z;
  z.zapamietaj = ini.read_bool("Login", "save", false);
  if (z.zapamietaj) {
    z.login = ini.read("Login", "user");
    z.token = ini.read("Login", "token");
  }
  return z;
}

bool zapisz_zapamietane(const std::filesystem::path& dir_user, const zapamietane_logowanie& z) {
  auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  ini.write("Login", "save", z.zapamietaj ? "1" : "0");
  ini.write("Login", "user", z.zapamietaj ? z.login : "");
  ini.write("Login", "token", z.zapamietaj ? z.token : "");
  ini.erase_key("Login", "p");  // never a password, not even an encrypted one
  return ini.save(dir_user / "opcje.ini");
}

wynik_logowania_wsadu zaloguj_wsad(kit::db::rest_client& klient, const std::filesystem::path& dir_user) {
  const auto z = czytaj_zapamietane(dir_user);
  if (z.login.empty() || z.token.empty()) return {logowanie_wsadu::brak_zapamietanego, {}};
  if (!klient.sign_in(z.login, z.token)) return {logowanie_wsadu::odrzucone, {}};
  return {logowanie_wsadu::zalogowano, {z.login, z.token}};
}

std::string komunikat_logowania_wsadu(logowanie_wsadu stan) {
  const std::string jak =
      "uruchom program, w oknie logowania zaznacz \"zapamiętaj mnie\" i zaloguj się, zamknij program i uruchom "
      "polecenie ponownie.";
  switch (stan) {
    case logowanie_wsadu::zalogowano: return {};
    case logowanie_wsadu::brak_zapamietanego:
      return std::string(msg_blad_logowania_wsad) +
             "\nUruchomienie wsadowe (-exp) loguje się zapamiętanym kontem, a na tym komputerze nikt nie "
             "zalogował się z zaznaczonym polem \"zapamiętaj mnie\". Aby je zapamiętać: " + jak;
    case logowanie_wsadu::odrzucone:
      return std::string(msg_blad_logowania_wsad) +
             "\nZapamiętane logowanie nie jest już ważne (na przykład po zmianie hasła). Aby zapamiętać je "
             "ponownie: " + jak;
  }
  return {};
}

std::string popraw_login(std::string login) {
  for (char& c : login)
    if (c == '\\') c = '/';
  return login;
}

std::string pobierz_token(kit::db::rest_client& klient, const std::string& haslo) {
  auto body = kit::json::doc::object();
  body.root().set_text("haslo", haslo);
  // A wrong password must not make the client sign in again with the stored one.
  auto hook = std::exchange(klient.on_auth_failed, nullptr);
  const auto r = klient.put("token", body.write());
  klient.on_auth_failed = std::move(hook);
  if (r.status != 200) return {};
  auto d = kit::json::doc::parse(r.body);
  if (!d) return {};
  auto n = d->root().find("token");
  return n ? n->str().value_or("") : "";
}

std::optional<konto_info> pobierz_konto(kit::db::rest_client& klient) {
  const auto r = klient.get("konto");
  if (r.status != 200) return std::nullopt;
  auto d = kit::json::doc::parse(r.body);
  if (!d) return std::nullopt;
  auto root = d->root();
  konto_info k;
  if (auto n = root.find("ID")) k.id = n->as_int().value_or(0);
  if (auto n = root.find("MainUser")) k.main_user = n->as_int().value_or(0);
  if (auto n = root.find("haslo_domyslne")) k.haslo_domyslne = n->type() == kit::json::kind::boolean && n->write() == "true";
  if (auto n = root.find("wersja_dostepna")) k.wersja_dostepna = wersja_z_tekstu(n->str().value_or(n->write()));
  if (auto n = root.find("aktualizacja_wymagana"))
    k.aktualizacja_wymagana = n->type() == kit::json::kind::boolean && n->write() == "true";
  return k;
}

wynik_zmiany_hasla wymus_zmiane_hasla(kit::db::rest_client& klient, const std::function<bool()>& zmien) {
  wynik_zmiany_hasla w{.konto = pobierz_konto(klient)};
  while (w.konto && w.konto->haslo_domyslne) {
    if (!zmien) {
      w.odmowa = true;
      break;
    }
    // Asked again until a change went through.
    if (!zmien()) continue;
    if (auto nowe = pobierz_konto(klient)) w.konto = std::move(nowe);
    else w.konto->haslo_domyslne = false;
  }
  return w;
}

int konto_glowne(const std::optional<konto_info>& konto, int akt_user_id) {
  return konto && konto->main_user > 0 ? static_cast<int>(konto->main_user) : akt_user_id;
}

void oproznij_tmp(const std::filesystem::path& dir_user) {
  std::error_code ec;
  std::filesystem::create_directories(dir_user / "tmp", ec);
  for (const auto& e : std::filesystem::directory_iterator(dir_user / "tmp", ec))
    if (e.is_regular_file(ec) && !kit::io::file_in_use(e.path())) std::filesystem::remove(e.path(), ec);
}

std::string sprawdz_nowe_haslo(const std::string& haslo, const std::string& powtorzone) {
  if (haslo != powtorzone) return "Hasła nie są takie same!";
  if (haslo.empty()) return "Hasło nie może być puste!";
  // Characters, not bytes: Polish letters count once.
  size_t znaki = 0;
  for (unsigned char c : haslo)
    if ((c & 0xC0) != 0x80) ++znaki;
  if (znaki < 6) return "Hasło za krótkie (min. 6 znaków)!";
  return {};
}

zmiana_hasla zmien_haslo(kit::db::rest_client& klient, const std::string& obecne, const std::string& haslo) {
  auto body = kit::json::doc::object();
  body.root().set_text("stare", obecne);
  body.root().set_text("haslo", haslo);
  // A wrong current password must not make the client sign in again with the stored one.
  auto hook = std::exchange(klient.on_auth_failed, nullptr);
  const auto r = klient.put("haslo_zmien", body.write());
  klient.on_auth_failed = std::move(hook);
  if (r.status == 403 && r.body.find("Wrong Password") != std::string::npos) return zmiana_hasla::zle_obecne;
  if (r.status != 200) return zmiana_hasla::odmowa;
  if (ponowne_logowanie().login == klient.user().logon) ponowne_logowanie().haslo = haslo;
  return zmiana_hasla::zmienione;
}

dane_logowania& ponowne_logowanie() {
  static dane_logowania dane;
  return dane;
}

void odnow_zapamietany_token(kit::db::rest_client& klient, const std::filesystem::path& dir_user) {
  const auto z = czytaj_zapamietane(dir_user);
  if (!z.zapamietaj || z.login != klient.user().logon) return;
  const auto& dane = ponowne_logowanie();
  zapisz_zapamietane(dir_user, {true, z.login, dane.login == z.login ? pobierz_token(klient, dane.haslo) : ""});
}

void czytaj_opcje_usera() {
  auto& s = session();
  const std::string id = std::to_string(s.akt_user_id);
  s.opcje_usera.nazwa_wlasna = opcje_sesji().czytaj(opc::nazwa_wlasna);
  s.rap_prot_ust_ios = opcje_sesji().czytaj(opc::rap_prot_ust_ios, id);
  s.gml_etyk = opcje_sesji().czytaj(opc::gml_etyk, id);
  s.sort_os = opcje_sesji().czytaj(opc::sort_os, id);
  s.ar_map = opcje_sesji().czytaj(opc::ar_map, id);
  s.opcje_usera.metry = opcje_sesji().czytaj(opc::jednostki_pola) != 1;
  s.opcje_usera.tyt_dz = opcje_sesji().czytaj(opc::tyt_dz);
  s.opcje_usera.tyt_jed = opcje_sesji().czytaj(opc::tyt_jed);
  // The extract panel reads this one again when it starts; read here so it is the user's
  // value from the first show on.
  s.opcje_usera.no_last_point = opcje_sesji().czytaj(opc::no_last_point);
  s.opcje_usera.rap_adr_os = opcje_sesji().czytaj(opc::rap_adr_os, id);
  s.opcje_usera.wypis_skala_auto = opcje_sesji().czytaj(opc::wypis_skala_auto, id);
  s.opcje_usera.wsp_etykiet = txt_float(opcje_sesji().czytaj(opc::wsp_etykiet, id));
}

std::optional<polozenie_zakladek> zakladki_z_opcji(int tryb) {
  if (tryb < 0 || tryb > 3) return std::nullopt;
  return static_cast<polozenie_zakladek>(tryb);
}

std::optional<polozenie_zakladek> tryb_zakladek() { return zakladki_z_opcji(opcje_sesji().czytaj(opc::zakladki)); }

}  // namespace dira
