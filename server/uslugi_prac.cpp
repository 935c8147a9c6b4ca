/*
 * Keeps the works of an account and the file records that hang on them. Lists go through lista,
 * which builds its query from checked column names and writes the JSON itself; single records go
 * through rekord, which reads, changes and deletes on its own and leaves to a callback what a new
 * one needs. The account stands in MainUser, which is compared with ctx.user_id or set from it.
 * Adding a work may also raise a counter, in the same transaction as the new row.
 */
#include "server/uslugi_prac.h"

#include <charconv>
#include <functional>
#include <string>
#include <vector>

#include "kit/civil.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "server/konta.h"
#include "server/odpowiedzi.h"

namespace dira {
namespace {

using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::store;

constexpr std::string_view prace = "Robota";
constexpr std::string_view pliki = "DokumentOrg";

/// The columns a list names, in its order: the name the client wrote and the model's own
/// spelling; nothing when one is not a column (no other text reaches the query).
struct kolumna_listy {
  std::string nazwa, kolumna;
};
std::optional<std::vector<kolumna_listy>> kolumny_listy(const store& s, std::string_view tabela, std::string_view lista) {
  const auto* def = s.schema().find(tabela);
  std::vector<kolumna_listy> out;
  while (!lista.empty()) {
    const size_t przecinek = lista.find(',');
    std::string_view n = lista.substr(0, przecinek);
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    if (!n.empty()) {
      std::string k;
      if (kit::json::same_name(n, "id")) k = "ID";
      // Blob columns are passed over, so naming one ends like an unknown name: the whole list is
      // refused.
      for (const auto& c : def->columns)
        if (kit::json::same_name(c.name, n) && c.type != kit::db::col_type::blob) k = c.name;
      if (k.empty()) return std::nullopt;
      out.push_back({std::string(n), std::move(k)});
    }
    if (przecinek == std::string_view::npos) break;
    lista.remove_prefix(przecinek + 1);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Writes numbers and booleans bare, texts and dates quoted. A date below day 100 and anything
// else, the empty value included, become null.
void dopisz_wartosc(std::string& out, const kit::value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) {
    out += std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    out += kit::json::number_text(*d);
  } else if (const auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else if (const auto* t = std::get_if<std::string>(&v)) {
    kit::json::append_quoted(out, *t);
  } else if (const auto* dt = std::get_if<kit::date_time>(&v); dt && dt->days >= 100) {
    kit::json::append_quoted(out, kit::format_iso(kit::to_civil(*dt)));
  } else {
    out += "null";
  }
}

/// The account's rows of a table as a JSON array of the named columns.
call_result lista(request_ctx& ctx, store& s, std::string_view tabela, std::string_view where, kit::db::params p) {
  const auto kolumny = kolumny_listy(s, tabela, parametr(ctx, "F"));
  if (!kolumny) return odmowa(400, "Bad Request");
  std::string pola = "ID";
  // The model's spelling goes into the query; the client's own spelling becomes the key in the
  // answer.
  for (const auto& k : *kolumny) pola += "," + k.kolumna;
  auto kursor = s.fill_prepare(tabela, std::string(where) + " order by ID", p, pola);
  if (!kursor.valid()) return odmowa(500, "Not Read");
  const auto wzor = s.new_record(tabela);
  std::vector<int> gdzie;
  // The ID lies in r.id and not in r.v, which -1 marks. The positions are looked up once, on an
  // empty record, so the filled ones must keep their columns in the same places.
  for (const auto& k : *kolumny) gdzie.push_back(k.kolumna == "ID" ? -1 : wzor.index_of(k.kolumna));
  std::string out = "[";
  kit::db::record r;
  while (kursor.fill_one(r)) {
    out += out.size() > 1 ? ",{" : "{";
    for (size_t i = 0; i < kolumny->size(); ++i) {
      if (i) out += ",";
      kit::json::append_quoted(out, (*kolumny)[i].nazwa);
      out += ":";
      if (gdzie[i] < 0) out += std::to_string(r.id);
      else dopisz_wartosc(out, r.v[static_cast<size_t>(gdzie[i])]);
    }
    out += "}";
  }
  return {200, out + "]"};
}

int64_t liczba(const kit::value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  return 0;
}

/// The row, when it is the account's.
std::optional<kit::db::record> wlasny(store& s, std::string_view tabela, int64_t id, int64_t user) {
  if (id <= 0) return std::nullopt;
  auto r = s.retrieve(tabela, id);
  // Another account's row and a missing one both give nothing, so rekord answers 404 to either.
  if (!r || liczba((*r)["MainUser"]) != user) return std::nullopt;
  return r;
}

/// The account's option of the automatic numbering (the options record "opc" of Dane).
struct numeracja {
  bool wl = false, zera = false;
  std::string szablon;
};
numeracja opcje_numeracji(store& s, int64_t user) {
  // With no options record, or one that is not JSON, these defaults remain and numbering is off.
  numeracja n;
  const auto opc = s.one_field_value("Dane", "Opc", "(typ='opc') and (user=?) order by id", {user});
  const auto* tekst = opc ? std::get_if<std::string>(&*opc) : nullptr;
  auto d = tekst ? kit::json::doc::parse(*tekst) : std::nullopt;
  if (!d) return n;
  const auto wlaczone = [&](std::string_view nazwa) {
    const auto m = d->root().find(nazwa);
    if (!m) return false;
    // The number 1, true and the text "1" switch an option on; other values leave it off.
    if (const auto x = m->as_double()) return *x == 1.0;
    if (m->type() == kit::json::kind::boolean) return m->write() == "true";
    return kit::json::text_of(*m) == "1";
  };
  n.wl = wlaczone("org_wl");
  n.zera = wlaczone("org_zero");
  n.szablon = kit::json::text_of(d->root().find("org_szablon"));
  return n;
}

// The number replaces the first '#': "R/#/A" with 7 and zera gives "R/007/A". A template without
// '#' gets the number at its end. Numbers of three or more digits are neither padded nor cut.
std::string numer_z_szablonu(std::string_view szablon, int64_t n, bool zera) {
  std::string liczba = std::to_string(n);
  if (zera && liczba.size() < 3) liczba.insert(0, 3 - liczba.size(), '0');
  const size_t hash = szablon.find('#');
  if (hash == std::string_view::npos) return std::string(szablon) + liczba;
  return std::string(szablon.substr(0, hash)) + liczba + std::string(szablon.substr(hash + 1));
}

/// The next number of the template for the account, counted in the caller's transaction.
std::optional<int64_t> nastepny_numer(store& s, int64_t user, const std::string& szablon) {
  auto r = s.retrieve("RobotaNumer", "(MainUser=?) and (Szablon=?)", {user, szablon});
  if (!r) {
    auto nowy = s.new_record("RobotaNumer");
    nowy["MainUser"] = user;
    nowy["Szablon"] = szablon;
    // A template used for the first time starts at 1; each template has its own row, so going back
    // to an earlier one continues its old count.
    nowy["Numer"] = int64_t{1};
    if (s.add("RobotaNumer", nowy) <= 0) return std::nullopt;
    return 1;
  }
  // A stored 41 gives 42; an empty Numer counts as 0.
  const int64_t n = liczba((*r)["Numer"]) + 1;
  (*r)["Numer"] = n;
  if (!s.update("RobotaNumer", *r, "Numer")) return std::nullopt;
  return n;
}

/// GET, PUT and DELETE of one record of the account; `nowy` fills what a new one needs and
/// gives the answer, or a refusal.
call_result rekord(request_ctx& ctx, store& s, std::string_view tabela,
                   const std::function<std::optional<call_result>(kit::db::record&)>& nowy) {
  using kit::db::http_verb;
  if (ctx.verb == http_verb::get) {
    const auto r = wlasny(s, tabela, ctx.id, ctx.user_id);
    if (!r) return odmowa(404, "Not Found");
    return {200, kit::db::to_json(*r)};
  }
  if (ctx.verb == http_verb::del) {
    if (!wlasny(s, tabela, ctx.id, ctx.user_id)) return odmowa(404, "Not Found");
    return s.remove(tabela, ctx.id) ? call_result{200, {}} : odmowa(500, "Not Deleted");
  }
  if (ctx.id <= 0) {
    auto r = s.new_record(tabela);
    if (!kit::db::from_json(ctx.body, r)) return odmowa(400, "Bad Request");
    // These lines must follow from_json, because the body may have set the same fields: the id,
    // the account and the content are not the client's to choose here.
    r.id = 0;
    r["MainUser"] = ctx.user_id;
    if (const int i = r.index_of("Dok"); i >= 0) r.v[static_cast<size_t>(i)] = std::monostate{};
    // Begun before nowy, so that a raised counter and the new row are committed together. Of what
    // nowy returns, nothing means a failed write and a status other than 200 a refusal to pass on;
    // both leave before the commit.
    auto tx = s.db().begin();
    auto odpowiedz = nowy(r);
    if (!odpowiedz) return odmowa(500, "Not Stored");
    if (odpowiedz->status != 200) return *odpowiedz;
    if (!tx.commit()) return odmowa(500, "Not Stored");
    return *odpowiedz;
  }
  // A stored record: what the body names changes, the rest stays as the server has it.
  auto r = wlasny(s, tabela, ctx.id, ctx.user_id);
  if (!r) return odmowa(404, "Not Found");
  if (!kit::db::from_json(ctx.body, *r)) return odmowa(400, "Bad Request");
  // Set again after from_json, since the body may name another id or account.
  r->id = ctx.id;
  (*r)["MainUser"] = ctx.user_id;
  // MainUser, Dok and the modification stamp are left out of the update, so the values a body
  // gives for them are not stored.
  std::string pola;
  for (const auto& c : r->def->columns)
    if (c.name != "MainUser" && c.name != "Dok" && c.type != kit::db::col_type::mod_stamp)
      pola += (pola.empty() ? "" : ",") + c.name;
  return s.update(tabela, *r, pola) ? call_result{200, std::to_string(ctx.id)} : odmowa(500, "Not Stored");
}

call_result org_robota(request_ctx& ctx, store& s) {
  return rekord(ctx, s, prace, [&](kit::db::record& r) -> std::optional<call_result> {
    // With numbering on, the server's number replaces the NumerRoboty of the body; otherwise the
    // body's one stays and the answer has nothing after the bar, as in "15|".
    const auto n = opcje_numeracji(s, ctx.user_id);
    std::string numer;
    if (n.wl && !n.szablon.empty()) {
      const auto kolejny = nastepny_numer(s, ctx.user_id, n.szablon);
      if (!kolejny) return std::nullopt;
      numer = numer_z_szablonu(n.szablon, *kolejny, n.zera);
      r["NumerRoboty"] = numer;
    }
    const int64_t id = s.add(prace, r);
    if (id <= 0) return std::nullopt;
    return call_result{200, std::to_string(id) + "|" + numer};
  });
}

call_result org_dok(request_ctx& ctx, store& s) {
  return rekord(ctx, s, pliki, [&](kit::db::record& r) -> std::optional<call_result> {
    // A file record belongs to a work of the same account.
    if (!wlasny(s, prace, liczba(r["Robota"]), ctx.user_id)) return odmowa(403, "Forbidden");
    const int64_t id = s.add(pliki, r);
    if (id <= 0) return std::nullopt;
    return call_result{200, std::to_string(id)};
  });
}

kit::db::service_handler na_dokumencie(call_result (*handler)(request_ctx&, store&)) {
  return [handler](request_ctx& ctx, store& s) {
    // The request must name the table Dokument, although the records lie in the tables the
    // handlers pick themselves.
    if (!kit::json::same_name(ctx.table, "Dokument")) return odmowa(404, "Not Found");
    return handler(ctx, s);
  };
}

}  // namespace

void dodaj_uslugi_prac(kit::db::service_registry& registry) {
  using kit::db::http_verb;
  registry.add(
      "org_roboty", http_verb::get,
      [](request_ctx& ctx, store& s) { return lista(ctx, s, prace, "MainUser=?", {ctx.user_id}); }, prawo_konto);
  registry.add(
      "org_dokumenty", http_verb::get,
      [](request_ctx& ctx, store& s) {
        int64_t robota = 0;
        const std::string r = parametr(ctx, "R");
        const auto [koniec, ec] = std::from_chars(r.data(), r.data() + r.size(), robota);
        // The whole of R must be a number: an empty text, "5a" or one too large gets 400. The
        // account is bound beside it, so no R brings up rows of another account.
        if (ec != std::errc{} || koniec != r.data() + r.size()) return odmowa(400, "Bad Request");
        return lista(ctx, s, pliki, "(MainUser=?) and (Robota=?)", {ctx.user_id, robota});
      },
      prawo_konto);
  registry.add("org_robota", http_verb::get | http_verb::put | http_verb::del, na_dokumencie(org_robota), prawo_konto);
  registry.add("org_dok", http_verb::get | http_verb::put | http_verb::del, na_dokumencie(org_dok), prawo_konto);
}

}  // namespace dira
