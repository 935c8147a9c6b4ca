/*
 * Reads "key;value" lines and writes each value into the attributes of the object its key
 * identifies. wiersze_importu_txt decodes and splits the bytes; importuj_txt then takes the lines
 * in order, finds the object by class and identifier, archives the old row where asked, updates it
 * and sets its tag. The set of row ids changed so far steers the search, so the order of the lines
 * matters. The two message functions put the result into words.
 */
#include "exchange/import_txt.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "kit/json/doc.h"
#include "model/archiwum.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/znaczniki.h"

namespace dira {

namespace {

std::string_view bez_brzegow(std::string_view t) {
  const auto a = t.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1);
}

struct cel_importu {
  const char* klasa;
  czlon_rej czlon;
};

/// The class and identifier member a key names.
cel_importu cel(import_txt rodzaj, std::string_view klucz) {
  // Identifier imports fix the class; for land registers the key's own text decides. "_LOK" is
  // tested first because a key such as "1_BUD.2_LOK" holds both marks and names premises.
  switch (rodzaj) {
    case import_txt::id_dzialek: return {"EGB_DzialkaEwidencyjna", czlon_rej::id_dzialki};
    case import_txt::id_budynkow: return {"EGB_Budynek", czlon_rej::id_budynku};
    case import_txt::kw: break;
  }
  if (klucz.find("_LOK") != std::string_view::npos) return {"EGB_LokalSamodzielny", czlon_rej::id_lokalu};
  if (klucz.find("_BUD") != std::string_view::npos) return {"EGB_Budynek", czlon_rej::id_budynku};
  return {"EGB_DzialkaEwidencyjna", czlon_rej::id_dzialki};
}

kit::json::doc atrybuty(const kit::db::record& r) {
  if (auto d = kol_json(r, "Attr"); d && d->root().type() == kit::json::kind::object) return std::move(*d);
  return kit::json::doc::object();
}

/// The land-register number written into the object's attributes.
void ustaw_kw(kit::json::doc& attr, std::string_view kw, const opcje_importu_txt& o) {
  auto root = attr.root();
  const std::string& numer = o.schemat->nazwa(czlon_rej::numer_kw);
  if (o.stary_kw) {
    // The old number is read before the loop empties the number members, and the new one is
    // written after it, since numer is itself among those emptied.
    root.set_text("numerKWzGML", kw_txt(&attr));
    for (const std::string& n : {o.schemat->nazwa(czlon_rej::numer_ekw), numer})
      if (root.present(n)) root.set_text(n, "");
  }
  root.set_text(numer, kw);
}

}  // namespace

std::vector<wiersz_importu_txt> wiersze_importu_txt(std::span<const std::byte> bajty) {
  const std::string_view surowe(reinterpret_cast<const char*>(bajty.data()), bajty.size());
  // Bytes that are not valid UTF-8 are taken as CP1250; plain ASCII reads the same either way.
  std::string tekst = kit::io::valid_utf8(surowe) ? std::string(surowe) : kit::io::to_utf8(surowe, kit::io::codepage::cp1250);
  // A byte order mark left in place would become part of the first key.
  if (tekst.starts_with("\xEF\xBB\xBF")) tekst.erase(0, 3);
  std::vector<wiersz_importu_txt> w;
  std::string_view reszta = tekst;
  while (!reszta.empty()) {
    const auto nl = reszta.find('\n');
    const std::string_view linia = reszta.substr(0, nl);
    reszta = nl == std::string_view::npos ? std::string_view{} : reszta.substr(nl + 1);
    const auto p = linia.find(';');
    if (p == std::string_view::npos) continue;
    // Just the first ";" splits: "A;B;C" gives the key "A" and the value "B;C".
    wiersz_importu_txt l{std::string(bez_brzegow(linia.substr(0, p))), std::string(bez_brzegow(linia.substr(p + 1)))};
    if (!l.wartosc.empty()) w.push_back(std::move(l));
  }
  return w;
}

kit::result<wynik_importu_obiektow> importuj_txt(kit::db::store& db, import_txt rodzaj,
                                            const std::vector<wiersz_importu_txt>& wiersze,
                                            const opcje_importu_txt& o) {
  // Back to FULL on every way out, an error's too.
  std::optional<kit::db::sync_guard> szybko;
  if (o.lokalnie && rodzaj != import_txt::kw) szybko.emplace(db);
  wynik_importu_obiektow w;
  std::set<int64_t> zmienione;
  const bool archiwum = rodzaj != import_txt::kw || o.archiwum;
  for (const auto& l : wiersze) {
    const cel_importu c = cel(rodzaj, l.klucz);
    std::optional<kit::db::record> obj;
    // Rows changed earlier in the run are passed over. With "A;B" then "B;C", row 1 becomes B and
    // the second line's search returns rows 1 and 2; 1 is in zmienione, so row 2 is the one that
    // becomes C.
    for (auto& r : obj_lista(&db, "(typ=?) and (attr is not null) and (" + o.schemat->sql(c.czlon) + "=?) order by id",
                             {std::string(c.klasa), l.klucz}, "*"))
      if (!zmienione.contains(r.id)) {
        obj = std::move(r);
        break;
      }
    if (!obj) {
      // A number for an object already changed in this run overwrites its earlier one.
      if (rodzaj == import_txt::kw) {
        // Finds rows here only when each match was changed in this run. The first by id gets the
        // new number alone: no second archive copy, no move of the old number and no new count.
        const auto znow = obj_lista(&db, "(typ=?) and (attr is not null) and (" + o.schemat->sql(c.czlon) + "=?) order by id",
                                    {std::string(c.klasa), l.klucz}, "*");
        if (!znow.empty()) {
          auto r = znow.front();
          auto attr = atrybuty(r);
          attr.root().set_text(o.schemat->nazwa(czlon_rej::numer_kw), l.wartosc);
          r["Attr"] = attr.write();
          if (!db.update("Obj", r)) return std::unexpected(kit::error{db.db().last_error()});
          continue;
        }
      }
      w.brakujace.push_back(l.klucz);
      continue;
    }
    auto& r = *obj;
    // Archived while r still holds the old attributes; after the update they would be gone.
    if (archiwum)
      if (const auto a = archiwizuj_obj(db, *o.schemat, r, rodzaj_wersji(r), tryb_archiwum::zmiana, o.stempel); !a)
        return std::unexpected(a.error());
    auto attr = atrybuty(r);
    if (rodzaj == import_txt::kw)
      ustaw_kw(attr, l.wartosc, o);
    else
      attr.root().set_text(o.schemat->nazwa(c.czlon), l.wartosc);
    r["Attr"] = attr.write();
    if (!db.update("Obj", r) || !ustaw_znacznik(db, r.id, 1)) return std::unexpected(kit::error{db.db().last_error()});
    zmienione.insert(r.id);
    w.obiekty.push_back(r.id);
    ++w.zmienione;
    if (rodzaj != import_txt::id_dzialek) continue;
    // The parcel's labels show its new number.
    const std::string gml_id = var_txt(r["GML_Id"]);
    // Labels point at the parcel through its GML_Id in ref, so without one there is nothing to
    // look up.
    if (gml_id.empty()) continue;
    const std::string nr = id_dz_czesc(l.wartosc, czesc_id::numer, false);
    for (auto& e : obj_lista(&db, "(typ=?) and (ref=?)", {std::string("Etykieta"), gml_id}, "*")) {
      e["Etykieta"] = nr;
      if (!db.update("Obj", e)) return std::unexpected(kit::error{db.db().last_error()});
    }
  }
  return w;
}

std::string msg_importu_txt(int zmienione) { return "Import zakończony (" + std::to_string(zmienione) + " szt.)"; }

std::string msg_brakujacych_txt(import_txt rodzaj, const std::vector<std::string>& klucze) {
  if (klucze.empty()) return {};
  std::string lista;
  for (const auto& k : klucze) lista += (lista.empty() ? "" : ", ") + k;
  // The limit counts bytes. If a two-byte letter fills positions 511 and 512, position 512 is a
  // continuation byte, so n steps back to 511 and the whole letter is dropped.
  if (lista.size() > 512) {
    // Not inside a letter's bytes.
    size_t n = 512;
    while (n > 0 && (static_cast<unsigned char>(lista[n]) & 0xC0) == 0x80) --n;
    lista = lista.substr(0, n) + "...";
  }
  // The identifier messages mention doubled lines because a repeated key can end up among the
  // missing; a repeated land-register key overwrites instead.
  const char* co = rodzaj == import_txt::id_budynkow ? "Brak w bazie budynków lub w pliku tekstowym zapisane były podwójnie: "
                   : rodzaj == import_txt::id_dzialek ? "Brak w bazie działek lub w pliku tekstowym zapisane były podwójnie: "
                                                      : "Brak w bazie obiektów o identyfikatorach z pliku: ";
  return std::string(co) + "\n" + lista;
}

}  // namespace dira
