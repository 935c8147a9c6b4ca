/*
 * Compares the old and new states of buildings and prints the pairs through a report template.
 * rekordy_wzde_budynkow gathers the records, either from the archive or from two classes of the
 * project's objects, and applies the two "changed" filters. budynki_na_nowych_dzialkach works out
 * from the shapes which parcels each building will stand on, and ustaw_nowe_dzialki puts such a
 * result into a record. wypelnij_wzde_budynkow then copies the records into a table, so
 * corrections to them must come before it. przygotuj_wzde_budynkow runs the template over that
 * table, with wartosc_wzde_budynku answering variables from its current row.
 */
#include "registers/budynki_wzde.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/report/dataset.h"
#include "model/budynki.h"
#include "model/geometria_obj.h"
#include "model/ksztalt_gis.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "registers/budynki_panel.h"

namespace dira {

namespace {

using kit::mem::ftype;

constexpr const char* tabela_archiwum = "ArchObj";
constexpr const char* lokalny_id = "lokalnyId";

std::string poczatek(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

/// A list of items joined by ", ", each at most once when `rozne` (whole items compared: a KW
/// number that is the beginning of another is still its own).
struct lista {
  std::vector<std::string> el;
  void dodaj(const std::string& s, bool rozne) {
    // Empty items never enter the list, so a missing number leaves no stray separator in the
    // joined text.
    if (s.empty()) return;
    if (rozne && std::ranges::find(el, s) != el.end()) return;
    el.push_back(s);
  }
  std::string txt(const char* sep) const {
    std::string out;
    for (const auto& e : el) out += (out.empty() ? "" : sep) + e;
    return out;
  }
};

/// The state of a building in an object row (Attr, Links, X, Y); the parcels' KW numbers into
/// `kw` when given. The parcels of the old state are their archived state read from GML when
/// they have one, those of the new state the current ones.
void czytaj_stan(const kontekst& k, const kit::db::record& obj, bool stary, bool kst_cyfra, stan_budynku_wzde& s,
                 lista* kw) {
  const kodek_obj& kod = kodek(k);
  const auto attr = kol_json(obj, "Attr");
  const auto* a = wsk(attr);
  const auto txt = [&](czlon_rej c) { return kod.txt(a, c); };
  s.idb = txt(czlon_rej::id_budynku);
  s.fuz = txt(czlon_rej::rodzaj_kst);
  // The digit code is taken from the first letter of the kind. Both states must be read with the
  // same kst_cyfra, or every kind would look changed.
  if (kst_cyfra) s.fuz = s.fuz.empty() ? std::string() : bud_litera_funkcja(s.fuz.substr(0, 1));
  s.lkn = txt(czlon_rej::kondygnacje_nadziemne);
  s.lkp = txt(czlon_rej::kondygnacje_podziemne);
  // The areas are kept as the texts txt_zaokr gives, without decimals for this one and with two
  // for the next three. The later comparisons work on these texts, so a difference that vanishes
  // in them is no change.
  s.pez = txt_zaokr(txt(czlon_rej::pow_zabudowy), 0);
  s.puw = txt_zaokr(txt(czlon_rej::pow_lokali_wyodr), 2);
  s.pun = txt_zaokr(txt(czlon_rej::pow_lokali_niewyodr), 2);
  s.ppb = txt_zaokr(txt(czlon_rej::pow_pom_budynku), 2);
  s.dob = txt(czlon_rej::dodatkowe_informacje);
  s.geo = geometria_budynku(tablica_obj(obj, "X"), tablica_obj(obj, "Y"));
  const auto links = kol_json(obj, "Links");
  lista idd;
  for (const auto& g : kod.cele(wsk(links), czlon_rej::dzialki_budynku)) {
    std::optional<kit::db::record> p;
    // An archived parcel version is looked for by GML id with zgml 0; without one the old state
    // falls back on the current object, as the new state does from the start.
    if (stary) p = k.Database->retrieve(tabela_archiwum, "(gml_id=?) and (zgml=?) order by id", {g, int64_t{0}}, "id,attr");
    if (!p) p = obj_po_gml_id(k.Database, g, "id,attr");
    // A link whose parcel is found in neither place is left out of the list.
    if (!p) continue;
    const auto pa = kol_json(*p, "Attr");
    // KW numbers are collected once each, since several parcels may share one; parcel ids are all
    // kept, in the order of the links.
    if (kw) kw->dodaj(kod.txt(wsk(pa), czlon_rej::numer_kw), true);
    idd.dodaj(kod.txt(wsk(pa), czlon_rej::id_dzialki), false);
  }
  s.idd = idd.txt(", ");
}

/// The old state: its values, then its KW numbers (its own, else its parcels'), unit and
/// addresses.
void czytaj_stary(const kontekst& k, const kit::db::record& obj, bool kst_cyfra, rekord_wzde_budynku& r) {
  const kodek_obj& kod = kodek(k);
  const auto attr = kol_json(obj, "Attr");
  // The building's own KW number is read first; those gathered from the parcels by czytaj_stan
  // serve when it is empty.
  r.kw = kod.txt(wsk(attr), czlon_rej::numer_kw);
  lista kw;
  czytaj_stan(k, obj, true, kst_cyfra, r.stary, &kw);
  if (r.kw.empty()) r.kw = kw.txt(", ");
  const auto links = kol_json(obj, "Links");
  // When the building links to several units, the first link alone gives the unit's id.
  if (const auto jr = kod.cele(wsk(links), czlon_rej::jr_budynku); !jr.empty()) {
    if (const auto j = obj_po_gml_id(k.Database, jr.front(), "attr")) {
      const auto ja = kol_json(*j, "Attr");
      r.jr_bud = kod.txt(wsk(ja), czlon_rej::id_jednostki);
    }
  }
  lista adr;
  for (const auto& g : kod.cele(wsk(links), czlon_rej::adres_budynku)) {
    const auto ad = obj_po_gml_id(k.Database, g, "attr");
    if (!ad) continue;
    const auto aa = kol_json(*ad, "Attr");
    // Different address objects can print as the same text, which is then listed once.
    adr.dodaj(adres_budynku_txt(k, wsk(aa)), true);
    // The commune comes from the first address that has one; later addresses do not replace it.
    if (r.gmi.empty()) r.gmi = json_txt(kodek_obj::wspolna(czlon_rej::gmina), wsk(aa));
  }
  r.adr = adr.txt("\r\n");
}

// The columns every building read here needs: czytaj_stan takes Attr, Links, X and Y, and the
// archive mode also the id and GML_Id. A name dropped from the list would reach those readers as
// missing data.
constexpr const char* pola_obiektu = "id,GML_Id,Attr,Links,X,Y";

/// The archive mode's buildings: each archived building once, in its state read from GML (a
/// closing copy of a removed building stands for that state).
void rekordy_archiwum(const kontekst& k, const opcje_wzde_budynkow& o, std::vector<rekord_wzde_budynku>& out) {
  auto* db = k.Database;
  // Ordering by id decides which version stands for a building that has several, because the first
  // one accepted wins.
  const auto wersje = obj_lista(db, "(typ=?) and ((zgml=0) or (zgml=5) or (zgml=6)) order by id", {std::string(klasa_budynku)},
                                "id,GML_Id,zGML", tabela_archiwum);
  std::set<std::string> gml_ids;
  for (const auto& w : wersje) {
    const std::string gml_id = kol_txt(w, "GML_Id");
    std::optional<kit::db::record> stary;
    // A version with zGML 5 is not read itself but exchanged for the building's zgml 0 row; the
    // others are read as they are.
    if (var_int(w["zGML"]) == 5)
      stary = db->retrieve(tabela_archiwum, "(gml_id=?) and (zgml=?) order by id", {gml_id, int64_t{0}}, pola_obiektu);
    else
      stary = db->retrieve(tabela_archiwum, w.id, pola_obiektu);
    // A version without a state to read is passed over before its GML id is noted, so a later
    // version of the same building can still be used. Example: row 7 with zGML 0 and row 10 with
    // zGML 5 both lead to row 7, and the second is dropped as a repeat.
    if (!stary || !gml_ids.insert(kol_txt(*stary, "GML_Id")).second) continue;
    auto& r = out.emplace_back();
    // This is a row id of the archive table, not of Obj, which is why wartosc_wzde_budynku is told
    // of the archive mode.
    r.id = stary->id;
    r.gml_id = kol_txt(*stary, "GML_Id");
    czytaj_stary(k, *stary, o.kst_cyfra, r);
    // A building no longer among the current objects keeps an empty new state, so each value it
    // had counts as changed.
    if (const auto nowy = obj_klasy_po_gml_id(db, klasa_budynku, r.gml_id, pola_obiektu))
      czytaj_stan(k, *nowy, false, o.kst_cyfra, r.nowy, nullptr);
  }
}

/// Two layers: the buildings given, each against the object of the new class with its building
/// id, else with its local id (an empty id matches nothing).
void rekordy_warstw(const kontekst& k, const opcje_wzde_budynkow& o, const std::vector<int64_t>& ids,
                    std::vector<rekord_wzde_budynku>& out) {
  auto* db = k.Database;
  for (const int64_t id : ids) {
    // The record is added before the object is read, so there is one per given id, in the same
    // order; an id without an object leaves a record with nothing but that id.
    auto& r = out.emplace_back();
    r.id = id;
    const auto stary = db->retrieve("Obj", id, pola_obiektu);
    if (!stary) continue;
    const auto attr = kol_json(*stary, "Attr");
    r.lokalnyid = json_txt(lokalny_id, wsk(attr));
    czytaj_stary(k, *stary, o.kst_cyfra, r);
    std::optional<kit::db::record> nowy;
    if (!r.stary.idb.empty())
      nowy = db->retrieve("Obj", "(typ=?) and (" + kodek(k).sql(czlon_rej::id_budynku) + "=?) order by id",
                          {o.klasa_nowa, r.stary.idb}, pola_obiektu);
    // The local id is tried both when the building has no building id and when the search by that
    // id found nothing.
    if (!nowy && !r.lokalnyid.empty())
      nowy = db->retrieve("Obj", std::string("(typ=?) and (jsonget(attr,'") + lokalny_id + "')=?) order by id",
                          {o.klasa_nowa, r.lokalnyid}, pola_obiektu);
    if (nowy) czytaj_stan(k, *nowy, false, o.kst_cyfra, r.nowy, nullptr);
  }
}

/// The lines of a vertex list without the repeats of its first line (the closing vertex).
std::vector<std::string> linie_bez_zamkniecia(std::string_view s) {
  std::vector<std::string> out;
  std::string l;
  std::istringstream in{std::string(s)};
  while (std::getline(in, l)) {
    // The lines are parted by CR LF while getline cuts at LF, so the CR is taken off; otherwise
    // the closing vertex, last and without a CR, would not equal the first.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!out.empty() && l == out.front()) continue;
    out.push_back(l);
  }
  return out;
}

}  // namespace

// Compares the vertices as sorted lists, so neither the starting vertex nor the direction matters:
// A B C A and B C A B both reduce to A, B, C. The number of repeats still counts, and so does the
// printed precision of two decimals.
bool te_same_wierzcholki(std::string_view stary, std::string_view nowy) {
  auto a = linie_bez_zamkniecia(stary);
  auto b = linie_bez_zamkniecia(nowy);
  if (a.size() != b.size()) return false;
  std::ranges::sort(a);
  std::ranges::sort(b);
  return a == b;
}

// Compares the two states as the texts that will be printed; only the geometry gets a looser test.
// The parcel lists are compared as whole texts, so the order of parcels counts. KW numbers, unit
// and addresses are read for the old state alone and take no part.
bool bez_zmian(const rekord_wzde_budynku& r) {
  const auto& s = r.stary;
  const auto& n = r.nowy;
  return s.fuz == n.fuz && s.idb == n.idb && s.lkn == n.lkn && s.lkp == n.lkp && s.pez == n.pez && s.puw == n.puw &&
         s.pun == n.pun && s.ppb == n.ppb && s.dob == n.dob && te_same_wierzcholki(s.geo, n.geo) && s.idd == n.idd;
}

// Blanks a value on both sides when the two are equal, so that what stays in the row is a change.
// The building id and the geometry are not in the list: the id must remain, as the unit, precinct
// and commune are derived from it when printing.
void wyczysc_niezmienione(rekord_wzde_budynku& r) {
  for (auto p : {&stan_budynku_wzde::fuz, &stan_budynku_wzde::lkn, &stan_budynku_wzde::lkp, &stan_budynku_wzde::pez,
                 &stan_budynku_wzde::puw, &stan_budynku_wzde::pun, &stan_budynku_wzde::ppb, &stan_budynku_wzde::dob,
                 &stan_budynku_wzde::idd})
    if (r.stary.*p == r.nowy.*p) {
      (r.stary.*p).clear();
      (r.nowy.*p).clear();
    }
}

// The ids are used by the two-layer mode; the archive mode finds its buildings itself. Without a
// database the result is empty.
std::vector<rekord_wzde_budynku> rekordy_wzde_budynkow(const kontekst& k, const opcje_wzde_budynkow& o,
                                                       const std::vector<int64_t>& ids) {
  std::vector<rekord_wzde_budynku> out;
  if (!k.Database) return out;
  if (o.archiwum)
    rekordy_archiwum(k, o, out);
  else
    rekordy_warstw(k, o, ids, out);
  // Whole unchanged buildings go first, then equal values are blanked in the records that remain;
  // the two options work independently of each other.
  if (o.tylko_zmienione_budynki) std::erase_if(out, [](const rekord_wzde_budynku& r) { return bez_zmian(r); });
  if (o.tylko_zmienione_wartosci)
    for (auto& r : out) wyczysc_niezmienione(r);
  return out;
}

namespace {

/// The number of a new parcel: the first of its number attributes that is not empty.
std::string numer_nowej(const kontekst& k, int64_t id) {
  const auto o = k.Database ? k.Database->retrieve("Obj", id, "id,attr") : std::nullopt;
  if (!o) return {};
  const auto attr = kol_json(*o, "Attr");
  const auto* a = wsk(attr);
  // The id under the configured attribute name has precedence; the plain names that follow serve
  // objects that carry their number under one of them, tried in this order.
  if (std::string n = kodek(k).txt(a, czlon_rej::id_dzialki); !n.empty()) return n;
  for (const char* n : {"id_dzialki", "idd", "numer", "nr", "nr_dz"})
    if (std::string v = json_txt(n, a); !v.empty()) return v;
  return {};
}

// Gives the common surface, owned by the caller, or null when there is none worth counting. The
// bounding boxes are compared first because the overlay is the costly step and most pairs in a
// large set lie apart.
std::unique_ptr<kit::gis::shape> czesc_wspolna(kit::gis::topology& topo, const kit::gis::shape& a,
                                               const kit::gis::shape& b) {
  if (!a.bounds().meets(b.bounds())) return nullptr;
  auto c = powierzchnia_nakladki(topo.combine(a, b, kit::gis::combine_op::intersection));
  // Parts no larger than min_pole_nowej are dropped, so a building that merely touches a parcel
  // along an edge is not assigned to it.
  return c && c->area() > min_pole_nowej ? std::move(c) : nullptr;
}

// Appends a number after ", "; an empty one changes nothing, and repeats are not filtered.
void dopisz(std::string& lista, const std::string& numer) {
  if (numer.empty()) return;
  lista += (lista.empty() ? "" : ", ") + numer;
}

}  // namespace

// Maps a building's id to its parcel numbers, its own area and the area lying on new parcels. A
// building that meets no new parcel has no entry, which callers must expect. The first pass
// collects the new parcels, the second adds current parcels; items without a shape are skipped
// throughout.
std::map<int64_t, nowe_dzialki_budynku> budynki_na_nowych_dzialkach(const kontekst& k, kit::gis::topology& topo,
                                                                   const std::vector<ksztalt_budynku>& budynki,
                                                                   const std::vector<ksztalt_budynku>& nowe,
                                                                   const std::vector<ksztalt_budynku>& dzialki,
                                                                   bool wzde) {
  std::map<int64_t, nowe_dzialki_budynku> out;
  for (const auto& b : budynki) {
    if (!b.ksztalt) continue;
    for (const auto& n : nowe) {
      if (!n.ksztalt) continue;
      const auto c = czesc_wspolna(topo, *b.ksztalt, *n.ksztalt);
      if (!c) continue;
      // The entry is created here, after a common part has been found, and the areas of further
      // new parcels are added to the same entry.
      auto& w = out[b.id];
      w.pow_bud = b.ksztalt->area();
      dopisz(w.nowa_dz, numer_nowej(k, n.id));
      w.pow_przec += c->area();
    }
  }
  // The parts of a building outside the new parcels keep the current parcels they lie on.
  for (const auto& b : budynki) {
    const auto it = out.find(b.id);
    if (it == out.end()) continue;
    const auto& w = it->second;
    // Decides whether the current parcels are looked at. Without wzde they are when more than 0.4
    // of the building's area is unaccounted for: 100 with 99.7 on new parcels stops here, 100 with
    // 60 goes on. With wzde the covered area itself has to exceed 0.4.
    if (wzde ? w.pow_przec <= 0.4 : std::abs(w.pow_bud - w.pow_przec) <= 0.4) continue;
    for (const auto& d : dzialki) {
      if (!d.ksztalt) continue;
      const auto c = czesc_wspolna(topo, *b.ksztalt, *d.ksztalt);
      if (!c) continue;
      // Tests the part of the building on this current parcel against the new parcels. One that
      // shares more than the minimum area with it is enough to leave the current parcel out, even
      // if it covers the part incompletely.
      const bool pokryta = std::ranges::any_of(nowe, [&](const ksztalt_budynku& n) {
        return n.ksztalt && czesc_wspolna(topo, *c, *n.ksztalt) != nullptr;
      });
      if (!pokryta) dopisz(it->second.nowa_dz, numer_nowej(k, d.id));
    }
  }
  return out;
}

// An empty number list leaves the parcels read from the new state in place; otherwise the computed
// list replaces them, so the printed pair shows the planned parcels.
void ustaw_nowe_dzialki(rekord_wzde_budynku& r, const std::string& nowa_dz, double pow_przec) {
  r.nowa_dz = nowa_dz;
  r.pow_przec = pow_przec;
  if (!nowa_dz.empty()) r.nowy.idd = nowa_dz;
}

// Rebuilds the table's layout; the table is closed before its fields are defined anew. The column
// names are the contract with wypelnij_wzde_budynkow, wartosc_wzde_budynku and the template.
void def_tab_wzde_budynkow(kit::mem::table& t) {
  std::vector<kit::mem::field_def> f = {{"id", ftype::int64},        {"gml_id", ftype::text, 100},
                                        {"nowa_dz", ftype::text, 200}, {"pow_bud", ftype::float64},
                                        {"pow_przec", ftype::float64}};
  const std::pair<const char*, int> pary[] = {{"idb", 60}, {"fuz", 60}, {"lkn", 20}, {"lkp", 20}, {"pez", 30},
                                              {"puw", 30}, {"pun", 30}, {"ppb", 30}, {"dob", 0},  {"geo", 0},
                                              {"idd", 0}};
  // Each name gives two columns, the plain one for the old state and one with "_n" for the new, as
  // in "idb" and "idb_n". Size 0 means a text of open length, stored as a memo.
  for (const auto& [n, rozmiar] : pary)
    for (const char* s : {"", "_n"})
      f.push_back({std::string(n) + s, rozmiar > 0 ? ftype::text : ftype::memo, rozmiar});
  for (kit::mem::field_def d : std::initializer_list<kit::mem::field_def>{{"kw", ftype::text, 60},
                                                                          {"jr_bud", ftype::text, 60},
                                                                          {"adr", ftype::memo},
                                                                          {"gmi", ftype::text, 50},
                                                                          {"nowy_tvex", ftype::boolean},
                                                                          {"lokalnyid", ftype::text, 100}})
    f.push_back(d);
  t.close();
  t.define(f);
  t.create();
}

void wypelnij_wzde_budynkow(kit::mem::table& t, const std::vector<rekord_wzde_budynku>& rekordy) {
  def_tab_wzde_budynkow(t);
  for (const auto& r : rekordy) {
    t.append();
    t.set("id", kit::value(r.id));
    t.set("gml_id", r.gml_id);
    t.set("nowa_dz", r.nowa_dz);
    t.set("pow_przec", r.pow_przec);
    // Writes the old and new value under the naming rule of the layout, so a pair added to one of
    // the two functions has to be added to the other.
    const auto para = [&](const char* n, const std::string& s, const std::string& nw) {
      t.set(n, s);
      t.set(std::string(n) + "_n", nw);
    };
    const auto& s = r.stary;
    const auto& n = r.nowy;
    para("idb", s.idb, n.idb);
    para("fuz", s.fuz, n.fuz);
    para("lkn", s.lkn, n.lkn);
    para("lkp", s.lkp, n.lkp);
    para("pez", s.pez, n.pez);
    para("puw", s.puw, n.puw);
    para("pun", s.pun, n.pun);
    para("ppb", s.ppb, n.ppb);
    para("dob", s.dob, n.dob);
    para("geo", s.geo, n.geo);
    para("idd", s.idd, n.idd);
    t.set("kw", r.kw);
    t.set("jr_bud", r.jr_bud);
    t.set("adr", r.adr);
    t.set("gmi", r.gmi);
    // The flag is optional: without a value the column is left unset, which keeps "not known"
    // apart from false.
    if (r.nowy_tvex) t.set("nowy_tvex", *r.nowy_tvex);
    t.set("lokalnyid", r.lokalnyid);
    t.post();
  }
  // Leaves the table on its first row, ready for reading from the start.
  t.first();
}

// Answers from the table's current row. Names are tried in order, the computed ones before the
// plain columns, so a column sharing a computed name would be hidden by it.
std::optional<std::string> wartosc_wzde_budynku(const kontekst& k, const kit::mem::table& t,
                                                const opcje_raportu_budynku& o, bool archiwum, std::string_view n) {
  const bool wiersz = t.active() && !t.eof();
  const auto pole = [&](std::string_view f) { return wiersz && t.find_field(f) >= 0 ? t.as_text(f) : std::string(); };
  const auto opcja = [&](std::string_view nazwa) { return o.opcja ? o.opcja(nazwa) : std::string(); };
  if (n.starts_with("info_")) return opcja(n.substr(5, 100));
  if (n.starts_with("inf_u_")) return o.pole_uzytkownika ? o.pole_uzytkownika(n.substr(6, 256)) : std::string();
  if (auto v = dane_pracy_budynku(o, n)) return v;
  if (n == "data") return o.data;
  if (n == "idd2_nowa_dz") return pole("nowa_dz");
  // The identifiers of the unit and the precinct: of the old state, of the new one for a new
  // building.
  const std::string idb = pole("idb").empty() ? pole("idb_n") : pole("idb");
  // The id is cut by position: of "142301_2.0005.7_BUD", 8 characters give the unit "142301_2", 13
  // the precinct "142301_2.0005", and 6 the commune code "142301".
  if (n == "id_jedn_ew") return poczatek(idb, 8);
  if (n == "nr_kw") return pole("kw");
  if (n == "id_obreb") return poczatek(idb, 13);
  if (n == "gmina") return teryt_nazwa(poczatek(idb, 6));
  if (n == "obreb") {
    const std::string nazwa = obr_nazwa(poczatek(idb, 13), k.Database);
    // A precinct whose name is not found prints its identifier instead.
    return nazwa.empty() ? poczatek(idb, 13) : nazwa;
  }
  if (n.starts_with("dane_")) {
    // The archive's rows are no objects of the project.
    if (archiwum || !wiersz || !k.Database) return std::string();
    // The text after "dane_" names an attribute of the project's object with the row's id.
    return attr_po_id(k.Database, t.as_int("id"), n.substr(5, 500));
  }
  // Any other column can be asked for by its name. Without a current row even a column's name ends
  // in nullopt, while the names handled above give an answer of their own.
  if (wiersz && t.find_field(n) >= 0) return t.as_text(n);
  return std::nullopt;
}

std::filesystem::path szablon_wzde_budynkow(const std::filesystem::path& dir_dane) {
  return dir_dane / "raporty" / "wzde_budynkow.rpt.xml";
}

// The record set and the value callback both work on trap21, so each move of the engine also
// changes the row the variables are read from. The table is therefore not to be moved by others
// during the run, and its position afterwards is wherever the engine left it.
bool przygotuj_wzde_budynkow(const kontekst& k, kit::mem::table& trap21, const kit::report::report_template& t,
                             const opcje_raportu_budynku& o, bool archiwum, kit::report::prepared_document& doc) {
  auto rekordy = kit::report::table_dataset(trap21);
  kit::report::engine e;
  e.set_dataset("frx_db21", rekordy.get());
  e.set_values([&](QStringView v) -> std::optional<QString> {
    auto w = wartosc_wzde_budynku(k, trap21, o, archiwum, v.toString().toStdString());
    if (!w) return std::nullopt;
    return QString::fromStdString(*w);
  });
  // Puts the table on its first row before the engine starts, so variables asked for ahead of the
  // first record read that row.
  rekordy->first();
  return e.prepare(t, doc, false);
}

}  // namespace dira
