/*
 * Manages letter templates held on a server as two parts, a dokument1 record and a blob with the
 * content under the same id, and named table definitions kept together in one option record.
 * Functions made of several calls stop at the first failure and hand its name up. Their order is
 * chosen so that a failure midway leaves no template half made or half removed where that can be
 * helped: content is read before a record is made, and deleted before its record is.
 */
#include "correspondence/szablony_pism.h"

#include "common/katalogi.h"
#include "common/mem_json.h"
#include "kit/db/rest.h"
#include "kit/json/doc.h"
#include "model/opcje.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

// Passed with the id in the blob calls and in both deletes, so content is stored and looked up
// under the same table name.
constexpr std::string_view tabela = "Dokument";

/// The server's answer for a record without content starts with its error member.
bool bez_tresci(std::string_view body) { return body.substr(0, 50).find("\"errorCode\":404,") != std::string_view::npos; }

std::string rekord_szablonu(std::string_view typ, std::string_view nazwa, int64_t user) {
  auto d = kit::json::doc::object();
  d.root().set_text("Nazwa", nazwa);
  d.root().set_int("User", user);
  d.root().set_int("minVer", 1);
  d.root().set_text("Typ", typ);
  d.root().set_bool("Visible", true);
  return d.write();
}

}  // namespace

std::string nazwa_szablonu(std::string_view wpisana) { return plik_nazwa_popraw(wpisana); }

wynik_serwera<void> lista_szablonow_pism(kit::db::rest_client* srv, kit::mem::table& tsz, std::string_view typ,
                                    bool wspolne) {
  return dok_srv_lista(srv, tsz, typ, wspolne ? "1" : "3", "", "nazwa", "", "id#i,nazwa");
}

wynik_serwera<int64_t> dodaj_szablon_pisma(kit::db::rest_client* srv, std::string_view typ, std::string_view nazwa,
                                     int64_t user) {
  // The 0 stands where zmien_nazwe_szablonu passes an existing id: here a new record is to be
  // made.
  const auto id = srv_rek_dodaj(srv, "dokument1", rekord_szablonu(typ, nazwa, user), 0);
  if (!id) return id;
  // No id is no record: nothing to list.
  if (*id <= 0) return std::unexpected(blad_serwera{"dokument1-add"});
  return id;
}

wynik_serwera<int64_t> szablon_rodzaju(kit::db::rest_client* srv, std::string_view typ, std::string_view nazwa,
                                       int64_t user) {
  kit::mem::table tt;
  // A failed listing has to end here. Taken for an empty list, it would lead to a second template
  // being made beside the one that exists.
  if (const auto l = lista_szablonow_pism(srv, tt, typ, false); !l) return std::unexpected(l.error());
  if (tt.active() && tt.first() && !tt.eof()) return tt.as_int("id");
  return dodaj_szablon_pisma(srv, typ, nazwa, user);
}

wynik_serwera<void> zmien_nazwe_szablonu(kit::db::rest_client* srv, int64_t id, std::string_view nazwa) {
  auto r = srv_rek_pobierz(srv, "dokument1", id);
  if (!r) return std::unexpected(r.error());
  // The call can succeed and still bring no record, so the outer result and the inner optional are
  // checked separately before both are dereferenced.
  if (!*r) return std::unexpected(blad_serwera{"dokument1-get"});
  auto& rekord = **r;
  // Without a positive ID the answer is not taken for a stored record, and nothing is written
  // back.
  const auto jest = rekord.root().find("ID");
  if (!jest || jest->as_int().value_or(0) <= 0) return std::unexpected(blad_serwera{"dokument1-get"});
  // Only the name is changed in the fetched record, and the whole record is sent back, so its
  // other fields keep their values.
  rekord.root().set_text("Nazwa", nazwa);
  const auto z = srv_rek_dodaj(srv, "dokument1", rekord.write(), id);
  if (!z) return std::unexpected(z.error());
  return {};
}

wynik_serwera<void> usun_szablon_pisma(kit::db::rest_client* srv, int64_t id) {
  if (!srv) return std::unexpected(blad_serwera{"dokument1-del"});
  // The content first; a record without content answers that too.
  const auto b = srv->del("blob", tabela, id);
  // 404 means there is no content to delete, so the record may go. Any other status stops here
  // with the record still in place, and the deletion can be tried again.
  if (b.status != 200 && b.status != 404) return std::unexpected(blad_serwera{"blob-del"});
  const auto r = srv->del("dokument1", tabela, id);
  if (r.status != 200) return std::unexpected(blad_serwera{"dokument1-del"});
  return {};
}

wynik_serwera<QByteArray> tresc_szablonu(kit::db::rest_client* srv, int64_t id) {
  const auto r = srv ? srv->get("blob", {}, tabela, id) : kit::db::call_result{};
  // A 404 counts as an empty template only when the body carries the server's own error member;
  // any other 404 is reported as a failed call.
  if (r.status == 404 && bez_tresci(r.body)) return QByteArray();
  if (r.status != 200) return std::unexpected(blad_serwera{"blob-get"});
  // The same member may also come with status 200. bez_tresci looks at the first 50 bytes only, so
  // a template that has this text further on is still returned as content.
  if (bez_tresci(r.body)) return QByteArray();
  // The length is taken from the string, so zero bytes inside the content are kept.
  return QByteArray::fromStdString(r.body);
}

wynik_serwera<void> zapisz_tresc_szablonu(kit::db::rest_client* srv, int64_t id, const QByteArray& tresc) {
  const auto r = srv ? srv->put("blob", tresc.toStdString(), tabela, id) : kit::db::call_result{};
  // Only 201 counts as stored; even a 200 is returned as a failure.
  if (r.status != 201) return std::unexpected(blad_serwera{"blob-put"});
  return {};
}

wynik_serwera<int64_t> pobierz_szablon_wspolny(kit::db::rest_client* srv, int64_t id_wspolnego,
                                               std::string_view nazwa, std::string_view typ, int64_t user) {
  // Read before anything is created, so a shared template that cannot be read leaves no new record
  // behind.
  const auto tresc = tresc_szablonu(srv, id_wspolnego);
  if (!tresc) return std::unexpected(tresc.error());
  const auto id = dodaj_szablon_pisma(srv, typ, nazwa, user);
  if (!id) return id;
  if (const auto z = zapisz_tresc_szablonu(srv, *id, *tresc); !z) {
    // A copy without its content is no copy: the record goes again.
    (void)usun_szablon_pisma(srv, *id);
    return std::unexpected(z.error());
  }
  return id;
}

// Answers no in every doubtful case: no client, a status other than 200, an answer that is not a
// JSON object, or a member that is absent or not a boolean. The text "true" in quotes is therefore
// not enough.
bool szablony_wspolne_dozwolone(kit::db::rest_client* srv) {
  if (!srv) return false;
  const auto r = srv->get("prawa");
  if (r.status != 200) return false;
  auto d = kit::json::doc::parse(r.body);
  if (!d || d->root().type() != kit::json::kind::object) return false;
  const auto v = d->root().find("szablony_wspolne");
  return v && v->type() == kit::json::kind::boolean && v->write() == "true";
}

// ---------------------------------------------------------------- user tables saved by name

std::string klucz_tabelek(std::string_view rodzaj) {
  return rodzaj == "dzialki" ? std::string("adr_tabelki_usera") : "adr_tabelki_usera_" + std::string(rodzaj);
}

wynik_serwera<std::vector<tabelka_zapisana>> tabelki_zapisane(kit::db::rest_client& srv, std::string_view rodzaj) {
  const auto r = opc_srv_pobierz(srv, klucz_tabelek(rodzaj), false);
  if (!r) return std::unexpected(r.error());
  kit::mem::table t;
  // The layout "n,t#m" has to agree with the one in zapisz_tabelke, which writes this record: n is
  // the name and t the definition.
  json_do_mem(t, r->opc(), "n,t#m");
  std::vector<tabelka_zapisana> out;
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) out.push_back({t.as_text("n"), t.as_text("t")});
  return out;
}

wynik_serwera<bool> zapisz_tabelke(kit::db::rest_client& srv, std::string_view rodzaj, std::string_view nazwa,
                                   std::string_view definicja, bool nadpisz) {
  // All definitions of a kind share one record, so it is fetched, changed in memory and stored
  // whole; the other names pass through unchanged.
  auto r = opc_srv_pobierz(srv, klucz_tabelek(rodzaj), false);
  if (!r) return std::unexpected(r.error());
  kit::mem::table t;
  json_do_mem(t, r->opc(), "n,t#m");
  if (t.locate("n", {std::string(nazwa)})) {
    // A taken name is an answer, not an error: the result holds false, and the caller can ask and
    // call again with nadpisz set.
    if (!nadpisz) return false;
    t.edit();
  } else {
    t.append();
    t.set("n", std::string(nazwa));
  }
  t.set("t", std::string(definicja));
  t.post();
  r->set_typ(klucz_tabelek(rodzaj));
  auto opc = mem_do_json(t);
  // Replaces the whole Opc member with the table as it now stands, so the edit must be posted
  // before mem_do_json reads it.
  r->root().set("Opc", opc.root());
  const auto z = opc_srv_zapisz(srv, *r);
  if (!z) return std::unexpected(z.error());
  return true;
}

}  // namespace dira
