#include "server/konta.h"

#include <openssl/rand.h>

#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/odpowiedzi.h"
#include "server/przypomnienie_hasla.h"
#include "server/uslugi_dokumenty.h"
#include "server/uslugi_konta.h"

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

call_result konto(const request_ctx& ctx, store& s, const ustawienia_kont& ustawienia) {
  const auto u = s.retrieve("AuthUser", ctx.user_id, "ID,LogonName,DisplayName,PasswordHashHexa");
  if (!u) return odmowa(404, "Not Found");
  auto out = kit::json::doc::object();
  auto root = out.root();
  root.set_int("ID", u->id);
  root.set_text("LogonName", kit::to_text((*u)["LogonName"]));
  root.set_text("DisplayName", kit::to_text((*u)["DisplayName"]));
  root.set_int("MainUser", wlasciciel_konta(s, u->id));
  root.set_bool("haslo_domyslne",
                (!ustawienia.haslo_domyslne.empty() && kit::to_text((*u)["PasswordHashHexa"]) == ustawienia.haslo_domyslne) ||
                    haslo_do_zmiany(s, u->id));
  root.set_text("wersja_dostepna", ustawienia.wersja_dostepna);
  root.set_bool("aktualizacja_wymagana", ustawienia.aktualizacja_wymagana);
  return {200, out.write()};
}

call_result haslo_zmien(const request_ctx& ctx, store& s) {
  auto body = kit::json::doc::parse(ctx.body);
  std::string haslo;
  if (body)
    if (auto n = body->root().find("haslo")) haslo = n->str().value_or("");
  if (haslo.size() < min_dlugosc_hasla) return odmowa(400, "Bad Request");
  const std::string hash = kit::db::hash_password(haslo);
  if (hash.empty() || !s.update_field("AuthUser", ctx.user_id, "PasswordHashHexa", hash) ||
      !ustaw_haslo_do_zmiany(s, ctx.user_id, false))
    return odmowa(500, "Not Stored");
  return {200, "1"};
}

constexpr size_t ile_tokenow = 5;

/// The stored hashes of the account's sign-in tokens (member "tokeny" of Inne).
std::vector<std::string> tokeny_konta(store& s, int64_t user_id) {
  std::vector<std::string> out;
  const auto inne = s.one_field_value("AuthUser", "Inne", "id=?", {user_id});
  if (!inne) return out;
  auto d = kit::json::doc::parse(kit::to_text(*inne));
  if (!d) return out;
  auto t = d->root().find("tokeny");
  if (!t || t->type() != kit::json::kind::array) return out;
  for (size_t i = 0; i < t->size(); ++i)
    if (auto h = t->at(i).str()) out.push_back(*h);
  return out;
}

/// A remembered login: a random token handed to the client once; only its hash is kept.
call_result token(const request_ctx& ctx, store& s) {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return odmowa(500, "Not Stored");
  static constexpr char hex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) {
    t += hex[b >> 4];
    t += hex[b & 15];
  }
  auto lista = tokeny_konta(s, ctx.user_id);
  lista.push_back(kit::db::hash_password(t, 1000));  // 256 random bits need no slow hash
  if (lista.size() > ile_tokenow) lista.erase(lista.begin(), lista.end() - ile_tokenow);
  auto inne = kit::json::doc::object();
  const auto stare = s.one_field_value("AuthUser", "Inne", "id=?", {ctx.user_id});
  if (stare)
    if (auto d = kit::json::doc::parse(kit::to_text(*stare)); d && d->root().type() == kit::json::kind::object)
      inne = std::move(*d);
  auto tablica = kit::json::doc::array();
  for (const auto& h : lista) tablica.root().push_back_text(h);
  inne.root().set("tokeny", tablica.root());
  if (!s.update_field("AuthUser", ctx.user_id, "Inne", inne.write())) return odmowa(500, "Not Stored");
  auto out = kit::json::doc::object();
  out.root().set_text("token", t);
  return {200, out.write()};
}

bool token_pasuje(store& s, std::string_view login, std::string_view haslo) {
  if (haslo.size() != 64 || !CanUserLog(s, login)) return false;
  const auto id = s.one_field_value("AuthUser", "ID", "logonname=?", {std::string(login)});
  if (!id || !std::holds_alternative<int64_t>(*id)) return false;
  for (const auto& h : tokeny_konta(s, std::get<int64_t>(*id)))
    if (kit::db::verify_password(haslo, h)) return true;
  return false;
}

}  // namespace

bool przygotuj_konta(store& server, const ustawienia_kont& ustawienia) {
  const auto jest = server.one_field_value("AuthUser", "ID", "1=1 order by id", {});
  if (jest && !kit::is_null(*jest)) return true;
  if (ustawienia.haslo_domyslne.empty()) return false;
  const int64_t admin = dodaj_grupe(server, "Admin");
  const int64_t user = dodaj_grupe(server, "User");
  if (admin <= 0 || user <= 0) return false;
  return dodaj_konto(server, "Admin", admin, ustawienia.haslo_domyslne) == konto_wspolne &&
         dodaj_konto(server, "User", user, ustawienia.haslo_domyslne) > 0;
}

void dodaj_uslugi_logowania(kit::db::service_registry& registry, const ustawienia_kont& ustawienia) {
  using kit::db::http_verb;
  registry.sign_in = [](store& s, std::string_view login, std::string_view password)
      -> std::optional<kit::db::signed_in> {
    auto who = zaloguj_konto(s, login, password);
    if (!who) who = zaloguj_nowym_haslem(s, login, password);
    if (!who && token_pasuje(s, login, password)) {
      const auto u = s.retrieve("AuthUser", "logonname=?", {std::string(login)}, "ID,LogonName,DisplayName");
      if (u) who = kit::db::signed_in{{u->id, kit::to_text((*u)["LogonName"]), kit::to_text((*u)["DisplayName"])}, 0};
    }
    if (!who) return std::nullopt;
    who->rights = prawa_konta(s, who->user.id);
    return who;
  };
  registry.add(
      "konto", http_verb::get, [ustawienia](request_ctx& ctx, store& s) { return konto(ctx, s, ustawienia); },
      prawo_konto);
  registry.add("haslo_zmien", http_verb::put, haslo_zmien, prawo_konto);
  registry.add("token", http_verb::put, token, prawo_konto);
  dodaj_przypomnienie_hasla(registry, ustawienia);
}

void dodaj_uslugi_serwera(kit::db::service_registry& registry, const ustawienia_kont& ustawienia) {
  dodaj_uslugi_logowania(registry, ustawienia);
  dodaj_uslugi_konta(registry);
  dodaj_uslugi_dokumentow(registry);
}

}  // namespace dira
