/*
 * Gives parcels a value taken from their own attributes or worked out from their registration
 * unit, and passes the result on to the map. wstaw_grupy_rej supplies the rule that turns a unit
 * into its groups, wstaw_wartosci_dzialek runs that rule over the rows inside one transaction, and
 * ustaw_grupa_rej copies the returned pairs of id and value into the shapes. The layer is touched
 * after the database work has ended.
 */
#include "map/grupy_rej.h"

#include <unordered_map>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/udzialy.h"

namespace dira {

namespace {

// The blanks on both sides make the search match whole groups: "G1" is not found in " G10 ". This
// needs the list to begin with a blank and to have one after each group.
bool zawiera(const std::string& lista, const std::string& g) { return lista.find(" " + g + " ") != std::string::npos; }

}  // namespace

wynik_dzialek_rej wstaw_wartosci_dzialek(kit::db::store& db, std::string_view pole,
                                         const std::function<std::string(const std::string& jednostka)>& z_jednostki,
                                         const std::function<bool(int64_t id)>& przed,
                                         const std::function<void(int64_t done, int64_t total)>& postep) {
  wynik_dzialek_rej w;
  const auto blad = [&] {
    w.ok = false;
    w.blad = db.db().last_error();
    return w;
  };
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  auto cur = db.fill_prepare("Obj", "(typ=?) and (links is not null)", {std::string("EGB_DzialkaEwidencyjna")},
                             "id,links,attr,tagstr");
  // The rows are read to the end before the first update, so the cursor is not being read while
  // its table is written.
  std::vector<kit::db::record> dzialki;
  kit::db::record r;
  while (cur.fill_one(r)) dzialki.push_back(r);
  const auto ile = static_cast<int64_t>(dzialki.size());
  int64_t n = 0;
  for (auto& d : dzialki) {
    // The counter moves on only when postep is set. With 120 parcels it is called at 50 and at
    // 100, with no closing call at 120.
    if (postep && ++n % 50 == 0) postep(n, ile);
    auto attr = kol_json(d, "Attr");
    if (!attr) attr = kit::json::doc::object();
    std::string v = json_txt(pole, &*attr);
    // A value already kept in the attributes wins; the unit is then not asked, and TagStr alone
    // gets new content.
    if (v.empty()) {
      auto links = kol_json(d, "Links");
      const std::string jr = link_pierwszy(wsk(links), kodek_obj::schemat_2021().nazwa(czlon_rej::jrg_dzialki));
      if (jr.empty()) continue;
      v = z_jednostki(jr);
      if (v.empty()) continue;
      json_ustaw(pole, &*attr, v);
      d["Attr"] = attr->write();
    }
    d["TagStr"] = v;
    // przed comes before the update because it must still find the old row. A failure here leaves
    // without commit.
    if ((przed && !przed(d.id)) || !db.update("Obj", d, "attr,tagstr")) return blad();
    w.wartosci.emplace_back(d.id, v);
    ++w.dzialki;
  }
  if (!tx.commit()) return blad();
  return w;
}

int ustaw_grupa_rej(kit::gis::vector_layer& warstwa, const std::vector<std::pair<int64_t, std::string>>& wartosci) {
  if (warstwa.find_field("grupa_rej") < 0) warstwa.add_field("grupa_rej", kit::gis::field_type::text, 30);
  std::unordered_map<int64_t, const std::string*> po_id;
  // The map holds pointers into wartosci, which outlives it; for a repeated id the last pair wins.
  for (const auto& [id, v] : wartosci) po_id[id] = &v;
  std::vector<kit::gis::shape*> ksztalty;
  warstwa.for_each([&](const kit::gis::shape& s) {
    // Shapes are gathered first and written after the walk, so no field changes while for_each is
    // going through the layer.
    if (po_id.count(var_int(s.get_field("id_obj")))) ksztalty.push_back(const_cast<kit::gis::shape*>(&s));
  });
  for (auto* s : ksztalty) s->set_field("grupa_rej", *po_id.at(var_int(s->get_field("id_obj"))));
  return static_cast<int>(ksztalty.size());
}

wynik_grup_rej wstaw_grupy_rej(kit::db::store& db, const kodek_obj& schemat, std::string grupy, kit::gis::vector_layer* warstwa,
                               const std::function<bool(int64_t id)>& przed,
                               const std::function<void(int64_t done, int64_t total)>& postep) {
  // The leading blank is what zawiera relies on: an empty list that meets "G1", "G7" and "G1"
  // again ends as " G1 G7 ".
  if (grupy.empty()) grupy = " ";
  kontekst k;
  k.Database = &db;
  k.schemat = &schemat;
  const auto z_jednostki = [&](const std::string& jr) {
    std::string g;
    for (const auto& v : grupy_rejestrowe_jednostki(k, jr)) {
      g += (g.empty() ? "" : " ") + v;
      if (!zawiera(grupy, v)) grupy += v + " ";
    }
    return g;
  };
  wynik_grup_rej w;
  // The cast assigns the shared part of the result and leaves grupy alone, which is filled in
  // below after a successful run.
  static_cast<wynik_dzialek_rej&>(w) = wstaw_wartosci_dzialek(db, "grupaRej", z_jednostki, przed, postep);
  if (warstwa) ustaw_grupa_rej(*warstwa, w.wartosci);
  if (w.ok) w.grupy = grupy;
  return w;
}

}  // namespace dira
