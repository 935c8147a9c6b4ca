/*
 * Asks the price-register server for counts, transactions, counties and outlines, and reads its
 * JSON answers. Each function that takes a client turns a bad status into an error through `blad`,
 * then checks the shape of the answer before using it. The transaction download counts first, then
 * repeats a request that carries the last ID received, and hands each checked page to
 * `zapisz_transakcje`. The identifiers of outlines come from a transaction's attributes and can be
 * asked for one at a time.
 */
#include "price_register/pobieranie_rcn.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/civil.h"
#include "kit/io/ini.h"
#include "kit/io/sejf.h"
#include "kit/json/doc.h"
#include "price_register/zapis_transakcji.h"

namespace dira {

namespace {

// A refused sign-in is settled before the body is looked at, so it gives the same message whatever
// the server wrote. The HTTP status stays the error's code.
kit::error blad(const kit::db::call_result& w) {
  if (w.status == 401 || w.status == 403) return kit::error{msg_blad_logowania_rcn, w.status};
  // The server's own reason when it gives one (a refused filter, too many transactions).
  if (auto d = kit::json::doc::parse(w.body); d && d->root().type() == kit::json::kind::object)
    if (const auto t = d->root().find("blad"); t && t->str()) return kit::error{*t->str(), w.status};
  return kit::error{msg_blad_polaczenia_rcn, w.status};
}

// The column's type decides how a field is read, not the JSON kind. A null gives an empty value,
// an unreadable number gives 0, and an unreadable date or text gives an empty value.
kit::value wartosc(const kit::json::node& n, kit::db::col_type typ) {
  if (n.is_null()) return {};
  switch (typ) {
    case kit::db::col_type::int32:
    case kit::db::col_type::int64: return kit::value{n.as_int().value_or(0)};
    case kit::db::col_type::floating: return kit::value{n.as_double().value_or(0)};
    case kit::db::col_type::date_time: {
      // Kept as the server wrote it (a date alone stays a date), when it is a date at all.
      const auto s = n.str();
      return s && kit::parse_iso(*s) ? kit::value{*s} : kit::value{};
    }
    default: {
      const auto s = n.str();
      return s ? kit::value{*s} : kit::value{};
    }
  }
}

}  // namespace

ustawienia_serwera_rcn czytaj_ustawienia_serwera_rcn(const std::filesystem::path& opcje_ini,
                                                     const std::filesystem::path& klucz) {
  const auto ini = kit::io::ini_file::load(opcje_ini);
  ustawienia_serwera_rcn u;
  u.serwer = ini.read("RCN", "serwer");
  u.port = ini.read_int("RCN", "port", 443);
  u.login = ini.read("RCN", "login");
  u.ca = ini.read("RCN", "ca");
  // Works on the file itself, not on the loaded `ini`, because a password in the clear is written
  // back in its protected form.
  u.haslo = kit::io::read_protected(opcje_ini, "RCN", "haslo", klucz);
  return u;
}

kit::result<int64_t> liczba_na_serwerze(kit::db::rest_client& serwer, const filtr_rcn& f) {
  const auto w = serwer.put("rcn_liczba", filtr_do_json(f));
  if (w.status != 200) return std::unexpected(blad(w));
  auto d = kit::json::doc::parse(w.body);
  const auto n = d && d->root().type() == kit::json::kind::object ? d->root().find("liczba") : std::nullopt;
  const auto v = n ? n->as_int() : std::nullopt;
  // Reached when the answer is no object, lacks "liczba" or holds no whole number there; code 0
  // tells this from an HTTP failure.
  if (!v) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
  return *v;
}

kit::result<wynik_pobierania> pobierz_transakcje(kit::db::rest_client& serwer, const filtr_rcn& f, kit::db::store& plik,
                                                 const kit::progress& postep, int strona) {
  const auto wszystkie = liczba_na_serwerze(serwer, f);
  if (!wszystkie) return std::unexpected(wszystkie.error());
  if (*wszystkie > limit_pobierania) return std::unexpected(kit::error{msg_za_duzo_danych(*wszystkie), 413});
  const auto& kolumny = plik.schema().tables.front().columns;
  wynik_pobierania wynik;
  // The page mark is the last ID received, not a row offset, so rows added or removed on the
  // server between two requests do not shift the next page.
  int64_t po_id = 0;
  for (;;) {
    const auto w = serwer.put("rcn_transakcje", R"({"filtr":)" + filtr_do_json(f) + R"(,"po_id":)" +
                                                    std::to_string(po_id) + R"(,"ile":)" + std::to_string(strona) + "}");
    if (w.status != 200) return std::unexpected(blad(w));
    auto d = kit::json::doc::parse(w.body);
    const auto lista = d && d->root().type() == kit::json::kind::object ? d->root().find("wiersze") : std::nullopt;
    const auto koniec = d ? d->root().find("koniec") : std::nullopt;
    if (!lista || lista->type() != kit::json::kind::array || !koniec)
      return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
    std::vector<kit::db::record> wiersze;
    for (size_t i = 0; i < lista->size(); ++i) {
      const auto o = lista->at(i);
      if (o.type() != kit::json::kind::object) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
      const auto id = o.find("ID");
      // IDs must rise strictly, within a page and from one page to the next: 5, 7, 7 is refused. A
      // server that repeats a page thus cannot keep the loop going. The check runs before any row
      // of the page is written.
      if (!id || !id->as_int() || *id->as_int() <= po_id) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
      po_id = *id->as_int();
      // The working file gives each row an id of its own; the server's is only the page mark.
      auto r = plik.new_record("ObjRCN");
      // Fields are matched by column name; one the server leaves out keeps what `new_record` gave
      // it, and an unknown one is ignored.
      for (const auto& k : kolumny)
        if (const auto v = o.find(k.name)) r[k.name] = wartosc(*v, k.type);
      wiersze.push_back(std::move(r));
    }
    wynik.pobrane += static_cast<int64_t>(wiersze.size());
    const auto dodane = zapisz_transakcje(plik, wiersze);
    if (!dodane) return std::unexpected(dodane.error());
    wynik.dodane += *dodane;
    // An empty page ends the download even without the end mark, since `po_id` would not move and
    // the same request would be sent again.
    if (koniec->write() == "true" || wiersze.empty()) break;
    // Asked only when another page is to follow; the last page is told after the loop. With 12000
    // rows in pages of 5000 the calls carry 5000, 10000 and finally 12000.
    if (postep && !postep(wynik.pobrane, *wszystkie)) {
      wynik.przerwane = true;
      break;
    }
  }
  if (postep && !wynik.przerwane) postep(wynik.pobrane, *wszystkie);
  return wynik;
}

kit::result<std::vector<powiat_rcn>> powiaty_z_serwera(kit::db::rest_client& serwer) {
  const auto w = serwer.get("rcn_powiaty");
  if (w.status != 200) return std::unexpected(blad(w));
  auto d = kit::json::doc::parse(w.body);
  const auto lista = d && d->root().type() == kit::json::kind::object ? d->root().find("powiaty") : std::nullopt;
  if (!lista || lista->type() != kit::json::kind::array) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
  std::vector<powiat_rcn> out;
  for (size_t i = 0; i < lista->size(); ++i) {
    const auto o = lista->at(i);
    if (o.type() != kit::json::kind::object) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
    const auto t = [&](const char* n) {
      const auto m = o.find(n);
      return m && !m->is_null() ? kit::json::text_of(*m) : std::string();
    };
    const auto lt = o.find("LTrans");
    // Filled by position, so the order has to follow the members of `powiat_rcn`; the compiler
    // would not notice two texts swapped.
    out.push_back({t("Teryt"), t("Woj"), t("Nazwa"), t("Data"), t("DataLastTrans"), lt ? lt->as_int().value_or(0) : 0});
  }
  return out;
}

std::vector<std::string> identyfikatory_obrysow(std::string_view attr) {
  std::vector<std::string> out;
  auto d = kit::json::doc::parse(attr);
  if (!d || d->root().type() != kit::json::kind::object) return out;
  const auto n = d->root().find("n");
  if (!n || n->type() != kit::json::kind::array) return out;
  // The key is the outer loop, so the parcels ("d") of all properties come before the first
  // building ("b").
  for (const char* klucz : {"d", "b"})
    for (size_t i = 0; i < n->size(); ++i) {
      const auto nier = n->at(i);
      const auto lista = nier.type() == kit::json::kind::object ? nier.find(klucz) : std::nullopt;
      if (!lista || lista->type() != kit::json::kind::array) continue;
      for (size_t j = 0; j < lista->size(); ++j) {
        const auto e = lista->at(j);
        const auto id = e.type() == kit::json::kind::object ? e.find("id") : std::nullopt;
        const auto t = id ? id->str() : std::nullopt;
        // A bare precinct such as "020101_1.0001" has exactly 13 characters and is dropped;
        // "020101_1.0001.12" has 16 and is kept.
        if (t && t->size() > 13 && std::find(out.begin(), out.end(), *t) == out.end()) out.push_back(*t);
      }
    }
  return out;
}

kit::result<std::optional<obrys_rcn>> obrys_z_serwera(kit::db::rest_client& serwer, const std::string& idd) {
  const auto w = serwer.get("rcn_obrys", {{"idd", idd}});
  // Has to precede the general status test, which would turn a missing outline into an error.
  if (w.status == 404) return std::optional<obrys_rcn>{};
  if (w.status != 200) return std::unexpected(blad(w));
  auto d = kit::json::doc::parse(w.body);
  if (!d || d->root().type() != kit::json::kind::object) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
  obrys_rcn o;
  for (const auto& [nazwa, cel] : {std::pair{"X", &o.x}, {"Y", &o.y}}) {
    const auto a = d->root().find(nazwa);
    if (!a || a->type() != kit::json::kind::array) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
    for (size_t i = 0; i < a->size(); ++i) {
      const auto v = a->at(i).as_double();
      if (!v) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
      cel->push_back(*v);
    }
  }
  // X and Y belong together by index, so arrays of unequal length describe no outline. Two empty
  // ones pass and give an outline without points.
  if (o.x.size() != o.y.size()) return std::unexpected(kit::error{msg_blad_polaczenia_rcn, 0});
  return std::optional<obrys_rcn>{std::move(o)};
}

}  // namespace dira
