/*
 * Answers one information key from the stored option and, where that is empty and a store is
 * given, from the project's parcels. The unit names depend on the "teryt" text, which itself falls
 * back on the first parcel's identifier, while the parcel list reads the parcels directly. Derived
 * texts are worked out anew on each call and not written back.
 */
#include "model/informacje_formularzy.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "model/teryt.h"

namespace dira {

namespace {

/// The identifiers of the project's parcels; the first is the one "teryt" stands in for.
std::vector<std::string> identyfikatory_dzialek(kit::db::store& db) {
  std::vector<std::string> out;
  const auto r = db.execute_list("select " + sql_attr(czlon_rej::id_dzialki, true) +
                                 " from obj where (typ='EGB_DzialkaEwidencyjna') order by id");
  // A failed query gives the same empty list as a project without parcels, so callers cannot tell
  // the two apart.
  if (!r) return out;
  for (const auto& w : r->rows)
    if (std::string id = var_txt(w.at(0)); !id.empty()) out.push_back(std::move(id));
  return out;
}

}  // namespace

std::string pole_informacji(const magazyn_opcji& m, kit::db::store* db, std::string_view klucz) {
  std::string w(m.czytaj(opc::informacja_projektu, klucz));
  if (!w.empty() || !db) return w;
  const auto teryt = [&] {
    std::string t(m.czytaj(opc::teryt));
    if (t.empty())
      if (const auto ids = identyfikatory_dzialek(*db); !ids.empty()) t = ids.front().substr(0, 13);
    return t;
  };
  if (klucz == opc::teryt.nazwa) return teryt();
  static const std::pair<const wpis_opcji<std::string_view>*, size_t> poziomy[] = {
      {&opc::wojewodztwo, 2}, {&opc::powiat, 4}, {&opc::gmina, 6}, {&opc::obreb, 13}};
  for (const auto& [wpis, znakow] : poziomy)
    if (klucz == wpis->nazwa) return nazwa_jednostki(teryt(), znakow, db);
  if (klucz == opc::dzialka.nazwa) {
    // An empty list and one over the limit both give "": 50 parcels are still listed, 51 are not.
    auto ids = identyfikatory_dzialek(*db);
    if (ids.empty() || ids.size() > static_cast<size_t>(k_dzialek_informacji)) return {};
    std::ranges::stable_sort(ids, {}, [](const std::string& id) { return klucz_sort_dz(id); });
    for (const auto& id : ids) w += (w.empty() ? "" : ", ") + id_dz_czesc(id, czesc_id::numer, false);
  }
  return w;
}

}  // namespace dira
