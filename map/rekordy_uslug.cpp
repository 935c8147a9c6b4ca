/*
 * Translates between the account server's JSON records and usluga_sieciowa, in both directions.
 * Loading asks for a list of records, turns each object in it into a service, and for an ordinary
 * account with an empty list stores copies of account 1's list through the same function that
 * saves a single service. Saving lays the service's fields over the record read from the server,
 * or over an empty object when the service is new. Nothing is cached here: each call goes to the
 * server, and failures come back as the name of the call that failed.
 */
#include "map/rekordy_uslug.h"

#include "kit/db/rest.h"
#include "kit/json/doc.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

std::string tekst(const kit::json::node& o, std::string_view n) {
  const auto v = o.find(n);
  return v ? kit::json::text_of(*v) : std::string();
}

// The flag may come as a JSON boolean or as a number, where anything but 0 is true. A missing
// field, or one that as_int can't read, counts as false.
bool prawda(const kit::json::node& o, std::string_view n) {
  const auto v = o.find(n);
  if (!v) return false;
  if (v->type() == kit::json::kind::boolean) return kit::json::text_of(*v) == "true";
  return v->as_int().value_or(0) != 0;
}

/// Dane may come as an object or as its text.
std::optional<kit::json::doc> dane(const kit::json::node& o) {
  const auto v = o.find("Dane");
  if (!v) return std::nullopt;
  if (v->type() == kit::json::kind::object) return kit::json::doc::parse(v->write());
  if (const auto s = v->str()) return kit::json::doc::parse(*s);
  return std::nullopt;
}

// A record without a readable ID gets id 0, which zapisz_usluge_konta takes for a service not
// stored yet.
usluga_sieciowa z_rekordu(const kit::json::node& o) {
  usluga_sieciowa u;
  u.id = o.find("ID") ? o.find("ID")->as_int().value_or(0) : 0;
  u.nazwa = tekst(o, "Nazwa");
  u.rodzaj = tekst(o, "Link");
  if (u.rodzaj.empty()) u.rodzaj = "WMS";
  u.adres = tekst(o, "NazwaPliku");
  u.epsg = static_cast<int>(o.find("minVer") ? o.find("minVer")->as_int().value_or(0) : 0);
  u.wlaczona = prawda(o, "Active");
  if (auto d = dane(o)) {
    auto r = d->root();
    // Entries of the array that are not strings are skipped. Without readable Dane the layer list
    // and the matrix set stay empty and the service is still returned.
    if (const auto w = r.find("warstwy"); w && w->type() == kit::json::kind::array)
      for (size_t j = 0; j < w->size(); ++j)
        if (auto s = w->at(j).str()) u.warstwy.push_back(*s);
    u.zestaw_macierzy = tekst(r, "zestaw_macierzy");
  }
  return u;
}

}  // namespace

wynik_serwera<int64_t> zapisz_usluge_konta(kit::db::rest_client* srv, const usluga_sieciowa& u, int main_user_id) {
  if (!srv) return std::unexpected(blad_serwera{"dokument1-add"});
  const bool nowa = u.id < 1;
  kit::json::doc rekord = kit::json::doc::object();
  if (!nowa) {
    auto r = srv_rek_pobierz(srv, "dokument1", u.id);
    if (!r) return std::unexpected(r.error());
    // The server answers an empty record for one that is gone or not ours: storing under
    // its id would fail, and making it anew would bring back what another computer removed.
    const auto id = *r ? (*r)->root().find("ID") : std::nullopt;
    if (!id || id->as_int().value_or(0) != u.id)
      return std::unexpected(blad_serwera{"dokument1-get"});
    rekord = std::move(**r);
  }
  // From here the fields of the service overwrite those of the record just read. Fields not named
  // below keep the server's values, which is why an existing record must be fetched first.
  auto n = rekord.root();
  n.set_int("User", main_user_id);
  n.set_text("Nazwa", u.nazwa);
  n.set_text("Typ", "wms");
  n.set_text("Link", u.rodzaj.empty() ? "WMS" : u.rodzaj);
  n.set_int("minVer", u.epsg);
  n.set_bool("Visible", true);
  n.set_text("NazwaPliku", u.adres);
  n.set_bool("Active", u.wlaczona);
  auto d = kit::json::doc::object();
  auto w = kit::json::doc::array();
  for (const auto& s : u.warstwy) w.root().push_back_text(s);
  d.root().set("warstwy", w.root());
  d.root().set_text("zestaw_macierzy", u.zestaw_macierzy);
  // Dane is replaced as a whole, so both of its keys have to be set above on every save.
  n.set("Dane", d.root());
  n.set_int("ID", nowa ? 0 : u.id);
  auto id = srv_rek_dodaj(srv, "dokument1", rekord.write(), nowa ? 0 : u.id);
  if (!id) return id;
  // An answer that carries an id below 1 also counts as a failed store, so a caller that gets a
  // value can use it as a record id.
  if (*id < 1) return std::unexpected(blad_serwera{"dokument1-add"});
  return id;
}

std::expected<void, blad_serwera> usun_usluge_konta(kit::db::rest_client* srv, int64_t id) {
  if (!srv || id < 1) return std::unexpected(blad_serwera{"dokument1-del"});
  const auto r = srv->del("dokument1", "Dokument", id);
  if (r.status != 200) return std::unexpected(blad_serwera{"dokument1-del"});
  return {};
}

wynik_serwera<std::vector<usluga_sieciowa>> wczytaj_uslugi_konta(kit::db::rest_client* srv, int akt_user_id,
                                                                 int main_user_id) {
  auto lista = [srv](std::string_view u) -> wynik_serwera<std::vector<usluga_sieciowa>> {
    if (!srv) return std::unexpected(blad_serwera{"dok_list"});
    const auto r = srv->get("dokumenty", {{"TYP", "wms"}, {"U", std::string(u)}, {"G", ""}, {"O", "nazwa"}, {"B", ""}},
                            "Dokument");
    if (r.status != 200) return std::unexpected(blad_serwera{"dok_list"});
    auto d = kit::json::doc::parse(r.body);
    // A body that doesn't parse, or parses to something other than an array, is an error and not
    // an empty list; the copying of defaults below depends on that difference.
    if (!d || d->root().type() != kit::json::kind::array) return std::unexpected(blad_serwera{"dok_list"});
    std::vector<usluga_sieciowa> out;
    auto a = d->root();
    for (size_t i = 0; i < a.size(); ++i)
      if (a.at(i).type() == kit::json::kind::object) out.push_back(z_rekordu(a.at(i)));
    return out;
  };
  // Account 1 owns the defaults, so its list is returned even when empty and is never copied onto
  // itself.
  if (akt_user_id == 1) return lista("1");
  auto wlasne = lista("3");
  // Only a list that was read successfully and is empty goes on to the copying. Treating a failed
  // read as empty would add the defaults to an account that may already have records.
  if (!wlasne || !wlasne->empty()) return wlasne;
  auto domyslne = lista("1");
  if (!domyslne) return domyslne;
  for (auto& u : *domyslne) {
    // The id still names account 1's record. Cleared to 0 it makes the save create a new record;
    // left in place, the save would change the shared default.
    u.id = 0;
    u.wlaczona = false;
    auto id = zapisz_usluge_konta(srv, u, main_user_id);
    if (!id) return std::unexpected(id.error());
    u.id = *id;
  }
  return domyslne;
}

}  // namespace dira
