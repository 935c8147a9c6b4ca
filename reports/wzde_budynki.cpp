/*
 * Compares the buildings or the separate premises of two projects and fills a table with a row per
 * object, the old value of an attribute beside the new one. Both public reports run through
 * raport, which makes the table anew, lets paruj_stany match the objects, and fills each row from
 * the old state first and the new one second. That order matters, because several columns serve
 * both states and keep the first non-empty value they get. When only changes are wanted, the
 * filled row is judged by its column pairs and then posted or cancelled.
 */
#include "reports/wzde_budynki.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/budynki.h"
#include "model/geometria_obj.h"
#include "model/nazwy_gml2021.h"
#include "model/obj_geometry.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "reports/stany_zmian.h"

namespace dira {

using kit::mem::ftype;

namespace {

constexpr const char* crlf = "\r\n";

// For the columns both states share: the old state's value stays, and the new state fills just
// what is still empty, as for an object that exists only there.
void jesli_puste(kit::mem::table& t, const char* pole, const std::string& v) {
  if (t.as_text(pole).empty() && !v.empty()) t.set(pole, v);
}

/// Distinct items in the order met, joined.
struct lista {
  std::vector<std::string> v;
  void dodaj(const std::string& s) {
    if (!s.empty() && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
  }
  std::string txt(const char* sep) const {
    std::string w;
    for (const auto& s : v) w += (w.empty() ? "" : sep) + s;
    return w;
  }
};

/// The class the list is of and what differs between the two lists.
struct rodzaj_listy {
  const char* klasa;
  // Also decides between the two lists: raport treats the run as one of buildings when this is
  // id_budynku, and as one of premises otherwise.
  czlon_rej identyfikator;
};

/// One state of the run: its project, its precinct names.
struct stan {
  kit::db::store& db;
  kontekst k;  ///< the caller's with this state's project
  nazwy_obrebow obreby;
  bool nowy;
  // The context is a copy, so pointing it at this state's project leaves the caller's unchanged,
  // while functions that take a context look into the right project.
  stan(const kontekst& kk, kit::db::store& d, bool n) : db(d), k(kk), obreby(&d), nowy(n) { k.Database = &d; }
  // The column of this state: "idb" for the old one, "idb_n" for the new one. The suffix must
  // match the one para_kolumn uses when the table is made.
  std::string s(const char* kolumna) const { return std::string(kolumna) + (nowy ? "_n" : ""); }
};

/// The addresses of the linked address objects, one per line, and the first commune.
void adresy(stan& st, const std::vector<std::string>& cele, kit::mem::table& t) {
  lista linie;
  for (const auto& g : cele) {
    auto ad = obj_po_gml_id(&st.db, g, "id,attr");
    if (!ad) continue;
    const auto a = kol_json(*ad, "Attr");
    linie.dodaj(adres_budynku_txt(st.k, wsk(a)));
    jesli_puste(t, "gmi", json_txt(kodek_obj::wspolna(czlon_rej::gmina), wsk(a)));
  }
  t.set("adr", linie.txt(crlf));
}

/// The identifier's precinct columns, old first.
void obreb(stan& st, const std::string& id, kit::mem::table& t) {
  // The parts are cut by length: of "126101_1.0001.45" the first 8 characters are "126101_1" and
  // the first 13 "126101_1.0001". A shorter identifier gives as much as it has.
  jesli_puste(t, "id_jew", id.substr(0, std::min<size_t>(8, id.size())));
  jesli_puste(t, "id_obr", id.substr(0, std::min<size_t>(13, id.size())));
  if (t.as_text("obr").empty() && !id.empty()) t.set("obr", st.obreby(id.substr(0, std::min<size_t>(13, id.size()))));
}

/// The unit's identifier of the first linked unit.
std::string jednostka(stan& st, const std::vector<std::string>& cele, const kodek_obj& kod) {
  // Further links are ignored; no link, or one whose target is not in this project, gives an empty
  // text.
  if (cele.empty()) return {};
  auto u = obj_po_gml_id(&st.db, cele.front(), "id,attr");
  if (!u) return {};
  const auto a = kol_json(*u, "Attr");
  return kod.txt(wsk(a), czlon_rej::id_jednostki);
}

void wypelnij_stan_bud(stan& st, const kit::db::record& o, const opcje_wzde_bud& op, kit::mem::table& t) {
  const kodek_obj& kod = kodek(st.k);
  const auto attr = kol_json(o, "Attr");
  const auto* a = wsk(attr);
  const std::string kw = kod.txt(a, czlon_rej::numer_kw);
  // Only the old state writes this column. It gets the building's own number here, and if that is
  // empty, the numbers of its parcels further down.
  if (!st.nowy) t.set("kw", kw);
  jesli_puste(t, "kw_bud", kw);
  const std::string idb = kod.txt(a, czlon_rej::id_budynku);
  t.set(st.s("idb"), idb);
  // Overwritten by the new state when that has an identifier, so a renumbered building is sorted
  // under its new one.
  if (!idb.empty()) t.set("sort", klucz_sort_idd(idb));
  obreb(st, idb, t);
  const std::string kst = kod.txt(a, czlon_rej::rodzaj_kst);
  // With kst_cyfra set only the first character of the code is passed on, "1" for "110"; otherwise
  // the code is shown as it stands.
  t.set(st.s("fuz"), op.kst_cyfra && !kst.empty() ? bud_litera_funkcja(kst.substr(0, 1)) : kst);
  const struct {
    const char* kolumna;
    czlon_rej czlon;
  } atrybuty[] = {
      {"lkn", czlon_rej::kondygnacje_nadziemne}, {"lkp", czlon_rej::kondygnacje_podziemne},
      {"pez", czlon_rej::pow_zabudowy},          {"puw", czlon_rej::pow_lokali_wyodr},
      {"pun", czlon_rej::pow_lokali_niewyodr},   {"ppb", czlon_rej::pow_pom_budynku},
      {"dob", czlon_rej::dodatkowe_informacje},
  };
  for (const auto& p : atrybuty) t.set(st.s(p.kolumna), kod.txt(a, p.czlon));
  // The outline is kept as text so that it can be compared like any other column.
  t.set(st.s("geo"), geometria_txt(tablica_obj(o, "X"), tablica_obj(o, "Y")));

  const auto links = kol_json(o, "Links");
  // Without links the parcel column stays empty, and "kw" holds no more than the building's own
  // number.
  if (!links) return;
  lista kwy;
  std::string dzialki;
  for (const auto& g : kod.cele(wsk(links), czlon_rej::dzialki_budynku)) {
    auto d = obj_po_gml_id(&st.db, g, "id,attr");
    if (!d) continue;
    const auto da = kol_json(*d, "Attr");
    kwy.dodaj(kod.txt(wsk(da), czlon_rej::numer_kw));
    const std::string idd = kod.txt(wsk(da), czlon_rej::id_dzialki);
    if (!idd.empty()) dzialki += (dzialki.empty() ? "" : ", ") + idd;
  }
  // Sorting keeps a different order of links from looking like a change: "…13, …12" in one project
  // and "…12, …13" in the other give the same text. A single identifier needs none.
  if (dzialki.find(',') != std::string::npos) dzialki = sortuj_nr_dz_txt(dzialki);
  if (!st.nowy) jesli_puste(t, "kw", kwy.txt(", "));
  t.set(st.s("idd"), dzialki);
  // The unit and the addresses are taken from the new state alone, so they stay empty for a
  // building that exists only in the old one.
  if (!st.nowy) return;
  t.set("jr_bud", jednostka(st, kod.cele(wsk(links), czlon_rej::jr_budynku), kod));
  adresy(st, kod.cele(wsk(links), czlon_rej::adres_budynku), t);
}

std::string rodzaj_lokalu(const std::string& kod) {
  // A code other than these two leaves the column empty.
  return kod == "1" ? "mieszkalny" : kod == "2" ? "niemieszkalny" : "";
}

void wypelnij_stan_lok(stan& st, const kit::db::record& o, kit::mem::table& t) {
  const kodek_obj& kod = kodek(st.k);
  const auto attr = kol_json(o, "Attr");
  const auto* a = wsk(attr);
  const std::string kw = kod.txt(a, czlon_rej::numer_kw);
  // Unlike for buildings, there is no fallback to other objects: premises without a number of
  // their own leave this empty.
  if (!st.nowy) t.set("kw", kw);
  jesli_puste(t, "kw_lok", kw);
  const std::string idl = kod.txt(a, czlon_rej::id_lokalu);
  t.set(st.s("idl"), idl);
  if (!idl.empty()) t.set("sort", klucz_sort_idd(idl));
  obreb(st, idl, t);
  t.set(st.s("rodzaj"), rodzaj_lokalu(json_txt(kodek_obj::wspolna(czlon_rej::rodzaj_lokalu), a)));
  t.set(st.s("kond"), json_txt(kodek_obj::wspolna(czlon_rej::nr_kondygnacji), a));
  t.set(st.s("pow_uz"), json_txt(kodek_obj::wspolna(czlon_rej::pow_lokalu), a));
  t.set(st.s("l_pom"), json_txt(kodek_obj::wspolna(czlon_rej::liczba_pom_przyn), a));
  t.set(st.s("pow_pom"), json_txt(kodek_obj::wspolna(czlon_rej::pow_pom_przyn), a));
  t.set(st.s("dod_inf"), json_txt(kodek_obj::wspolna(czlon_rej::dodatkowe_informacje), a));

  kit::mem::table pp;
  // The rooms are looked up through the state's own context, and thus in its own project. Each
  // becomes its kind and area, so two of them read like "piwnica 4.50, garaż 15.00".
  lok_pom_przynalezne(st.k, static_cast<int>(o.id), pp);
  std::string pomieszczenia;
  for (pp.first(); !pp.eof() && pp.record_count() > 0; pp.next())
    pomieszczenia += (pomieszczenia.empty() ? "" : ", ") + pp.as_text("rodzaj_opis") + " " + pp.as_text("pew_str");
  t.set(st.s("pp"), pomieszczenia);

  const auto links = kol_json(o, "Links");
  if (!links) return;
  std::string budynki;
  for (const auto& g : kod.cele(wsk(links), czlon_rej::budynek_lokalu)) {
    auto b = obj_po_gml_id(&st.db, g, "id,attr");
    // A link whose target is not in this project is left out of the list.
    if (!b) continue;
    const auto ba = kol_json(*b, "Attr");
    budynki += (budynki.empty() ? "" : ", ") + kod.txt(wsk(ba), czlon_rej::id_budynku);
  }
  t.set(st.s("idb"), budynki);
  if (!st.nowy) return;
  t.set("jr_lok", jednostka(st, kod.cele(wsk(links), czlon_rej::jr_lokalu), kod));
  adresy(st, link_cele(wsk(links), "adresLokalu"), t);
}

/// Counts compare as numbers ("2" is "02"), texts that are none as texts.
bool rowne_liczby(const std::string& a, const std::string& b) {
  long long x = 0, y = 0;
  const auto ca = std::from_chars(a.data(), a.data() + a.size(), x);
  const auto cb = std::from_chars(b.data(), b.data() + b.size(), y);
  // Both texts must be numbers to their last character, so "2a" is compared as text, as is a
  // number too large for the type. An empty text is no number either, which makes "" and "0"
  // differ.
  const bool liczby = !a.empty() && !b.empty() && ca.ec == std::errc() && ca.ptr == a.data() + a.size() &&
                      cb.ec == std::errc() && cb.ptr == b.data() + b.size();
  return liczby ? x == y : a == b;
}

bool rozne(const kit::mem::table& t, const char* kolumna) {
  return t.as_text(kolumna) != t.as_text(std::string(kolumna) + "_n");
}
bool rozne_liczby(const kit::mem::table& t, const char* kolumna) {
  return !rowne_liczby(t.as_text(kolumna), t.as_text(std::string(kolumna) + "_n"));
}
bool rozne_pola(const kit::mem::table& t, const char* kolumna) {
  // Areas are compared after rounding to two decimals, so 54.001 and 54.004 count as equal.
  return txt_zaokr(t.as_text(kolumna), 2) != txt_zaokr(t.as_text(std::string(kolumna) + "_n"), 2);
}

// The outline is compared too: a building moved or reshaped is a change of the register even
// when its other attributes stayed.
bool zmieniony_bud(const kit::mem::table& t) {
  // An object found in one state only has its other columns empty, so its identifier alone makes
  // the row a change. Columns without a pair, such as the land register or the address, take no
  // part in the comparison.
  for (const char* k : {"fuz", "idb"})
    if (rozne(t, k)) return true;
  for (const char* k : {"lkn", "lkp"})
    if (rozne_liczby(t, k)) return true;
  for (const char* k : {"pez", "puw", "pun", "ppb"})
    if (rozne_pola(t, k)) return true;
  for (const char* k : {"dob", "idd", "geo"})
    if (rozne(t, k)) return true;
  return false;
}

bool zmieniony_lok(const kit::mem::table& t) {
  for (const char* k : {"rodzaj", "idl", "kond"})
    if (rozne(t, k)) return true;
  // The number of rooms is compared as a count and the areas below after rounding, so a different
  // notation of the same value does not keep the row.
  if (rozne_liczby(t, "l_pom")) return true;
  for (const char* k : {"pow_uz", "pow_pom"})
    if (rozne_pola(t, k)) return true;
  for (const char* k : {"dod_inf", "pp", "idb"})
    if (rozne(t, k)) return true;
  return false;
}

bool raport(const kontekst& k, kit::db::store& stary_db, kit::db::store& nowy_db, const opcje_wzde_bud& o,
            kit::mem::table& trap, const rodzaj_listy& r) {
  const bool budynki = r.identyfikator == czlon_rej::id_budynku;
  // Makes the table anew, so rows of an earlier run are gone even when the pairing fails later.
  budynki ? tabela_wzde_bud(trap) : tabela_wzde_lok(trap);
  stan stary(k, stary_db, false), nowy(k, nowy_db, true);
  const kodek_obj& kod = kodek(k);
  auto w_obrebie = [&](const kit::json::doc* a) {
    // An empty precinct lets each object through. Otherwise the identifier must begin with it:
    // "126101_1.0001" keeps "126101_1.0001.45" and drops "126101_1.0002.45".
    return o.obreb.empty() || kod.txt(a, r.identyfikator).starts_with(o.obreb);
  };

  // Either id may be missing, for an object that appeared or disappeared; the columns of that side
  // then stay empty.
  auto dodaj_wiersz = [&](std::optional<int64_t> id_stary, std::optional<int64_t> id_nowy) {
    trap.append();
    if (id_stary)
      if (auto s = stary_db.retrieve("Obj", *id_stary))
        budynki ? wypelnij_stan_bud(stary, *s, o, trap) : wypelnij_stan_lok(stary, *s, trap);
    if (id_nowy)
      if (auto n = nowy_db.retrieve("Obj", *id_nowy))
        budynki ? wypelnij_stan_bud(nowy, *n, o, trap) : wypelnij_stan_lok(nowy, *n, trap);
    // The comparison reads the columns of the row being appended, so the row has to be filled
    // before it is known whether it stays.
    if (!o.tylko_zmiany || (budynki ? zmieniony_bud(trap) : zmieniony_lok(trap))) trap.post();
    else trap.cancel();
  };

  // The index is suspended while rows are appended and brought up to date once at the end. The
  // failure path switches it on again as well, so the table is not left without it.
  trap.disable_indexes();
  if (!paruj_stany(stary_db, nowy_db, r.klasa, !o.tylko_zmiany, w_obrebie, dodaj_wiersz)) {
    trap.enable_indexes();
    return false;
  }
  trap.update_indexes();
  trap.enable_indexes();
  trap.set_index_name("sort");
  trap.first();
  return true;
}

/// A compared value's two columns: the old state's, then the new one's ("_n").
void para_kolumn(std::vector<kit::mem::field_def>& p, const char* n, ftype typ, int rozmiar) {
  // Both columns get the same type and size, so neither state's value is cut shorter than the
  // other's.
  p.push_back({n, typ, rozmiar});
  p.push_back({std::string(n) + "_n", typ, rozmiar});
}

/// Makes `t` anew of the list's own columns `p` and those both lists end with: the land
/// registers (`wlasne` names the object's own: "bud" or "lok"), the address and the precinct,
/// sorted by "sort".
void utworz_tabele(kit::mem::table& t, std::vector<kit::mem::field_def> p, const std::string& wlasne) {
  // The old layout is cleared first, so the same table can serve for buildings and then for
  // premises.
  t.close();
  t.clear_definitions();
  p.insert(p.end(), {{"kw", ftype::memo},
                     {"kw_" + wlasne, ftype::text, 60},
                     {"jr_" + wlasne, ftype::text, 60},
                     {"adr", ftype::memo},
                     {"gmi", ftype::text, 50},
                     {"nowy_tvex", ftype::boolean},
                     {"lokalnyid", ftype::text, 100},
                     {"id_jew", ftype::text, 20},
                     {"id_obr", ftype::text, 20},
                     {"obr", ftype::text, 80},
                     {"sort", ftype::text, 80}});
  t.define(std::move(p), {{.name = "sort", .fields = "sort"}});
  t.create();
}

}  // namespace

void tabela_wzde_bud(kit::mem::table& t) {
  std::vector<kit::mem::field_def> p{{"id", ftype::int64},       {"gml_id", ftype::text, 100},
                                     {"nowa_dz", ftype::text, 200}, {"pow_bud", ftype::float64},
                                     {"pow_przec", ftype::float64}};
  auto para = [&](const char* n, ftype typ, int rozmiar) { para_kolumn(p, n, typ, rozmiar); };
  para("idb", ftype::text, 60);
  para("fuz", ftype::text, 60);
  para("lkn", ftype::text, 20);
  para("lkp", ftype::text, 20);
  // The areas are text columns holding the attribute as written; rounding takes place only in the
  // comparison.
  for (const char* n : {"pez", "puw", "pun", "ppb"}) para(n, ftype::text, 30);
  // These texts grow with the number of parcels and vertices, so they are memos and need no size.
  for (const char* n : {"dob", "geo", "idd"}) para(n, ftype::memo, 0);
  utworz_tabele(t, std::move(p), "bud");
}

void tabela_wzde_lok(kit::mem::table& t) {
  std::vector<kit::mem::field_def> p{{"id", ftype::int64}, {"gml_id", ftype::text, 100}};
  auto para = [&](const char* n, ftype typ, int rozmiar) { para_kolumn(p, n, typ, rozmiar); };
  para("idl", ftype::text, 60);
  para("idb", ftype::text, 60);
  para("rodzaj", ftype::text, 60);
  para("kond", ftype::text, 20);
  para("pow_uz", ftype::text, 30);
  para("l_pom", ftype::text, 10);
  para("pow_pom", ftype::text, 30);
  for (const char* n : {"dod_inf", "pp", "idd"}) para(n, ftype::memo, 0);
  utworz_tabele(t, std::move(p), "lok");
}

bool raport_wzde_bud(const kontekst& k, kit::db::store& stary, kit::db::store& nowy, const opcje_wzde_bud& o,
                     kit::mem::table& trap) {
  return raport(k, stary, nowy, o, trap, {"EGB_Budynek", czlon_rej::id_budynku});
}

bool raport_wzde_lok(const kontekst& k, kit::db::store& stary, kit::db::store& nowy, const opcje_wzde_bud& o,
                     kit::mem::table& trap) {
  return raport(k, stary, nowy, o, trap, {"EGB_LokalSamodzielny", czlon_rej::id_lokalu});
}

std::string geometria_txt(const std::vector<double>& x, const std::vector<double>& y) {
  std::string w;
  // The shorter array sets the limit, so a missing partner coordinate is not read.
  const size_t n = std::min(x.size(), y.size());
  // The first two entries are a header and no vertex.
  for (size_t i = 2; i < n; ++i) {
    // A marker takes up two entries, skipped by the step here and the one in the loop head. With x
    // values of two header entries, 10, 20, marker, code, 30, the text has three lines, for 10, 20
    // and 30.
    if (is_geom_marker(x[i])) {
      ++i;  // the marker's code goes with it
      continue;
    }
    // Two decimals also set how fine the comparison of outlines is: a shift from 100.001 to
    // 100.004 gives the same text and is no change.
    w += (w.empty() ? "" : crlf) + liczba_txt(x[i], 2) + " " + liczba_txt(y[i], 2);
  }
  return w;
}

}  // namespace dira
