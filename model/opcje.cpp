#include "model/opcje.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/db/rest.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "kit/json/iso8601.h"

namespace dira {

bool opc_wsad = false;

namespace {

constexpr std::string_view tabela_opcji = "Opcje";
constexpr std::string_view nazwa_opcji = "opc";
constexpr std::string_view tabela_dane = "Dane";

/// The project store: the Opcje row and its Opc parsed.
struct cache_projektu {
  kit::db::record row;
  std::optional<kit::json::doc> opc;
};

std::optional<cache_projektu>& cache_proj() {
  static std::optional<cache_projektu> c;
  return c;
}

std::optional<rekord_dane>& cache_srv() {
  static std::optional<rekord_dane> c;
  return c;
}

kit::db::store*& klient_projektu() {
  static kit::db::store* k = nullptr;
  return k;
}

kit::db::rest_client*& klient_serwera() {
  static kit::db::rest_client* k = nullptr;
  return k;
}

bool klient(bool srv) { return srv ? klient_serwera() != nullptr : klient_projektu() != nullptr; }

/// The options object of a usable cache.
std::optional<kit::json::node> opcje(bool srv) {
  if (!klient(srv)) return std::nullopt;
  if (srv) {
    if (!cache_srv()) return std::nullopt;
    auto opc = cache_srv()->opc();
    if (!opc || opc->type() != kit::json::kind::object) return std::nullopt;
    return opc;
  }
  auto& c = cache_proj();
  if (!c || !c->opc || c->opc->root().type() != kit::json::kind::object) return std::nullopt;
  return c->opc->root();
}

/// The member, a null member as a null node; nullopt when it or the store is not there.
std::optional<kit::json::node> czlon(bool srv, std::string_view name) {
  const auto opc = opcje(srv);
  if (!opc) return std::nullopt;
  return opc->find(name);
}

std::optional<int64_t> cala_liczba(std::string_view text) {
  if (!txt_jest_int(text)) return std::nullopt;
  return txt_int(text);
}

/// A text that reads as the number 1 ("1", " 1", "1.0").
bool liczba_txt_jeden(std::string_view text) {
  const std::string t = obetnij_spacje(text);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc{} && end == t.data() + t.size() && !t.empty() && v == 1.0;
}

std::string iso_txt(kit::date_time value) {
  const double sekundy = std::round((value.days - std::floor(value.days)) * 86400.0);
  const bool bez_czasu = sekundy == 0 || sekundy == 86400.0;
  return kit::json::format_iso8601(value, bez_czasu ? kit::json::iso_form::date : kit::json::iso_form::extended_seconds);
}

/// "hh:mm" or "hh:mm:ss" as a fraction of a day.
std::optional<kit::date_time> czas_txt(std::string_view text) {
  int h = 0, m = 0, s = 0;
  char rest = 0;
  const std::string t(text);
  const int n = std::sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &rest);
  if ((n != 2 && n != 3) || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0) return std::nullopt;
  if (n == 2 && t.size() != 5) return std::nullopt;
  return kit::date_time{(h * 3600.0 + m * 60.0 + s) / 86400.0};
}

/// The common path of the setters: change(options) edits the cache and says whether it did.
template <class F>
wynik_opcji ustaw(bool srv, F&& change) {
  if (!klient(srv)) return {};
  if (!opc_wsad)
    if (auto w = opc_wczytaj(srv); !w) return {.blad = w.error()};
  auto opc = opcje(srv);
  if (!opc) return {};
  if (!change(*opc)) return {.zapisane = true};  // already as asked: nothing to write
  if (opc_wsad) return {.zapisane = true};
  return opc_zapisz(srv);
}

void wczytaj_projekt() {
  auto* db = klient_projektu();
  cache_proj().reset();
  auto row = db->retrieve(tabela_opcji, "(nazwa=?) order by id", {std::string(nazwa_opcji)});
  if (!row) {
    row = db->new_record(tabela_opcji);
    if (!row->def) return;
    (*row)["Nazwa"] = std::string(nazwa_opcji);
    (*row)["Opc"] = std::string("{}");
    if (db->add(tabela_opcji, *row) <= 0) return;
  }
  cache_projektu c{std::move(*row), std::nullopt};
  if (const auto* text = std::get_if<std::string>(&c.row["Opc"])) c.opc = kit::json::doc::parse(*text);
  cache_proj() = std::move(c);
}

std::optional<rekord_dane> rekord_z_odpowiedzi(std::string_view body) {
  auto obj = kit::json::doc::parse(body);
  if (obj && obj->root().type() == kit::json::kind::array) {
    if (obj->root().size() == 0) return rekord_dane();
    obj = kit::json::doc::parse(obj->root().at(0).write());
  }
  if (!obj || obj->root().type() != kit::json::kind::object) return rekord_dane();
  return rekord_dane(std::move(*obj));
}

std::expected<void, blad_serwera> wczytaj_serwer() {
  cache_srv().reset();
  const auto answer = klient_serwera()->get(nazwa_opcji, {}, tabela_dane);
  if (answer.status != 200) return std::unexpected(blad_serwera{"opc_srv-r"});
  cache_srv() = rekord_z_odpowiedzi(answer.body);
  return {};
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
std::optional<kit::json::node> rekord_dane::opc() const {
  auto n = m_obj.root().find("Opc");
  if (!n || n->is_null()) return std::nullopt;
  return n;
}
kit::json::node rekord_dane::opc_obiekt() {
  auto n = m_obj.root().find("Opc");
  if (!n || n->type() != kit::json::kind::object) {
    m_obj.root().set("Opc", kit::json::doc::object().root());
    n = m_obj.root().find("Opc");
  }
  return *n;
}

// --- getters ---

namespace {

// How a member reads, whichever store holds it.

int jako_int(const std::optional<kit::json::node>& n, int def) {
  if (!n || n->is_null()) return def;
  const auto v = cala_liczba(kit::json::text_of(*n));
  return v ? static_cast<int>(*v) : def;
}

std::string jako_str(const std::optional<kit::json::node>& n, std::string_view def) {
  if (!n || n->is_null()) return std::string(def);
  return kit::json::text_of(*n);
}

bool jako_bool(const std::optional<kit::json::node>& n, bool def) {
  if (!n) return def;
  if (const auto d = n->as_double()) return *d == 1.0;
  if (const auto s = n->str()) return liczba_txt_jeden(*s);
  return false;
}

kit::date_time jako_data(const std::optional<kit::json::node>& n, bool srv, kit::date_time def) {
  if (!n) return def;
  const std::string text = kit::json::text_of(*n);
  if (text.empty() || (!srv && text == "1899-12-29")) return def;
  if (const auto d = kit::json::parse_iso8601(text)) return *d;
  if (const auto t = czas_txt(text)) return *t;
  return kit::date_time{0};
}

}  // namespace

int opc_get_int(bool srv, std::string_view name, int def) { return jako_int(czlon(srv, name), def); }

std::string opc_get_str(bool srv, std::string_view name, std::string_view def) {
  return jako_str(czlon(srv, name), def);
}

bool opc_get_bool(bool srv, std::string_view name, bool def) { return jako_bool(czlon(srv, name), def); }

kit::date_time opc_get_data(bool srv, std::string_view name, kit::date_time def) {
  return jako_data(czlon(srv, name), srv, def);
}

// --- setters ---

wynik_opcji opc_set_int(bool srv, std::string_view name, int value) {
  return ustaw(srv, [&](kit::json::node opc) {
    opc.set_int(name, value);
    return true;
  });
}

wynik_opcji opc_set_bool(bool srv, std::string_view name, bool value) {
  return opc_set_int(srv, name, value ? 1 : 0);
}

wynik_opcji opc_set_str(bool srv, std::string_view name, std::string_view value) {
  return ustaw(srv, [&](kit::json::node opc) {
    opc.set_text(name, value);
    return true;
  });
}

wynik_opcji opc_set_data(bool srv, std::string_view name, kit::date_time value) {
  return ustaw(srv, [&](kit::json::node opc) {
    const bool jest = opc.find(name).has_value();
    if (value.days < 100) {
      if (jest) opc.set_null(name);
      return jest;
    }
    if (!jest && value.days <= 100) return false;
    opc.set_text(name, iso_txt(value));
    return true;
  });
}

// --- loading and saving ---

void opc_ustaw_projekt(kit::db::store* projekt) {
  if (klient_projektu() != projekt) cache_proj().reset();
  klient_projektu() = projekt;
}

void opc_ustaw_serwer(kit::db::rest_client* serwer) {
  if (klient_serwera() != serwer) cache_srv().reset();
  klient_serwera() = serwer;
}

std::expected<void, blad_serwera> opc_wczytaj(bool srv) {
  if (!klient(srv)) return {};
  if (srv) return wczytaj_serwer();
  wczytaj_projekt();
  return {};
}

wynik_opcji opc_zapisz(bool srv) {
  if (!klient(srv)) return {};
  if (srv) {
    if (!cache_srv()) return {};
    const auto answer = klient_serwera()->put(nazwa_opcji, cache_srv()->json(), tabela_dane);
    if (answer.status != 200) return {.blad = blad_serwera{"opc_srv-w"}};
    return {.zapisane = true};
  }
  auto& c = cache_proj();
  if (!c) return {};
  if (c->opc) c->row["Opc"] = c->opc->write();
  return {.zapisane = klient_projektu()->update(tabela_opcji, c->row)};
}

void opc_wyczysc() {
  cache_proj().reset();
  cache_srv().reset();
  klient_projektu() = nullptr;
  klient_serwera() = nullptr;
}

// --- the stores behind the interface ---

namespace {

bool na_serwerze(miejsce_opcji m) { return m == miejsce_opcji::serwer; }

class magazyn_sesji final : public magazyn_opcji {
 public:
  int czytaj_int(miejsce_opcji m, std::string_view k, int def) const override {
    if (m == miejsce_opcji::ini) return def;
    return opc_get_int(na_serwerze(m), k, def);
  }
  std::string czytaj_str(miejsce_opcji m, std::string_view k, std::string_view def) const override {
    if (m == miejsce_opcji::ini) return std::string(def);
    return opc_get_str(na_serwerze(m), k, def);
  }
  bool czytaj_bool(miejsce_opcji m, std::string_view k, bool def) const override {
    if (m == miejsce_opcji::ini) return ini_opc_bool(k, def);
    return opc_get_bool(na_serwerze(m), k, def);
  }
  kit::date_time czytaj_date(miejsce_opcji m, std::string_view k, kit::date_time def) const override {
    if (m == miejsce_opcji::ini) return def;
    return opc_get_data(na_serwerze(m), k, def);
  }
  wynik_opcji ustaw_int(miejsce_opcji m, std::string_view k, int v) override {
    if (m == miejsce_opcji::ini) return {};
    return opc_set_int(na_serwerze(m), k, v);
  }
  wynik_opcji ustaw_str(miejsce_opcji m, std::string_view k, std::string_view v) override {
    if (m == miejsce_opcji::ini) return {};
    return opc_set_str(na_serwerze(m), k, v);
  }
  wynik_opcji ustaw_date(miejsce_opcji m, std::string_view k, kit::date_time v) override {
    if (m == miejsce_opcji::ini) return {};
    return opc_set_data(na_serwerze(m), k, v);
  }
  wynik_opcji razem(miejsce_opcji m, const std::function<void()>& zmiany) override {
    if (m == miejsce_opcji::ini) return {};
    const bool srv = na_serwerze(m);
    if (auto r = opc_wczytaj(srv); !r) return {.blad = r.error()};
    wynik_opcji w;
    {
      struct wsad {
        wsad() { opc_wsad = true; }
        ~wsad() { opc_wsad = false; }
      } batch;
      zmiany();
      w = opc_zapisz(srv);
    }
    if (!w) opc_wczytaj(srv);
    return w;
  }
  /// The shell's caches as they stand: a worker reads them while the main thread changes them.
  std::unique_ptr<magazyn_opcji> kopia() const override { return std::make_unique<migawka_opcji>(); }
};

std::optional<kit::json::doc> kopia_opcji(const std::optional<kit::json::node>& opc) {
  if (!opc) return std::nullopt;
  return kit::json::doc::parse(opc->write());
}

}  // namespace

magazyn_opcji& opcje_sesji() {
  static magazyn_sesji m;
  return m;
}

migawka_opcji::migawka_opcji() : m_projekt(kopia_opcji(opcje(opc_projekt))), m_serwer(kopia_opcji(opcje(opc_serwer))) {}

migawka_opcji::migawka_opcji(std::optional<kit::json::doc> projekt, std::optional<kit::json::doc> serwer)
    : m_projekt(std::move(projekt)), m_serwer(std::move(serwer)) {}

std::unique_ptr<magazyn_opcji> migawka_opcji::kopia() const {
  const auto klon = [](const std::optional<kit::json::doc>& d) {
    return d ? std::optional<kit::json::doc>(d->clone()) : std::nullopt;
  };
  return std::unique_ptr<magazyn_opcji>(new migawka_opcji(klon(m_projekt), klon(m_serwer)));
}

std::optional<kit::json::node> migawka_opcji::czlon(miejsce_opcji m, std::string_view klucz) const {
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
  if (auto& d = m == miejsce_opcji::projekt ? m_projekt : m_serwer; m != miejsce_opcji::ini && d) d->root().set_int(k, v);
  return {};
}
wynik_opcji migawka_opcji::ustaw_str(miejsce_opcji m, std::string_view k, std::string_view v) {
  if (auto& d = m == miejsce_opcji::projekt ? m_projekt : m_serwer; m != miejsce_opcji::ini && d) d->root().set_text(k, v);
  return {};
}
wynik_opcji migawka_opcji::ustaw_date(miejsce_opcji m, std::string_view k, kit::date_time v) {
  if (auto& d = m == miejsce_opcji::projekt ? m_projekt : m_serwer; m != miejsce_opcji::ini && d && v.days >= 100)
    d->root().set_text(k, iso_txt(v));
  return {};
}
wynik_opcji migawka_opcji::razem(miejsce_opcji, const std::function<void()>& zmiany) {
  zmiany();
  return {};
}

// --- named records ---

wynik_serwera<rekord_dane> opc_srv_pobierz(kit::db::rest_client& srv, std::string_view name, bool shared) {
  const auto answer = srv.get(nazwa_opcji, {{"O", std::string(name)}, {"D", shared ? "1" : "0"}}, tabela_dane);
  if (answer.status != 200) return std::unexpected(blad_serwera{"opc-get"});
  return *rekord_z_odpowiedzi(answer.body);
}

wynik_serwera<int64_t> opc_srv_zapisz(kit::db::rest_client& srv, const rekord_dane& record) {
  const auto answer = srv.put(nazwa_opcji, "[" + record.json() + "]", tabela_dane);
  if (answer.status != 200) return std::unexpected(blad_serwera{"opc-set"});
  return cala_liczba(obetnij_spacje(answer.body)).value_or(0);
}

// --- opcje.ini ---

bool ini_opc_bool(std::string_view name, bool def) {
  const auto ini = kit::io::ini_file::load(dir_user + "opcje.ini");
  const auto v = cala_liczba(ini.read("Opc", name));
  return v ? *v != 0 : def;
}

}  // namespace dira
