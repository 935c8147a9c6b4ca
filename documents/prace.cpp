/*
 * Talks to the server about survey works and their files: lists go straight into memory tables,
 * single works travel as JSON records. A new work can start in nowy_rekord_pracy, be filled by
 * praca_do_rekordu and sent by dodaj_prace. An existing one is fetched by pobierz_prace, read
 * through praca_z_rekordu, changed in place by praca_do_rekordu and sent back by zapisz_prace.
 * dodaj_plik_pracy copies a file to the work's folder if the options ask for it and then registers
 * it. Server failures come back as blad_serwera values or as false.
 */
#include "documents/prace.h"

#include <charconv>
#include <system_error>

#include "common/mem_json.h"
#include "kit/civil.h"
#include "kit/db/rest.h"
#include "kit/utf8.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

std::string_view przytnij(std::string_view s) { return kit::trim(s, " \t\r\n"); }

/// A list answer: 200 and a JSON array (an empty array empties the table).
std::expected<void, blad_serwera> lista(kit::db::rest_client* srv, kit::mem::table& t, std::string_view metoda,
                                        kit::db::query_list q, std::string_view kolumny, const char* kod) {
  const auto r = srv ? srv->get(metoda, q) : kit::db::call_result{};
  if (r.status != 200) return std::unexpected(blad_serwera{kod});
  const auto d = kit::json::doc::parse(r.body);
  if (!d) return std::unexpected(blad_serwera{kod});
  auto korzen = d->clone();
  // The type is checked before json_tab_do_mem runs, so on a failure the table has not been
  // touched.
  if (korzen.root().type() != kit::json::kind::array) return std::unexpected(blad_serwera{kod});
  json_tab_do_mem(t, r.body, kolumny);
  return {};
}

// The fields of a work in the server's order with their empty values: "" texts, 0 numbers,
// false, null dates and JSON values.
enum class rodzaj_pola { tekst, liczba, logiczne, data, json };
struct pole_pracy {
  const char* nazwa;
  rodzaj_pola rodzaj;
};
// nowy_rekord_pracy walks this table, so a line added here gives each new work that field. ID is
// not listed, being set there on its own.
constexpr pole_pracy pola_rekordu[] = {
    {"Time", rodzaj_pola::liczba},          {"MainUser", rodzaj_pola::liczba},
    {"NumerRoboty", rodzaj_pola::tekst},    {"Wykonawca", rodzaj_pola::tekst},
    {"Kierownik", rodzaj_pola::tekst},      {"Zleceniodawca", rodzaj_pola::tekst},
    {"IdWykonawcy", rodzaj_pola::liczba},   {"IdZleceniodawcy", rodzaj_pola::liczba},
    {"OpisRoboty", rodzaj_pola::tekst},     {"OpiekunRoboty", rodzaj_pola::tekst},
    {"Teryt", rodzaj_pola::tekst},          {"Wojewodztwo", rodzaj_pola::tekst},
    {"Powiat", rodzaj_pola::tekst},         {"Gmina", rodzaj_pola::tekst},
    {"Obreb", rodzaj_pola::tekst},          {"Uwagi", rodzaj_pola::tekst},
    {"Zakonczona", rodzaj_pola::logiczne},  {"DataRozpoczecia", rodzaj_pola::data},
    {"DataZakonczenia", rodzaj_pola::data}, {"DataPlanZakonczenia", rodzaj_pola::data},
    {"IdOsrodek", rodzaj_pola::liczba},     {"DokMiejsc", rodzaj_pola::tekst},
    {"Status", rodzaj_pola::tekst},         {"UserData", rodzaj_pola::json},
    {"Miejsc", rodzaj_pola::tekst},         {"Ulica", rodzaj_pola::tekst},
    {"Koszty", rodzaj_pola::json},          {"NrZgloszenia", rodzaj_pola::tekst},
    {"Opcje", rodzaj_pola::json},           {"Dzialki", rodzaj_pola::tekst},
    {"CenaUzgodniona", rodzaj_pola::liczba}, {"Kolor", rodzaj_pola::liczba},
    {"Obmiar", rodzaj_pola::json},          {"Kosztorys", rodzaj_pola::tekst},
    {"KosztorysTab", rodzaj_pola::json},    {"Rodzaj", rodzaj_pola::tekst},
    {"LastStatus", rodzaj_pola::data},      {"DataStatus", rodzaj_pola::json},
    {"czynnosci", rodzaj_pola::json},       {"czas", rodzaj_pola::liczba},
    {"Weryfikacja", rodzaj_pola::liczba},   {"Etapy", rodzaj_pola::json},
    {"Akt_etap", rodzaj_pola::tekst},       {"Akt_etap_p", rodzaj_pola::data},
    {"Akt_etap_k", rodzaj_pola::data},      {"Akt_etap_nr", rodzaj_pola::liczba},
    {"Etap_ilosc", rodzaj_pola::liczba},    {"IdKierownik", rodzaj_pola::liczba},
};

std::string tekst(const kit::json::node& r, std::string_view nazwa) { return kit::json::text_of(r.find(nazwa)); }

// A member that is missing, not text or not a readable ISO date gives the same default date_time,
// with no error reported.
kit::date_time data(const kit::json::node& r, std::string_view nazwa) {
  const auto s = r.find(nazwa) ? r.find(nazwa)->str() : std::nullopt;
  const auto c = s ? kit::parse_iso(*s) : std::nullopt;
  return c ? kit::to_date_time(*c) : kit::date_time{};
}

void wpisz_date(kit::json::node r, std::string_view nazwa, kit::date_time d) {
  if (d.days <= 0) r.set_null(nazwa);
  else r.set_text(nazwa, kit::format_iso(kit::to_civil(d)));
}

// A successful delete answers with a blank body; any text in it counts as a failure, even with
// status 200.
bool pusta_odpowiedz(const kit::db::call_result& r) { return r.status == 200 && przytnij(r.body).empty(); }

}  // namespace

std::expected<void, blad_serwera> zaladuj_prace(kit::db::rest_client* srv, kit::mem::table& trob) {
  return lista(srv, trob, "org_roboty", {{"F", std::string(pola_prac)}}, kolumny_prac, "prace_list");
}

std::expected<void, blad_serwera> zaladuj_pliki_pracy(kit::db::rest_client* srv, kit::mem::table& tdok,
                                                      int64_t robota) {
  return lista(srv, tdok, "org_dokumenty", {{"F", std::string(pola_plikow_pracy)}, {"R", std::to_string(robota)}},
               kolumny_plikow_pracy, "dok_list");
}

kit::json::doc nowy_rekord_pracy() {
  auto d = kit::json::doc::object();
  // A node is a handle into its document: what is set through r ends up in d, and in
  // praca_do_rekordu in the caller's record.
  auto r = d.root();
  r.set_int("ID", 0);
  for (const auto& p : pola_rekordu) {
    switch (p.rodzaj) {
      case rodzaj_pola::tekst: r.set_text(p.nazwa, ""); break;
      case rodzaj_pola::liczba: r.set_int(p.nazwa, 0); break;
      case rodzaj_pola::logiczne: r.set_bool(p.nazwa, false); break;
      case rodzaj_pola::data:
      case rodzaj_pola::json: r.set_null(p.nazwa); break;
    }
  }
  return d;
}

// The fields read here and those written by praca_do_rekordu must match: one missing here would be
// empty in the editor and then overwrite the server's value on saving.
praca praca_z_rekordu(const kit::json::node& r) {
  praca p;
  p.numer = tekst(r, "NumerRoboty");
  p.nr_zgloszenia = tekst(r, "NrZgloszenia");
  p.rodzaj = tekst(r, "Rodzaj");
  p.status = tekst(r, "Status");
  p.opis = tekst(r, "OpisRoboty");
  p.wykonawca = tekst(r, "Wykonawca");
  p.kierownik = tekst(r, "Kierownik");
  p.zleceniodawca = tekst(r, "Zleceniodawca");
  p.wojewodztwo = tekst(r, "Wojewodztwo");
  p.powiat = tekst(r, "Powiat");
  p.gmina = tekst(r, "Gmina");
  p.obreb = tekst(r, "Obreb");
  p.teryt = tekst(r, "Teryt");
  p.dzialki = tekst(r, "Dzialki");
  p.miejsc = tekst(r, "Miejsc");
  p.ulica = tekst(r, "Ulica");
  p.uwagi = tekst(r, "Uwagi");
  p.data_rozpoczecia = data(r, "DataRozpoczecia");
  p.data_plan = data(r, "DataPlanZakonczenia");
  p.data_zakonczenia = data(r, "DataZakonczenia");
  const auto k = r.find("Kolor");
  p.kolor = k && k->as_int() ? static_cast<int>(*k->as_int()) : 0;
  return p;
}

void praca_do_rekordu(const praca& p, kit::json::node r) {
  // Only what the editor shows: a member it does not know keeps the server's value and form.
  const auto ustaw = [&r](std::string_view nazwa, const std::string& v) {
    // An equal text is left alone, so an untouched member keeps its JSON type rather than becoming
    // a string.
    if (tekst(r, nazwa) != v) r.set_text(nazwa, v);
  };
  ustaw("NumerRoboty", p.numer);
  ustaw("NrZgloszenia", p.nr_zgloszenia);
  ustaw("Rodzaj", p.rodzaj);
  ustaw("Status", p.status);
  ustaw("OpisRoboty", p.opis);
  ustaw("Wykonawca", p.wykonawca);
  ustaw("Kierownik", p.kierownik);
  ustaw("Zleceniodawca", p.zleceniodawca);
  ustaw("Wojewodztwo", p.wojewodztwo);
  ustaw("Powiat", p.powiat);
  ustaw("Gmina", p.gmina);
  ustaw("Obreb", p.obreb);
  ustaw("Teryt", p.teryt);
  ustaw("Dzialki", p.dzialki);
  ustaw("Miejsc", p.miejsc);
  ustaw("Ulica", p.ulica);
  ustaw("Uwagi", p.uwagi);
  const auto ustaw_d = [&r](std::string_view nazwa, kit::date_time d) {
    if (data(r, nazwa) != d) wpisz_date(r, nazwa, d);
  };
  ustaw_d("DataRozpoczecia", p.data_rozpoczecia);
  ustaw_d("DataPlanZakonczenia", p.data_plan);
  ustaw_d("DataZakonczenia", p.data_zakonczenia);
  const auto k = r.find("Kolor");
  // An absent or non-integer colour compares unequal to any number, so it is written even when the
  // editor holds 0.
  if (!k || k->as_int() != p.kolor) r.set_int("Kolor", p.kolor);
}

// The values go in by position, so their order must follow dane_pracy; the overload for a table's
// current row gives the same ten in the same order.
dane_pracy dane_folderu(const praca& p) {
  return {p.wojewodztwo, p.powiat, p.gmina, p.obreb, p.nr_zgloszenia, p.teryt, p.dzialki, p.rodzaj, p.numer, p.ulica};
}

dane_pracy dane_folderu(const kit::mem::table& t) {
  return {t.as_text("wojewodztwo"), t.as_text("powiat"),  t.as_text("gmina"),     t.as_text("obreb"),
          t.as_text("NrZgloszenia"), t.as_text("teryt"),  t.as_text("dzialki"),   t.as_text("rodzaj"),
          t.as_text("numerroboty"),  t.as_text("ulica")};
}

// Splits "57|PG/12/2026" into id 57 and number "PG/12/2026"; "57" alone gives the id and no
// number. Text such as "57x" is not a whole number, so the id keeps its initial value.
nowa_praca odpowiedz_nowej_pracy(std::string_view odpowiedz) {
  nowa_praca n;
  const size_t kreska = odpowiedz.find('|');
  const std::string_view id = przytnij(odpowiedz.substr(0, kreska));
  int64_t v = 0;
  const auto [koniec, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
  if (ec == std::errc{} && koniec == id.data() + id.size()) n.id = v;
  if (kreska != std::string_view::npos) n.numer = std::string(przytnij(odpowiedz.substr(kreska + 1)));
  return n;
}

std::expected<nowa_praca, blad_serwera> dodaj_prace(kit::db::rest_client* srv, const kit::json::doc& rekord) {
  const blad_serwera blad{"org_robota -add"};
  if (!srv) return std::unexpected(blad);
  const auto r = srv->put("org_robota", "[" + rekord.write() + "]", "Dokument");
  if (r.status != 200) return std::unexpected(blad);
  // An answer without the new id stored nothing the program could show again.
  const auto n = odpowiedz_nowej_pracy(r.body);
  if (n.id <= 0) return std::unexpected(blad);
  return n;
}

std::expected<kit::json::doc, blad_serwera> pobierz_prace(kit::db::rest_client* srv, int64_t id) {
  const blad_serwera blad{"org_robota-get"};
  auto w = srv_rek_pobierz(srv, "org_robota", id);
  if (!w) return std::unexpected(w.error());
  // The call may succeed and still bring no record; that, or a record without a positive ID, is
  // reported as an error.
  const auto ma_id = *w ? (*w)->root().find("ID") : std::nullopt;
  if (!ma_id || ma_id->as_int().value_or(0) <= 0) return std::unexpected(blad);
  return std::move(**w);
}

std::expected<void, blad_serwera> zapisz_prace(kit::db::rest_client* srv, const kit::json::doc& rekord, int64_t id) {
  if (!srv) return std::unexpected(blad_serwera{"org_robota-add"});
  const auto w = srv_rek_dodaj(srv, "org_robota", rekord.write(), id);
  if (!w) return std::unexpected(w.error());
  return {};
}

bool usun_prace(kit::db::rest_client* srv, int64_t id) {
  return srv && id > 0 && pusta_odpowiedz(srv->del("org_robota", "Dokument", id));
}

// Removes the server's record; the file on disk is not touched.
bool usun_plik_pracy(kit::db::rest_client* srv, int64_t id) {
  return srv && id > 0 && pusta_odpowiedz(srv->del("org_dok", "Dokument", id));
}

std::optional<fs::path> plik_pracy(std::string_view katalog, std::string_view nazwa) {
  // The name must be one path component. The explicit length 3 keeps the NUL in the set searched,
  // where a plain C string would end before it.
  if (nazwa.empty() || nazwa == "." || nazwa == ".." ||
      nazwa.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return std::nullopt;
  if (katalog.empty() || katalog.front() != '/' || katalog.find('\0') != std::string_view::npos) return std::nullopt;
  const fs::path k{std::string(katalog)};
  // Whole components are compared, so "/prace/a..b" passes while "/prace/../x" is refused.
  for (const auto& czesc : k)
    if (czesc == "." || czesc == "..") return std::nullopt;
  return k / std::string(nazwa);
}

std::string msg_blad_kopii(std::string_view nazwa, std::string_view folder) {
  return "Nie udało się skopiować pliku " + std::string(nazwa) + " do katalogu " + std::string(folder);
}

std::string pytanie_o_nadpisanie(std::string_view plik) { return "Plik: " + std::string(plik) + "\r\nistnieje! Nadpisać?"; }

// The result starts with the file's own directory as katalog and changes to the work's folder once
// the document is there. Copying comes before the record because the record must name the
// directory that holds the file. With copying switched off, no folder found or a "no" to
// overwriting, the file is registered where it was.
dodanie_pliku dodaj_plik_pracy(const dodawanie_pliku& d, const fs::path& plik) {
  dodanie_pliku w;
  w.nazwa = plik.filename().string();
  std::string zrodlo = plik.parent_path().string();
  while (zrodlo.size() > 1 && zrodlo.back() == '/') zrodlo.pop_back();
  w.katalog = zrodlo;
  bool dodac = true;
  if (d.folder.dir_copy_doc) {
    const auto f = folder_pracy(d.praca, d.folder);
    w.brak_bazy = f.brak_bazy;
    if (f.folder.empty()) {
      w.brak_folderu = true;
    } else {
      const fs::path cel = fs::path(f.folder) / w.nazwa;
      std::error_code ec;
      bool kopiowac = true;
      if (fs::exists(cel, ec)) {
        const bool tak = d.nadpisac && d.nadpisac(pytanie_o_nadpisanie(cel.string()));
        kopiowac = tak;
        // Yes: the copy in the folder is the document; it gets a record unless it has one.
        if (tak) {
          w.katalog = f.folder;
          // The list is asked about the work's folder, not the source; without a callback the file
          // counts as not listed.
          dodac = !(d.na_liscie && d.na_liscie(f.folder, w.nazwa));
        }
      }
      if (kopiowac) {
        // Tested before copying because copy_file reports a file copied onto itself as an error;
        // it gives false while the target does not exist.
        if (fs::equivalent(plik, cel, ec)) {
          w.katalog = f.folder;  // chosen from the work's folder itself: nothing to copy
        } else if (fs::copy_file(plik, cel, fs::copy_options::overwrite_existing, ec) && !ec) {
          w.katalog = f.folder;
        } else {
          // katalog goes back to the source, since an agreed overwrite had already pointed it at
          // the folder.
          w.blad_kopii = true;
          w.katalog = zrodlo;
        }
      }
    }
  }
  // The document in the folder already has its record, so no request is sent and the result gets
  // no new id.
  if (!dodac) return w;
  auto rekord = kit::json::doc::object();
  auto r = rekord.root();
  r.set_int("ID", 0);
  r.set_int("Robota", d.robota);
  r.set_text("Nazwa", w.nazwa);
  r.set_text("Data", kit::format_iso(kit::to_civil(d.teraz)));
  if (d.data_dok.days > 0) r.set_text("Data_dok", kit::format_iso(kit::to_civil(d.data_dok)));
  r.set_text("Grupa", d.grupa);
  r.set_text("Opis", d.opis);
  r.set_text("Katalog", w.katalog);
  const auto id = srv_rek_dodaj(d.srv, "org_dok", rekord.write(), 0);
  if (!id) {
    w.blad = id.error();
  } else if (*id <= 0) {
    w.blad = blad_serwera{"org_dok-add"};
  } else {
    w.id = *id;
  }
  return w;
}

// Overwrites without asking, so a question belongs before the call. Source and target being one
// file is a success with nothing copied.
bool kopiuj_plik_pracy(const fs::path& z, const fs::path& cel) {
  std::error_code ec;
  if (fs::equivalent(z, cel, ec)) return true;
  ec.clear();
  return fs::copy_file(z, cel, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Rows follow the order of ids, not of trob. For {9, 4, 7} with 4 not in trob, 9 gets number 1 and
// 7 gets 2: a missing id uses up no number, and a repeated id gives a second row.
void wiersze_zestawienia(kit::mem::table& trob, const std::vector<int64_t>& ids, kit::mem::table& trap) {
  json_tab_do_mem(trap, "[]", kolumny_zestawienia_prac);
  // locate moves the current row of trob, so its place is saved here and restored at the end.
  const auto znacznik = trob.get_bookmark();
  int lp = 0;
  for (const int64_t id : ids) {
    if (!trob.locate("id", {kit::value(id)})) continue;
    trap.append();
    for (int i = 0; i < trob.field_count(); ++i) {
      const auto& nazwa = trob.field(i).name;
      if (trap.find_field(nazwa) >= 0) trap.set(nazwa, trob.get(i));
    }
    // Set after the copying, so the running number replaces a tag copied from trob.
    trap.set("tag", kit::value(int64_t{++lp}));
    trap.post();
  }
  trob.go_to(znacznik);
}

}  // namespace dira
