/*
 * Fills the tables of the parcel list and of its precinct filter from obj, and builds the sort
 * keys and LIKE patterns that go with them. Each loader lays its table out before it queries, so a
 * false return comes with the layout already replaced. Parcels go straight from the query into the
 * table, while precincts pass through a list that completes their ids, drops repeated ones and
 * sorts by Polish collation. Both loaders hold the table's controls off while they work and leave
 * it on its first row.
 */
#include "registers/dzialki_lista.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "kit/collate.h"

namespace dira {

namespace {

using kit::mem::ftype;

std::string tekst(const kit::value& v) { return var_txt(v); }

}  // namespace

std::string klucz_sort_listy(std::string_view idd) {
  std::string k = klucz_sort_dz(idd);
  // Cut to the width of the idd_sort column. A key computed after an edit (idd_po_edycji) comes
  // through here too, so it compares equal to the one loaded for the same identifier.
  if (k.size() > 70) k.resize(70);
  return k;
}

std::string wzorzec_obrebu(std::string_view idobr) { return std::string(idobr) + "%"; }

// The leading dot anchors the whole number: "12/3" gives "%.12/3", which matches
// "143204_2.0033.12/3" but not "143204_2.0033.112/3".
std::string wzorzec_numeru(std::string_view numer) { return "%." + std::string(numer); }

void def_tab_dzialki(kit::mem::table& tdz) {
  tdz.define({{"id", ftype::int32},
              {"idd", ftype::text, 250},
              {"koniec", ftype::text, 250},
              {"obr", ftype::text, 100},
              {"idd_sort", ftype::text, 70}});
  tdz.create();
}

bool zaladuj_dzialki(kit::db::store& db, kit::mem::table& tdz, bool z_obrebem) {
  kit::mem::controls_off b(tdz);
  def_tab_dzialki(tdz);
  const auto rows = db.execute_list(
      "select id, jsonget(attr,'" + kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki) +
          "') idd, jsonget(attr,'koniecWersjaObiekt') koniec from obj "
      "where (typ=?) order by idd",
      {std::string(klasa_dzialki)});
  if (!rows) return false;
  // Switched off only after the query has succeeded, so the early return above cannot leave the
  // table with its indexes disabled.
  tdz.disable_indexes();
  for (const auto& r : rows->rows) {
    const std::string idd = tekst(r[1]);
    tdz.append();
    tdz.set("id", r[0]);
    tdz.set("idd", idd);
    tdz.set("koniec", r[2]);
    tdz.set("idd_sort", klucz_sort_listy(idd));
    if (z_obrebem) tdz.set("obr", obr_nazwa(idd, &db));
    tdz.post();
  }
  tdz.enable_indexes();
  tdz.first();
  return true;
}

void def_tab_obreby(kit::mem::table& tobr) {
  tobr.define({{"id", ftype::int32}, {"idobr", ftype::text, 100}, {"nazwa", ftype::text, 250}});
  tobr.create();
}

bool zaladuj_obreby(kit::db::store& db, kit::mem::table& tobr) {
  kit::mem::controls_off b(tobr);
  def_tab_obreby(tobr);
  const auto rows = db.execute_list(
      "select id, jsonget(attr,'idObrebu') idobr, jsonget(attr,'nazwaWlasna') nazwa, "
      "jsonget(links,'lokalizacjaObrebu') jew from obj where (typ=?) order by id",
      {std::string(klasa_obrebu)});
  if (!rows) return false;
  // Unit ids by the GML id of the unit object, for precinct ids written without their unit.
  std::map<std::string, std::string> jednostki;
  // If this query fails, the map stays empty and the load goes on: short precinct ids then keep
  // the form they were stored in.
  if (const auto j = db.execute_list("select gml_id, jsonget(attr,'idJednostkiEwid') from obj where (typ=?)",
                                     {std::string("EGB_JednostkaEwidencyjna")}))
    for (const auto& r : j->rows) jednostki[tekst(r[0])] = tekst(r[1]);

  struct obreb {
    int64_t id;
    std::string idobr, nazwa;
  };
  std::vector<obreb> lista;
  std::set<std::string> byly;
  for (const auto& r : rows->rows) {
    std::string idobr = obetnij_spacje(tekst(r[1]));
    if (idobr.empty()) continue;
    // An id without a dot lacks its unit: "0033" whose first link leads to a unit with id
    // "143204_2" becomes "143204_2.0033". With no link, or a unit that is unknown or has no id, it
    // stays "0033".
    if (idobr.find('.') == std::string::npos) {
      std::string jew;
      if (auto links = kit::json::doc::parse(tekst(r[3])); links && links->root().size() > 0)
        jew = kit::json::text_of(links->root().at(0));
      // A link may be written as "#" and the GML id, while the map is keyed by the bare id.
      if (!jew.empty() && jew.front() == '#') jew.erase(0, 1);
      if (const auto it = jednostki.find(jew); it != jednostki.end() && !it->second.empty())
        idobr = it->second + "." + idobr;
    }
    // One entry per unit and precinct id: the first object of that id names it.
    if (!byly.insert(idobr).second) continue;
    lista.push_back({var_int(r[0]), idobr, tekst(r[2])});
  }
  // Precincts of the same name in different units are ordered by their full id, so they stay apart
  // in a predictable order.
  std::stable_sort(lista.begin(), lista.end(), [](const obreb& a, const obreb& b) {
    const int c = kit::compare_pl(a.nazwa, b.nazwa);
    return c != 0 ? c < 0 : kit::compare_pl(a.idobr, b.idobr) < 0;
  });
  for (const auto& o : lista) {
    tobr.append();
    tobr.set("id", o.id);
    tobr.set("idobr", o.idobr);
    tobr.set("nazwa", o.nazwa);
    tobr.post();
  }
  tobr.first();
  return true;
}

}  // namespace dira
