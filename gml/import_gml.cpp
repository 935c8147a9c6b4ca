/*
 * Runs an import as a chain of stages in which the first failure ends the run. A failing stage
 * stores its reason through porazka() and returns false, and wykonaj() turns the outcome into the
 * result and the end text. The stages share m_w: the header and analysis put there decide about
 * conversion, the schema and the later steps, so their order is fixed. Conversion redirects m_plik
 * to a temporary copy, which the reading pass then takes. The objects are written in a single
 * transaction whose commit is the last thing zapis_w_projekcie() does, so an earlier return leaves
 * it uncommitted.
 */
#include "gml/import_gml.h"

#include <cstdio>

#include "gml/import_kodowanie.h"
#include "gml/konwerter.h"
#include "kit/db/store.h"
#include "kit/json/iso8601.h"
#include "model/import_metadane.h"
#include "model/import_zapis.h"
#include "model/project_model.h"

namespace dira {

namespace {

using zegar = std::chrono::steady_clock;

// The converted copy lives only as long as the run.
struct kopia_tymczasowa {
  // Empty until a conversion has succeeded, and then nothing is removed.
  std::filesystem::path plik;
  ~kopia_tymczasowa() {
    // The overload with an error code does not throw on a failed removal, which a destructor must
    // not do; the result is ignored.
    std::error_code ec;
    if (!plik.empty()) std::filesystem::remove(plik, ec);
  }
};

// Gives 0 for a failed query, for no rows and for a null, such as max(ID) of an empty table. IDs
// compared with "greater than 0" then take in every row with a positive ID.
int64_t pierwsza_liczba(kit::db::store& db, const std::string& sql) {
  auto v = db.execute_list(sql);
  if (!v || v->rows.empty()) return 0;
  if (auto* i = std::get_if<int64_t>(&v->rows[0][0])) return *i;
  return 0;
}

int64_t max_id(kit::db::store& db, const char* tabela) {
  return pierwsza_liczba(db, std::string("select max(ID) from ") + tabela);
}

// One run, used once: wykonaj() moves the result out. Settings and callbacks are held by reference
// and must outlive it.
class przebieg {
 public:
  przebieg(kit::db::store& db, const std::filesystem::path& plik, const ustawienia_importu& u,
           const zdarzenia_importu& z)
      : m_db(db), m_plik(plik), m_u(u), m_z(z), m_start(zegar::now()) {}

  wynik_importu wykonaj();

 private:
  bool przerwano() const { return m_z.przerwij && m_z.przerwij(); }
  void krok(const std::string& t) const {
    if (m_z.krok) m_z.krok(t);
  }
  std::string uplynelo() const {
    return czas_hhnnss(std::chrono::duration_cast<std::chrono::milliseconds>(zegar::now() - m_start));
  }
  // Returns false so that a stage can record its failure and leave in one statement.
  bool porazka(blad_importu b, std::string komunikat) {
    m_w.ok = false;
    m_w.blad = b;
    m_w.komunikat = std::move(komunikat);
    return false;
  }
  bool przygotuj();
  bool konwersja();
  bool zapis_w_projekcie();
  bool kroki_po_odczycie(int64_t id_karto_przed);

  kit::db::store& m_db;
  // A copy and not a reference, because konwersja() points it at the converted file.
  std::filesystem::path m_plik;
  const ustawienia_importu& m_u;
  const zdarzenia_importu& m_z;
  zegar::time_point m_start;
  wynik_importu m_w;
  kopia_tymczasowa m_kopia;
};

bool przebieg::przygotuj() {
  // Has to come first: the schema found in the header decides how far the analysis reads, and it
  // is dereferenced only after ok was tested.
  m_w.naglowek = skanuj_naglowek(m_plik);
  if (!m_w.naglowek.ok) return porazka(blad_importu::plik, m_w.naglowek.blad);
  // A 2021 file is looked at only up to its first register class: the reading pass is the
  // one pass over it. A 2015 file's smallest presentation scale needs all of it.
  m_w.analiza = analizuj_gml(
      m_plik, m_w.naglowek.geomatyka,
      [&](int ile) {
        krok("Analiza pliku - obiekt: " + std::to_string(ile));
        return !przerwano();
      },
      m_u.max_tekst, m_w.naglowek.schemat->cechy().gml_tylko_naglowek ? zakres_analizy::naglowek : zakres_analizy::caly_plik);
  // Tested before ok, so that a stopped analysis is reported as a cancel even if it also comes
  // back as failed.
  if (przerwano()) return porazka(blad_importu::przerwano, "Import przerwany.");
  if (!m_w.analiza.ok) return porazka(blad_importu::analiza, "Błąd w pliku GML: " + m_w.analiza.blad);
  // A well-formed file without features would import nothing and look like a success. (A
  // differential import of such a file asks before it removes the project's objects.) When the
  // analysis stopped early, the reading pass tells.
  if (m_w.analiza.caly_plik && m_w.analiza.ile_ob == 0 && !m_u.roznicowy)
    return porazka(blad_importu::brak_obiektow, msg_brak_obiektow);
  return true;
}

bool przebieg::konwersja() {
  if (!m_w.analiza.konwersja_geomatyka) return true;
  const auto tabele = tabele_konwersji::zaladuj(m_u.katalog_tabel);
  if (!tabele) return porazka(blad_importu::konwersja, "Brak tabel konwersji: " + tabele.error().text);
  const auto folder = m_u.katalog_tmp.empty() ? std::filesystem::temp_directory_path() : m_u.katalog_tmp;
  opcje_konwersji o;
  o.plik_gml = m_plik;
  // The copy keeps the file name of the source, so the metadata shows the name the user knows.
  o.plik_wy = folder / m_plik.filename();
  o.sciezka_tmp = folder;
  o.link_urn = m_w.analiza.link_urn;
  o.max_tekst = m_u.max_tekst;
  const auto r = konwertuj(o, *tabele, [&](int64_t, int64_t) { return !przerwano(); });
  // Success needs both the converter's word and a file on disk, because the reading pass opens
  // that file next.
  if (r.wynik != wynik_konwersji::skonwertowano || !std::filesystem::exists(o.plik_wy))
    return porazka(blad_importu::konwersja, "Konwersja pliku do schematu 2021 nie powiodła się. " + r.szczegoly);
  // From here m_kopia owns the copy and deletes it when the run object goes, after the reading
  // pass and the metadata have used it.
  m_kopia.plik = o.plik_wy;
  m_plik = o.plik_wy;
  m_w.skonwertowano = true;
  return true;
}

// Runs inside the caller's open transaction. id_karto_przed is the highest ObjKarto ID from before
// the reading pass, which limits the first coding step to the records of this run.
bool przebieg::kroki_po_odczycie(int64_t id_karto_przed) {
  const kodek_obj& schemat = *m_w.naglowek.schemat;
  krok("Kodowanie obiektów... ");
  if (!kodowanie_obiektow(m_db, id_karto_przed)) return porazka(blad_importu::zapis, "Błąd kodowania obiektów.");
  // The order matters: the label rules are given the object's code, so coding comes before labels,
  // and leader lines end at the underline of a label, so they need its final text and size.
  if (schemat.cechy().gml_symbole_i_etykiety) {
    if (!kodowanie_symboli(m_db)) return porazka(blad_importu::zapis, "Błąd kodowania symboli.");
    krok("Etykietowanie... ");
    const auto etykiety = etykietowanie(m_db, m_u.etykieta_obj_ustal);
    if (!etykiety.ok) return porazka(blad_importu::zapis, "Błąd etykietowania.");
    if (m_z.etykiety) m_z.etykiety(etykiety.ile, etykiety.czas);
    krok("Odnośniki... ");
    if (!odnosniki(m_db, m_u.k_etykiet)) return porazka(blad_importu::zapis, "Błąd odnośników.");
  }
  krok("Redakcja mapy... ");
  if (!m_u.bez_redakcji && m_u.mapa && !m_u.mapa->redakcja_mapy(m_db, 500, 0, 0, schemat))
    return porazka(blad_importu::zapis, "Błąd redakcji mapy.");
  // The last look at the cancel flag. The removal, the metadata and the commit that follow do not
  // ask for it again.
  if (przerwano()) return porazka(blad_importu::przerwano, "Import przerwany.");
  if (m_u.roznicowy) {
    // A refusal by the user is kept apart from a database error; both end the run before the
    // commit, but with different reasons.
    switch (usun_brakujace(m_db, m_w.troz, m_w.tdel, m_z.potwierdz_usuniecie)) {
      case wynik_usuwania::wykonano: break;
      case wynik_usuwania::odmowa:
        return porazka(blad_importu::odmowa,
                       "Import różnicowy przerwany: plik nie zawiera żadnego z obiektów projektu, a jego "
                       "wczytanie usunęłoby obiekty projektu.");
      case wynik_usuwania::blad: return porazka(blad_importu::zapis, "Błąd usuwania brakujących obiektów.");
    }
  }
  metadane_importu m;
  m.plik = m_plik.filename().string();  // a converted file's copy after konwersja()
  m.roznicowy = m_u.roznicowy;
  m.epsg = m_w.epsg;
  m.data_utworzenia = m_w.naglowek.data_utworzenia;
  m.teraz = kit::json::now_local();
  // Set by zapis_w_projekcie() before it calls this method.
  m.id_first = m_w.id_first;
  m.id_last = m_w.id_last;
  m.schemat = &schemat;
  m.wsp_etykiet = m_u.wsp_etykiet;
  const auto meta = zapisz_metadane(m_db, m);
  if (!meta.ok) return porazka(blad_importu::zapis, "Błąd zapisu opcji projektu: " + m_db.db().last_error());
  m_w.wsp_etykiet = meta.wsp_etykiet;
  return true;
}

bool przebieg::zapis_w_projekcie() {
  // Declared before tx and so destroyed after it: batch mode ends only when the transaction is
  // closed.
  tryb_wsadowy tryb(m_db.db(), m_u.lokalnie);
  // Both maxima are read before anything is written, since rows of this run are later told from
  // older ones by a higher ID.
  const int64_t id_obj_przed = max_id(m_db, "Obj");
  const int64_t id_karto_przed = max_id(m_db, "ObjKarto");
  // An immediate transaction asks for the write lock at once, so a busy project shows up here and
  // not after a long reading pass.
  auto tx = m_db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return porazka(blad_importu::zapis, "Projekt jest zajęty: " + m_db.db().last_error());

  ustawienia_czytnika c;
  c.schemat = m_w.naglowek.schemat;
  c.rcw = m_u.rcw;
  c.roznicowy = m_u.roznicowy;
  c.imp_xml = m_u.imp_xml;
  c.imp_gml_arch = m_u.imp_gml_arch;
  c.ar_map = m_u.ar_map;
  // Filled by position: rounding first, then swapping, as opcje_wspolrzednych declares them.
  c.wsp = {m_u.zaok_xy, m_u.zamien_xy};
  c.min_ob_kart_skala_str = std::to_string(m_w.analiza.min_ob_kart_skala);
  c.wczytuj_obiekty_karto = m_w.analiza.wczytuj_obiekty_karto;
  c.id_max_obj = id_obj_przed;
  c.max_tekst = m_u.max_tekst;
  // Progress goes by the file's bytes, in thousandths, told at most every 2 of them.
  constexpr int maks = 1000;
  // Starting at -2 lets the first report through: 0 - (-2) reaches the step of 2.
  int pokazano = -2;
  if (m_z.postep) m_z.postep(0, maks);
  const auto postep = [&](int ile, int64_t pozycja, int64_t rozmiar) {
    // Byte 5,000,000 of 20,000,000 gives 250. An unknown or zero size counts as finished, which
    // avoids a division by zero.
    const int promile = rozmiar > 0 ? static_cast<int>(pozycja * maks / rozmiar) : maks;
    // The second condition tells the end exactly once, even when 999 was shown last and the step
    // is only 1.
    if (promile - pokazano >= 2 || (promile == maks && pokazano != maks)) {
      pokazano = promile;
      krok("Odczyt pliku - obiekt: " + std::to_string(ile) + " (" + uplynelo() + ")");
      if (m_z.postep) m_z.postep(promile, maks);
    }
    return !przerwano();
  };
  // Into an empty or small project the indexes are built once after the reading pass.
  std::optional<indeksy_po_odczycie> indeksy;
  std::error_code ec;
  const auto rozmiar = static_cast<int64_t>(std::filesystem::file_size(m_plik, ec));
  const int64_t wiersze = pierwsza_liczba(m_db, "select count(*) from Obj");
  // Building indexes afterwards covers the old rows too, so it pays only when the file is large
  // against them. With 0 rows any file that is not empty qualifies; if its size cannot be read,
  // the indexes stay.
  if (!ec && wiersze * k_bajty_na_wiersz < rozmiar) indeksy.emplace(m_db.db(), wiersze == 0);
  std::optional<kit::db::scoped_cache_size> pamiec(std::in_place, m_db.db(), k_pamiec_odczytu_kib);
  auto r = czytaj_obiekty(m_plik, m_db, c, postep);
  // Ends the large cache right after the reading pass instead of at the end of the method.
  pamiec.reset();
  m_w.ile = r.ile;
  m_w.mpzp = r.mpzp;
  m_w.epsg = r.epsg;
  m_w.troz = std::move(r.troz);
  if (!r.ok) {
    // The reader reports a stop by callback through this exact text, so both sides must keep it
    // the same.
    if (r.blad == "cancelled") return porazka(blad_importu::przerwano, "Import przerwany.");
    return porazka(blad_importu::odczyt, "Błąd odczytu pliku GML: " + r.blad);
  }
  if (r.ile == 0 && !m_u.roznicowy) return porazka(blad_importu::brak_obiektow, msg_brak_obiektow);
  // Later steps look objects up in Obj, by GML_Id in kodowanie_obiektow() for one, so indexes that
  // were put off must be back before them.
  if (indeksy && indeksy->ile_odlozonych() > 0) {
    krok("Indeksowanie obiektów... ");
    if (!indeksy->odbuduj()) return porazka(blad_importu::zapis, "Błąd indeksowania obiektów: " + indeksy->blad());
  }
  m_w.id_first = r.id_first;
  m_w.id_last = r.id_last;
  if (!m_u.rcw) {
    krok("Powiązania obiektów... ");
    // Whole-table reads: a large cache would only hold pages read once.
    kit::db::scoped_cache_size pamiec_linkow(m_db.db(), k_pamiec_odczytu_kib);
    auto linki = rozwiaz_linki(m_db, r.id_first, r.id_last);
    if (!linki.ok) return porazka(blad_importu::zapis, "Błąd zapisu powiązań obiektów: " + m_db.db().last_error());
    m_w.linki_nierozwiazane = std::move(linki.nierozwiazane);
  }
  if (!kroki_po_odczycie(id_karto_przed)) return false;
  if (!tx.commit()) return porazka(blad_importu::zapis, "Błąd zatwierdzenia importu: " + m_db.db().last_error());
  return true;
}

wynik_importu przebieg::wykonaj() {
  if (przygotuj() && konwersja() && zapis_w_projekcie()) {
    m_w.ok = true;
    // Reached only after the commit, when the new objects are final.
    if (m_u.mapa) m_u.mapa->odswiez_po_imporcie();
  }
  if (!m_w.ok) {
    // Nothing of a failed import stays, so nothing of it is reported as imported.
    m_w.id_first = m_w.id_last = 0;
    m_w.troz.clear();
    m_w.tdel.clear();
    m_w.linki_nierozwiazane.clear();
  }
  m_w.czas = std::chrono::duration_cast<std::chrono::milliseconds>(zegar::now() - m_start);
  m_w.tekst_konca = m_w.ok ? "Odczyt pliku zakończony. Obiekty zaimportowane: " + std::to_string(m_w.ile) + " (" +
                                 czas_hhnnss(m_w.czas) + ")" +
                                 (m_w.linki_nierozwiazane.empty()
                                      ? std::string()
                                      : ". Powiązania bez obiektu docelowego w projekcie: " +
                                            std::to_string(m_w.linki_nierozwiazane.size()))
                           : m_w.komunikat + " Projekt pozostał bez zmian.";
  krok(m_w.tekst_konca);
  // m_w is a member, so without std::move the whole result would be copied.
  return std::move(m_w);
}

}  // namespace

// 3,725,900 ms is 3725 s and gives "01:02:05". Fractions of a second are dropped and hours run on
// past 24: 90,000 s gives "25:00:00".
std::string czas_hhnnss(std::chrono::milliseconds d) {
  const long long s = d.count() / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

wynik_importu czytaj_gml(kit::db::store& db, const std::filesystem::path& plik, const ustawienia_importu& u,
                         const zdarzenia_importu& z) {
  return przebieg(db, plik, u, z).wykonaj();
}

wynik_importu import_gml_do_projektu(const std::filesystem::path& plik, const std::filesystem::path& folder,
                                     const std::string& nazwa, const ustawienia_importu& u,
                                     const zdarzenia_importu& z) {
  std::filesystem::path projekt = folder / nazwa;
  // The extension is appended and not exchanged: "mapa" becomes "mapa.kk5" and "mapa.v2" becomes
  // "mapa.v2.kk5".
  if (projekt.extension() != ".kk5") projekt += ".kk5";
  kit::db::open_options o;
  o.cache_kib = 40000;
  auto db = kit::db::store::open(projekt, model_projektu(), o);
  if (!db) {
    wynik_importu w;
    w.blad = blad_importu::zapis;
    w.komunikat = "Nie można otworzyć projektu " + projekt.string() + ": " + db.error().text;
    w.tekst_konca = w.komunikat;
    return w;
  }
  return czytaj_gml(**db, plik, u, z);
}

}  // namespace dira
