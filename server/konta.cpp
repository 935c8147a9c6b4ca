#include "server/konta.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <ctime>
#include <memory>

#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/odpowiedzi.h"
#include "server/przypomnienie_hasla.h"
#include "server/wzor_pisma.h"
#include "server/uslugi_dokumenty.h"
#include "server/uslugi_konta.h"
#include "server/uslugi_notatek.h"
#include "server/uslugi_prac.h"
#include "server/uslugi_prawa.h"

namespace dira {
namespace {

using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::store;

constexpr size_t min_dlugosc_hasla = 6;

int64_t dodaj_grupe(store& s, std::string_view ident) {
  auto g = s.new_record("AuthGroup");
  g["Ident"] = std::string(ident);
  g["SessionTimeout"] = int64_t{240};
  return s.add("AuthGroup", g);
}

int64_t dodaj_konto(store& s, std::string_view login, int64_t grupa, const std::string& hash) {
  auto u = s.new_record("AuthUser");
  u["LogonName"] = std::string(login);
  u["DisplayName"] = std::string(login);
  u["PasswordHashHexa"] = hash;
  u["GroupRights"] = grupa;
  u["NieAkt"] = false;
  return s.add("AuthUser", u);
}

uint32_t prawa_konta(store& s, int64_t user_id) {
  uint32_t prawa = prawo_konto;
  const auto grupa = s.one_field_value("AuthUser", "GroupRights", "id=?", {user_id});
  if (grupa && std::holds_alternative<int64_t>(*grupa)) {
    const auto ident = s.one_field_value("AuthGroup", "Ident", "id=?", {std::get<int64_t>(*grupa)});
    if (ident && kit::to_text(*ident) == "Admin") prawa |= prawo_admin;
  }
  return prawa;
}

bool aktywne(const kit::db::record& r) {
  const auto& v = r["NieAkt"];
  if (const auto* b = std::get_if<bool>(&v)) return !*b;
  if (const auto* i = std::get_if<int64_t>(&v)) return *i == 0;
  return true;  // NULL: never set inactive
}

bool haslo_domyslne(const ustawienia_kont& u, store& s, int64_t id, const std::string& hash) {
  return (!u.haslo_domyslne.empty() && hash == u.haslo_domyslne) || haslo_do_zmiany(s, id);
}

int64_t teraz() { return static_cast<int64_t>(std::time(nullptr)); }

std::string hex(const unsigned char* bytes, size_t n) {
  static constexpr char cyfry[] = "0123456789abcdef";
  std::string t;
  t.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    t += cyfry[bytes[i] >> 4];
    t += cyfry[bytes[i] & 15];
  }
  return t;
}

/// 256 random bits as 64 hex digits; "" on a failure of the random source.
std::string losowy_hex() {
  unsigned char bytes[32];
  return RAND_bytes(bytes, sizeof bytes) == 1 ? hex(bytes, sizeof bytes) : std::string();
}

/// A sign-in token's stored form: "sha256$" and its digest. A token is 256 random bits, which
/// no one can guess one by one, so it needs no slow hash: the remembered login of a batch run
/// signs in without a PBKDF2 of the password's cost.
std::string hash_tokenu(std::string_view token) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), d);
  return "sha256$" + hex(d, sizeof d);
}

/// Which of the stored forms the token gives, or -1. Every one is compared in constant time,
/// so that the answer's time tells neither which one nor how much of it matched.
int zgodny_token(std::string_view token, const std::vector<std::string>& zapisane) {
  const std::string h = hash_tokenu(token);
  int trafiony = -1;
  for (size_t i = 0; i < zapisane.size(); ++i) {
    const bool rowny = zapisane[i].size() == h.size() && CRYPTO_memcmp(zapisane[i].data(), h.data(), h.size()) == 0;
    if (rowny && trafiony < 0) trafiony = static_cast<int>(i);
  }
  return trafiony;
}

/// What every sign-in of this server shares: the settings, the cost of a hash and the
/// stand-ins checked in place of hashes an account does not have.
struct logowanie {
  explicit logowanie(ustawienia_kont u)
      : ustawienia(std::move(u)),
        koszt(koszt_hasel(ustawienia)),
        zastepczy(kit::db::stand_in_hash(koszt)),
        zastepczy_tokenu("sha256$" + losowy_hex()) {}
  ustawienia_kont ustawienia;
  int koszt;
  std::string zastepczy, zastepczy_tokenu;
};

call_result konto(const request_ctx& ctx, store& s, const ustawienia_kont& ustawienia) {
  const auto u = s.retrieve("AuthUser", ctx.user_id, "ID,LogonName,DisplayName,PasswordHashHexa");
  if (!u) return odmowa(404, "Not Found");
  auto out = kit::json::doc::object();
  auto root = out.root();
  root.set_int("ID", u->id);
  root.set_text("LogonName", kit::to_text((*u)["LogonName"]));
  root.set_text("DisplayName", kit::to_text((*u)["DisplayName"]));
  root.set_int("MainUser", wlasciciel_konta(s, u->id));
  root.set_bool("haslo_domyslne", haslo_domyslne(ustawienia, s, u->id, kit::to_text((*u)["PasswordHashHexa"])));
  root.set_text("wersja_dostepna", ustawienia.wersja_dostepna);
  root.set_bool("aktualizacja_wymagana", ustawienia.aktualizacja_wymagana);
  return {200, out.write()};
}

constexpr size_t ile_tokenow = 5;

struct token_konta {
  std::string hash;
  int64_t wazny_do = 0;  ///< Unix seconds
};

/// The account's unexpired sign-in tokens (member "tokeny" of Inne, each {"h": hash, "do":
/// expiry}); entries of the older form without an expiry count as expired.
std::vector<token_konta> tokeny_konta(store& s, int64_t user_id) {
  std::vector<token_konta> out;
  auto inne = inne_konta(s, user_id);
  auto t = inne.root().find("tokeny");
  if (!t || t->type() != kit::json::kind::array) return out;
  const int64_t now = teraz();
  for (size_t i = 0; i < t->size(); ++i) {
    auto e = t->at(i);
    const auto h = e.find("h");
    const auto d = e.find("do");
    if (!h || !d || !h->str() || !d->as_int() || *d->as_int() <= now) continue;
    out.push_back({*h->str(), *d->as_int()});
  }
  return out;
}

bool zapisz_tokeny(store& s, int64_t user_id, const std::vector<token_konta>& lista) {
  auto inne = inne_konta(s, user_id);
  auto tablica = kit::json::doc::array();
  for (const auto& t : lista) {
    auto e = kit::json::doc::object();
    e.root().set_text("h", t.hash);
    e.root().set_int("do", t.wazny_do);
    tablica.root().push_back(e.root());
  }
  inne.root().set("tokeny", tablica.root());
  return s.update_field("AuthUser", user_id, "Inne", inne.write());
}

bool jak_token(std::string_view haslo) {
  return haslo.size() == 64 && haslo.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

/// A remembered login: a random token handed to the client once; only its hash is kept. It is
/// given only for the account's password or one of its tokens sent with the call, so that a
/// session alone (a token of the wire) cannot make itself a sign-in of 30 days.
call_result token(request_ctx& ctx, store& s, const logowanie& k) {
  std::string haslo;
  if (auto body = kit::json::doc::parse(ctx.body); body && body->root().type() == kit::json::kind::object)
    if (auto n = body->root().find("haslo")) haslo = n->str().value_or("");
  const auto v = s.one_field_value("AuthUser", "PasswordHashHexa", "id=?", {ctx.user_id});
  if (!v) return odmowa(404, "Not Found");
  const std::string glowne = kit::to_text(*v);
  std::vector<std::string> tokeny;
  if (jak_token(haslo))
    for (auto& tk : tokeny_konta(s, ctx.user_id)) tokeny.push_back(std::move(tk.hash));
  const std::string t = losowy_hex();
  if (t.empty()) return odmowa(500, "Not Stored");
  // One of the account's tokens renews itself without the password's hash.
  bool zgodne = zgodny_token(haslo, tokeny) >= 0;
  if (!zgodne)
    kit::db::run_unlocked(ctx.unlocked, [&] { zgodne = !haslo.empty() && kit::db::verify_password(haslo, glowne, k.koszt); });
  const std::string hash = hash_tokenu(t);
  if (!zgodne) {
    ctx.password_failed = true;
    return odmowa(403, "Wrong Password");
  }
  auto lista = tokeny_konta(s, ctx.user_id);
  lista.push_back({hash, teraz() + std::chrono::duration_cast<std::chrono::seconds>(k.ustawienia.waznosc_tokenu).count()});
  if (lista.size() > ile_tokenow) lista.erase(lista.begin(), lista.end() - ile_tokenow);
  if (!zapisz_tokeny(s, ctx.user_id, lista)) return odmowa(500, "Not Stored");
  auto out = kit::json::doc::object();
  out.root().set_text("token", t);
  return {200, out.write()};
}

call_result haslo_zmien(request_ctx& ctx, store& s, const logowanie& k) {
  auto body = kit::json::doc::parse(ctx.body);
  std::string haslo, stare;
  if (body) {
    if (auto n = body->root().find("haslo")) haslo = n->str().value_or("");
    if (auto n = body->root().find("stare")) stare = n->str().value_or("");
  }
  if (haslo.size() < min_dlugosc_hasla) return odmowa(400, "Bad Request");
  const auto v = s.one_field_value("AuthUser", "PasswordHashHexa", "id=?", {ctx.user_id});
  if (!v) return odmowa(404, "Not Found");
  const std::string stary = kit::to_text(*v);
  bool zgodne = false;
  std::string nowy;
  kit::db::run_unlocked(ctx.unlocked, [&] {
    zgodne = kit::db::verify_password(stare, stary, k.koszt);
    if (zgodne) nowy = kit::db::hash_password(haslo, k.koszt);
  });
  if (!zgodne) {
    ctx.password_failed = true;
    return odmowa(403, "Wrong Password");
  }
  // The password may have changed while the hashes were computed.
  const auto teraz_v = s.one_field_value("AuthUser", "PasswordHashHexa", "id=?", {ctx.user_id});
  if (!teraz_v || kit::to_text(*teraz_v) != stary) return odmowa(409, "Conflict");
  auto tx = s.db().begin();
  // A new password ends what the old one opened: the mailed one, the tokens, other sessions.
  if (nowy.empty() || !s.update_field("AuthUser", ctx.user_id, "PasswordHashHexa", nowy) ||
      !s.update_field("AuthUser", ctx.user_id, "HasloNowe", kit::value{}) ||
      !ustaw_haslo_do_zmiany(s, ctx.user_id, false) || !zapisz_tokeny(s, ctx.user_id, {}) || !tx.commit())
    return odmowa(500, "Not Stored");
  ctx.renew_session = true;
  return {200, "1"};
}

/// The sign-in: a token-shaped secret first against the account's tokens, by their fast hash;
/// the password, and a token-shaped one no token gave, against the account's hash and its
/// mailed one (unless tylko_token: a remembered sign-in while the login's guesses wait). Every
/// slot is checked, a missing one against a stand-in, at the same cost, outside the store's
/// lock: an unknown login costs what a known one does.
std::optional<kit::db::signed_in> zaloguj(store& s, std::string_view login, std::string_view haslo,
                                          const kit::db::unlocked_runner& unlocked, const logowanie& k,
                                          bool tylko_token = false) {
  const std::string l(login);
  constexpr const char* kolumny = "ID,LogonName,DisplayName,PasswordHashHexa,HasloNowe,NieAkt";
  auto odczyt = [&] {
    auto r = s.retrieve("AuthUser", "logonname=?", {l}, kolumny);
    if (r && !aktywne(*r)) r.reset();
    return r;
  };
  const auto row = odczyt();
  const std::string glowne = row ? kit::to_text((*row)["PasswordHashHexa"]) : std::string();
  const std::string nowe = row ? kit::to_text((*row)["HasloNowe"]) : std::string();
  int trafiony = -1;
  if (jak_token(haslo)) {
    const auto tokeny = row ? tokeny_konta(s, row->id) : std::vector<token_konta>{};
    std::vector<std::string> sloty;
    for (size_t i = 0; i < ile_tokenow; ++i) sloty.push_back(i < tokeny.size() ? tokeny[i].hash : k.zastepczy_tokenu);
    if (zgodny_token(haslo, sloty) >= 0) trafiony = 2;
  }
  const std::pair<std::string, int> sprawdzane[] = {{row ? glowne : k.zastepczy, k.koszt},
                                                    {nowe.empty() ? k.zastepczy : nowe, k.koszt}};
  if (trafiony < 0 && !tylko_token)
    kit::db::run_unlocked(unlocked, [&] {
      for (size_t i = 0; i < std::size(sprawdzane); ++i)
        if (kit::db::verify_password(haslo, sprawdzane[i].first, sprawdzane[i].second) && trafiony < 0)
          trafiony = static_cast<int>(i);
    });
  if (!row || trafiony < 0) return std::nullopt;
  // The account as it is now: deactivated or given another password meanwhile, it refuses.
  const auto teraz_row = odczyt();
  if (!teraz_row || teraz_row->id != row->id || kit::to_text((*teraz_row)["PasswordHashHexa"]) != glowne ||
      kit::to_text((*teraz_row)["HasloNowe"]) != nowe)
    return std::nullopt;
  if (trafiony == 1 && !przyjmij_nowe_haslo(s, row->id, nowe)) return std::nullopt;
  kit::db::signed_in who;
  who.user = {row->id, kit::to_text((*row)["LogonName"]), kit::to_text((*row)["DisplayName"])};
  who.rights = prawa_konta(s, row->id);
  return who;
}

std::optional<kit::db::account_state> stan_konta(store& s, int64_t id, const ustawienia_kont& u) {
  const auto row = s.retrieve("AuthUser", id, "ID,PasswordHashHexa,NieAkt,GroupRights");
  if (!row || !aktywne(*row)) return std::nullopt;
  kit::db::account_state st;
  st.rights = prawa_konta(s, id);
  st.stamp = kit::to_text((*row)["PasswordHashHexa"]);
  if (const auto* g = std::get_if<int64_t>(&(*row)["GroupRights"]))
    if (const auto t = s.one_field_value("AuthGroup", "SessionTimeout", "id=?", {*g}))
      if (const auto* m = std::get_if<int64_t>(&*t); m && *m > 0) st.idle = std::chrono::minutes(*m);
  st.password_change_required = haslo_domyslne(u, s, id, st.stamp);
  return st;
}

}  // namespace

bool przygotuj_konta(store& server, const ustawienia_kont& ustawienia) {
  // Deactivating an account, by whatever tool edits the file, ends its remembered logins and
  // its mailed password: they must not sign in again once it is reactivated.
  if (!server.execute(
          "create trigger if not exists konto_wylaczone after update of NieAkt on AuthUser "
          "when coalesce(new.NieAkt, 0) <> 0 begin "
          "update AuthUser set HasloNowe = null, Inne = case when json_valid(Inne) then json_remove(Inne, '$.tokeny') "
          "end where ID = new.ID; end"))
    return false;
  // A server without letter templates gets the default one (a failure leaves the letters
  // panel with an empty list, not the server without accounts).
  dodaj_wzor_pisma(server);
  const auto jest = server.one_field_value("AuthUser", "ID", "1=1 order by id", {});
  if (jest && !kit::is_null(*jest)) return true;
  if (ustawienia.haslo_domyslne.empty()) return false;
  const int64_t admin = dodaj_grupe(server, "Admin");
  const int64_t user = dodaj_grupe(server, "User");
  if (admin <= 0 || user <= 0) return false;
  return dodaj_konto(server, "Admin", admin, ustawienia.haslo_domyslne) == konto_wspolne &&
         dodaj_konto(server, "User", user, ustawienia.haslo_domyslne) > 0;
}

int koszt_hasel(const ustawienia_kont& ustawienia) {
  const int n = kit::db::hash_iterations(ustawienia.haslo_domyslne);
  return n > 0 ? n : kit::db::password_iterations;
}

void dodaj_uslugi_logowania(kit::db::service_registry& registry, const ustawienia_kont& ustawienia) {
  using kit::db::http_verb;
  const auto k = std::make_shared<const logowanie>(ustawienia);
  registry.sign_in = [k](store& s, std::string_view login, std::string_view password,
                         const kit::db::unlocked_runner& unlocked) { return zaloguj(s, login, password, unlocked, *k); };
  registry.sign_in_remembered = [k](store& s, std::string_view login, std::string_view token) {
    return zaloguj(s, login, token, {}, *k, true);
  };
  registry.account_check = [k](store& s, int64_t id) { return stan_konta(s, id, k->ustawienia); };
  kit::db::method_options przed_zmiana;
  przed_zmiana.rights = prawo_konto;
  przed_zmiana.before_password_change = true;
  registry.add(
      "konto", http_verb::get, [k](request_ctx& ctx, store& s) { return konto(ctx, s, k->ustawienia); }, przed_zmiana);
  registry.add(
      "haslo_zmien", http_verb::put, [k](request_ctx& ctx, store& s) { return haslo_zmien(ctx, s, *k); }, przed_zmiana);
  registry.add(
      "token", http_verb::put, [k](request_ctx& ctx, store& s) { return token(ctx, s, *k); }, prawo_konto);
  dodaj_przypomnienie_hasla(registry, ustawienia);
}

void dodaj_uslugi_serwera(kit::db::service_registry& registry, const ustawienia_kont& ustawienia) {
  dodaj_uslugi_logowania(registry, ustawienia);
  dodaj_uslugi_konta(registry);
  dodaj_uslugi_dokumentow(registry, ustawienia.limit_konta);
  dodaj_uslugi_prawa(registry);
  dodaj_uslugi_notatek(registry);
  dodaj_uslugi_prac(registry);
}

}  // namespace dira
