#include "exchange/swde_import.h"

#include <cmath>
#include <ctime>

#include "exchange/swde_obiekty.h"
#include "kit/civil.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/import_mapa.h"
#include "model/import_metadane.h"
#include "model/import_zapis.h"
#include "model/kody_sieci.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {

using zegar = std::chrono::steady_clock;

// KiB of page cache while the objects go into a project whose indexes wait for the end.
constexpr int k_pamiec_wierszy_kib = 4096;

/// An SWDE file's objects are stored as objects of the 2021 schemas.
const kodek_obj& schemat_swde = kodek_obj::schemat_2021();

// A file's version is the time it was last written, in local time to the second.
kit::date_time wersja_pliku(const std::filesystem::path& plik) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(plik, ec);
  if (ec) return kit::json::now_local();
  const std::time_t s = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
  std::tm local{};
  localtime_r(&s, &local);
  return kit::to_date_time(
      {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0});
}

// A project of the 2015 model already holds register objects: objects of the 2021 model
// beside them would be read under the wrong names.
bool projekt_2015(kit::db::store& db) {
  auto wiersz = db.retrieve("Opcje", "Nazwa=?", {std::string("opc")}, "ID,Opc");
  if (!wiersz) return false;
  auto d = kit::json::doc::parse(kit::to_text((*wiersz)["Opc"]));
  if (!d) return false;
  if (!opcje_schematu_2015(*d)) return false;
  const auto ile = db.execute_list(
      "select count(*) from (select 1 from Obj where Typ like 'EGB\\_%' escape '\\' or Typ like 'GES\\_%' escape '\\' "
      "or Typ like 'BDZ\\_%' escape '\\' or Typ like 'OT\\_%' escape '\\' limit 1)");
  return ile && !ile->rows.empty() && kit::to_text(ile->rows[0][0]) != "0";
}

int64_t liczba_obiektow(kit::db::store& db) {
  const auto r = db.execute_list("select count(*) from Obj");
  return r && !r->rows.empty() && std::holds_alternative<int64_t>(r->rows[0][0]) ? std::get<int64_t>(r->rows[0][0]) : -1;
}

class przebieg {
 public:
  przebieg(kit::db::store& db, const std::filesystem::path& plik, const ustawienia_swd& u, const zdarzenia_swd& z)
      : m_db(db), m_plik(plik), m_u(u), m_z(z), m_start(zegar::now()) {}

  wynik_swd wykonaj();

 private:
  bool porazka(blad_swd b, std::string komunikat) {
    m_w.ok = false;
    m_w.blad = b;
    m_w.komunikat = std::move(komunikat);
    return false;
  }
  void krok(const std::string& t) const {
    if (m_z.krok) m_z.krok(t);
  }
  bool przerwano() const { return m_z.przerwij && m_z.przerwij(); }
  bool zapisz(const swde::obiekt& o);
  bool rodzaj(std::string_view typ, const std::function<bool(const swde::rekord&)>& f, int co_ile);
  bool konwersje(swde::konwersja& k);
  bool w_projekcie();

  kit::db::store& m_db;
  std::filesystem::path m_plik;
  const ustawienia_swd& m_u;
  const zdarzenia_swd& m_z;
  zegar::time_point m_start;
  wynik_swd m_w;
  std::optional<swde::plik> m_plik_swd;
  const swde::konwersja* m_k = nullptr;
  swde::tozsamosc m_t;
  std::optional<zapis_importu> m_zapis;
  int64_t m_id_first = 0, m_id_last = 0;
};

// The identity and version rules of the GML import: an object the project holds is replaced
// only by a newer version and only when nobody changed it in the program.
bool przebieg::zapisz(const swde::obiekt& o) {
  wiersz_obj w = o.wiersz(m_t);
  if (w.kod.empty() && w.typ != "EGB_DzialkaEwidencyjna") {
    auto r = m_db.new_record("Obj");
    r["Typ"] = w.typ;
    r["Attr"] = w.attr;
    r["Kod"] = std::string();
    kod_obj_ustal(r);
    w.kod = kit::to_text(r["Kod"]);
  }
  const auto z = m_zapis->po_gml_id(w.gml_id);
  if (z && z->zgml != 0) {
    ++m_w.zmienione_w_programie;
    return true;
  }
  if (z && !(m_t.wersja > z->wersja)) {
    ++m_w.bez_zmian;
    return true;
  }
  if (z) {
    if (!m_zapis->archiwizuj_zapisany(z->id)) return porazka(blad_swd::zapis, "Błąd archiwum: " + m_zapis->blad());
    w.redakcja = z->redakcja;  // its redaction objects move over, so it needs no new ones
  }
  const int64_t id = m_zapis->dodaj(w);
  if (id == 0) return porazka(blad_swd::zapis, "Błąd zapisu obiektu " + w.gml_id + ": " + m_zapis->blad());
  if (z) {
    if (!m_zapis->przenies_powiazania(z->id, id) || !m_zapis->usun(z->id))
      return porazka(blad_swd::zapis, "Błąd zapisu nowej wersji: " + m_zapis->blad());
    ++m_w.nowe_wersje;
  } else {
    ++m_w.dodane[w.typ];
  }
  if (m_id_first == 0) m_id_first = id;
  m_id_last = id;
  return true;
}

// The records of a kind, with the status line every co_ile records.
bool przebieg::rodzaj(std::string_view typ, const std::function<bool(const swde::rekord&)>& f, int co_ile) {
  const std::string tekst = "Odczyt danych " + std::string(typ);
  krok(tekst);
  int n = 0;
  for (const swde::rekord* r : m_plik_swd->rodzaju(typ)) {
    if (n % co_ile == 0) {
      if (n > 0) krok(tekst + " " + std::to_string(n));
      if (przerwano()) return porazka(blad_swd::przerwano, "Import przerwany.");
    }
    ++n;
    if (!f(*r)) return false;
    if (m_k && !m_k->zla_linia.empty()) {
      const std::string_view l = m_k->zla_linia;
      return porazka(blad_swd::plik, "Nie można odczytać pliku SWD: w linii " + std::to_string(r->numer_linii(l)) +
                                         " („" + std::string(l.substr(0, 80)) +
                                         "”) współrzędna lub promień łuku nie jest liczbą albo leży poza zakresem.");
    }
  }
  if (m_plik_swd->niepelny()) return porazka(blad_swd::plik, "Nie można odczytać pliku SWD: błąd odczytu pliku tymczasowego.");
  return true;
}

// Points first (parcel vertices refer to them), the land-use classes before their parcels, the
// registration units before the shares and buildings that refer to them.
bool przebieg::konwersje(swde::konwersja& k) {
  if (!rodzaj("RP", [&](const swde::rekord& r) {
        const auto o = swde::punkt_graniczny(k, r);
        return !o || zapisz(*o);
      }, 1000))
    return false;
  if (!rodzaj("KLU", [&](const swde::rekord& r) {
        swde::klasouzytek_rekordu(k, r);
        return true;
      }, 500))
    return false;
  if (!rodzaj("DZE", [&](const swde::rekord& r) { return zapisz(swde::dzialka(k, r)); }, 100)) return false;
  k.tklu = {};  // the classes are in their parcels
  for (const auto& rr : swde::k_rodzaje) {
    if (!rodzaj(rr.typ, [&](const swde::rekord& r) {
          const auto o = swde::obiekt_rejestru(k, r, rr.klasa, rr.dopisek);
          if (std::string_view(rr.typ) == "JDR") k.klasy_jednostek.ustaw(o.klucz, o.typ);
          return zapisz(o);
        }, 1000))
      return false;
  }
  return true;
}

bool przebieg::w_projekcie() {
  tryb_wsadowy tryb(m_db.db(), m_u.lokalnie);
  auto tx = m_db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return porazka(blad_swd::zapis, "Projekt jest zajęty: " + m_db.db().last_error());
  m_t = swde::tozsamosc_pliku(*m_plik_swd, wersja_pliku(m_plik));
  // Into an empty or small project the indexes are built once after the objects are in, as
  // the GML import does.
  const int64_t wiersze = liczba_obiektow(m_db);
  std::error_code ec;
  const auto rozmiar = static_cast<int64_t>(std::filesystem::file_size(m_plik, ec));
  std::optional<indeksy_po_odczycie> indeksy;
  if (!ec && wiersze * k_bajty_na_wiersz < rozmiar) indeksy.emplace(m_db.db(), wiersze == 0);
  std::optional<swde::punkt> pierwszy;
  {
    // The conversions look objects up in Obj themselves while they write: every row goes in at once.
    m_zapis.emplace(m_db, schemat_swde, false);
    swde::konwersja k(*m_plik_swd);
    m_k = &k;
    auto klasa = m_db.db().prepare("select Typ from Obj where GML_Id=? limit 1");
    k.klasa_w_projekcie = [&](std::string_view klucz) -> std::optional<std::string> {
      // A project empty before the run holds only this run's units, whose classes the run keeps.
      if (wiersze == 0) return std::nullopt;
      klasa.bind(1, kit::value(m_t.gml_id(klucz)));
      std::optional<std::string> out;
      if (klasa.step() == kit::db::step_result::row) out = kit::to_text(klasa.column(0));
      klasa.reset();
      return out;
    };
    // The rows only go in: pages filled go to the file whatever the cache holds, so without
    // indexes to keep up a small cache does.
    kit::db::scoped_cache_size pamiec(m_db.db(), indeksy ? k_pamiec_wierszy_kib : k_pamiec_odczytu_kib);
    if (!konwersje(k)) return false;
    pierwszy = k.pierwszy;
    // What the conversions kept goes before the indexes are built.
    m_k = nullptr;
  }
  m_zapis.reset();
  m_plik_swd.reset();
  if (indeksy) {
    krok("Indeksowanie obiektów... ");
    if (!indeksy->odbuduj()) return porazka(blad_swd::zapis, "Błąd indeksowania obiektów: " + indeksy->blad());
  }
  // No vertex in the whole file: the national system is the one left.
  m_w.epsg = pierwszy ? epsg_z_wspolrzednych(pierwszy->x, pierwszy->y) : 2180;
  if (!m_u.bez_redakcji && m_u.mapa) {
    krok("Redakcja mapy ...");
    if (!m_u.mapa->redakcja_mapy(m_db, 500, 0, 0, schemat_swde)) return porazka(blad_swd::zapis, "Błąd redakcji mapy.");
  }
  metadane_importu m;
  m.plik = m_plik.filename().string();
  // A point no system claims leaves the project's system as it was.
  if (m_w.epsg != 0) m.epsg = std::to_string(m_w.epsg);
  m.data_utworzenia = m_t.data;
  m.teraz = kit::json::now_local();
  m.id_first = m_id_first;
  m.id_last = m_id_last;
  m.schemat = &schemat_swde;
  m.wsp_etykiet = m_u.wsp_etykiet;
  const auto meta = zapisz_metadane(m_db, m);
  if (!meta.ok) return porazka(blad_swd::zapis, "Błąd zapisu opcji projektu: " + m_db.db().last_error());
  m_w.wsp_etykiet = meta.wsp_etykiet;
  if (!tx.commit()) return porazka(blad_swd::zapis, "Błąd zatwierdzenia importu: " + m_db.db().last_error());
  return true;
}

wynik_swd przebieg::wykonaj() {
  krok("Linia: 0");
  auto p = swde::plik::wczytaj(
      m_plik,
      [&](int64_t n, int64_t) {
        krok("Linia: " + std::to_string(n));
        return true;
      },
      m_u.katalog_tmp);
  if (!p) {
    porazka(blad_swd::plik, "Nie można odczytać pliku SWD: " + p.error().text);
  } else if (przerwano()) {
    porazka(blad_swd::przerwano, "Import przerwany.");
  } else if (projekt_2015(m_db)) {
    porazka(blad_swd::model_2015, msg_model_2015);
  } else {
    m_w.strona_kodowa = p->strona_kodowa();
    m_plik_swd.emplace(std::move(*p));
    m_w.ok = w_projekcie();
  }
  m_w.czas = std::chrono::duration_cast<std::chrono::milliseconds>(zegar::now() - m_start);
  if (!m_w.ok) {
    m_w.dodane.clear();
    m_w.nowe_wersje = m_w.bez_zmian = m_w.zmienione_w_programie = 0;
  }
  m_w.tekst_konca = m_w.ok ? "Import zakończony." : m_w.komunikat + " Projekt pozostał bez zmian.";
  krok(m_w.tekst_konca);
  return std::move(m_w);
}

}  // namespace

wynik_swd importuj_swd(kit::db::store& db, const std::filesystem::path& plik, const ustawienia_swd& u,
                       const zdarzenia_swd& z) {
  return przebieg(db, plik, u, z).wykonaj();
}

int epsg_z_wspolrzednych(double n, double e) {
  if (e > 5100000) {
    switch (std::to_string(static_cast<long long>(e))[0]) {
      case '5': return 2176;
      case '6': return 2177;
      case '7': return 2178;
      case '8': return 2179;
      default: return 0;
    }
  }
  if (e > 1000000) {
    int kod = 0;
    if (e > 4410000 && e < 4863000 && n > 5293000 && n < 5662000) kod = 3120;
    if (e > 3802000 && e < 4772000 && n > 5624000 && n < 6046000) kod = 2172;
    if (e > 3303000 && e < 3707000 && n > 5844000 && n < 6143000) kod = 2173;
    if (e > 3517000 && e < 3880000 && n > 5368000 && n < 5816000) kod = 2174;
    return kod;
  }
  // The PL-1965 zone V overlaps the PL-1992 range there: no guess.
  if (e > 190000 && e < 289000 && n > 765000 && n < 990000) return 0;
  return 2180;
}

}  // namespace dira
