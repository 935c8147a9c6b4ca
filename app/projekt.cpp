#include "app/projekt.h"

#include <unistd.h>

#include <fstream>

#include "app/opcje_wpisy.h"
#include "app/sesja.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "exchange/konwersja_linkow.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/utf8.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "model/teryt.h"

namespace dira {
namespace {

bool ma_obiekty(kit::db::store& db) {
  const auto id = db.one_field_value("Obj", "ID", "1=1 limit 1", {});
  return id && !kit::is_null(*id);
}

/// The label scale and the name order of the project just opened.
void ustaw_opcje_usera(bool istnial) {
  auto& s = session();
  const std::string id = std::to_string(s.akt_user_id);
  s.opcje_usera.naz_imi = opcje_sesji().czytaj(opc::naz_imi, id);
  // A project without its own scale (or with an unusable one) takes the user's or 1.0.
  const std::string wlasna = opcje_sesji().czytaj(opc::wsp_etykiet_projektu);
  double skala = wlasna.empty() ? 999 : txt_float(wlasna);
  if (skala > 99) skala = istnial ? 1.0 : txt_float(opcje_sesji().czytaj(opc::wsp_etykiet, id));
  s.opcje_usera.wsp_etykiet = skala;
}

}  // namespace

std::string komunikat_otwarcia(wynik_otwarcia wynik, const std::filesystem::path& plik) {
  switch (wynik) {
    case wynik_otwarcia::otwarty: return {};
    case wynik_otwarcia::brak_dostepu:
      return "Brak dostępu do pliku projektu \"" + plik.string() +
             "\"\r\nSprawdź czy nie jest on otwarty w innym oknie programu Dira k5.";
    case wynik_otwarcia::nowsza_wersja:
      return "Ten projekt został utworzony (lub był używany) w nowszej wersji programu.\r\n"
             "Zmianie uległ format bazy danych. Aby otworzyć ten projekt proszę zaktualizować program!";
    case wynik_otwarcia::blad_wczytywania:
      return "Nie udało się wczytać projektu \"" + plik.string() + "\". Projekt został zamknięty.";
    case wynik_otwarcia::nie_projekt:
      return "Plik \"" + plik.string() + "\" nie jest projektem programu DIRA.k5 (nie jest bazą danych SQLite).";
    case wynik_otwarcia::brak_zapisu:
      return "Brak prawa zapisu do pliku projektu \"" + plik.string() + "\".";
    case wynik_otwarcia::brak_zapisu_folderu:
      return "Brak prawa zapisu w folderze \"" + plik.parent_path().string() + "\".\r\nProjekt \"" +
             plik.filename().string() + "\" może być otwarty tylko w folderze, w którym można zapisywać.";
    case wynik_otwarcia::blad_otwarcia:
      return "Nie można otworzyć pliku projektu \"" + plik.string() + "\".";
    case wynik_otwarcia::brak_polaczenia: return msg_brak_polaczenia_mapy;
    case wynik_otwarcia::potrzebne_haslo:
    case wynik_otwarcia::bledne_haslo:
    case wynik_otwarcia::blad_logowania_mapy: return msg_logowanie_mapy;
    case wynik_otwarcia::brak_projektu: return "Na serwerze nie ma projektu \"" + plik.string() + "\".";
    case wynik_otwarcia::konwersja_nieudana: return msg_konwersja_nieudana;
  }
  return {};
}

std::string komunikat_otwarcia(wynik_otwarcia wynik, const adres_serwera& serwer) {
  switch (wynik) {
    case wynik_otwarcia::brak_polaczenia: return msg_brak_polaczenia_mapy;
    case wynik_otwarcia::potrzebne_haslo:
    case wynik_otwarcia::bledne_haslo:
    case wynik_otwarcia::blad_logowania_mapy:
    case wynik_otwarcia::brak_zapisu: return msg_logowanie_mapy;
    case wynik_otwarcia::brak_projektu:
      return "Na serwerze " + serwer.adres + " nie ma projektu \"" + serwer.projekt + "\" w bazie danych \"" +
             serwer.baza + "\".";
    case wynik_otwarcia::otwarty: return {};
    default: return "Nie można otworzyć projektu " + nazwa_projektu_serwera(serwer) + ".";
  }
}

namespace {

/// A value of a conninfo: quoted, with its quotes and backslashes escaped.
std::string wartosc_conninfo(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string conninfo_projektu(const adres_serwera& serwer, const std::string& haslo) {
  std::string c = "host=" + wartosc_conninfo(serwer.adres) + " port=" + wartosc_conninfo(serwer.port) +
                  " dbname=" + wartosc_conninfo(serwer.baza);
  if (!serwer.login.empty()) c += " user=" + wartosc_conninfo(serwer.login);
  // An empty password is no password: libpq then reads ~/.pgpass.
  c += " password=" + wartosc_conninfo(haslo);
  if (!serwer.sslmode.empty()) c += " sslmode=" + wartosc_conninfo(serwer.sslmode);
  else if (serwer.ssl || !serwer.ca.empty()) c += " sslmode=verify-full";
  if (!serwer.ca.empty()) c += " sslrootcert=" + wartosc_conninfo(serwer.ca);
  return c;
}

bool serwer_odpowiada(const adres_serwera& serwer) {
  const auto c = kit::db::connection::open_server(conninfo_projektu(serwer, ""), {.schema = serwer.projekt, .create = false});
  return c || kit::db::refusal_of(c.error()) != kit::db::server_refusal::unreachable;
}

std::string nazwa_projektu_serwera(const adres_serwera& serwer) {
  return serwer.projekt + " na " + serwer.adres + ":" + serwer.port + "/" + serwer.baza;
}

namespace {

/// Why an existing file or its folder cannot hold an open project; otwarty when nothing is against it.
wynik_otwarcia przeszkoda(const std::filesystem::path& plik, bool istnieje) {
  std::error_code ec;
  const auto folder = plik.parent_path().empty() ? std::filesystem::path(".") : plik.parent_path();
  if (istnieje) {
    if (kit::io::file_in_use(plik)) return wynik_otwarcia::brak_dostepu;
    // A database file starts with its signature; an empty file becomes a new project.
    if (std::filesystem::file_size(plik, ec) > 0) {
      std::ifstream in(plik, std::ios::binary);
      char naglowek[16] = {};
      in.read(naglowek, sizeof naglowek);
      if (!in || std::string_view(naglowek, sizeof naglowek) != std::string_view("SQLite format 3\0", 16))
        return wynik_otwarcia::nie_projekt;
    }
    if (::access(plik.c_str(), R_OK | W_OK) != 0) return wynik_otwarcia::brak_zapisu;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return wynik_otwarcia::brak_zapisu_folderu;
  return wynik_otwarcia::otwarty;
}

}  // namespace

projekt::projekt(zdarzenia_projektu zdarzenia) : m_zdarzenia(std::move(zdarzenia)) {}

projekt::~projekt() { new_ui(); }

wynik_otwarcia projekt::db_open(const std::filesystem::path& plik) {
  std::error_code ec;
  const bool istnial = std::filesystem::exists(plik, ec);
  if (const auto w = przeszkoda(plik, istnial); w != wynik_otwarcia::otwarty) return w;
  if (istnial && !plik_dostepny(plik)) return wynik_otwarcia::brak_dostepu;
  new_ui();

  kit::db::open_options opcje;
  opcje.exclusive = true;
  opcje.cache_kib = 40000;
  auto db = kit::db::store::open(plik, model_projektu(), opcje);
  if (!db) return wynik_otwarcia::blad_otwarcia;
  m_db = std::move(*db);
  m_plik = plik;
  m_serwer.reset();
  m_istnial = istnial;
  return po_otwarciu_bazy();
}

wynik_otwarcia projekt::db_open(const adres_serwera& serwer, const std::string& haslo) {
  using kit::db::server_refusal;
  // Signed in first: a refused sign-in leaves the project that was open as it was.
  auto polaczenie = kit::db::connection::open_server(conninfo_projektu(serwer, haslo), {.schema = serwer.projekt, .create = false});
  if (!polaczenie) {
    switch (kit::db::refusal_of(polaczenie.error())) {
      case server_refusal::unreachable: return wynik_otwarcia::brak_polaczenia;
      case server_refusal::password_needed: return wynik_otwarcia::potrzebne_haslo;
      case server_refusal::login: return wynik_otwarcia::bledne_haslo;
      case server_refusal::no_rights: return wynik_otwarcia::blad_logowania_mapy;
      case server_refusal::no_database:
      case server_refusal::no_schema: return wynik_otwarcia::brak_projektu;
      case server_refusal::other: return wynik_otwarcia::blad_otwarcia;
    }
  }
  new_ui();
  // A project made by the program holds every table; a role that may not add the missing
  // ones of an older project cannot work in it.
  if (!kit::db::ensure_schema(**polaczenie, model_projektu())) return wynik_otwarcia::blad_logowania_mapy;
  m_db = std::make_unique<kit::db::store>(std::move(*polaczenie), model_projektu());
  m_plik = nazwa_projektu_serwera(serwer);
  m_serwer = serwer;
  m_istnial = true;
  return po_otwarciu_bazy();
}

wynik_otwarcia projekt::po_otwarciu_bazy() {
  auto& s = session();
  ustaw_projekt_sesji(m_db.get());
  s.lokalnie = !m_serwer;

  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  if (opcje_sesji().czytaj(opc::ver) < wersja_konwersji && m_zdarzenia.konwersja && ma_obiekty(*m_db) &&
      !m_zdarzenia.konwersja()) {
    // A failed conversion must be tried again: the version is not raised.
    new_ui();
    return wynik_otwarcia::konwersja_nieudana;
  }
  if (opcje_sesji().czytaj(opc::ver) >= wersja_nowsza) {
    new_ui();
    return wynik_otwarcia::nowsza_wersja;
  }
  if (!opcje_sesji().ustaw(opc::ver, wersja_formatu)) {
    new_ui();
    return wynik_otwarcia::brak_zapisu;
  }
  s.schemat = &schemat_z_opcji(opcje_sesji());
  ustaw_opcje_usera(m_istnial);
  // Unit and precinct names cached from the previous project must not answer for this one.
  czysc_cache_nazw();

  // A project the frames could load only in part is closed, not left half-open.
  if (m_zdarzenia.wczytanie && !m_zdarzenia.wczytanie()) {
    new_ui();
    return wynik_otwarcia::blad_wczytywania;
  }
  return wynik_otwarcia::otwarty;
}

void projekt::new_ui() {
  if (!m_db) return;
  if (m_zdarzenia.zamykanie) m_zdarzenia.zamykanie();
  ustaw_projekt_sesji(nullptr);
  m_db.reset();
}

std::string tytul_programu(const projekt& p, const std::string& tytul_bazowy) {
  if (!p.otwarty()) return tytul_bazowy;
  if (p.serwer()) return " - DIRA.k5";
  const std::string nazwa = p.plik().filename().string();
  if (kit::ascii_lower(std::string(nazwa)).starts_with("beznazwy")) return opcje_sesji().czytaj(opc::plik_gml) + " - DIRA.k5";
  return nazwa + " - DIRA.k5";
}

}  // namespace dira
