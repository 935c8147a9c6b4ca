/*
 * Serves records of the table Dane, found by row id or by their name Typ and account User, and
 * also holds two account rules: who owns an account's shared records and who may sign in. Reading
 * takes two steps: the parameters or wolno_czytac settle whose record is looked up, then
 * dla_czytajacego cuts down an option record that belongs to somebody else. Writing goes through
 * zapisz_rekord, which looks for a row to overwrite before it adds one.
 */
#include "server/uslugi_konta.h"

#include <charconv>
#include <regex>
#include <string>

#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/odpowiedzi.h"

namespace dira {
namespace {

using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::store;

constexpr std::string_view tabela = "Dane";
constexpr std::string_view typ_opcji = "opc";

call_result odpowiedz_id(int64_t id) { return {200, std::to_string(id)}; }

// Takes a whole decimal number and nothing else: "12" gives 12, while an empty text, "12x" or a
// number beyond int64_t gives nothing.
std::optional<int64_t> liczba(std::string_view text) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

bool na_tabeli_dane(const request_ctx& ctx) { return kit::json::same_name(ctx.table, tabela); }

/// The record of that name and user, or an empty one (ID 0) when there is none.
kit::db::record rekord_lub_pusty(store& s, std::string_view typ, int64_t user) {
  // Ordered by id, so that a name stored twice is settled by the row order; zapisz_rekord searches
  // with the same condition and order, so reading and writing meet the same row.
  if (auto r = s.retrieve(tabela, "(typ=?) and (user=?) order by id", {std::string(typ), user})) return *r;
  return s.new_record(tabela);
}

/// Adds r, or overwrites the row that already holds its name and user; the row id, 0 on failure.
int64_t zapisz_rekord(store& s, kit::db::record& r, std::string_view typ, int64_t user) {
  // Name and user come from the arguments and replace what the body said, so the caller's checks
  // decide where the record lands.
  r["Typ"] = std::string(typ);
  r["User"] = user;
  const auto istniejacy = s.one_field_value(tabela, "ID", "(typ=?) and (user=?) order by id", {std::string(typ), user});
  if (istniejacy && std::holds_alternative<int64_t>(*istniejacy)) {
    r.id = std::get<int64_t>(*istniejacy);
    return s.update(tabela, r) ? r.id : 0;
  }
  r.id = 0;
  return s.add(tabela, r);
}

bool tablica(std::string_view body) {
  const auto first = body.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && body[first] == '[';
}

/// What the caller may see of a record: another account's option record holds that account's
/// own settings; of the shared account's one only the map symbols ("symb") are everyone's.
kit::db::record dla_czytajacego(store& s, kit::db::record r, int64_t czytajacy) {
  if (!kit::json::same_name(kit::to_text(r["Typ"]), typ_opcji) || user_rekordu(r) == czytajacy) return r;
  auto out = s.new_record(tabela);
  if (user_rekordu(r) != konto_wspolne) return out;
  out.id = r.id;
  out["Typ"] = r["Typ"];
  out["User"] = r["User"];
  // Only "symb" is copied into a fresh object; an Opc that is no JSON object, or has no "symb",
  // gives an object without members.
  auto opc = kit::json::doc::object();
  if (auto d = kit::json::doc::parse(kit::to_text(r["Opc"])); d && d->root().type() == kit::json::kind::object)
    if (const auto symb = d->root().find("symb")) opc.root().set("symb", *symb);
  out["Opc"] = opc.write();
  return out;
}

call_result opc_get(request_ctx& ctx, store& s) {
  const std::string nazwa = parametr(ctx, "O");
  if (nazwa.empty()) {
    auto r = rekord_lub_pusty(s, typ_opcji, ctx.user_id);
    if (r.id == 0) {
      r["Typ"] = std::string(typ_opcji);
      r["User"] = ctx.user_id;
      r["Opc"] = std::string("{}");
    }
    return {200, kit::db::to_json(r)};
  }
  // Any D other than "1" means the owner. The name "opc" given in O still passes through
  // dla_czytajacego, so it shows no more than the rule there allows.
  const int64_t user = parametr(ctx, "D") == "1" ? konto_wspolne : wlasciciel_konta(s, ctx.user_id);
  return {200, kit::db::to_json(dla_czytajacego(s, rekord_lub_pusty(s, nazwa, user), ctx.user_id))};
}

call_result opc_put(request_ctx& ctx, store& s) {
  auto r = s.new_record(tabela);
  if (!kit::db::from_json(ctx.body, r)) return odmowa(400, "Bad Request");
  // The shape of the body chooses the target: a bare object becomes the caller's own option
  // record, whatever Typ and User it holds; an array is a named record of the owner.
  if (!tablica(ctx.body)) {
    const int64_t id = zapisz_rekord(s, r, typ_opcji, ctx.user_id);
    return id > 0 ? odpowiedz_id(id) : odmowa(500, "Not Stored");
  }
  const std::string nazwa = kit::to_text(r["Typ"]);
  // The option record goes through the bare form only, so that no account can write its
  // owner's options under the owner's id.
  if (nazwa.empty() || kit::json::same_name(nazwa, typ_opcji)) return odmowa(400, "Bad Request");
  const int64_t wlasciciel = wlasciciel_konta(s, ctx.user_id);
  const int64_t user = user_rekordu(r);
  // A User of 0 counts as not given. The record is stored under the owner, so accounts with the
  // same MainUser share it.
  if (user != 0 && user != wlasciciel) return odmowa(403, "Forbidden");
  const int64_t id = zapisz_rekord(s, r, nazwa, wlasciciel);
  return id > 0 ? odpowiedz_id(id) : odmowa(500, "Not Stored");
}

bool wolno_czytac(store& s, const request_ctx& ctx, int64_t user) {
  return user == ctx.user_id || user == konto_wspolne || user == wlasciciel_konta(s, ctx.user_id);
}

struct warunek_dane {
  int64_t user = 0;
  std::string typ;
};

/// "U" and "T", or the one condition form older clients send as "S".
std::optional<warunek_dane> warunek(const request_ctx& ctx) {
  if (const std::string s = parametr(ctx, "S"); !s.empty()) {
    // "(user=5) and (typ='abc')" gives 5 and abc, which are later bound as values; the text itself
    // never becomes part of a query. At most 18 digits fit in int64_t, so liczba cannot fail on
    // the match below.
    static const std::regex forma(R"(^\s*\(\s*user\s*=\s*(\d{1,18})\s*\)\s+and\s+\(\s*typ\s*=\s*'([^']*)'\s*\)\s*$)",
                                  std::regex::icase);
    std::smatch m;
    if (!std::regex_match(s, m, forma)) return std::nullopt;
    return warunek_dane{*liczba(m[1].str()), m[2].str()};
  }
  const auto user = liczba(parametr(ctx, "U"));
  const std::string typ = parametr(ctx, "T");
  if (!user || typ.empty()) return std::nullopt;
  return warunek_dane{*user, typ};
}

call_result dane1_get(request_ctx& ctx, store& s) {
  if (ctx.id > 0) {
    auto r = s.retrieve(tabela, ctx.id);
    // By id, a record the caller may not read looks like a missing one; by condition, where the
    // caller named the user, the answer is 403.
    if (!r || !wolno_czytac(s, ctx, user_rekordu(*r))) return {200, kit::db::to_json(s.new_record(tabela))};
    return {200, kit::db::to_json(dla_czytajacego(s, std::move(*r), ctx.user_id))};
  }
  const auto w = warunek(ctx);
  if (!w) return odmowa(400, "Bad Request");
  if (!wolno_czytac(s, ctx, w->user)) return odmowa(403, "Forbidden");
  return {200, kit::db::to_json(dla_czytajacego(s, rekord_lub_pusty(s, w->typ, w->user), ctx.user_id))};
}

kit::db::service_handler na_dane(call_result (*handler)(request_ctx&, store&)) {
  return [handler](request_ctx& ctx, store& s) {
    if (!na_tabeli_dane(ctx)) return odmowa(404, "Not Found");
    return handler(ctx, s);
  };
}

}  // namespace

void dodaj_uslugi_konta(kit::db::service_registry& registry) {
  using kit::db::http_verb;
  registry.add("opc", http_verb::get | http_verb::put, [](request_ctx& ctx, store& s) {
    if (!na_tabeli_dane(ctx)) return odmowa(404, "Not Found");
    return ctx.verb == http_verb::get ? opc_get(ctx, s) : opc_put(ctx, s);
  });
  registry.add("dane1", http_verb::get, na_dane(dane1_get));
}

int64_t wlasciciel_konta(store& server, int64_t user_id) {
  if (user_id <= 0) return user_id;
  // Goes one step only: when 7 has MainUser 3 and 3 has MainUser 2, the owner of 7 is 3. A missing
  // account or an empty MainUser gives the id back unchanged.
  const auto main = server.one_field_value("AuthUser", "MainUser", "id=?", {user_id});
  if (main)
    if (const auto* i = std::get_if<int64_t>(&*main); i && *i > 0) return *i;
  return user_id;
}

std::optional<kit::db::signed_in> zaloguj_konto(store& server, std::string_view login, std::string_view password) {
  // The activity test comes before the password is looked at. Every failure gives the same empty
  // result, so the caller cannot tell an unknown login from a wrong password.
  if (!CanUserLog(server, login)) return std::nullopt;
  const auto row = server.retrieve("AuthUser", "logonname=?", {std::string(login)}, "ID,LogonName,DisplayName,PasswordHashHexa");
  if (!row) return std::nullopt;
  if (!kit::db::verify_password(password, kit::to_text((*row)["PasswordHashHexa"]))) return std::nullopt;
  kit::db::signed_in who;
  who.user.id = row->id;
  who.user.logon = kit::to_text((*row)["LogonName"]);
  who.user.display = kit::to_text((*row)["DisplayName"]);
  return who;
}

}  // namespace dira
