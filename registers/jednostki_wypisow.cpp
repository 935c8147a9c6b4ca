/*
 * Pairs each land unit with one parcel and hands the pairs to an extract run. The parcels are read
 * first, to learn from their links which units are named and by which lowest row id; the units are
 * read second and kept only when found there. The sorted result can then be spread over the two
 * parallel lists of the run.
 */
#include "registers/jednostki_wypisow.h"

#include <algorithm>
#include <map>
#include <set>

#include "model/rejestr.h"
#include "model/rekordy.h"
#include "kit/collate.h"

namespace dira {

std::vector<jednostka_wypisu> jednostki_wypisow(const kontekst& k, const std::vector<int64_t>* zaznaczone) {
  std::vector<jednostka_wypisu> out;
  if (!k.Database) return out;
  const kodek_obj& kodek = dira::kodek(k);
  // One pass over the parcels' links: each unit's first parcel and the units of the marks.
  std::map<std::string, int64_t> pierwsza;
  std::set<std::string> wybrane;
  // A null pointer means no filter, an empty list a filter that no unit passes. Both give an empty
  // set here, so the test on the units asks the pointer too.
  const std::set<int64_t> znaczone = zaznaczone ? std::set<int64_t>(zaznaczone->begin(), zaznaczone->end())
                                                : std::set<int64_t>{};
  for (const auto& dz : obj_lista(k.Database, "(typ=?)", {std::string("EGB_DzialkaEwidencyjna")}, "ID, Links")) {
    const auto l = kol_json(dz, "Links");
    const bool znaczona = znaczone.contains(dz.id);
    for (const auto& jr : kodek.cele(wsk(l), czlon_rej::jrg_dzialki)) {
      auto [it, nowa] = pierwsza.emplace(jr, dz.id);
      // The select has no order, so the lowest id is found by comparing: parcels 9, 4, 7 of one
      // unit leave 9, 4, 4 in turn.
      if (!nowa && dz.id < it->second) it->second = dz.id;
      if (znaczona) wybrane.insert(jr);
    }
  }
  for (const auto& jr : obj_lista(k.Database, "(typ=?)", {std::string("EGB_JednostkaRejestrowaGruntow")},
                                  "ID, GML_Id, Attr")) {
    const std::string gml_id = kol_txt(jr, "GML_Id");
    const auto dz = pierwsza.find(gml_id);
    if (gml_id.empty() || dz == pierwsza.end()) continue;
    if (zaznaczone && !wybrane.contains(gml_id)) continue;
    const auto a = kol_json(jr, "Attr");
    out.push_back({.id = jr.id, .gml_id = gml_id, .idd = kodek.txt(wsk(a), czlon_rej::id_jednostki), .dzialka = dz->second});
  }
  std::sort(out.begin(), out.end(), [](const jednostka_wypisu& a, const jednostka_wypisu& b) {
    const int c = kit::compare_pl(a.idd, b.idd);
    return c != 0 ? c < 0 : a.id < b.id;
  });
  return out;
}

void ustaw_jednostki(zadanie_wypisow& z, const std::vector<jednostka_wypisu>& jednostki) {
  // Both lists are cleared and filled together, so one index means the same unit in each; a parcel
  // of two units stands in ids twice.
  z.ids.clear();
  z.jednostki.clear();
  for (const auto& j : jednostki) {
    z.ids.push_back(j.dzialka);
    z.jednostki.push_back(j.gml_id);
  }
}

}  // namespace dira
