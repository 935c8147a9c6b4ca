/*
 * Finds parcels that can be merged and then writes the merges to the database in two separate
 * steps. Grouping only reads: it filters and sorts the parcels, unions each group's outlines on
 * several threads and gives provisional numbers. The resulting groups, with their `nowa` and
 * `lacz` as the caller leaves them, go to `polacz_grupy`. That checks all identifiers before
 * opening one operation, adds the new parcels with their labels, and only then removes the
 * members.
 */
#include "topology/laczenie_auto.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "common/identyfikatory.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/topology.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/sasiedzi_kw.h"

namespace dira {

namespace gis = kit::gis;

namespace {

/// The provisional numbers: "X" and the next number whose identifier is free, in the project
/// and among the groups.
void numeruj(const kontekst* k, std::vector<grupa_laczenia>& grupy) {
  // The counter runs on across groups, so two groups get different numbers even when their
  // prefixes differ: with X1 taken for the first group, it gets X2 and the next group starts its
  // search at X3.
  int n = 0;
  std::set<std::string> zajete = k ? idd_dzialek(*k) : std::set<std::string>{};
  for (auto& g : grupy)
    for (;;) {
      g.nowa = "X" + std::to_string(++n);
      // The insert both tests and reserves the identifier, so a later group cannot be given it.
      if (zajete.insert(g.idd_nowej()).second) break;
    }
}

/// The label of a new parcel at a point of its outline, referring to the parcel.
int64_t etykieta_nowej_dz(kit::db::store& db, const std::string& gml_id, const std::string& nowa, const gis::shape& s) {
  auto r = db.new_record("Obj");
  r["Typ"] = std::string("Etykieta");
  r["Redakcja"] = int64_t{0};
  r["Ref"] = gml_id;
  r["GML_Id"] = std::string();
  r["Visible"] = true;
  r["Etykieta"] = nowa;
  r["Align"] = int64_t{5};
  r["Kolor"] = int64_t{0};
  r["Size"] = int64_t{20};
  const gis::point p = s.point_on_shape();
  // The axes are exchanged here: column X takes the point's y and column Y its x.
  ustaw_tablice_obj(r, "X", {1e20, 0, p.y});
  ustaw_tablice_obj(r, "Y", {1e20, 0, p.x});
  return db.add("Obj", r);
}

}  // namespace

std::string grupa_laczenia::idd_nowej() const {
  return (idd.empty() ? std::string() : id_dz_czesc(idd.front(), czesc_id::prefiks, false)) + nowa;
}

std::vector<grupa_laczenia> grupuj_po_kw(std::vector<dzialka_laczona> d) {
  std::vector<grupa_laczenia> grupy;
  std::erase_if(d, [](const dzialka_laczona& x) { return x.kw.empty() || !x.ksztalt; });
  // This order decides the first member of each group, whose identifier gives the prefix of the
  // new one. It compares text, so "1.10" comes before "1.2".
  std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.idd < b.idd; });
  std::vector<const gis::shape*> ksztalty_d;
  std::vector<std::string> kw_d;
  // The pointers and all indices below refer to `d`, which must keep its order and size from here
  // on.
  for (const auto& x : d) ksztalty_d.push_back(x.ksztalt.get()), kw_d.push_back(x.kw);
  const std::vector<size_t> korzen = *grupy_jednego_kw(ksztalty_d, kw_d);
  std::map<size_t, size_t> grupa_korzenia;
  std::vector<std::vector<size_t>> czlonkowie;
  for (size_t i = 0; i < d.size(); ++i) {
    // The position is used only when the root is new. Roots 0, 1, 0 give the lists {0, 2} and {1};
    // the second is then dropped as a group of one.
    auto [it, nowa] = grupa_korzenia.try_emplace(korzen[i], czlonkowie.size());
    if (nowa) czlonkowie.emplace_back();
    czlonkowie[it->second].push_back(i);
  }
  std::erase_if(czlonkowie, [](const auto& c) { return c.size() < 2; });
  // The groups' outlines are independent of each other: their unions run on worker threads,
  // each with its own GEOS handle (a parcel is in one group, so no shape is read by two).
  std::vector<std::unique_ptr<gis::shape>> obrysy(czlonkowie.size());
  // Each index is handed out once and `obrysy` already has its full size, so the threads write to
  // different elements without a lock.
  std::atomic<size_t> nastepna{0};
  const auto licz = [&] {
    gis::topology topo;
    std::vector<const gis::shape*> ksztalty;
    for (size_t i; (i = nastepna.fetch_add(1)) < czlonkowie.size();) {
      ksztalty.clear();
      for (size_t j : czlonkowie[i]) ksztalty.push_back(d[j].ksztalt.get());
      obrysy[i] = topo.union_all(ksztalty);
    }
  };
  constexpr size_t k_grup_na_watek = 64;  // fewer are not worth a thread's start
  // With enough cores, 63 groups run on one thread, 64 on two and 448 or more on eight.
  // `hardware_concurrency` may return 0, hence the lower bound of 1.
  const size_t watki = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8,
                                         czlonkowie.size() / k_grup_na_watek + 1});
  {
    // The closing brace joins the threads, so every outline is finished before it is read below.
    std::vector<std::jthread> pula;
    for (size_t t = 1; t < watki; ++t) pula.emplace_back(licz);
    licz();
  }
  for (size_t n = 0; n < czlonkowie.size(); ++n) {
    // A group whose union gave no shape is left out.
    if (!obrysy[n]) continue;
    grupa_laczenia g;
    g.kw = d[czlonkowie[n].front()].kw;
    for (size_t i : czlonkowie[n]) {
      g.ids.push_back(d[i].id);
      g.idd.push_back(d[i].idd);
    }
    g.ksztalt = std::move(obrysy[n]);
    grupy.push_back(std::move(g));
  }
  numeruj(nullptr, grupy);
  return grupy;
}

std::vector<grupa_laczenia> grupuj_po_kw(const kontekst& k, const std::vector<int64_t>& ids) {
  auto grupy = grupuj_po_kw(czytaj_laczone(k, ids));
  // Numbers again from X1, replacing those given without the project, now skipping identifiers in
  // use there.
  numeruj(&k, grupy);
  return grupy;
}

wynik_laczenia_auto polacz_grupy(const kontekst& k, const std::vector<grupa_laczenia>& grupy) {
  wynik_laczenia_auto w;
  auto* db = k.Database;
  if (!db) return w;
  // Every new identifier free, and each given once.
  std::set<std::string> nowe;
  const auto istniejace = idd_dzialek(k);
  for (const auto& g : grupy) {
    if (!g.lacz) continue;
    const std::string idd = g.idd_nowej();
    // An empty number is refused too, since it would leave only the prefix.
    if (g.nowa.empty() || !nowe.insert(idd).second || istniejace.contains(idd)) w.zajete.push_back(idd);
  }
  if (!w.zajete.empty()) return w;
  operacja_wierszy op(*db, nazwa_grupy_laczenia_auto, k.lokalnie);
  const std::string czas = znacznik_czasu();
  const punkty_granicy punkty(*db);
  for (const auto& g : grupy) {
    if (!op.ok()) break;
    if (!g.lacz || !g.ksztalt) continue;
    // The members are read afresh by id, so the summed data come from the database and not from
    // the time of grouping.
    const auto czlonkowie = czytaj_laczone(k, g.ids);
    if (czlonkowie.empty()) continue;
    nowa_dzialka_laczenia n;
    n.gml_id_wzoru = czlonkowie.front().gml_id;
    n.idd = g.idd_nowej();
    n.etykieta = g.nowa;
    n.kw = g.kw;
    // Joins the identifiers with semicolons and none at the start, as in "a;b;c".
    for (const auto& i : g.idd) n.id_laczonych += (n.id_laczonych.empty() ? "" : ";") + i;
    n.wzor_linkow = czlonkowie.front().id;
    for (const auto& c : czlonkowie) n.zrodla.push_back(c.id);
    n.lokalizacja = true;
    n.czas = czas;
    n.punkty = &punkty;
    const int64_t id = zapisz_nowa_dzialke(k, op, *g.ksztalt, sumuj_laczone(k, czlonkowie), n);
    if (id <= 0) break;
    w.nowe.push_back(id);
    const auto gml = db->one_field_value("Obj", "GML_Id", "id=?", {id});
    const int64_t e = etykieta_nowej_dz(*db, gml ? var_txt(*gml) : std::string(), g.nowa, *g.ksztalt);
    if (e <= 0) {
      op.blad();
      break;
    }
    w.etykiety.push_back(e);
  }
  // Removal waits until the loop above is done, because that loop still reads the members' rows as
  // pattern and source.
  for (const auto& g : grupy) {
    if (!g.lacz || !g.ksztalt) continue;
    for (int64_t id : g.ids) {
      if (!op.ok()) break;
      if (!usun_w_operacji(k, op, id, w.warstwy)) op.blad();
      w.usuniete.push_back(id);
    }
  }
  w.warstwy += "EGB_DzialkaEwidencyjna|Etykieta|";
  w.grupa_cofania = op.grupa().klucz();
  w.zapisano = op.zakoncz();
  // When the operation was not stored, the collected ids are dropped, so the caller never gets
  // rows that do not exist.
  if (!w.zapisano) {
    const auto zajete = std::move(w.zajete);
    w = {};
    w.zajete = zajete;
  }
  return w;
}

}  // namespace dira
