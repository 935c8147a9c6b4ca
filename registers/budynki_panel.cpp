/*
 * Fills the panel's building and premises tables and computes the row selections made from them.
 * The building loader has to run before the selections that take its table, since they read the
 * "id", "gml_id" and "dzzab" cells and return nothing for an inactive table. The geometric
 * selections work apart from the tables: dzialki_pod_budynkiem yields the parcels under one
 * building, and such results, gathered per building, feed budynki_wielu_dzialek and
 * dzialki_budynkow. Results are row ids, except in gml_id_obiektow, which turns row ids into the
 * GML ids that budynki_dzialek expects.
 */
#include "registers/budynki_panel.h"

#include <algorithm>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/topology.h"
#include "model/budynki_lista.h"
#include "model/ksztalt_gis.h"
#include "model/rekordy.h"
#include "registers/budynki_lista.h"
#include "registers/zaznaczenia_dz.h"

namespace dira {

namespace {

using kit::mem::ftype;

std::string kw_txt(const std::string& kw, const std::string& ekw) { return obetnij_spacje(kw + " " + ekw); }

// The trim comes before the premises number is added, so an empty last part leaves no blank in
// front of the slash.
std::string adres_txt(const adres_listy& a) {
  std::string s = obetnij_spacje(a.miejscowosc + " " + a.ulica + " " + a.numer);
  if (!a.lokal.empty()) s += "/" + a.lokal;
  return s;
}

// Identifiers absent from the map add neither text nor separator.
std::string adresy_txt(const std::unordered_map<std::string, adres_listy>& adresy, const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& a : ids)
    if (const auto it = adresy.find(a); it != adresy.end()) out += (out.empty() ? "" : "; ") + adres_txt(it->second);
  return out;
}

/// The ";"-ended GML ids of a list cell.
std::vector<std::string> identyfikatory(const std::string& s) {
  std::vector<std::string> out;
  size_t od = 0;
  for (size_t p; (p = s.find(';', od)) != std::string::npos; od = p + 1) out.push_back(s.substr(od, p - od));
  // A last identifier without its ";" is still taken.
  if (od < s.size()) out.push_back(s.substr(od));
  return out;
}

/// Row ids of the list whose field passes `test`, in the list's order.
template <class F>
std::vector<int64_t> wiersze(const kit::mem::table& t, std::string_view pole, F&& test) {
  std::vector<int64_t> out;
  if (!t.active()) return out;
  const int fi = t.find_field(pole), fid = t.find_field("id");
  for (int r = 0; r < t.record_count(); ++r)
    if (test(var_txt(t.cell(r, fi)))) out.push_back(var_int(t.cell(r, fid)));
  return out;
}

}  // namespace

// "dzzab" is a memo because it holds one GML id per parcel, with no fixed limit on their number.
// The selections below find "id", "gml_id", "idb" and "dzzab" by name, so renaming a field here
// means changing them too.
void def_tab_budynki_panelu(kit::mem::table& t) {
  t.define({{"id", ftype::int32},        {"typ", ftype::text, 50},      {"gml_id", ftype::text, 250},
            {"idb", ftype::text, 250},   {"idb_sort", ftype::text, 250}, {"kw", ftype::text, 250},
            {"funkcja", ftype::text, 250}, {"status", ftype::text, 250}, {"pow_z", ftype::text, 250},
            {"pow_uz", ftype::text, 250}, {"dzzab", ftype::memo},        {"adres", ftype::text, 250}});
  t.create();
}

void def_tab_lokale_panelu(kit::mem::table& t) {
  t.define({{"id", ftype::int32},      {"typ", ftype::text, 50},      {"gml_id", ftype::text, 250},
            {"idl", ftype::text, 250}, {"idl_sort", ftype::text, 250}, {"kw", ftype::text, 250},
            {"rodzaj", ftype::text, 250}, {"pow_uz", ftype::text, 250}, {"adres", ftype::text, 250}});
  t.create();
}

bool zaladuj_budynki_panelu(const kontekst& k, kit::mem::table& t) {
  kit::mem::controls_off b(t);
  def_tab_budynki_panelu(t);
  auto budynki = budynki_listy(k);
  // The table is already laid out at this point, so a failed read leaves an empty list and not the
  // previous rows.
  if (!budynki) return false;
  const auto adresy = adresy_listy(k);
  std::ranges::stable_sort(*budynki, {}, [](const budynek_listy& x) { return klucz_sort_budynku(x.idb); });
  t.disable_indexes();
  for (const auto& x : *budynki) {
    std::string dzzab;
    // The ";" after each id is the format identyfikatory splits; both have to change together.
    for (const auto& d : x.dzialki) dzzab += d + ";";
    t.append();
    t.set("id", x.id);
    t.set("typ", std::string(klasa_budynku));
    t.set("gml_id", x.gml_id);
    t.set("idb", x.idb);
    t.set("idb_sort", klucz_sort_budynku(x.idb));
    // An empty number stays empty here: unlike the list in budynki_lista.cpp, the parcels' numbers
    // are not substituted.
    t.set("kw", kw_txt(x.numer_kw, x.numer_ekw));
    // The project's codec decides which attribute fills the column, so its content can differ
    // between projects while the field name stays the same.
    t.set("funkcja", kodek(k).cechy().rodzaj_budynku_kst ? x.kst : x.funkcja);
    t.set("status", x.status);
    t.set("pow_z", x.pow_z);
    t.set("pow_uz", x.pow_uz);
    t.set("dzzab", dzzab);
    t.set("adres", adresy_txt(adresy, x.adresy));
    t.post();
  }
  t.enable_indexes();
  t.first();
  return true;
}

bool zaladuj_lokale_budynku(const kontekst& k, kit::mem::table& t, std::string_view gml_id_budynku) {
  kit::mem::controls_off b(t);
  def_tab_lokale_panelu(t);
  auto lokale = lokale_listy(k);
  if (!lokale) return false;
  // The building's premises name its whole GML id: one whose id ends or begins another's is
  // not among them.
  std::erase_if(*lokale, [&](const lokal_listy& x) { return std::ranges::find(x.budynek, gml_id_budynku) == x.budynek.end(); });
  // Premises of other buildings are dropped before sorting and loading, so the sort keys are
  // computed only for the rows that stay.
  const auto adresy = adresy_listy(k);
  std::ranges::stable_sort(*lokale, {}, [](const lokal_listy& x) { return klucz_sort_lokalu(x.idl); });
  t.disable_indexes();
  for (const auto& x : *lokale) {
    t.append();
    t.set("id", x.id);
    t.set("typ", std::string(klasa_lokalu));
    t.set("gml_id", x.gml_id);
    t.set("idl", x.idl);
    t.set("idl_sort", klucz_sort_lokalu(x.idl));
    t.set("kw", kw_txt(x.numer_kw, x.numer_ekw));
    t.set("rodzaj", x.rodzaj);
    t.set("pow_uz", x.pow_uz);
    t.set("adres", adresy_txt(adresy, x.adresy));
    t.post();
  }
  t.enable_indexes();
  t.first();
  return true;
}

// Each cell is split and its ids compared whole: for the parcel "A1", a cell "A12;B3;" does not
// match, as a plain text search would.
std::vector<int64_t> budynki_dzialek(const kit::mem::table& tbud, const std::set<std::string>& gml_id_dzialek) {
  return wiersze(tbud, "dzzab", [&](const std::string& dz) {
    return std::ranges::any_of(identyfikatory(dz), [&](const std::string& g) { return gml_id_dzialek.contains(g); });
  });
}

// Runs one query per row id. The result is a set, so repeated ids collapse and the input order is
// lost; an object with an empty GML id is left out like a missing one.
std::set<std::string> gml_id_obiektow(const kontekst& k, const std::vector<int64_t>& ids) {
  std::set<std::string> out;
  if (!k.Database) return out;
  for (const int64_t id : ids)
    if (const auto g = k.Database->one_field_value("Obj", "GML_Id", "id=?", {id}))
      if (std::string s = var_txt(*g); !s.empty()) out.insert(std::move(s));
  return out;
}

// All building links of the premises are gathered first, so each list row needs one set lookup. A
// failed read of the premises gives an empty selection, the same as a project without any.
std::vector<int64_t> budynki_z_lokalami(const kontekst& k, const kit::mem::table& tbud) {
  std::set<std::string> z_lokalami;
  if (const auto lokale = lokale_listy(k))
    for (const auto& l : *lokale) z_lokalami.insert(l.budynek.begin(), l.budynek.end());
  return wiersze(tbud, "gml_id", [&](const std::string& g) { return z_lokalami.contains(g); });
}

std::vector<int64_t> dzialki_pod_budynkiem(kit::gis::topology& topo, const kit::gis::shape& budynek,
                                           const std::vector<ksztalt_budynku>& dzialki) {
  std::vector<int64_t> out;
  const auto box = budynek.bounds();
  for (const auto& d : dzialki) {
    // The bounding boxes are compared first because the overlay below is the costly step; entries
    // without a shape are skipped.
    if (!d.ksztalt || !d.ksztalt->bounds().meets(box)) continue;
    const auto czesc = powierzchnia_nakladki(topo.combine(budynek, *d.ksztalt, kit::gis::combine_op::intersection));
    // The comparison is strict: an overlap of exactly 0.5 does not count, and neither do shapes
    // that merely share an edge or a thin sliver.
    if (czesc && czesc->area() > min_pole_nakladki) out.push_back(d.id);
  }
  return out;
}

std::vector<int64_t> budynki_wielu_dzialek(const nakladki_budynkow& n) {
  std::vector<int64_t> out;
  for (const auto& [bud, dz] : n)
    if (dz.size() >= 2) out.push_back(bud);
  return out;
}

// Buildings 1 on {7, 8} and 2 on {8, 9} give 7, 8, 9. The search runs over the result itself to
// keep first-met order, so its cost grows with the square of the number of parcels.
std::vector<int64_t> dzialki_budynkow(const nakladki_budynkow& n) {
  std::vector<int64_t> out;
  for (const auto& [bud, dz] : n)
    for (const int64_t d : dz)
      if (std::ranges::find(out, d) == out.end()) out.push_back(d);
  return out;
}

// An inactive table is not an error: the file is then written from an empty list, and the result
// still reports only whether writing succeeded.
bool zapisz_idb(const std::filesystem::path& plik, const kit::mem::table& tbud) {
  std::vector<std::string> idb;
  if (tbud.active()) {
    const int fi = tbud.find_field("idb");
    for (int r = 0; r < tbud.record_count(); ++r) idb.push_back(var_txt(tbud.cell(r, fi)));
  }
  return zapisz_zaz(plik, idb);
}

}  // namespace dira
