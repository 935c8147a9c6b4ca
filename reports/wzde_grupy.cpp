/*
 * Finds which old parcels became which new ones by overlaying their polygons, and records a change
 * list for each group found. szukaj_powiazan drives it: it prepares the tables, reads the parcels
 * of both states and lets grupuj_zmiany join overlapping parcels into groups, the connected
 * components of a graph. When asked, the transitional lists of a group are written before its own
 * list, because they replace ids of old parcels that the group's list then uses. Sorting comes
 * last, once all headers are in `trap`.
 */
#include "reports/wzde_grupy.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "common/graf_dzialek.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "model/geometria_dzialek.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"
#include "model/uzytki.h"
#include "kit/gis/topology.h"

namespace dira {

// One old and three new parcels make a division, two old and one new a merger, two and two a
// reconfiguration. A side with no parcels leaves the group unrecognised, and szukaj_powiazan skips
// it.
rodzaj_zmiany rodzaj_grupy(size_t dot, size_t nowe) {
  if (dot == 1 && nowe == 1) return rodzaj_zmiany::atrybuty;
  if (dot == 1 && nowe >= 2) return rodzaj_zmiany::podzial;
  if (dot >= 2 && nowe == 1) return rodzaj_zmiany::scalenie;
  if (dot >= 2 && nowe >= 2) return rodzaj_zmiany::konfiguracja;
  return rodzaj_zmiany::nierozpoznany;
}

std::string typ_zmiany_txt(rodzaj_zmiany r) {
  switch (r) {
    case rodzaj_zmiany::atrybuty: return "Zmiana atrybutów / Brak zmian";
    case rodzaj_zmiany::podzial: return "Podział działki";
    case rodzaj_zmiany::scalenie: return "Scalenie działek";
    case rodzaj_zmiany::konfiguracja: return "Scalenie i podział / Zmiana konfiguracji granic";
    case rodzaj_zmiany::nierozpoznany: break;
  }
  return "Nierozpoznany";
}

namespace {

/// The rank of each id of a state in its parcel-number order (ties in the state's order).
std::unordered_map<int64_t, size_t> rangi(const std::vector<dzialka_stanu>& stan) {
  // The position is the second part of the pair, so equal keys fall back to the order of the
  // state.
  std::vector<std::pair<std::string, size_t>> klucze;  // key, position in the state
  klucze.reserve(stan.size());
  for (size_t i = 0; i < stan.size(); ++i) klucze.emplace_back(klucz_sort_idd(stan[i].idd), i);
  std::stable_sort(klucze.begin(), klucze.end());
  std::unordered_map<int64_t, size_t> r;
  // An id that occurs twice keeps its first, lower rank.
  for (size_t n = 0; n < klucze.size(); ++n) r.try_emplace(stan[klucze[n].second].id, n);
  return r;
}

// Ids unknown to the state are dropped and repeats collapse, since the same id always has the same
// rank. With ranks 7:0 and 5:1, the ids 5, 7, 5 come out as 7, 5.
std::vector<int64_t> po_rangach(const std::unordered_map<int64_t, size_t>& r, const std::vector<int64_t>& ids) {
  std::vector<std::pair<size_t, int64_t>> w;
  for (const auto id : ids)
    if (const auto it = r.find(id); it != r.end()) w.emplace_back(it->second, id);
  std::sort(w.begin(), w.end());
  w.erase(std::unique(w.begin(), w.end()), w.end());
  std::vector<int64_t> wynik;
  for (const auto& [n, id] : w) wynik.push_back(id);
  return wynik;
}

}  // namespace

namespace {

/// The area the two boxes share. The common part of two polygons lies within it, so a pair whose
/// boxes share no more than the sensitivity (neighbours along a boundary) needs no overlay.
double pole_wspolne(const kit::gis::extent& a, const kit::gis::extent& b) {
  const double dx = std::min(a.xmax, b.xmax) - std::max(a.xmin, b.xmin);
  const double dy = std::min(a.ymax, b.ymax) - std::max(a.ymin, b.ymin);
  // Both sides must be positive, since two negative ones would multiply to a false area. Boxes
  // spanning x 0 to 10 and 8 to 15, both y 0 to 5, share 2 by 5, that is 10; boxes that only touch
  // share 0.
  return dx > 0 && dy > 0 ? dx * dy : 0.0;
}

}  // namespace

std::vector<int64_t> sortuj_liste_id(const std::vector<dzialka_stanu>& stan, const std::vector<int64_t>& ids) {
  return po_rangach(rangi(stan), ids);
}

std::vector<grupa_zmian> grupuj_zmiany(const std::vector<dzialka_stanu>& dot, const std::vector<dzialka_stanu>& nowe,
                                       double czulosc) {
  // The new parcels' boxes by their west edge: an old parcel is intersected only with the new
  // parcels whose boxes meet its own, found without walking the whole state each time.
  std::vector<std::pair<kit::gis::extent, size_t>> okna;
  double szerokosc = 0;
  for (size_t i = 0; i < nowe.size(); ++i) {
    // A parcel without a shape or with an empty box never gets an edge, so it appears in no group.
    if (!nowe[i].ksztalt) continue;
    const auto e = nowe[i].ksztalt->bounds();
    if (e.empty()) continue;
    okna.emplace_back(e, i);
    szerokosc = std::max(szerokosc, e.xmax - e.xmin);
  }
  std::sort(okna.begin(), okna.end(), [](const auto& a, const auto& b) { return a.first.xmin < b.first.xmin; });
  // Must compare by the same edge as the sort above, or the binary search would miss boxes.
  const auto na_zachod = [](const auto& o, double x) { return o.first.xmin < x; };

  kit::gis::topology topo;
  TParcelGraph graf;
  std::vector<size_t> kandydaci;
  for (const auto& s : dot) {
    if (!s.ksztalt) continue;
    const auto zasieg = s.ksztalt->bounds();
    if (zasieg.empty()) continue;
    kandydaci.clear();
    // No box is wider than szerokosc, so one that starts further west than that ends before the
    // old parcel begins. With a widest box of 100 and an old parcel from 500 to 560, the walk
    // starts at 400 and stops at the first box that starts past 560.
    for (auto it = std::lower_bound(okna.begin(), okna.end(), zasieg.xmin - szerokosc, na_zachod);
         it != okna.end() && it->first.xmin <= zasieg.xmax; ++it)
      if (zasieg.meets(it->first) && pole_wspolne(zasieg, it->first) > czulosc) kandydaci.push_back(it->second);
    std::sort(kandydaci.begin(), kandydaci.end());  // in the state's order
    for (const auto i : kandydaci) {
      const auto& n = nowe[i];
      const auto wspolna = topo.combine(*s.ksztalt, *n.ksztalt, kit::gis::combine_op::intersection);
      // The old id goes first and the new one second, which is what tells the two states apart
      // when both use the same number. Slivers no larger than czulosc make no edge, so neighbours
      // that overlap slightly along a boundary do not fuse groups.
      if (wspolna && wspolna->area() > czulosc) graf.AddEdge(std::to_string(s.id), std::to_string(n.id));
    }
  }
  std::vector<grupa_zmian> grupy;
  // Ranking sorts a whole state, so it is done once here and not for each group.
  const auto rangi_dot = rangi(dot), rangi_nowe = rangi(nowe);
  const auto skladowe = graf.GetConnectedComponents();
  for (size_t nr = 0; nr < skladowe.size(); ++nr) {
    grupa_zmian g;
    g.nr = static_cast<int>(nr);
    std::vector<int64_t> ids_dot, ids_nowe;
    for (const auto& wezel : skladowe[nr]) {
      // The nodes come back as "OLD_" or "NEW_" followed by the id; dropping four characters
      // leaves the number.
      if (wezel.starts_with("OLD_")) ids_dot.push_back(std::stoll(wezel.substr(4)));
      else if (wezel.starts_with("NEW_")) ids_nowe.push_back(std::stoll(wezel.substr(4)));
    }
    g.rodzaj = rodzaj_grupy(ids_dot.size(), ids_nowe.size());
    g.dot = po_rangach(rangi_dot, ids_dot);
    g.nowe = po_rangach(rangi_nowe, ids_nowe);
    grupy.push_back(std::move(g));
  }
  return grupy;
}

std::vector<dzialka_stanu> dzialki_stanu(kit::db::store& db, std::string_view typ) {
  std::vector<dzialka_stanu> wynik;
  // A row whose Dira is null counts as 0 and is taken. A query that cannot be prepared gives an
  // empty state, the same as one without parcels.
  auto c = db.fill_prepare("Obj", "(typ=?) and (ifnull(Dira,0)=?)", {kit::value(std::string(typ)), kit::value(int64_t{0})},
                           "id,Visible,X,Y,Z,M,Attr");
  if (!c.valid()) return wynik;
  kit::db::record r;
  while (c.fill_one(r)) {
    if (int_or0(r["Visible"]) == 0) continue;
    auto ksztalt = obj_to_shp(r);
    if (!ksztalt || ksztalt->type() != kit::gis::shape_type::polygon) continue;
    const auto attr = kol_json(r, "Attr");
    // The identifier is looked up under its name in the 2021 schema, whatever schema the project
    // uses. The shape is held by a shared pointer, so copies of the entry share one geometry.
    wynik.push_back({r.id, json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), wsk(attr)),
                     std::shared_ptr<const kit::gis::shape>(std::move(ksztalt))});
  }
  return wynik;
}

namespace {

// Every id is followed by a comma, 3 and 8 giving "3,8,", a form dodaj_zmiane accepts.
std::string lista_txt(const std::vector<int64_t>& ids) {
  std::string s;
  for (const auto id : ids) s += std::to_string(id) + ",";
  return s;
}

// Changes the record in memory only; nothing is stored until dodaj_przejsciowy adds a copy.
void przelicz_domyslnie(const kontekst& k, kit::db::record& r, const std::string& epsg) {
  dz_rozlicz_klu(k, r, true, epsg);
  dz_pow_z_geometrii(kodek(k), r, "m2", epsg);
}

/// A copy of the row added to the project under the transitional type; its new row id, or 0.
int64_t dodaj_przejsciowy(kit::db::store& db, const kit::db::record& r) {
  // Works on a copy, so the caller's record keeps its type and the row in the project is left as
  // it was.
  kit::db::record kopia = r;
  kopia["Typ"] = std::string(typ_stan_przejsc);
  return db.add("Obj", kopia);
}

/// The transitional lists of one group: each old parcel whose register area or land uses
/// differ from those recomputed from its geometry and the contour layers gets a list of its
/// own (as registered beside as recomputed), and the group's list shows it recomputed.
int wykazy_przejsciowe(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2, const opcje_powiazan& o,
                       std::vector<int64_t>& dot, const std::vector<int64_t>& nowe, const grupa_zmian& g) {
  // A one-to-one group gets no transitional list; its own list already sets the registered parcel
  // beside the new one.
  if (dot.size() == 1 && nowe.size() == 1) return 0;
  int ile = 0;
  // Taken by reference, because a parcel that gets a transitional list has its id replaced in the
  // group.
  for (auto& id : dot) {
    const auto zapisany = k.Database->retrieve("Obj", id);
    if (!zapisany) continue;
    const auto attr = kol_json(*zapisany, "Attr");
    if (json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::podzial), wsk(attr)) == "1/3") continue;
    kit::db::record przeliczony = *zapisany;
    // A function given by the caller takes the place of the default recomputation; either one
    // works on the copy, so zapisany still holds the registered values for the comparison.
    if (o.przelicz) o.przelicz(k, przeliczony);
    else przelicz_domyslnie(k, przeliczony, o.epsg);
    const auto attr2 = kol_json(przeliczony, "Attr");
    if (!dz_rozne_pow_klu(wsk(attr2), wsk(attr), o.przejsc1m)) continue;
    // Both versions are stored as new rows, since dodaj_zmiane reads parcels by row id. The new
    // ids also give the transitional list an id of its own, so its lines in `trap2` do not mix
    // with those of the group's list.
    const int64_t b = dodaj_przejsciowy(*k.Database, przeliczony);
    const int64_t a = dodaj_przejsciowy(*k.Database, *zapisany);
    // If either copy could not be added, the parcel gets no transitional list and stays in the
    // group as registered.
    if (a == 0 || b == 0) continue;
    dodaj_zmiane(k, trap, trap2, o.wykaz, std::to_string(a), std::to_string(b), true, g.nr, typ_zmiany_txt(g.rodzaj));
    id = b;
    ++ile;
  }
  return ile;
}

}  // namespace

wynik_powiazan szukaj_powiazan(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                               const opcje_powiazan& o) {
  wynik_powiazan w;
  // Comes before the database check, so the caller gets open, empty tables even without a project.
  utworz_tabele_wykazu(trap, trap2);
  if (!k.Database) return w;
  const auto nowe = dzialki_stanu(*k.Database, typ_stan_nowy);
  const auto dot = dzialki_stanu(*k.Database, typ_stan_dot);
  // Each group is taken by value because its old ids may be rewritten below.
  for (auto g : grupuj_zmiany(dot, nowe, o.czulosc)) {
    if (g.rodzaj == rodzaj_zmiany::nierozpoznany) continue;
    if (o.przejsc) w.przejsciowe += wykazy_przejsciowe(k, trap, trap2, o, g.dot, g.nowe, g);
    dodaj_zmiane(k, trap, trap2, o.wykaz, lista_txt(g.dot), lista_txt(g.nowe), false, g.nr, typ_zmiany_txt(g.rodzaj));
    ++w.grupy;
  }
  sortowanie_wzde(trap);
  return w;
}

// Padding makes text order agree with numeric order: 7 at width 5 gives "00007". A number longer
// than the width is not cut, so 123456 stays whole.
std::string zera_wiodace(int64_t liczba, int szerokosc) {
  std::string s = std::to_string(liczba);
  if (static_cast<int>(s.size()) < szerokosc) s.insert(0, static_cast<size_t>(szerokosc) - s.size(), '0');
  return s;
}

// Needs the headers of all groups in `trap`, since a group's number depends on which of its lists
// comes first. Groups met in the order 4, 0, 4 are numbered 1 and 2.
void sortowanie_wzde(kit::mem::table& trap) {
  mem_sort_nr_dz(trap, "idd");
  // Each group takes the position of its first list in parcel-number order.
  std::map<int64_t, int64_t> numery;
  for (trap.first(); !trap.eof(); trap.next()) {
    const int64_t g = trap.as_int("id_grupy");
    if (!numery.contains(g)) {
      const auto nr = static_cast<int64_t>(numery.size()) + 1;
      numery.emplace(g, nr);
    }
  }
  // Rewriting idd_sort leaves the order of "ii" alone, so the walk sees every row once.
  for (trap.first(); !trap.eof(); trap.next()) {
    const std::string litera = trap.as_text("idd_sort").substr(0, 2);
    const std::string idd = trap.as_text("idd");
    trap.edit();
    // The text is put together anew from the two leading characters, the group's position and idd,
    // for example "#B", "00002" and the identifier. A second run therefore replaces the old number
    // and does not add another.
    trap.set("idd_sort", litera + zera_wiodace(numery[trap.as_int("id_grupy")], 5) + idd);
    trap.post();
  }
  ustaw_sort3(trap);
}

void ustaw_sort3(kit::mem::table& trap) {
  // The column is added only when missing, so a table that already has it can be sorted again.
  if (trap.find_field("sort3") < 0) trap.add_field({"sort3", kit::mem::ftype::text, 70});
  trap.add_index({"sort3", "sort3"});
  trap.set_index_name("sort3");
  trap.first();
  // The active index is on the very column being written. With it working, each post could move
  // the row under the cursor and make the walk skip or repeat rows, so it is rebuilt once after
  // the loop.
  trap.disable_indexes();
  for (; !trap.eof(); trap.next()) {
    const std::string klucz = klucz_sort_idd(trap.as_text("idd_sort"));
    trap.edit();
    trap.set("sort3", klucz);
    trap.post();
  }
  trap.first();
  trap.enable_indexes();
  trap.update_indexes();
  trap.first();
}

}  // namespace dira
