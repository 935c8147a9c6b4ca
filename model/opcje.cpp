/*
 * Reads and writes named options held as members of a JSON object, in a project table row, in a
 * server record or in the user's ini file. magazyn_sesji passes ini calls to a freshly built
 * opcje_z_ini and serves the other two from caches in its stan, which must be loaded before reads
 * find anything. A single change reloads the cache, edits it and writes the whole object back,
 * while razem does this once for a group of changes. migawka_opcji is a detached copy of both
 * caches that takes edits but stores nothing. The last two functions fetch and store named server
 * records without touching the caches.
 */
#include "model/opcje.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/db/rest.h"
#include "kit/db/store.h"
#include "kit/json/iso8601.h"

namespace dira {

namespace {

constexpr std::string_view tabela_opcji = "Opcje";
// Serves both stores: the Nazwa of the project's row and the name the server requests are made
// under.
constexpr std::string_view nazwa_opcji = "opc";
constexpr std::string_view tabela_dane = "Dane";

// Text that is not an integer gives nullopt, so the caller picks the fallback: a default for an
// option, 0 for an ID.
std::optional<int64_t> cala_liczba(std::string_view text) {
  if (!txt_jest_int(text)) return std::nullopt;
  return txt_int(text);
}

/// A text that reads as the number 1 ("1", " 1", "1.0").
bool liczba_txt_jeden(std::string_view text) {
  const std::string t = obetnij_spacje(text);
  double v = 0;
  // The number must take up the whole trimmed text: "1.0" passes, while "1x" fails because reading
  // ends before the x.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc{} && end == t.data() + t.size() && !t.empty() && v == 1.0;
}

std::string iso_txt(kit::date_time value) {
  // The day's fraction in whole seconds: 0.5 gives 43200 and the form with time. A fraction within
  // half a second of midnight rounds to 0 or 86400, and both give the date alone.
  const double sekundy = std::round((value.days - std::floor(value.days)) * 86400.0);
  const bool bez_czasu = sekundy == 0 || sekundy == 86400.0;
  return kit::json::format_iso8601(value, bez_czasu ? kit::json::iso_form::date : kit::json::iso_form::extended_seconds);
}

/// "hh:mm" or "hh:mm:ss" as a fraction of a day.
std::optional<kit::date_time> czas_txt(std::string_view text) {
  int h = 0, m = 0, s = 0;
  char rest = 0;
  const std::string t(text);
  // The final %c catches trailing text: "12:30:00x" gives n = 4 and is refused. "12:30" gives 2
  // and becomes 45000 / 86400, about 0.5208.
  const int n = std::sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &rest);
  if ((n != 2 && n != 3) || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0) return std::nullopt;
  // With two numbers read, only the five-character form counts, which refuses "12:30:" and "9:05".
  if (n == 2 && t.size() != 5) return std::nullopt;
  return kit::date_time{(h * 3600.0 + m * 60.0 + s) / 86400.0};
}

// Takes an object, or the first element of an array. An empty array, unreadable text or any other
// JSON gives a blank record with ID 0, so the result always holds a value and opc_srv_pobierz can
// dereference it.
std::optional<rekord_dane> rekord_z_odpowiedzi(std::string_view body) {
  auto obj = kit::json::doc::parse(body);
  if (obj && obj->root().type() == kit::json::kind::array) {
    if (obj->root().size() == 0) return rekord_dane();
    // The element is written out and parsed again so that the record gets a document with that
    // element as its root.
    obj = kit::json::doc::parse(obj->root().at(0).write());
  }
  if (!obj || obj->root().type() != kit::json::kind::object) return rekord_dane();
  return rekord_dane(std::move(*obj));
}

bool na_serwerze(miejsce_opcji m) { return m == miejsce_opcji::serwer; }

/// opcje.ini of the per-user folder, as it is now.
opcje_z_ini plik_ini() {
  return opcje_z_ini(dir_user.empty() ? std::filesystem::path() : std::filesystem::path(dir_user) / "opcje.ini");
}

// How a member reads, whichever store holds it.

int jako_int(const std::optional<kit::json::node>& n, int def) {
  // A null member counts as missing here, and text that is not an integer also falls back to def.
  if (!n || n->is_null()) return def;
  const auto v = cala_liczba(kit::json::text_of(*n));
  return v ? static_cast<int>(*v) : def;
}

std::string jako_str(const std::optional<kit::json::node>& n, std::string_view def) {
  if (!n || n->is_null()) return std::string(def);
  return kit::json::text_of(*n);
}

// def is used only when the member is missing. A number is true only when it equals 1, so 2 gives
// false, and a present value that is neither number nor text is false too.
bool jako_bool(const std::optional<kit::json::node>& n, bool def) {
  if (!n) return def;
  if (const auto d = n->as_double()) return *d == 1.0;
  if (const auto s = n->str()) return liczba_txt_jeden(*s);
  return false;
}

// ISO 8601 is tried before a bare time of day. Text that neither reads gives day 0, not def; def
// is for a missing or empty value and, outside the server, for the text "1899-12-29".
kit::date_time jako_data(const std::optional<kit::json::node>& n, bool srv, kit::date_time def) {
  if (!n) return def;
  const std::string text = kit::json::text_of(*n);
  if (text.empty() || (!srv && text == "1899-12-29")) return def;
  if (const auto d = kit::json::parse_iso8601(text)) return *d;
  if (const auto t = czas_txt(text)) return *t;
  return kit::date_time{0};
}

}  // namespace

// --- rekord_dane ---

rekord_dane::rekord_dane() : m_obj(kit::json::doc::object()) { m_obj.root().set_int("ID", 0); }
rekord_dane::rekord_dane(kit::json::doc obj) : m_obj(std::move(obj)) {}

int64_t rekord_dane::id() const {
  const auto n = m_obj.root().find("ID");
  return n ? cala_liczba(kit::json::text_of(*n)).value_or(0) : 0;
}
std::string rekord_dane::typ() const { return kit::json::text_of(m_obj.root().find("Typ")); }
void rekord_dane::set_typ(std::string_view typ) { m_obj.root().set_text("Typ", typ); }
int64_t rekord_dane::user() const {
  const auto n = m_obj.root().find("User");
  return n ? cala_liczba(kit::json::text_of(*n)).value_or(0) : 0;
}
void rekord_dane::set_user(int64_t user) { m_obj.root().set_int("User", user); }
// A null Opc is reported as missing, so callers have one case to test.
std::optional<kit::json::node> rekord_dane::opc() const {
  auto n = m_obj.root().find("Opc");
  if (!n || n->is_null()) return std::nullopt;
  return n;
}
// Gives an object that can be edited in place. A missing Opc, or one of another type, is replaced
// by an empty object, and the earlier value is lost.
kit::json::node rekord_dane::opc_obiekt() {
  auto n = m_obj.root().find("Opc");
  if (!n || n->type() != kit::json::kind::object) {
    m_obj.root().set("Opc", kit::json::doc::object().root());
    // Looked up again because the first lookup found nothing or a value that has just been
    // replaced.
    n = m_obj.root().find("Opc");
  }
  return *n;
}

// --- the shell's stores ---

/// The project store: the Opcje row and its Opc parsed.
struct wiersz_opcji {
  kit::db::record row;
  std::optional<kit::json::doc> opc;
};

// The state behind magazyn_sesji. Both clients are borrowed pointers, null while no store is
// attached. A cache is empty until a load succeeds, and reads never start a load themselves.
struct magazyn_sesji::stan {
  kit::db::store* projekt = nullptr;
  kit::db::rest_client* serwer = nullptr;
  std::optional<wiersz_opcji> cache_projektu;
  std::optional<rekord_dane> cache_serwera;
  /// A batch of the store is in progress (razem): changes go only to its cache.
  bool wsad_projektu = false, wsad_serwera = false;

  bool klient(miejsce_opcji gdzie) const { return na_serwerze(gdzie) ? serwer != nullptr : projekt != nullptr; }
  bool& wsad(miejsce_opcji gdzie) { return na_serwerze(gdzie) ? wsad_serwera : wsad_projektu; }

  /// The options object of a usable cache.
  std::optional<kit::json::node> opcje(miejsce_opcji gdzie) {
    if (!klient(gdzie)) return std::nullopt;
    if (na_serwerze(gdzie)) {
      if (!cache_serwera) return std::nullopt;
      auto opc = cache_serwera->opc();
      if (!opc || opc->type() != kit::json::kind::object) return std::nullopt;
      return opc;
    }
    if (!cache_projektu || !cache_projektu->opc || cache_projektu->opc->root().type() != kit::json::kind::object)
      return std::nullopt;
    return cache_projektu->opc->root();
  }

  /// The member, a null member as a null node; nullopt when it or the store is not there.
  std::optional<kit::json::node> czlon(miejsce_opcji gdzie, std::string_view name) {
    // Without a usable cache the result is the same as for a missing member, so the reader returns
    // its default.
    const auto opc = opcje(gdzie);
    if (!opc) return std::nullopt;
    return opc->find(name);
  }

  void wczytaj_projekt() {
    // Dropped first, so a load that fails part way leaves no old options behind.
    cache_projektu.reset();
    // The order by id keeps the choice of row fixed should several carry this name.
    auto row = projekt->retrieve(tabela_opcji, "(nazwa=?) order by id", {std::string(nazwa_opcji)});
    // A project without the row gets one with an empty object, which gives the setters something
    // to edit. If it can't be added, the cache stays empty.
    if (!row) {
      row = projekt->new_record(tabela_opcji);
      if (!row->def) return;
      (*row)["Nazwa"] = std::string(nazwa_opcji);
      (*row)["Opc"] = std::string("{}");
      if (projekt->add(tabela_opcji, *row) <= 0) return;
    }
    wiersz_opcji c{std::move(*row), std::nullopt};
    // An Opc that is not text or doesn't parse leaves c.opc empty while the row is still cached.
    // Reads then give defaults, setters change nothing, and zapisz leaves the stored text as it
    // was.
    if (const auto* text = std::get_if<std::string>(&c.row["Opc"])) c.opc = kit::json::doc::parse(*text);
    cache_projektu = std::move(c);
  }

  std::expected<void, blad_serwera> wczytaj_serwer() {
    cache_serwera.reset();
    const auto answer = serwer->get(nazwa_opcji, {}, tabela_dane);
    // The cache is already empty at this point, so after a failed request server options read as
    // defaults.
    if (answer.status != 200) return std::unexpected(blad_serwera{"opc_srv-r"});
    cache_serwera = rekord_z_odpowiedzi(answer.body);
    return {};
  }

  std::expected<void, blad_serwera> wczytaj(miejsce_opcji gdzie) {
    // A store that is not attached is no error: there is just nothing to load.
    if (!klient(gdzie)) return {};
    if (na_serwerze(gdzie)) return wczytaj_serwer();
    wczytaj_projekt();
    return {};
  }

  // Writes the whole cached record or row, not single members. With no client or no cache it
  // returns the default result and writes nothing.
  wynik_opcji zapisz(miejsce_opcji gdzie) {
    if (!klient(gdzie)) return {};
    if (na_serwerze(gdzie)) {
      if (!cache_serwera) return {};
      const auto answer = serwer->put(nazwa_opcji, cache_serwera->json(), tabela_dane);
      if (answer.status != 200) return {.blad = blad_serwera{"opc_srv-w"}};
      return {.zapisane = true};
    }
    if (!cache_projektu) return {};
    // The parsed options are edited apart from the row, so they must be turned back into its text
    // before the update.
    if (cache_projektu->opc) cache_projektu->row["Opc"] = cache_projektu->opc->write();
    return {.zapisane = projekt->update(tabela_opcji, cache_projektu->row)};
  }

  /// The common path of the setters: change(options) edits the cache and says whether it did.
  template <class F>
  wynik_opcji ustaw(miejsce_opcji gdzie, F&& change) {
    if (!klient(gdzie)) return {};
    // The save sends the whole object, so it is read afresh first to keep options stored elsewhere
    // since the last load. Inside a batch a reload would throw away the batch's earlier changes.
    if (!wsad(gdzie))
      if (auto w = wczytaj(gdzie); !w) return {.blad = w.error()};
    auto opc = opcje(gdzie);
    if (!opc) return {};
    if (!change(*opc)) return {.zapisane = true};  // already as asked: nothing to write
    if (wsad(gdzie)) return {.zapisane = true};
    return zapisz(gdzie);
  }
};

magazyn_sesji::magazyn_sesji() : m_stan(std::make_unique<stan>()) {}
magazyn_sesji::~magazyn_sesji() = default;

void magazyn_sesji::ustaw_projekt(kit::db::store* projekt) {
  // Attaching the same store again keeps its cache; another store, or null, drops it so that one
  // project's options are never read as another's.
  if (m_stan->projekt != projekt) m_stan->cache_projektu.reset();
  m_stan->projekt = projekt;
}

void magazyn_sesji::ustaw_serwer(kit::db::rest_client* serwer) {
  if (m_stan->serwer != serwer) m_stan->cache_serwera.reset();
  m_stan->serwer = serwer;
}

std::expected<void, blad_serwera> magazyn_sesji::wczytaj(miejsce_opcji m) {
  if (m == miejsce_opcji::ini) return {};
  return m_stan->wczytaj(m);
}

wynik_opcji magazyn_sesji::zapisz(miejsce_opcji m) {
  if (m == miejsce_opcji::ini) return {};
  return m_stan->zapisz(m);
}

// Detaches both clients as well as emptying the caches, so the stores must be set again before
// further use.
void magazyn_sesji::wyczysc() { *m_stan = stan{}; }

int magazyn_sesji::czytaj_int(miejsce_opcji m, std::string_view k, int def) const {
  if (m == miejsce_opcji::ini) return plik_ini().czytaj_int(m, k, def);
  return jako_int(m_stan->czlon(m, k), def);
}

std::string magazyn_sesji::czytaj_str(miejsce_opcji m, std::string_view k, std::string_view def) const {
  if (m == miejsce_opcji::ini) return plik_ini().czytaj_str(m, k, def);
  return jako_str(m_stan->czlon(m, k), def);
}

bool magazyn_sesji::czytaj_bool(miejsce_opcji m, std::string_view k, bool def) const {
  if (m == miejsce_opcji::ini) return plik_ini().czytaj_bool(m, k, def);
  return jako_bool(m_stan->czlon(m, k), def);
}

kit::date_time magazyn_sesji::czytaj_date(miejsce_opcji m, std::string_view k, kit::date_time def) const {
  // Dates are not kept in the ini file: a read gives def, and ustaw_date below writes nothing.
  if (m == miejsce_opcji::ini) return def;
  return jako_data(m_stan->czlon(m, k), na_serwerze(m), def);
}

wynik_opcji magazyn_sesji::ustaw_int(miejsce_opcji m, std::string_view k, int v) {
  if (m == miejsce_opcji::ini) return plik_ini().ustaw_int(m, k, v);
  return m_stan->ustaw(m, [&](kit::json::node opc) {
    opc.set_int(k, v);
    return true;
  });
}

wynik_opcji magazyn_sesji::ustaw_str(miejsce_opcji m, std::string_view k, std::string_view v) {
  if (m == miejsce_opcji::ini) return plik_ini().ustaw_str(m, k, v);
  return m_stan->ustaw(m, [&](kit::json::node opc) {
    opc.set_text(k, v);
    return true;
  });
}

wynik_opcji magazyn_sesji::ustaw_date(miejsce_opcji m, std::string_view k, kit::date_time v) {
  if (m == miejsce_opcji::ini) return {};
  return m_stan->ustaw(m, [&](kit::json::node opc) {
    const bool jest = opc.find(k).has_value();
    // A value below day 100 clears the option: an existing member becomes null, and a missing one
    // stays missing with nothing written.
    if (v.days < 100) {
      if (jest) opc.set_null(k);
      return jest;
    }
    // Exactly day 100 may replace an existing member but doesn't create one.
    if (!jest && v.days <= 100) return false;
    opc.set_text(k, iso_txt(v));
    return true;
  });
}

wynik_opcji magazyn_sesji::razem(miejsce_opcji m, const std::function<void()>& zmiany) {
  if (m == miejsce_opcji::ini) return plik_ini().razem(m, zmiany);
  // A batch inside a batch of the same store joins it: the outer one reloaded and saves.
  if (m_stan->wsad(m)) {
    zmiany();
    return {.zapisane = true};
  }
  // When the load fails, zmiany is not run at all.
  if (auto r = m_stan->wczytaj(m); !r) return {.blad = r.error()};
  {
    // Put back however the changes end.
    struct wsad {
      bool& flaga;
      explicit wsad(bool& f) : flaga(f) { flaga = true; }
      ~wsad() { flaga = false; }
    } batch(m_stan->wsad(m));
    zmiany();
  }
  // The inner scope has ended, so the batch flag is down again before the single save of the
  // gathered changes.
  const wynik_opcji w = m_stan->zapisz(m);
  // The cache holds what was not stored: it is read again.
  if (!w) m_stan->wczytaj(m);
  return w;
}

magazyn_sesji& opcje_sesji() {
  // Never destroyed: what lets go of its clients at exit (a project closed by a static's
  // destructor) may still call it.
  static magazyn_sesji* m = new magazyn_sesji;
  return *m;
}

// --- the copy for a worker ---

namespace {

// Writing and parsing again gives a document that shares nothing with the session's cache.
std::optional<kit::json::doc> kopia_opcji(const std::optional<kit::json::node>& opc) {
  if (!opc) return std::nullopt;
  return kit::json::doc::parse(opc->write());
}

}  // namespace

migawka_opcji::migawka_opcji() : migawka_opcji(opcje_sesji()) {}

// A store that is detached or not loaded gives an empty document here, and its options then read
// as defaults. Nothing locks the source, so take the snapshot on the thread that changes the
// session's options, before a worker starts.
migawka_opcji::migawka_opcji(const magazyn_sesji& zrodlo)
    : m_projekt(kopia_opcji(zrodlo.m_stan->opcje(miejsce_opcji::projekt))),
      m_serwer(kopia_opcji(zrodlo.m_stan->opcje(miejsce_opcji::serwer))) {}

std::unique_ptr<magazyn_opcji> magazyn_sesji::kopia() const { return std::make_unique<migawka_opcji>(*this); }

migawka_opcji::migawka_opcji(std::optional<kit::json::doc> projekt, std::optional<kit::json::doc> serwer)
    : m_projekt(std::move(projekt)), m_serwer(std::move(serwer)) {}

// Cloned documents keep edits made in one snapshot out of the other.
std::unique_ptr<magazyn_opcji> migawka_opcji::kopia() const {
  const auto klon = [](const std::optional<kit::json::doc>& d) {
    return d ? std::optional<kit::json::doc>(d->clone()) : std::nullopt;
  };
  return std::unique_ptr<magazyn_opcji>(new migawka_opcji(klon(m_projekt), klon(m_serwer)));
}

std::optional<kit::json::node> migawka_opcji::czlon(miejsce_opcji m, std::string_view klucz) const {
  // The snapshot carries no ini options, so reading one gives the caller's default.
  if (m == miejsce_opcji::ini) return std::nullopt;
  auto& d = m == miejsce_opcji::projekt ? m_projekt : m_serwer;
  if (!d) return std::nullopt;
  return d->root().find(klucz);
}

int migawka_opcji::czytaj_int(miejsce_opcji m, std::string_view k, int def) const { return jako_int(czlon(m, k), def); }
std::string migawka_opcji::czytaj_str(miejsce_opcji m, std::string_view k, std::string_view def) const {
  return jako_str(czlon(m, k), def);
}
bool migawka_opcji::czytaj_bool(miejsce_opcji m, std::string_view k, bool def) const {
  return jako_bool(czlon(m, k), def);
}
kit::date_time migawka_opcji::czytaj_date(miejsce_opcji m, std::string_view k, kit::date_time def) const {
  return jako_data(czlon(m, k), na_serwerze(m), def);
}

wynik_opcji migawka_opcji::ustaw_int(miejsce_opcji m, std::string_view k, int v) {
  // For ini the conditional picks m_serwer, so the test of m is what keeps the server copy from
  // being edited. The default result is returned even after an edit, as nothing was stored.
  if (auto& d = m == miejsce_opcji::projekt ? m_projekt : m_serwer; m != miejsce_opcji::ini && d) d->root().set_int(k, v);
  return {};
}
wynik_opcji migawka_opcji::ustaw_str(miejsce_opcji m, std::string_view k, std::string_view v) {
  if (auto& d = m == miejsce_opcji::projekt ? m_projekt : m_serwer; m != miejsce_opcji::ini && d) d->root().set_text(k, v);
  return {};
}
wynik_opcji migawka_opcji::ustaw_date(miejsce_opcji m, std::string_view k, kit::date_time v) {
  // A value below day 100 leaves the copy's member as it was.
  if (auto& d = m == miejsce_opcji::projekt ? m_projekt : m_serwer; m != miejsce_opcji::ini && d && v.days >= 100)
    d->root().set_text(k, iso_txt(v));
  return {};
}
wynik_opcji migawka_opcji::razem(miejsce_opcji, const std::function<void()>& zmiany) {
  // No load, flag or save is needed: the setters already work on the copy alone.
  zmiany();
  return {};
}

// --- named records ---

wynik_serwera<rekord_dane> opc_srv_pobierz(kit::db::rest_client& srv, std::string_view name, bool shared) {
  const auto answer = srv.get(nazwa_opcji, {{"O", std::string(name)}, {"D", shared ? "1" : "0"}}, tabela_dane);
  if (answer.status != 200) return std::unexpected(blad_serwera{"opc-get"});
  // An empty array in the answer comes back as a blank record, which the caller can tell by its
  // id() of 0.
  return *rekord_z_odpowiedzi(answer.body);
}

wynik_serwera<int64_t> opc_srv_zapisz(kit::db::rest_client& srv, const rekord_dane& record) {
  // The record is sent as an array of one element. The answer's body is read as an integer, and a
  // body that is not one gives 0 without an error.
  const auto answer = srv.put(nazwa_opcji, "[" + record.json() + "]", tabela_dane);
  if (answer.status != 200) return std::unexpected(blad_serwera{"opc-set"});
  return cala_liczba(obetnij_spacje(answer.body)).value_or(0);
}

}  // namespace dira
