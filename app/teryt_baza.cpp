/*
 * Turns a text list of precincts into an SQLite base and swaps it in for the old one. The sources
 * feed one another: the download hands its archive to the ZIP reader, a picked file goes there or
 * straight to the builder, and both routes end in zbuduj_teryt. There the list is parsed whole in
 * memory, written to a temporary database, checked and renamed over the target, so a bad line is
 * found before a database is created. Failures travel as wynik_teryt values, which komunikat turns
 * into the user's text. A progress callback that returns false cancels the work.
 */
#include "app/teryt_baza.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "kit/db/connection.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/io/zip.h"
#include "kit/net/http.h"
#include "kit/utf8.h"
#include "model/teryt.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// Begins with a space because it is appended to a finished sentence. Each failure text may end
// with it, since only the final rename in zbuduj_teryt touches the old base.
constexpr const char* bez_zmian = " Dotychczasowa baza TERYT pozostała bez zmian.";

// Sets the state and the detail only; a caller that has a line number or the HTML flag adds it to
// the returned value.
wynik_teryt blad(stan_teryt stan, std::string szczegol = {}) {
  wynik_teryt w;
  w.stan = stan;
  w.szczegol = std::move(szczegol);
  return w;
}

bool cyfry(std::string_view s) {
  // The emptiness test is needed because all_of is true for an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The national form WWPPGG_R.OOOO: voivodeship, county, commune, its kind and the precinct.
bool id_krajowe(std::string_view id) {
  // The length is tested first, so the fixed positions after it exist. In "280608_5.0017" the six
  // digits are followed by "_" at index 6, the kind 5 at 7, "." at 8 and the precinct 0017 from 9
  // to 12.
  return id.size() == 13 && cyfry(id.substr(0, 6)) && id[6] == '_' && cyfry(id.substr(7, 1)) && id[8] == '.' &&
         cyfry(id.substr(9, 4));
}

/// Identifiers of the full layout: TERYT codes hold digits, "_" and "." only.
bool id_dopuszczalne(std::string_view id) {
  // Looks at the characters and the length, not at their order, so "280608_5" passes here although
  // id_krajowe refuses it.
  return !id.empty() && id.size() <= 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || c == '_' || c == '.'; });
}

bool bez_sterujacych(std::string_view s) {
  // Without the cast, bytes of UTF-8 Polish letters would be negative where char is signed and
  // would count as control characters.
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The length is in bytes, and a text shorter than n comes back whole: "28" cut to 4 stays "28".
std::string poczatek(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

/// The fields of one line: cut at ";", blanks trimmed; a field in double quotes loses them and
/// its doubled quotes (a list saved from a spreadsheet).
std::vector<std::string> pola_wiersza(std::string_view linia) {
  std::vector<std::string> pola;
  size_t p = 0;
  for (;;) {
    // A ";" at the very end gives one more, empty field: "a;b;" makes three fields and so fits
    // neither layout of obreb_z_pol.
    const size_t q = linia.find(';', p);
    std::string_view pole = kit::trim(linia.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
    std::string tekst(pole);
    if (pole.size() >= 2 && pole.front() == '"' && pole.back() == '"') {
      tekst.clear();
      // Walks between the outer quotes and skips the second of each doubled pair, so "a ""b"""
      // becomes a "b". The bound i + 2 keeps the closing quote from being taken for the second
      // half of a pair.
      for (size_t i = 1; i + 1 < pole.size(); ++i) {
        tekst += pole[i];
        if (pole[i] == '"' && i + 2 < pole.size() && pole[i + 1] == '"') ++i;
      }
    }
    pola.push_back(std::move(tekst));
    if (q == std::string_view::npos) break;
    p = q + 1;
  }
  return pola;
}

/// One precinct from the fields of a line; nullopt when they are no precinct line.
std::optional<obreb_teryt> obreb_z_pol(const std::vector<std::string>& p) {
  obreb_teryt o;
  // The number of fields alone chooses the layout: two or nine. Any other count makes the line no
  // precinct line.
  if (p.size() == 2) {
    // The open national list: the identifier carries every code; the voivodeship's name comes
    // from the fixed list, the other names are not in it.
    if (!id_krajowe(p[0]) || p[1].empty()) return std::nullopt;
    // For "280608_5.0017;TROS" this gives voivodeship 28, county 06, commune 08 and precinct 0017.
    // The county and commune names and jedn_ewid are not set in this layout.
    o.id_obr = p[0];
    o.nazwa_obr = p[1];
    o.kod_woj = o.id_obr.substr(0, 2);
    o.nazwa_woj = woj_nazwa(o.id_obr);
    o.kod_pow = o.id_obr.substr(2, 2);
    o.kod_gmi = o.id_obr.substr(4, 2);
    o.kod_obr = o.id_obr.substr(9, 4);
  } else if (p.size() == 9) {
    if (!id_dopuszczalne(p[0]) || p[8].empty()) return std::nullopt;
    o.id_obr = p[0];
    o.nazwa_woj = p[1];
    o.kod_pow = p[2];
    o.nazwa_pow = p[3];
    o.kod_gmi = p[4];
    o.nazwa_gmi = p[5];
    o.jedn_ewid = p[6];
    o.kod_obr = p[7];
    o.nazwa_obr = p[8];
    // None of the nine fields is the voivodeship's code, so it is taken from the start of the
    // identifier.
    o.kod_woj = poczatek(o.id_obr, 2);
  } else {
    return std::nullopt;
  }
  // Runs for both layouts, so a control character left inside any field refuses the line before it
  // can reach the base.
  for (const auto& pole : p)
    if (!bez_sterujacych(pole)) return std::nullopt;
  // A shorter identifier gives shorter codes, as many characters as it has.
  o.kod_pow2 = poczatek(o.id_obr, 4);
  // The three codes are growing prefixes of the identifier: 280608_5.0017 gives 2806, 280608 and
  // 280608_5. Unlike kod_pow and kod_gmi they include the levels above them.
  o.kod_gmi2 = poczatek(o.id_obr, 6);
  o.kod_jed = poczatek(o.id_obr, 8);
  return o;
}

// Judges by the first column's name alone, so the heading may have any number of columns.
bool naglowek(const std::vector<std::string>& p) {
  return !p.empty() && (kit::same_name(p[0], "id_obr") || kit::same_name(p[0], "id"));
}

/// The list's precincts, or why it is none.
std::expected<std::vector<obreb_teryt>, wynik_teryt> czytaj_liste(std::span<const std::byte> bajty) {
  // Checked before the conversion, so an oversized list is never decoded or copied.
  if (bajty.size() > max_lista_teryt) return std::unexpected(blad(stan_teryt::za_duza));
  const std::string tekst = kit::io::to_utf8(bajty, kit::io::codepage::detect);
  std::vector<obreb_teryt> obreby;
  size_t p = 0;
  int nr = 0;
  while (p < tekst.size()) {
    size_t k = tekst.find('\n', p);
    // A last line without a line break ends at the end of the text; p then passes the size and the
    // loop stops.
    if (k == std::string::npos) k = tekst.size();
    std::string_view linia(tekst.data() + p, k - p);
    p = k + 1;
    // Counted before blank lines and the heading are skipped, so the number reported matches the
    // line in the user's file.
    ++nr;
    if (!linia.empty() && linia.back() == '\r') linia.remove_suffix(1);
    if (kit::trim(linia).empty()) continue;
    const auto pola = pola_wiersza(linia);
    // A heading is accepted only until the first precinct is read. Later it goes to obreb_z_pol
    // like any line and fails there, because its identifier holds letters.
    if (obreby.empty() && naglowek(pola)) continue;
    auto o = obreb_z_pol(pola);
    // One bad line refuses the whole list, so a base with gaps is never built. The message quotes
    // at most 80 bytes of the line.
    if (!o) {
      auto w = blad(stan_teryt::zly_wiersz, poczatek(linia, 80));
      w.wiersz = nr;
      return std::unexpected(std::move(w));
    }
    obreby.push_back(std::move(*o));
  }
  // A list of blank lines or a heading alone ends here instead of replacing the base with an empty
  // one.
  if (obreby.empty()) return std::unexpected(blad(stan_teryt::pusta_lista));
  return obreby;
}

/// A name for the new base beside the old one that no other run uses.
fs::path plik_tymczasowy(const fs::path& teryt_dat) {
  // Extending the target's own path keeps the new file in the same folder, which the later rename
  // needs: it cannot move a file between file systems.
  return fs::path(teryt_dat.string() + ".nowy-" + std::to_string(::getpid()));
}

/// Writes the base into `plik`; "" on success, else the database's reason.
std::string zapisz_baze(const fs::path& plik, const std::vector<obreb_teryt>& obreby, const postep_teryt& postep,
                        bool& przerwano) {
  // The connection, the transaction and the statements are locals, so they are gone before the
  // caller renames or deletes the file.
  auto db = kit::db::connection::open(plik);
  if (!db) return db.error().text;
  auto& c = **db;
  // The encoding has to be set before the first table is created; SQLite fixes it with the
  // database's content.
  if (!c.exec("PRAGMA locking_mode=exclusive; PRAGMA encoding = \"UTF-8\";") ||
      !c.exec("CREATE TABLE obreby (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"kod_woj\" text, \"nazwa_woj\" text, "
              "\"kod_pow\" text, \"nazwa_pow\" text, kod_gmi text, nazwa_gmi text, jedn_ewid text, kod_obr text, "
              "nazwa_obr text, id_obr text, kod_pow2 text, kod_gmi2 text, kod_jed text);"
              "CREATE INDEX idx_kod_woj ON obreby (kod_woj);"
              "CREATE INDEX idx_kod_pow2 ON obreby (kod_pow2);"
              "CREATE INDEX idx_kod_gmi2 ON obreby (kod_gmi2);"
              "CREATE INDEX id_obr ON obreby (id_obr);"))
    return c.last_error();
  // All rows go into one transaction, because a commit for each row would make SQLite sync the
  // file thousands of times.
  auto tx = c.begin(kit::db::tx_kind::deferred);
  auto ins = c.prepare("INSERT INTO obreby VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
  if (!tx.active() || !ins.valid()) return c.last_error();
  const auto razem = static_cast<int64_t>(obreby.size());
  int64_t i = 0;
  for (const auto& o : obreby) {
    // The values follow the order of the table's fourteen columns, since the INSERT names none. A
    // column added to the table needs a place here and another "?" above. The empty first value
    // leaves the numbering of id to SQLite.
    if (!ins.bind_all({kit::value{}, o.kod_woj, o.nazwa_woj, o.kod_pow, o.nazwa_pow, o.kod_gmi, o.nazwa_gmi,
                       o.jedn_ewid, o.kod_obr, o.nazwa_obr, o.id_obr, o.kod_pow2, o.kod_gmi2, o.kod_jed}) ||
        ins.step() != kit::db::step_result::done)
      return c.last_error();
    ins.reset();
    // Asks after every 2000 rows: 5000 precincts give a chance to cancel at 2000 and 4000, while a
    // list shorter than 2000 gives none here.
    if (++i % 2000 == 0 && postep && !postep(etap_teryt::budowa, i, razem)) {
      // The flag is what tells a cancel from a database error; the returned text only has to be
      // non-empty. The transaction is left without a commit.
      przerwano = true;
      return "przerwano";
    }
  }
  if (!tx.commit()) return c.last_error();
  // The base is put in place only when SQLite finds it whole and it holds every precinct.
  auto spr = c.prepare("PRAGMA integrity_check");
  if (spr.step() != kit::db::step_result::row || kit::to_text(spr.column(0)) != "ok") return "integrity_check";
  auto ile = c.prepare("SELECT count(*) FROM obreby");
  if (ile.step() != kit::db::step_result::row || ile.column(0) != kit::value(razem))
    return "liczba wierszy się nie zgadza";
  // The answer is ignored: the base is complete by now and can no longer be cancelled.
  if (postep) postep(etap_teryt::budowa, razem, razem);
  return {};
}

bool zaczyna_sie(std::span<const std::byte> b, std::string_view s) {
  if (b.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (static_cast<char>(b[i]) != s[i]) return false;
  return true;
}

/// A server's error page: markup at the start of the text.
bool wyglada_na_html(std::span<const std::byte> b) {
  std::string poczatek;
  // Looks at no more than 512 bytes. The trim that follows also drops the bytes of a UTF-8 byte
  // order mark, so a page saved with one still starts with its doctype.
  for (size_t i = 0; i < b.size() && poczatek.size() < 512; ++i) poczatek += static_cast<char>(b[i]);
  const std::string m = kit::ascii_lower(std::string(kit::trim(poczatek, " \t\r\n\xEF\xBB\xBF")));
  return m.starts_with("<!doctype html") || m.find("<html") != std::string::npos ||
         m.find("<body") != std::string::npos;
}

bool archiwum_zip(std::span<const std::byte> b) {
  // The second signature is the end record with which an archive without entries begins. It passes
  // here, and teryt_z_zip refuses it for its empty listing.
  return zaczyna_sie(b, std::string_view("PK\x03\x04", 4)) || zaczyna_sie(b, std::string_view("PK\x05\x06", 4));
}

// Only a view: the string must outlive every use of the span.
std::span<const std::byte> bajty(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

/// The first bytes of a file (enough to tell an archive from a page).
std::string naglowek_pliku(const fs::path& plik) {
  auto b = kit::io::read_file_bytes(plik);
  // An unreadable file gives an empty string, which counts neither as an archive nor as a page.
  if (!b) return {};
  b->resize(std::min<size_t>(b->size(), 4096));
  return *b;
}

bool konczy_sie(std::string_view nazwa, std::string_view ext) {
  // The size is compared first, otherwise the subtraction would wrap around for a name shorter
  // than the extension.
  return nazwa.size() >= ext.size() && kit::same_name(nazwa.substr(nazwa.size() - ext.size()), ext);
}

}  // namespace

std::string komunikat(const wynik_teryt& w) {
  switch (w.stan) {
    case stan_teryt::zbudowana:
      return "Baza TERYT została zaktualizowana (" + std::to_string(w.obrebow) + " obrębów).";
    case stan_teryt::przerwana: return std::string("Aktualizacja bazy TERYT została przerwana.") + bez_zmian;
    case stan_teryt::blad_pobierania:
      return "Nie udało się pobrać bazy TERYT" + (w.szczegol.empty() ? std::string() : " (" + w.szczegol + ")") + "." +
             bez_zmian;
    case stan_teryt::nie_zip:
      // For a page the file's name is left out, and the text speaks of a download.
      return (w.html ? std::string("Pobrany plik nie jest archiwum ZIP, lecz stroną HTML (np. stroną błędu serwera).")
                     : "Plik" + (w.szczegol.empty() ? std::string() : " \"" + w.szczegol + "\"") +
                           " nie jest archiwum ZIP lub jest uszkodzony.") +
             bez_zmian;
    case stan_teryt::niedozwolony_wpis:
      return "Archiwum zawiera niedozwolony wpis \"" + w.szczegol +
             "\" (ścieżkę wychodzącą poza folder, ścieżkę bezwzględną lub dowiązanie) i zostało odrzucone." + bez_zmian;
    case stan_teryt::brak_listy:
      return std::string("Archiwum nie zawiera listy obrębów (jednego pliku CSV).") + bez_zmian;
    case stan_teryt::za_duza:
      // The shift undoes the one in the limit's definition: 64 << 20 bytes are shown as 64 MB.
      return "Lista obrębów jest zbyt duża (ponad " + std::to_string(max_lista_teryt >> 20) + " MB)." + bez_zmian;
    case stan_teryt::zly_wiersz:
      return "Wiersz " + std::to_string(w.wiersz) +
             " listy obrębów nie ma postaci \"identyfikator;nazwa\" (np. 280608_5.0017;TROS): \"" + w.szczegol +
             "\"." + bez_zmian;
    case stan_teryt::pusta_lista: return std::string("Lista obrębów jest pusta.") + bez_zmian;
    case stan_teryt::blad_zapisu:
      return "Nie mogę zapisać nowej bazy TERYT (" + w.szczegol + ")." + bez_zmian;
    case stan_teryt::brak_pliku: return "Nie mogę odczytać pliku \"" + w.szczegol + "\"." + bez_zmian;
  }
  return {};
}

wynik_teryt zbuduj_teryt(std::span<const std::byte> lista, const fs::path& teryt_dat, const postep_teryt& postep) {
  auto obreby = czytaj_liste(lista);
  if (!obreby) return obreby.error();
  const fs::path tymczasowy = plik_tymczasowy(teryt_dat);
  std::error_code ec;
  // A leftover with this name, from an earlier process that had the same id, would make CREATE
  // TABLE fail.
  fs::remove(tymczasowy, ec);
  bool przerwano = false;
  std::string powod = zapisz_baze(tymczasowy, *obreby, postep, przerwano);
  // The old base is replaced in one step: a reader sees the old file or the new one.
  if (powod.empty()) {
    fs::rename(tymczasowy, teryt_dat, ec);
    if (ec) powod = ec.message();
  }
  if (!powod.empty()) {
    // The reason is already kept in powod, so ec may be overwritten. SQLite's rollback journal
    // bears the database's name with "-journal" added and can remain after a failed write.
    fs::remove(tymczasowy, ec);
    fs::remove(fs::path(tymczasowy.string() + "-journal"), ec);
    return przerwano ? blad(stan_teryt::przerwana) : blad(stan_teryt::blad_zapisu, powod);
  }
  // Names looked up before come from the old base.
  czysc_cache_nazw_wszystkie();
  wynik_teryt w;
  w.stan = stan_teryt::zbudowana;
  w.obrebow = static_cast<int64_t>(obreby->size());
  return w;
}

wynik_teryt teryt_z_zip(const fs::path& zip, const fs::path& teryt_dat, const postep_teryt& postep) {
  const std::string start = naglowek_pliku(zip);
  if (!archiwum_zip(bajty(start))) {
    auto w = blad(stan_teryt::nie_zip, zip.filename().string());
    w.html = wyglada_na_html(bajty(start));
    return w;
  }
  const auto wpisy = kit::io::zip_list(zip);
  if (wpisy.empty()) return blad(stan_teryt::nie_zip, zip.filename().string());
  // Nothing of the archive reaches the disk, but an archive that carries a hostile entry is
  // not trusted with the list either.
  const fs::path folder = teryt_dat.parent_path().empty() ? fs::path(".") : teryt_dat.parent_path();
  // Points into wpisy, which must stay alive and unchanged until the entry has been read.
  const kit::io::zip_entry* lista = nullptr;
  int list = 0;
  for (const auto& e : wpisy) {
    // Applies to every entry, folders included, and the loop does not stop at the first list, so a
    // refused entry after it is still found.
    if (e.is_link || !kit::io::zip_safe_target(folder, e.name)) return blad(stan_teryt::niedozwolony_wpis, e.name);
    if (!e.is_dir && (konczy_sie(e.name, ".csv") || konczy_sie(e.name, ".txt"))) {
      lista = &e;
      ++list;
    }
  }
  // Two lists are refused like none, because nothing here could tell which one is meant.
  if (list != 1) return blad(stan_teryt::brak_listy);
  if (lista->size > max_lista_teryt) return blad(stan_teryt::za_duza);
  // The limit is passed to the read as well, since the size compared above is only what the
  // listing reports.
  const auto tresc = kit::io::zip_read(zip, lista->name, max_lista_teryt);
  if (!tresc) return blad(stan_teryt::za_duza, lista->name);
  return zbuduj_teryt(*tresc, teryt_dat, postep);
}

wynik_teryt teryt_z_pliku(const fs::path& plik, const fs::path& teryt_dat, const postep_teryt& postep) {
  std::error_code ec;
  // With the error code given, a missing path or a folder yields false instead of an exception.
  if (!fs::is_regular_file(plik, ec)) return blad(stan_teryt::brak_pliku, plik.string());
  const auto rozmiar = fs::file_size(plik, ec);
  if (ec) return blad(stan_teryt::brak_pliku, plik.string());
  const std::string start = naglowek_pliku(plik);
  // A file named ".zip" must be one; any other file is read as a list.
  if (archiwum_zip(bajty(start)) || konczy_sie(plik.filename().string(), ".zip")) return teryt_z_zip(plik, teryt_dat, postep);
  // Applies to plain lists only; for an archive teryt_z_zip compares the size of the entry inside
  // it.
  if (rozmiar > max_lista_teryt) return blad(stan_teryt::za_duza);
  const auto tresc = kit::io::read_file_bytes(plik);
  if (!tresc) return blad(stan_teryt::brak_pliku, plik.string());
  return zbuduj_teryt(bajty(*tresc), teryt_dat, postep);
}

wynik_teryt pobierz_teryt(const std::string& adres, const fs::path& teryt_dat, const postep_teryt& postep) {
  if (adres.empty()) return blad(stan_teryt::blad_pobierania, "nie ustawiono adresu serwera pobierania");
  const fs::path folder = teryt_dat.parent_path();
  const fs::path zip = folder / "teryt_obr.zip";
  std::error_code ec;
  // Removes an archive left by an earlier download, so what is read later can only come from this
  // one.
  fs::remove(zip, ec);
  bool przerwano = false;
  kit::net::request r;
  r.url = adres;
  // The whole exchange; the user may stop it earlier.
  r.timeout = std::chrono::milliseconds(120'000);
  r.max_redirects = max_przekierowan_teryt;
  r.save_to = zip;
  r.save_only_2xx = true;
  r.max_body = int64_t{256} << 20;  // the register's packed precincts: a few megabytes
  r.on_progress = [&](int64_t odebrane, int64_t razem) {
    // Once set, the flag stays set, so every later call also answers false.
    if (postep && !postep(etap_teryt::pobieranie, odebrane, razem)) przerwano = true;
    return !przerwano;
  };
  const auto odp = kit::net::send(r);
  // Tested before the answer's status, so a download the user stopped is not reported as a failed
  // one.
  if (przerwano) {
    fs::remove(zip, ec);
    return blad(stan_teryt::przerwana);
  }
  if (!odp.ok()) {
    fs::remove(zip, ec);
    // A status from 300 up is shown as a number, "HTTP 404" for example; below that, or with no
    // answer, the transport's own text is used.
    std::string powod = odp.status >= 300 ? "HTTP " + std::to_string(odp.status) : odp.error;
    if (odp.status >= 300 && odp.status < 400) powod += ", zbyt wiele przekierowań lub przekierowanie odrzucone";
    return blad(stan_teryt::blad_pobierania, powod);
  }
  auto w = teryt_z_zip(zip, teryt_dat, postep);
  // The archive goes whether the build succeeded or not; the result is already held in w.
  fs::remove(zip, ec);
  return w;
}

std::string adres_archiwum_teryt(std::string_view serwer_pobierania) {
  std::string s(kit::trim(serwer_pobierania));
  if (s.empty()) return {};
  // Both "serwer" and "serwer/" lead to "serwer/pliki/teryt_obr.zip".
  if (s.back() != '/') s += '/';
  return s + "pliki/teryt_obr.zip";
}

}  // namespace dira
