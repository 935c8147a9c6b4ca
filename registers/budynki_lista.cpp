/*
 * Loads the building and premises lists into in-memory tables: the records are read, sorted by a
 * key padded from their identifiers, filtered by registration unit and appended row by row.
 * jednostki_filtra runs first, and its result goes to the loaders, where an absent set means no
 * filter and an empty set keeps no row. Each loader lays its table out before it reads, so a
 * failed read leaves an empty table with the right fields. Unit identifiers and addresses come
 * from maps built once per load.
 */
#include "registers/budynki_lista.h"

#include <algorithm>
#include <vector>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/budynki_lista.h"

namespace dira {

namespace {

using kit::mem::ftype;

// Zero-padding makes text order follow number order. With the building settings (9, 24, 6),
// "146501_1.0001.5_BUD" has 19 characters and gets 5 zeros per dot, giving "0001000005_BUD";
// "146501_1.0001.12_BUD" has 20 and gets 4, giving "0001000012_BUD", which sorts after it. With
// several dots past od, each takes the full run. An identifier of od characters or fewer gives an
// empty key and so sorts first.
std::string klucz_sort(std::string_view id, size_t od, size_t dlugosc, size_t zer) {
  std::string out;
  if (id.size() <= od) return out;
  // The difference is signed because an identifier may be longer than dlugosc: it then clamps to
  // no zeros, where an unsigned difference would wrap and clamp to zer.
  const long ile = static_cast<long>(dlugosc) - static_cast<long>(id.size());
  const std::string zera(static_cast<size_t>(std::clamp<long>(ile, 0, static_cast<long>(zer))), '0');
  for (char c : id.substr(od))
    if (c == '.')
      out += zera;
    else
      out += c;
  return out;
}

std::string z_srednikami(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& i : ids) out += i + ";";
  return out;
}

// Two empty numbers still join to one blank; the trim is what lets zaladuj_budynki recognise them
// with empty().
std::string kw_txt(const std::string& kw, const std::string& ekw) { return obetnij_spacje(kw + " " + ekw); }

std::string adres_txt(const adres_listy& a) {
  std::string s = a.miejscowosc + " " + a.ulica + " " + a.numer;
  if (!a.lokal.empty()) s += "/" + a.lokal;
  return s;
}

// One shared unit is enough; an empty list of ids gives false.
bool w_jednostkach(const std::set<std::string>& j, const std::vector<std::string>& ids) {
  return std::ranges::any_of(ids, [&](const std::string& i) { return j.contains(i); });
}

std::string pierwsza(const std::vector<std::string>& v) { return v.empty() ? std::string() : v.front(); }

}  // namespace

std::string klucz_sort_budynku(std::string_view idb) { return klucz_sort(idb, 9, 24, 6); }
std::string klucz_sort_lokalu(std::string_view idl) { return klucz_sort(idl, 14, 34, 18); }

void def_tab_budynki_listy(kit::mem::table& t) {
  t.define({{"id", ftype::int32},       {"gml_id", ftype::text, 250}, {"idb", ftype::text, 250},
            {"idb_sort", ftype::text, 250}, {"kw", ftype::text, 250},  {"funkcja", ftype::text, 250},
            {"kst", ftype::text, 250},  {"status", ftype::text, 250}, {"pow_z", ftype::text, 250},
            {"pow_uz", ftype::text, 250}, {"dzzab", ftype::memo},     {"adr", ftype::memo},
            {"jrb", ftype::text, 250},  {"ijr", ftype::text, 50},     {"adrt", ftype::text, 150}});
  t.create();
}

void def_tab_lokale_listy(kit::mem::table& t) {
  t.define({{"id", ftype::int32},        {"gml_id", ftype::text, 250}, {"idl", ftype::text, 250},
            {"idl_sort", ftype::text, 250}, {"kw", ftype::text, 250},   {"rodzaj", ftype::text, 250},
            {"pow_uz", ftype::text, 250}, {"nr_kond", ftype::text, 250}, {"l_pom", ftype::text, 250},
            {"pow_pom", ftype::text, 250}, {"dod_inf", ftype::memo},     {"adr", ftype::memo},
            {"jrl", ftype::text, 250},   {"bud", ftype::text, 250},     {"ijr", ftype::text, 50},
            {"adrt", ftype::text, 150}});
  t.create();
}

std::optional<std::set<std::string>> jednostki_filtra(const kontekst& k, const filtr_budynkow& f) {
  if (!f.wlasciciel) return std::nullopt;
  std::set<std::string> out;
  // The exits below return this empty set and not nullopt, so a filter that cannot be resolved
  // shows no rows instead of the whole project.
  if (!f.podmiot || !k.Database) return out;
  const auto gml = k.Database->execute_list("select gml_id from obj where id=?", {kit::value(*f.podmiot)});
  if (!gml || gml->rows.empty()) return out;
  return jednostki_podmiotu(k, var_txt(gml->rows.front()[0]));
}

bool zaladuj_budynki(const kontekst& k, kit::mem::table& t, const std::optional<std::set<std::string>>& jednostki,
                     int64_t idbud) {
  kit::mem::controls_off b(t);
  def_tab_budynki_listy(t);
  auto budynki = budynki_listy(k, idbud);
  if (!budynki) return false;
  const auto jr = jednostki_listy(k, false);
  const auto adresy = adresy_listy(k);
  // Rows are appended in this order, and buildings with equal keys stay in the order they were
  // read.
  std::ranges::stable_sort(*budynki, {}, [](const budynek_listy& x) { return klucz_sort_budynku(x.idb); });
  t.disable_indexes();
  for (const auto& x : *budynki) {
    if (jednostki) {
      bool zostaje = false;
      if (!x.jr.empty()) {
        // A building with units of its own is judged by all of them; its parcels are not consulted
        // even when none matches.
        zostaje = w_jednostkach(*jednostki, x.jr);
      } else {
        // No unit of its own: the land unit of its first parcel that names one.
        for (const auto& d : x.dzialki)
          if (auto p = dzialka_listy_po_gml_id(k, d); p && !pierwsza(p->jrg).empty()) {
            // This parcel decides alone, hence the break: with parcels naming no unit, U1 and U2
            // in that order, the filter {U2} drops the building.
            zostaje = jednostki->contains(p->jrg.front());
            break;
          }
      }
      if (!zostaje) continue;
    }
    std::string kw = kw_txt(x.numer_kw, x.numer_ekw);
    if (kw.empty()) {
      // Collects distinct numbers in parcel order: parcels with A, B, A give "A, B". The linear
      // search keeps that order, which a set would lose. Parcels not found or without numbers add
      // nothing.
      std::vector<std::string> z_dzialek;
      for (const auto& d : x.dzialki)
        if (auto p = dzialka_listy_po_gml_id(k, d))
          if (const std::string n = kw_txt(p->numer_kw, p->numer_ekw);
              !n.empty() && std::ranges::find(z_dzialek, n) == z_dzialek.end())
            z_dzialek.push_back(n);
      for (const auto& n : z_dzialek) kw += (kw.empty() ? "" : ", ") + n;
    }
    // Addresses missing from the map are skipped, so this text can have fewer lines than "adr" has
    // identifiers.
    std::string adrt;
    for (const auto& a : x.adresy)
      if (const auto it = adresy.find(a); it != adresy.end()) adrt += (adrt.empty() ? "" : "\r\n") + adres_txt(it->second);
    // Only the first unit is shown although the filter tests all of them, so a row may be kept for
    // a unit it does not display.
    const std::string jrb = pierwsza(x.jr);
    t.append();
    t.set("id", x.id);
    t.set("gml_id", x.gml_id);
    t.set("idb", x.idb);
    t.set("idb_sort", klucz_sort_budynku(x.idb));
    t.set("kw", kw);
    t.set("funkcja", x.funkcja);
    t.set("kst", x.kst);
    t.set("status", x.status);
    t.set("pow_z", x.pow_z);
    t.set("pow_uz", x.pow_uz);
    t.set("dzzab", z_srednikami(x.dzialki));
    t.set("adr", z_srednikami(x.adresy));
    t.set("jrb", jrb);
    if (const auto it = jr.find(jrb); it != jr.end()) t.set("ijr", it->second);
    t.set("adrt", adrt);
    t.post();
  }
  t.enable_indexes();
  t.first();
  return true;
}

bool zaladuj_lokale(const kontekst& k, kit::mem::table& t, const std::optional<std::set<std::string>>& jednostki) {
  kit::mem::controls_off b(t);
  def_tab_lokale_listy(t);
  auto lokale = lokale_listy(k);
  if (!lokale) return false;
  const auto jr = jednostki_listy(k, true);
  const auto adresy = adresy_listy(k);
  std::ranges::stable_sort(*lokale, {}, [](const lokal_listy& x) { return klucz_sort_lokalu(x.idl); });
  t.disable_indexes();
  for (const auto& x : *lokale) {
    // Unlike a building, a premises has no fallback to the unit of a parcel.
    if (jednostki && !w_jednostkach(*jednostki, x.jr)) continue;
    const std::string jrl = pierwsza(x.jr);
    t.append();
    t.set("id", x.id);
    t.set("gml_id", x.gml_id);
    t.set("idl", x.idl);
    t.set("idl_sort", klucz_sort_lokalu(x.idl));
    t.set("kw", kw_txt(x.numer_kw, x.numer_ekw));
    t.set("rodzaj", x.rodzaj);
    t.set("pow_uz", x.pow_uz);
    t.set("nr_kond", x.nr_kond);
    t.set("l_pom", x.l_pom);
    t.set("pow_pom", x.pow_pom);
    t.set("dod_inf", x.dod_inf);
    t.set("adr", z_srednikami(x.adresy));
    t.set("jrl", jrl);
    // Only the first linked building is stored; zestawienie_lokali later selects premises and
    // looks up their building by this cell.
    t.set("bud", pierwsza(x.budynek));
    if (const auto it = jr.find(jrl); it != jr.end()) t.set("ijr", it->second);
    // A premises has one address.
    if (const auto it = adresy.find(pierwsza(x.adresy)); it != adresy.end()) t.set("adrt", adres_txt(it->second));
    t.post();
  }
  t.enable_indexes();
  t.first();
  return true;
}

}  // namespace dira
