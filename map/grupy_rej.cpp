#include "map/grupy_rej.h"

#include <unordered_map>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/nazwy_gml2021.h"
#include "kit/json/doc.h"
#include "model/rejestr.h"

namespace dira {

namespace {

bool zawiera(const std::string& lista, const std::string& g) { return lista.find(" " + g + " ") != std::string::npos; }

}  // namespace

wynik_grup_rej wstaw_grupy_rej(kit::db::store& db, bool gml2021, std::string grupy, kit::gis::vector_layer* warstwa,
                               const std::function<bool(int64_t id)>& przed,
                               const std::function<void(int64_t done, int64_t total)>& postep) {
  wynik_grup_rej w;
  if (grupy.empty()) grupy = " ";
  if (warstwa && warstwa->find_field("grupa_rej") < 0) warstwa->add_field("grupa_rej", kit::gis::field_type::text, 30);
  // The map's shapes by their object, to write the group into each.
  std::unordered_map<int64_t, std::vector<kit::gis::shape*>> ksztalty;
  if (warstwa)
    warstwa->for_each([&](const kit::gis::shape& s) {
      ksztalty[var_int(s.get_field("id_obj"))].push_back(const_cast<kit::gis::shape*>(&s));
    });
  const auto na_mapie = [&](int64_t id, const std::string& g) {
    if (const auto it = ksztalty.find(id); it != ksztalty.end())
      for (auto* s : it->second) s->set_field("grupa_rej", g);
  };

  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  auto cur = db.fill_prepare("Obj", "(typ=?) and (links is not null)", {std::string("EGB_DzialkaEwidencyjna")},
                             "id,links,attr,tagstr");
  std::vector<kit::db::record> dzialki;
  kit::db::record r;
  while (cur.fill_one(r)) dzialki.push_back(r);
  const std::string klasa_wl = nazwa_gml2021("EGB_UdzialWlasnosci", gml2021);
  const auto ile = static_cast<int64_t>(dzialki.size());
  int64_t n = 0;
  for (auto& d : dzialki) {
    if (postep && ++n % 50 == 0) postep(n, ile);
    auto attr = kol_json(d, "Attr");
    if (!attr) attr = kit::json::doc::object();
    std::string g = json_txt("grupaRej", &*attr);
    if (g.empty()) {
      auto links = kol_json(d, "Links");
      const std::string jr = link_pierwszy(wsk(links), "JRG2");
      if (jr.empty()) continue;
      g = " ";
      const auto zbierz = [&](const std::string& v) {
        if (v.empty()) return;
        if (!zawiera(g, v)) g += v + " ";
        if (!zawiera(grupy, v)) grupy += v + " ";
      };
      if (gml2021) {
        for (const auto& j : obj_lista(&db, "(gml_id=?)", {jr}, "id,attr")) {
          auto a = kol_json(j, "Attr");
          zbierz(json_txt("grupaRejestrowa", wsk(a)));
        }
      } else {
        const std::string p = link_wzorzec(jr);
        const auto z_udzialu = [&](const kit::db::record& u) {
          auto a = kol_json(u, "Attr");
          const std::string gr = json_txt("grupaRejestrowa", wsk(a));
          zbierz(gr.empty() ? json_txt("podgrupaRej", wsk(a)) : gr);
        };
        for (const auto& u : obj_lista(&db, "(typ=?) and (links is not null) and (" + link_warunek("JRG") + " or " +
                                                link_warunek("przedmiotUdzialuWlasnosci") + ")",
                                       {klasa_wl, p, p}, "id,attr"))
          z_udzialu(u);
        for (const auto& u :
             obj_lista(&db, "((typ=?) or (typ=?) or (typ=?)) and (links is not null) and (" + link_warunek("JRG") +
                                " or " + link_warunek("przedmiotUdzialuWladania") + ")",
                       {std::string("EGB_UdzialWeWladaniu"), std::string("EGB_UdzialWeWladaniuNieruchomosciaSPLubJST"),
                        std::string("EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST"), p, p},
                       "id,attr"))
          z_udzialu(u);
      }
      if (g == " ") continue;
      g = obetnij_spacje(g);
      json_ustaw("grupaRej", &*attr, g);
      d["Attr"] = attr->write();
    }
    d["TagStr"] = g;
    if ((przed && !przed(d.id)) || !db.update("Obj", d, "attr,tagstr")) {
      w.ok = false;
      w.blad = db.db().last_error();
      return w;
    }
    na_mapie(d.id, g);
    w.wartosci.emplace_back(d.id, g);
    ++w.dzialki;
  }
  if (!tx.commit()) {
    w.ok = false;
    w.blad = db.db().last_error();
    return w;
  }
  w.grupy = grupy;
  return w;
}

}  // namespace dira
