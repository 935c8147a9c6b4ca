/*
 * Answers the price register's four named requests and prepares that server's tables and first
 * account. Each handler first asks for the register right, which the registration itself does not
 * check. A filter in the request body becomes an SQL condition with its bound values, and the
 * count and the page query share that condition, so both choose the same rows. Handlers keep no
 * state between calls: the caller brings the last row ID it received to get the next page.
 */
#include "server/uslugi_rcn.h"

#include <charconv>
#include <cmath>
#include <string>

#include "kit/db/array_codec.h"
#include "kit/json/doc.h"
#include "price_register/filtr_rcn.h"
#include "price_register/plik_rcn.h"
#include "server/konta.h"
#include "server/uslugi_prawa.h"

namespace dira {

namespace {

using kit::db::call_result;

// The columns a page gives, whatever the caller would like: no other column is ever read.
constexpr const char* kolumny[] = {"ID", "TId", "Teryt", "Data", "Attr", "X", "Y", "Tag", "DataImp", "GML_id", "Woj", "Pow", "Gmi"};

// A refusal carries its reason as JSON, {"blad": "..."}, beside the HTTP status, so a caller can
// show the text as it stands.
call_result blad(int status, const std::string& tekst) {
  auto d = kit::json::doc::object();
  d.root().set_text("blad", tekst);
  return {status, d.write()};
}

// Asked anew on each request through the account's group, so a right added to or taken from the
// group counts from the next call.
bool ma_prawo(kit::db::request_ctx& ctx, kit::db::store& s) {
  return konto_ma_prawo(s, ctx.user_id, prawo_rejestru_cen);
}

// The JSON type follows the type stored in the row, not the column: integers and doubles stay
// numbers, null stays null, and the rest goes out as text. The node is passed by value but writes
// into the caller's document.
void ustaw(kit::json::node o, const char* nazwa, const kit::value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) o.set_int(nazwa, *i);
  else if (const auto* d = std::get_if<double>(&v)) o.set_double(nazwa, *d);
  else if (kit::is_null(v)) o.set_null(nazwa);
  else o.set_text(nazwa, kit::to_text(v));
}

// Gives nullopt when the query fails, which callers answer with 500; a filter that matches nothing
// gives 0, a valid count.
std::optional<int64_t> policz(kit::db::store& s, const warunek_rcn& w) {
  const auto t = s.execute_list("select count(*) from ObjRCN where " + w.sql, w.p);
  if (!t || t->rows.empty()) return std::nullopt;
  const auto* n = std::get_if<int64_t>(&t->rows[0][0]);
  return n ? std::optional<int64_t>(*n) : std::nullopt;
}

call_result liczba(kit::db::request_ctx& ctx, kit::db::store& s) {
  if (!ma_prawo(ctx, s)) return blad(403, "Brak uprawnień do rejestru cen.");
  const auto f = filtr_z_json(ctx.body);
  if (!f) return blad(400, f.error().text);
  const auto n = policz(s, warunek(*f));
  if (!n) return blad(500, s.db().last_error());
  auto d = kit::json::doc::object();
  d.root().set_int("liczba", *n);
  return {200, d.write()};
}

call_result transakcje(kit::db::request_ctx& ctx, kit::db::store& s) {
  if (!ma_prawo(ctx, s)) return blad(403, "Brak uprawnień do rejestru cen.");
  auto zapytanie = kit::json::doc::parse(ctx.body);
  // The body must be an object, since the filter and the page bounds are looked up in it by name.
  if (!zapytanie || zapytanie->root().type() != kit::json::kind::object) return blad(400, "Nieprawidłowe zapytanie.");
  const auto fj = zapytanie->root().find("filtr");
  // A missing "filtr" is passed on as empty text, so filtr_z_json decides whether that is
  // acceptable.
  const auto f = filtr_z_json(fj ? fj->write() : std::string());
  if (!f) return blad(400, f.error().text);
  const auto po = zapytanie->root().find("po_id");
  const auto ile_j = zapytanie->root().find("ile");
  // An absent "po_id" means the start of the register (0); one that is present but not an integer
  // becomes -1 and is refused below.
  const int64_t po_id = po ? po->as_int().value_or(-1) : 0;
  // The same scheme for the page size: absent gives 1000, unreadable gives 0, which is out of
  // range.
  const int64_t ile = ile_j ? ile_j->as_int().value_or(0) : 1000;
  if (po_id < 0 || ile < 1 || ile > rcn_strona_max) return blad(400, "Nieprawidłowa strona.");
  auto w = warunek(*f);
  // Counts all rows the filter chooses, not just this page, so the limit holds for the whole
  // download. It must run before the page values are added to w.p, because its query has no
  // placeholders for them.
  const auto n = policz(s, w);
  if (!n) return blad(500, s.db().last_error());
  if (*n > limit_pobierania) return blad(413, msg_za_duzo_danych(*n));

  std::string pola;
  // The select list is built from the same array that names the JSON members, so column c of a row
  // belongs to kolumny[c].
  for (const char* k : kolumny) pola += std::string(pola.empty() ? "" : ",") + k;
  w.p.push_back(po_id);
  // One row more than asked for, only to learn whether another page follows. With "ile" 1000 and
  // 1001 rows read, 1000 are sent and "koniec" is false; with 1000 or fewer read it is true.
  w.p.push_back(ile + 1);
  // The parentheses keep an "or" inside the filter from slipping past the ID bound. The page
  // values come last in the text, in the order they were pushed.
  const auto t = s.execute_list("select " + pola + " from ObjRCN where (" + w.sql + ") and ID>? order by ID limit ?", w.p);
  if (!t) return blad(500, s.db().last_error());
  auto out = kit::json::doc::object();
  auto wiersze = kit::json::doc::array();
  for (size_t r = 0; r < t->rows.size() && static_cast<int64_t>(r) < ile; ++r) {
    auto o = kit::json::doc::object();
    for (size_t c = 0; c < std::size(kolumny); ++c) ustaw(o.root(), kolumny[c], t->rows[r][c]);
    wiersze.root().push_back(o.root());
  }
  out.root().set("wiersze", wiersze.root());
  out.root().set_bool("koniec", static_cast<int64_t>(t->rows.size()) <= ile);
  return {200, out.write()};
}

call_result powiaty(kit::db::request_ctx& ctx, kit::db::store& s) {
  if (!ma_prawo(ctx, s)) return blad(403, "Brak uprawnień do rejestru cen.");
  const auto t = s.execute_list("select Teryt, Woj, Nazwa, LTrans, Data, DataLastTrans from PowiatRCN order by Woj, Nazwa");
  if (!t) return blad(500, s.db().last_error());
  // Must list the columns in the order of the select above, as they are paired by position.
  constexpr const char* nazwy[] = {"Teryt", "Woj", "Nazwa", "LTrans", "Data", "DataLastTrans"};
  auto lista = kit::json::doc::array();
  for (const auto& r : t->rows) {
    auto o = kit::json::doc::object();
    for (size_t c = 0; c < std::size(nazwy); ++c) ustaw(o.root(), nazwy[c], r[c]);
    lista.root().push_back(o.root());
  }
  auto out = kit::json::doc::object();
  out.root().set("powiaty", lista.root());
  return {200, out.write()};
}

call_result obrys(kit::db::request_ctx& ctx, kit::db::store& s) {
  if (!ma_prawo(ctx, s)) return blad(403, "Brak uprawnień do rejestru cen.");
  const auto it = ctx.query.find("idd");
  if (it == ctx.query.end() || it->second.size() <= 13) return blad(400, "Nieprawidłowy identyfikator.");
  // When several outlines share the identifier, the one with the lowest ID is given, so repeated
  // calls agree.
  const auto t = s.execute_list("select X, Y from DzRCN where Idd=? order by ID limit 1", {it->second});
  if (!t) return blad(500, s.db().last_error());
  if (t->rows.empty()) return blad(404, "Brak obrysu.");
  // The arrays as JSON numbers in their shortest exact form.
  std::string out = "{";
  // The number c is both the column's place in the row and the sign that a comma is due before
  // "Y".
  for (const auto& [c, nazwa] : {std::pair{size_t{0}, "X"}, {size_t{1}, "Y"}}) {
    out += std::string(c ? "," : "") + "\"" + nazwa + "\":[";
    // A column that is no blob, or one that does not decode, leaves an empty array; the answer is
    // still valid JSON.
    if (const auto* b = std::get_if<kit::blob>(&t->rows[0][c]))
      if (const auto v = kit::db::decode_doubles(*b))
        for (size_t i = 0; i < v->size(); ++i) {
          // Enough for either form: a double's shortest text takes at most 24 characters, a whole
          // number below 1e15 at most 16 with its sign.
          char buf[32];
          const double x = (*v)[i];
          // Whole coordinates as whole numbers ("600000", not "6e+05").
          const auto k = std::abs(x) < 1e15 && x == std::floor(x)
                             ? std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x))
                             : std::to_chars(buf, buf + sizeof buf, x);
          out += (i ? "," : "") + std::string(buf, k.ptr);
        }
    out += "]";
  }
  out += "}";
  return {200, out};
}

}  // namespace

kit::db::model model_serwera_rcn() {
  auto m = model_rcn_serwera();
  // Only the outline table is taken from the second model; its other tables stay out of the
  // server's file.
  for (const auto& t : model_dzrcn().tables)
    if (t.name == "DzRCN") m.tables.push_back(t);
  return m;
}

bool przygotuj_konta_rcn(kit::db::store& server, const ustawienia_kont& ustawienia) {
  // Any existing account ends the work here, so calling this at each start changes nothing on a
  // server already in use.
  const auto jest = server.one_field_value("AuthUser", "ID", "1=1 order by id", {});
  if (jest && !kit::is_null(*jest)) return true;
  if (ustawienia.haslo_domyslne.empty()) return false;
  auto g = server.new_record("AuthGroup");
  g["Ident"] = std::string("Admin");
  g["AccessRights"] = std::string(prawo_rejestru_cen);
  // The group goes in first because the account's GroupRights needs its new ID.
  const auto grupa = server.add("AuthGroup", g);
  if (grupa <= 0) return false;
  auto u = server.new_record("AuthUser");
  u["LogonName"] = std::string("Admin");
  u["GroupRights"] = grupa;
  // Stored unchanged, so the setting must already have the form this column holds.
  u["PasswordHashHexa"] = ustawienia.haslo_domyslne;
  return server.add("AuthUser", u) > 0;
}

void dodaj_uslugi_rcn(kit::db::service_registry& registry) {
  // The two operations that take a filter are PUT because the filter travels in the body, though
  // they only read.
  registry.add("rcn_liczba", kit::db::http_verb::put, liczba, prawo_konto);
  registry.add("rcn_transakcje", kit::db::http_verb::put, transakcje, prawo_konto);
  registry.add("rcn_powiaty", kit::db::http_verb::get, powiaty, prawo_konto);
  registry.add("rcn_obrys", kit::db::http_verb::get, obrys, prawo_konto);
}

}  // namespace dira
