#include "app/projekt.h"

#include <unistd.h>

#include <fstream>

#include "app/sesja.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/utf8.h"
#include "model/opcje.h"
#include "model/project_model.h"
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
  s.opcje_usera.naz_imi = opc_get_bool(opc_serwer, "naz_imi" + id, true);
  double skala = txt_float(opc_get_str(opc_projekt, "wsp_etykiet", "999"));
  if (skala > 99) skala = istnial ? 1.0 : txt_float(opc_get_str(opc_serwer, "wsp_etykiet" + id, "1.15"));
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
  }
  return {};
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
  opcje.cache_pages = 10000;
  auto db = kit::db::store::open(plik, model_projektu(), opcje);
  if (!db) return wynik_otwarcia::blad_otwarcia;
  m_db = std::move(*db);
  m_plik = plik;
  m_istnial = istnial;
  auto& s = session();
  ustaw_projekt_sesji(m_db.get());
  s.lokalnie = true;

  opc_wczytaj(opc_projekt);
  if (opc_get_int(opc_projekt, "ver", 0) < wersja_konwersji && m_zdarzenia.konwersja && ma_obiekty(*m_db))
    m_zdarzenia.konwersja();
  if (opc_get_int(opc_projekt, "ver", 0) >= wersja_nowsza) {
    new_ui();
    return wynik_otwarcia::nowsza_wersja;
  }
  if (!opc_set_int(opc_projekt, "ver", wersja_formatu)) {
    new_ui();
    return wynik_otwarcia::brak_zapisu;
  }
  s.gml2021 = opc_get_bool(opc_projekt, "gml2021", false);
  ustaw_opcje_usera(istnial);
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
  const std::string nazwa = p.plik().filename().string();
  if (kit::ascii_lower(std::string(nazwa)).starts_with("beznazwy")) return opc_get_str(opc_projekt, "plik_gml", "") + " - DIRA.k5";
  return nazwa + " - DIRA.k5";
}

}  // namespace dira
