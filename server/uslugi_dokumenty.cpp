/*
 * Lists documents, stores their descriptive fields and moves their contents as raw bytes, each
 * under the rights of the calling account. A request first passes a check of its table name; the
 * handler then decides by verb and by the row's User. Fields and content travel apart: dokument1
 * drops Dok from what it stores and blob writes no other column, so a new document is first added
 * through dokument1, whose answered id blob then needs. Client text reaches a query as a bound
 * value or as a column name matched against the model.
 */
#include "server/uslugi_dokumenty.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "server/konta.h"
#include "server/odpowiedzi.h"
#include "server/uslugi_konta.h"
#include "server/uslugi_szablonow.h"

namespace dira {
namespace {

using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::store;

constexpr std::string_view tabela = "Dokument";
/// Every column but the content Dok, which travels only through "blob".
constexpr std::string_view pola_bez_tresci =
    "ID,User,Time,Nazwa,Typ,Data,Data_mod,Dane,Grupa,Data_dok,Link,minVer,Visible,NazwaPliku,Active";

bool admin(const request_ctx& ctx) { return (ctx.rights & prawo_admin) != 0; }

// Reading rule: an administrator sees all, others their own documents, the shared account's and
// those of their MainUser. It is wider than the writing rule in dokument1 and blob, which asks for
// the owner or an administrator. The MainUser query stands last, so it runs only when the cheaper
// tests fail.
bool widoczny(store& s, const request_ctx& ctx, int64_t user) {
  return admin(ctx) || user == ctx.user_id || user == konto_wspolne || user == wlasciciel_konta(s, ctx.user_id);
}

/// The model's spelling of a Dokument column named by a client; "" when there is none.
std::string kolumna(const store& s, std::string_view name) {
  const auto* def = s.schema().find(tabela);
  if (kit::json::same_name(name, "id")) return "ID";
  for (const auto& c : def->columns)
    if (kit::json::same_name(c.name, name)) return c.name;
  return {};
}

// Turns the list into quoted column names: "Nazwa, ,id" gives "Nazwa","ID", with blanks and empty
// items skipped. An empty list gives an empty text, meaning no order; an unknown name or Dok gives
// nothing. A direction is not understood, so "Nazwa desc" is refused as an unknown column.
std::optional<std::string> porzadek(const store& s, std::string_view lista) {
  std::string out;
  while (!lista.empty()) {
    const size_t comma = lista.find(',');
    std::string_view item = lista.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) {
      const std::string c = kolumna(s, item);
      if (c.empty() || c == "Dok") return std::nullopt;
      out += (out.empty() ? "\"" : ",\"") + c + "\"";
    }
    if (comma == std::string_view::npos) break;
    lista.remove_prefix(comma + 1);
  }
  return out;
}

call_result dokumenty(request_ctx& ctx, store& s) {
  std::string where = "(typ=?)";
  // Values are bound by position, so each condition below must push its values in the order in
  // which its question marks join where.
  kit::db::params p{parametr(ctx, "TYP")};
  const int64_t wlasciciel = wlasciciel_konta(s, ctx.user_id);
  const std::string u = parametr(ctx, "U");
  if (u == "1") {
    where += " and (user=?)";
    p.push_back(konto_wspolne);
  } else if (u == "2") {
    where += " and (user in (?,?,?))";
    p.insert(p.end(), {konto_wspolne, ctx.user_id, wlasciciel});
  } else if (u == "3") {
    where += " and (user in (?,?))";
    p.insert(p.end(), {ctx.user_id, wlasciciel});
  } else if (u == "4") {
    // "4" adds no condition on the user, so the rows of all accounts match.
    if (!admin(ctx)) return odmowa(403, "Forbidden");
  } else {
    return odmowa(400, "Bad Request");
  }
  const std::string g = parametr(ctx, "G");
  if (g == "pusta") {
    where += " and (coalesce(grupa,'')='')";
  } else if (!g.empty()) {
    where += " and (grupa=?)";
    p.push_back(g);
  }
  const std::string b = parametr(ctx, "B");
  std::string grupowanie;
  if (!b.empty()) {
    grupowanie = kolumna(s, b);
    // An unknown name leaves grupowanie empty and is refused here too.
    if (grupowanie != "Grupa" && grupowanie != "Typ") return odmowa(400, "Bad Request");
    where += " group by \"" + grupowanie + "\"";
  }
  const auto order = porzadek(s, parametr(ctx, "O"));
  if (!order) return odmowa(400, "Bad Request");
  if (!order->empty()) where += " order by " + *order;

  const std::string pola = grupowanie.empty() ? std::string(pola_bez_tresci) : "ID," + grupowanie;
  auto kursor = s.fill_prepare(tabela, where, p, pola);
  if (!kursor.valid()) return odmowa(400, "Bad Request");
  std::string out = "[";
  kit::db::record r;
  while (kursor.fill_one(r)) {
    if (out.size() > 1) out += ",";
    out += kit::db::to_json(r);
  }
  return {200, out + "]"};
}

call_result dokument1(request_ctx& ctx, store& s) {
  if (ctx.verb == kit::db::http_verb::del) return usun_dokument(ctx, s);
  if (ctx.verb == kit::db::http_verb::get) {
    auto r = ctx.id > 0 ? s.retrieve(tabela, ctx.id, pola_bez_tresci) : std::nullopt;
    // A hidden document gets the same empty record as a missing one, so the answer does not tell
    // that the id exists.
    if (!r || !widoczny(s, ctx, user_rekordu(*r))) return {200, kit::db::to_json(s.new_record(tabela))};
    return {200, kit::db::to_json(*r)};
  }
  auto r = s.new_record(tabela);
  if (!kit::db::from_json(ctx.body, r)) return odmowa(400, "Bad Request");
  r.v[static_cast<size_t>(r.index_of("Dok"))] = std::monostate{};  // content only through "blob"
  // The kind in the body is checked here and the stored kind further down, so an ordinary account
  // can neither turn a document into an entry of the shared list nor change an entry that is
  // there.
  const bool lista_uslug = kit::json::same_name(kit::to_text(r["Typ"]), typ_listy_uslug);
  if (lista_uslug && !admin(ctx)) return odmowa(403, "Forbidden");
  if (ctx.id <= 0) {
    r.id = 0;
    // The shared list is everyone's, whoever of the administrators writes it.
    r["User"] = lista_uslug ? konto_wspolne : ctx.user_id;
    const int64_t id = s.add(tabela, r);
    return id > 0 ? call_result{200, std::to_string(id)} : odmowa(500, "Not Stored");
  }
  const auto stary = s.retrieve(tabela, ctx.id, "ID,User,Typ");
  if (!stary) return odmowa(404, "Not Found");
  if (!admin(ctx) && user_rekordu(*stary) != ctx.user_id) return odmowa(403, "Forbidden");
  // An entry of the list is not taken out of it by another kind either.
  if (!admin(ctx) && kit::json::same_name(kit::to_text((*stary)["Typ"]), typ_listy_uslug)) return odmowa(403, "Forbidden");
  r.id = ctx.id;
  r["User"] = user_rekordu(*stary);
  // The column list leaves out User and Dok: a change neither moves the document to another
  // account nor clears its content, although r holds an empty Dok.
  return s.update(tabela, r, "Nazwa,Typ,Data,Data_mod,Dane,Grupa,Data_dok,Link,minVer,Visible,NazwaPliku,Active")
             ? call_result{200, std::to_string(ctx.id)}
             : odmowa(500, "Not Stored");
}

/// Bytes the account's documents and their kept versions take on the server.
uint64_t zajete(store& s, int64_t user) {
  uint64_t razem = 0;
  // The first sum counts current contents, the second the kept versions, found through the User of
  // their document. A query that fails or gives no integer adds nothing to the total.
  for (const char* sql : {"select coalesce(sum(length(Dok)),0) from Dokument where User=?",
                          "select coalesce(sum(length(w.Dok)),0) from DokumentWersja w join Dokument d on "
                          "d.ID=w.Dokument where d.User=?"})
    if (const auto t = s.execute_list(sql, {user}); t && !t->rows.empty() && !t->rows[0].empty())
      if (const auto* n = std::get_if<int64_t>(&t->rows[0][0])) razem += static_cast<uint64_t>(*n);
  return razem;
}

call_result blob(request_ctx& ctx, store& s, uint64_t limit) {
  if (ctx.verb == kit::db::http_verb::del) return usun_tresc(ctx, s);
  const auto r = s.retrieve(tabela, ctx.id, "ID,User");
  if (!r) return odmowa(404, "Not Found");
  if (ctx.verb == kit::db::http_verb::get) {
    if (!widoczny(s, ctx, user_rekordu(*r))) return odmowa(404, "Not Found");
    if (ctx.answer_to_file) {
      // Handed out from a file a piece at a time: a slow reader pins no memory.
      const int fd = plik_odpowiedzi();
      if (fd < 0) return odmowa(500, "Not Read");
      if (!s.read_blob(tabela, ctx.id, "Dok", fd)) {
        ::close(fd);
        return odmowa(404, "Not Found");
      }
      // From here the descriptor belongs to the answer, so it is not closed in this function as it
      // is after a failed read.
      ctx.answer_fd = fd;
      return {200, {}};
    }
    const auto b = s.retrieve_blob(tabela, ctx.id, "Dok");
    if (!b) return odmowa(404, "Not Found");
    return {200, std::string(reinterpret_cast<const char*>(b->data()), b->size())};
  }
  if (!admin(ctx) && user_rekordu(*r) != ctx.user_id) return odmowa(403, "Forbidden");
  const bool z_pliku = ctx.body_fd >= 0;
  // With a limit of 100 and 70 bytes taken, 30 more pass and 31 are refused. The present content
  // is not subtracted, and an administrator's upload counts against the document's owner.
  const uint64_t rozmiar = z_pliku ? ctx.body_size : ctx.body.size();
  // The kept version counts too, until it is the oldest of its document and goes.
  if (limit > 0 && zajete(s, user_rekordu(*r)) + rozmiar > limit) return odmowa(413, msg_limit_konta);
  // zachowaj_wersje must run before the write, which replaces the content it keeps. Both stand in
  // one transaction, and 201 is answered only after its commit.
  auto tx = s.db().begin();
  if (z_pliku) {
    if (!zachowaj_wersje(s, ctx.id, ctx.body_fd, ctx.body_size) ||
        !s.write_blob(tabela, ctx.id, "Dok", ctx.body_fd, ctx.body_size) || !tx.commit())
      return odmowa(500, "Not Stored");
    return {201, {}};
  }
  const auto* p = reinterpret_cast<const std::byte*>(ctx.body.data());
  if (!zachowaj_wersje(s, ctx.id, ctx.body) || !s.update_blob(tabela, ctx.id, "Dok", std::span(p, ctx.body.size())) ||
      !tx.commit())
    return odmowa(500, "Not Stored");
  return {201, {}};
}

// Wraps a handler so that a request naming another table gets 404 before the handler runs; the
// handlers then use the constant tabela and not the name from the request.
kit::db::service_handler na_dokumencie(call_result (*handler)(request_ctx&, store&)) {
  return [handler](request_ctx& ctx, store& s) {
    if (!kit::json::same_name(ctx.table, tabela)) return odmowa(404, "Not Found");
    return handler(ctx, s);
  };
}

}  // namespace

void dodaj_uslugi_dokumentow(kit::db::service_registry& registry, uint64_t limit_konta) {
  using kit::db::http_verb;
  registry.add("dokumenty", http_verb::get, na_dokumencie(dokumenty), prawo_konto);
  registry.add("dokument1", http_verb::get | http_verb::put | http_verb::del, na_dokumencie(dokument1), prawo_konto);
  // The content is taken as raw bytes, streamed, and held to 256 << 20 = 268435456 bytes per
  // request, apart from the account's limit checked in blob.
  kit::db::method_options tresc;
  tresc.rights = prawo_konto;
  tresc.raw_body = true;
  tresc.max_body = max_dokument;
  tresc.stream_body = true;
  // A lambda of its own, since blob takes limit_konta as a third argument and so does not fit
  // na_dokumencie; it repeats the table check.
  registry.add(
      "blob", http_verb::get | http_verb::put | http_verb::del,
      [limit_konta](request_ctx& ctx, store& s) {
        if (!kit::json::same_name(ctx.table, tabela)) return odmowa(404, "Not Found");
        return blob(ctx, s, limit_konta);
      },
      tresc);
  dodaj_uslugi_wersji(registry);
}

}  // namespace dira
