/*
 * Works on report templates kept on the server, each made of a record ("dokument1"), a content
 * ("blob") and earlier contents ("wersje", "wersja"), addressed by `tabela` and an id. The request
 * functions turn a status they do not expect into a blad_szablonu whose reason comes from powod.
 * Two functions chain them: dodaj_szablon adds a record and uploads the content under the id it
 * was given, and po_projektowaniu compares the working copy with the earlier bytes, writes a
 * backup, uploads and then changes the date. Both stop at the first failed step and report it in
 * their result. No state is kept between calls.
 */
#include "reports/szablony.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "common/katalogi.h"
#include "common/mem_json.h"
#include "kit/civil.h"
#include "kit/db/rest.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "model/srv_rekordy.h"

namespace dira {
namespace {

constexpr std::string_view tabela = "Dokument";

// Joins the program's message with the reason powod derives from the same result; `srv` may be
// null, which powod handles.
blad_szablonu blad(std::string komunikat, const kit::db::call_result& r, const kit::db::rest_client* srv) {
  return {std::move(komunikat), powod(r, srv)};
}

// The whole text must be a number once trailing spaces and line ends are cut: "57\r\n" gives 57,
// while "57a", an empty text or a number too large for int64_t gives 0. zapisz_rekord takes 0 as
// "no id came".
int64_t liczba(std::string_view t) {
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.remove_suffix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc{} && end == t.data() + t.size() ? v : 0;
}

// A missing member and a JSON null both read as an empty text, so a caller cannot tell them apart.
std::string tekst(const kit::json::node& o, std::string_view name) {
  const auto n = o.find(name);
  return n && !n->is_null() ? kit::json::text_of(*n) : std::string();
}

// Integers come back as they are, true as 1 and false as 0; a missing member or a value of another
// type gives 0. An "ID" of 0 can therefore also mean that the answer had no such member.
int64_t calkowita(const kit::json::node& o, std::string_view name) {
  const auto n = o.find(name);
  if (!n) return 0;
  if (auto i = n->as_int()) return *i;
  if (auto b = n->type() == kit::json::kind::boolean ? std::optional<bool>(n->write() == "true") : std::nullopt)
    return *b ? 1 : 0;
  return 0;
}

// Cuts only line ends, so trailing spaces stay, unlike in liczba.
std::string bez_konca_linii(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

std::string powod(const kit::db::call_result& r, const kit::db::rest_client* srv) {
  switch (r.status) {
    case 200:
    case 201: return {};
    // Status 0 stands for a call without an answer. The result itself does not say why, so the
    // client is asked for its last failure; this must happen before another call is made on it.
    case 0:
      if (!srv) return "brak połączenia z serwerem";
      if (srv->last_failure() == kit::db::connection_failure::timeout)
        return "serwer nie odpowiedział w wyznaczonym czasie";
      return "brak połączenia z serwerem";
    case 401: return "sesja na serwerze wygasła - zaloguj się ponownie (401)";
    case 403: return "serwer odmówił dostępu - brak uprawnień do tego szablonu (403)";
    case 404: return "serwer nie ma tego szablonu (404)";
    case 413: return "szablon jest za duży dla serwera (413)";
    default: break;
  }
  // Statuses without a text of their own keep their number in the message: 503 gives "błąd serwera
  // (503)", 418 gives "nieoczekiwana odpowiedź serwera (418)".
  if (r.status >= 500) return "błąd serwera (" + std::to_string(r.status) + ")";
  return "nieoczekiwana odpowiedź serwera (" + std::to_string(r.status) + ")";
}

// The login must match exactly, including case, and a null client is never the administrator.
bool administrator(const kit::db::rest_client* srv) { return srv && srv->user().logon == "Admin"; }

wynik_szablonu<void> lista_szablonow(kit::db::rest_client* srv, kit::mem::table& tt, std::string_view typ,
                                     bool admin) {
  if (!srv) return std::unexpected(blad_szablonu{"Błąd połączenia z serwerem (dok_list)", powod({}, nullptr)});
  const auto r = srv->get("dokumenty",
                          {{"TYP", std::string(typ)},
                           {"U", admin ? "4" : "2"},
                           {"G", ""},
                           {"O", admin ? "user,nazwa" : "nazwa"},
                           {"B", ""}},
                          tabela);
  if (r.status != 200) return std::unexpected(blad("Błąd połączenia z serwerem (dok_list)", r, srv));
  // The table is filled only here, after the status check; moving this up would break the promise
  // that a failed call leaves it alone.
  json_tab_do_mem(tt, r.body, "id#i,nazwa,grupa,typ,minver#i,user#i,data_mod");
  return {};
}

std::vector<std::string> wartosci_w_uzyciu(kit::db::rest_client* srv, std::string_view typ, bool kinds) {
  std::vector<std::string> out;
  kit::mem::table t;
  const char* pole = kinds ? "typ" : "grupa";
  // A failed query gives the same empty list as a kind with no values, and no reason is reported.
  if (!dok_srv_lista(srv, t, typ, kinds ? "1" : "2", "", pole, pole, kinds ? "id#i,typ" : "id#i,grupa")) return out;
  for (t.first(); !t.eof(); t.next()) {
    const std::string v = t.as_text(pole);
    // Values that are empty or consist only of spaces are dropped; others keep their spaces as
    // received.
    if (v.find_first_not_of(' ') != std::string::npos) out.push_back(v);
  }
  return out;
}

wynik_szablonu<void> usun_szablon(kit::db::rest_client* srv, int64_t id) {
  if (!srv) return std::unexpected(blad_szablonu{"Nie mogę usunąć szablonu!", powod({}, nullptr)});
  // The content goes first, so a failure here leaves the record in place and the template can be
  // deleted again. If only the record's deletion fails, the next attempt gets 404 for the content
  // and still reaches the record.
  const auto b = srv->del("blob", tabela, id);
  // A template without content answers 404 here; the record still goes.
  if (b.status != 200 && b.status != 404) return std::unexpected(blad("Nie mogę usunąć szablonu!", b, srv));
  const auto r = srv->del("dokument1", tabela, id);
  if (r.status != 200) return std::unexpected(blad("Nie mogę usunąć szablonu!", r, srv));
  return {};
}

wynik_szablonu<dane_szablonu> pobierz_rekord(kit::db::rest_client* srv, int64_t id) {
  // Without a client an empty result stands in for the answer, so the status check below covers
  // both cases; the later functions repeat this pattern.
  const auto r = srv ? srv->get("dokument1", {}, tabela, id) : kit::db::call_result{};
  if (r.status != 200) return std::unexpected(blad("Błąd połączenia z serwerem (dokument1-get)", r, srv));
  dane_szablonu d;
  auto doc = kit::json::doc::parse(r.body);
  // An accepted answer that is not a JSON object is no error: the caller gets the default record
  // and has to check for id 0.
  if (!doc || doc->root().type() != kit::json::kind::object) return d;
  const auto o = doc->root();
  d.id = calkowita(o, "ID");
  d.user = calkowita(o, "User");
  d.nazwa = tekst(o, "Nazwa");
  d.grupa = tekst(o, "Grupa");
  d.typ = tekst(o, "Typ");
  d.nazwa_pliku = tekst(o, "NazwaPliku");
  d.min_ver = static_cast<int>(calkowita(o, "minVer"));
  const auto v = o.find("Visible");
  // A template counts as visible unless the server says otherwise: a missing or null member, true
  // and 1 all give true, while false and 0 give false.
  d.visible = !v || v->is_null() || v->write() == "true" || v->write() == "1";
  return d;
}

wynik_szablonu<int64_t> zapisz_rekord(kit::db::rest_client* srv, const dane_szablonu& d) {
  if (!srv) return std::unexpected(blad_szablonu{"Błąd połączenia z serwerem (dokument1-add)", powod({}, nullptr)});
  // A changed record travels whole, so that members this dialog does not know are kept.
  std::optional<kit::json::doc> doc;
  // Only a change reads the stored record first; an addition starts from the empty object made
  // below.
  if (d.id > 0) {
    const auto r = srv->get("dokument1", {}, tabela, d.id);
    if (r.status != 200) return std::unexpected(blad("Błąd połączenia z serwerem (dokument1-get)", r, srv));
    doc = kit::json::doc::parse(r.body);
  }
  if (!doc || doc->root().type() != kit::json::kind::object) doc = kit::json::doc::object();
  auto o = doc->root();
  o.set_int("User", d.user);
  o.set_text("Nazwa", d.nazwa);
  o.set_text("Grupa", d.grupa);
  o.set_text("Typ", d.typ);
  o.set_text("NazwaPliku", d.nazwa_pliku);
  o.set_int("minVer", d.min_ver);
  o.set_bool("Visible", d.visible);
  // The service takes an array, so the single record is wrapped in brackets. The id travels as an
  // argument and is not written into the object; 0 asks for a new record.
  const auto r = srv->put("dokument1", "[" + doc->write() + "]", tabela, d.id > 0 ? d.id : 0);
  if (r.status != 200) return std::unexpected(blad("Błąd połączenia z serwerem (dokument1-add)", r, srv));
  // The id is taken from the answer's body for additions and changes alike. An accepted status
  // with an unreadable body still counts as a failure, because callers use this id to upload the
  // content.
  const int64_t id = liczba(r.body);
  if (id <= 0) return std::unexpected(blad_szablonu{"Błąd połączenia z serwerem (dokument1-add)", "serwer nie podał numeru szablonu"});
  return id;
}

wynik_szablonu<void> zmien_date(kit::db::rest_client* srv, int64_t id, kit::date_time kiedy) {
  const auto r = srv ? srv->get("dokument1", {}, tabela, id) : kit::db::call_result{};
  if (r.status != 200) return std::unexpected(blad("Błąd połączenia z serwerem (dokument1-get)", r, srv));
  auto doc = kit::json::doc::parse(r.body);
  // An accepted answer can still carry no record. Without a positive "ID" nothing is written back,
  // since the put below would send an object holding little more than the date.
  if (!doc || doc->root().type() != kit::json::kind::object || calkowita(doc->root(), "ID") <= 0)
    return std::unexpected(blad_szablonu{"Błąd połączenia z serwerem (dokument1-get)", "serwer nie ma tego szablonu"});
  // Only the date changes; the other members go back as they were just read.
  doc->root().set_text("Data_mod", kit::format_iso(kit::to_civil(kiedy)));
  const auto w = srv->put("dokument1", "[" + doc->write() + "]", tabela, id);
  if (w.status != 200) return std::unexpected(blad("Błąd połączenia z serwerem (dokument1-add)", w, srv));
  return {};
}

wynik_szablonu<std::string> pobierz_tresc(kit::db::rest_client* srv, int64_t id) {
  const auto r = srv ? srv->get("blob", {}, tabela, id) : kit::db::call_result{};
  if (r.status != 200) return std::unexpected(blad(msg_nie_pobrano, r, srv));
  return r.body;
}

wynik_szablonu<void> wyslij_tresc(kit::db::rest_client* srv, int64_t id, std::string_view bytes) {
  const auto r = srv ? srv->put("blob", bytes, tabela, id) : kit::db::call_result{};
  // Storing a content is confirmed by 201, unlike the record calls, which expect 200.
  if (r.status != 201) return std::unexpected(blad(msg_nie_zapisano, r, srv));
  return {};
}

wynik_szablonu<std::vector<wersja_szablonu>> wersje_szablonu(kit::db::rest_client* srv, int64_t id) {
  const auto r = srv ? srv->get("wersje", {}, tabela, id) : kit::db::call_result{};
  if (r.status != 200) return std::unexpected(blad("Nie mogę pobrać wersji szablonu!", r, srv));
  std::vector<wersja_szablonu> out;
  auto doc = kit::json::doc::parse(r.body);
  // An answer that is not an array gives an empty list, not an error. The entries keep the order
  // in which the server sent them.
  if (!doc || doc->root().type() != kit::json::kind::array) return out;
  for (size_t i = 0; i < doc->root().size(); ++i) {
    const auto e = doc->root().at(i);
    out.push_back({calkowita(e, "ID"), tekst(e, "Data"), calkowita(e, "Rozmiar")});
  }
  return out;
}

wynik_szablonu<void> przywroc_wersje(kit::db::rest_client* srv, int64_t id, int64_t wersja) {
  // Here the id argument is the version's own id, as listed by wersje_szablonu, while the upload
  // below goes to the template's `id`.
  const auto r = srv ? srv->get("wersja", {}, tabela, wersja) : kit::db::call_result{};
  if (r.status != 200) return std::unexpected(blad("Nie mogę pobrać wersji szablonu!", r, srv));
  return wyslij_tresc(srv, id, r.body);
}

fs::path kopia_robocza(const fs::path& tmp, int64_t id) {
  // Id 12 gives "szablon_12.fr3". All unsaved templates share "szablon_nowy.fr3", so in one folder
  // the next new one replaces the last.
  return tmp / (id > 0 ? "szablon_" + std::to_string(id) + ".fr3" : std::string("szablon_nowy.fr3"));
}

wynik_szablonu<std::string> pobierz_do_kopii(kit::db::rest_client* srv, int64_t id, const fs::path& plik) {
  auto t = pobierz_tresc(srv, id);
  if (!t) return t;
  std::error_code ec;
  // The error is not checked here, because a folder that could not be created makes the write
  // below fail, and that failure is reported.
  fs::create_directories(plik.parent_path(), ec);
  if (!kit::io::write_file_atomic(plik, *t))
    return std::unexpected(blad_szablonu{msg_nie_pobrano, "nie mogę zapisać pliku " + plik.string()});
  return t;
}

std::expected<fs::path, std::string> kopia_zapasowa(const fs::path& folder, int64_t id, std::string_view nazwa,
                                                    std::string_view bytes, kit::date_time kiedy) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Asking for the folder itself, not for the error code, also catches a plain file standing under
  // this name.
  if (!fs::is_directory(folder)) return std::unexpected("Nie mogę utworzyć folderu " + folder.string());
  const auto c = kit::to_civil(kiedy);
  char data[32];
  // Fixed widths make the names of one template sort by time: 5 March 2024, 14:07 gives
  // "2024_03_05_14_07".
  std::snprintf(data, sizeof data, "%04d_%02d_%02d_%02d_%02d", c.year, c.month, c.day, c.hour, c.minute);
  // The underscore belongs to the prefix: "12_" does not match the backups of template 120, so the
  // clean-up below cannot delete them.
  const std::string przedrostek = std::to_string(id) + "_";
  const std::string rdzen = przedrostek + data + "_" + plik_nazwa_czysta(nazwa, true);
  fs::path plik;
  // Stops at the first name that is free or already holds these bytes. If the plain name and "_2"
  // are taken by other contents, the backup becomes "_3". A file that cannot be read compares as
  // different and is kept.
  for (int n = 1;; ++n) {
    plik = folder / (rdzen + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".fr3");
    if (!fs::exists(plik)) break;
    // The same minute with the same bytes is this very backup again.
    if (kit::io::read_file_bytes(plik) == std::string(bytes)) break;
  }
  // The new backup is written before the older ones are removed, so a failed write costs no
  // existing copy.
  if (!kit::io::write_file_atomic(plik, bytes)) return std::unexpected("Nie mogę zapisać pliku " + plik.string());
  // Older backups of this template with the same content say nothing the new one does not.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const auto p = e.path();
    const std::string n = p.filename().string();
    if (p == plik || !e.is_regular_file() || p.extension() != ".fr3" || !n.starts_with(przedrostek)) continue;
    // Comparing sizes first avoids reading files that cannot be equal.
    if (e.file_size() != bytes.size()) continue;
    if (kit::io::read_file_bytes(p) == std::string(bytes)) fs::remove(p, ec);
  }
  return plik;
}

wynik_projektu po_projektowaniu(kit::db::rest_client* srv, int64_t id, std::string_view nazwa,
                                std::string_view przed, const fs::path& plik, const fs::path& folder_kopii,
                                std::optional<kit::date_time> data) {
  wynik_projektu w;
  const auto po = kit::io::read_file_bytes(plik);
  // Here `zmieniony` stays false, because without the bytes nobody can tell whether the run
  // changed them; callers must look at `blad` as well.
  if (!po) {
    w.blad = blad_szablonu{msg_nie_zapisano, "nie mogę odczytać pliku " + plik.string()};
    return w;
  }
  if (*po == przed) return w;
  // Set before the steps that can fail, so the caller learns of the edit even when the backup or
  // the upload did not succeed.
  w.zmieniony = true;
  if (!folder_kopii.empty()) {
    const kit::date_time kiedy = data.value_or(kit::date_time{});
    auto k = kopia_zapasowa(folder_kopii, id, nazwa, *po, kiedy);
    if (!k) {
      w.blad = blad_szablonu{k.error(), "szablon nie został wysłany na serwer"};
      return w;
    }
    w.kopia = *k;
  }
  // By now `kopia` may already be set, so a result can hold both a backup and an error.
  if (auto u = wyslij_tresc(srv, id, *po); !u) {
    w.blad = u.error();
    return w;
  }
  if (data) {
    // A failed date change is reported too, although the new content is already on the server.
    if (auto d = zmien_date(srv, id, *data); !d) w.blad = d.error();
  }
  return w;
}

wynik_nowego dodaj_szablon(kit::db::rest_client* srv, const dane_szablonu& d, int64_t id_base,
                           const std::optional<std::string>& tresc, std::optional<kit::date_time> data) {
  wynik_nowego w;
  dane_szablonu nowy = d;
  // `d` may carry the id of an existing template; clearing it makes zapisz_rekord add a record
  // instead of changing that one.
  nowy.id = 0;
  const auto id = zapisz_rekord(srv, nowy);
  if (!id) {
    w.blad = id.error();
    return w;
  }
  // Stored before the content steps, so that after a failure the caller still knows which record
  // exists.
  w.id = *id;
  std::string bajty;
  bool bazowy = false;
  // A given content wins over the base template, even when it is an empty string, since only its
  // presence is tested.
  if (tresc) {
    bajty = *tresc;
  } else if (id_base > 0) {
    auto b = pobierz_tresc(srv, id_base);
    if (!b) {
      // Only the reason is taken over; the message is replaced to tell the user that the base
      // template was the one not fetched.
      w.blad = blad_szablonu{msg_nie_pobrano_bazowego, b.error().powod};
      return w;
    }
    bajty = std::move(*b);
    bazowy = true;
  } else {
    // With neither content nor base the record alone is the result, and `data` is not applied.
    return w;
  }
  if (auto u = wyslij_tresc(srv, w.id, bajty); !u) {
    w.blad = blad_szablonu{bazowy ? msg_nie_zapisano_bazowego : msg_nie_zapisano, u.error().powod};
    // Handed back so that the caller can retry with wyslij_tresc and `w.id` without designing or
    // downloading again.
    w.niewyslana = std::move(bajty);
    return w;
  }
  if (data) {
    if (auto z = zmien_date(srv, w.id, *data); !z) w.blad = z.error();
  }
  return w;
}

std::string typ_nowego(const fs::path& a_ini) {
  const std::string t = kit::io::ini_file::load(a_ini).read("D", "t", "raport");
  // An entry that is present but empty also falls back to "raport"; the default given to read
  // covers only a missing one.
  return t.empty() ? "raport" : bez_konca_linii(t);
}

void zapamietaj_typ_nowego(const fs::path& a_ini, std::string_view typ) {
  // The file is loaded before the change so that its other entries are saved along with the new
  // value.
  auto ini = kit::io::ini_file::load(a_ini);
  ini.write("D", "t", typ);
  ini.save(a_ini);
}

}  // namespace dira
