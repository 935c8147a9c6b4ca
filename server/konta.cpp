#include "server/konta.h"

#include "kit/json/doc.h"
#include "server/uslugi_dokumenty.h"
#include "server/uslugi_konta.h"

namespace dira {
namespace {

using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::store;

constexpr size_t min_dlugosc_hasla = 6;

call_result odmowa(int status, std::string_view text) { return {status, kit::db::error_body(status, text)}; }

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
                !ustawienia.haslo_domyslne.empty() && kit::to_text((*u)["PasswordHashHexa"]) == ustawienia.haslo_domyslne);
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
  if (hash.empty() || !s.update_field("AuthUser", ctx.user_id, "PasswordHashHexa", hash))
    return odmowa(500, "Not Stored");
  return {200, "1"};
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
    if (!who) return std::nullopt;
    who->rights = prawa_konta(s, who->user.id);
    return who;
  };
  registry.add(
      "konto", http_verb::get, [ustawienia](request_ctx& ctx, store& s) { return konto(ctx, s, ustawienia); },
      prawo_konto);
  registry.add("haslo_zmien", http_verb::put, haslo_zmien, prawo_konto);
}

void dodaj_uslugi_serwera(kit::db::service_registry& registry, const ustawienia_kont& ustawienia) {
  dodaj_uslugi_logowania(registry, ustawienia);
  dodaj_uslugi_konta(registry);
  dodaj_uslugi_dokumentow(registry);
}

}  // namespace dira
