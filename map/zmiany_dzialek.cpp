/*
 * Finds parcel divisions and mergers by comparing geometry. Current parcels whose version began
 * after a date form the new side and archived versions the old side; each overlap large enough
 * links one of each, and the linked parcels fall into connected groups. The number of old and new
 * parcels in a group decides the kind of change. Both sides share one numbering of graph nodes,
 * old parcels first, so an index is only meaningful together with stare.size().
 */
#include "map/zmiany_dzialek.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "kit/json/iso8601.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/rekordy.h"
#include "model/uzytki.h"

namespace dira {

namespace {

constexpr const char* dzialka = "EGB_DzialkaEwidencyjna";

// Text that does not parse gives an empty object, so later lookups find no attribute and need no
// error path.
kit::json::doc atrybuty(const kit::value& v) {
  auto d = kit::json::doc::parse(var_txt(v));
  return d ? std::move(*d) : kit::json::doc::object();
}

// The value may hold a date or ISO text. A stored date that counts as no date gives nothing, the
// same as an empty text.
std::optional<kit::date_time> data(const kit::value& v) {
  if (const auto* d = std::get_if<kit::date_time>(&v); d && !kit::json::no_date(*d)) return *d;
  if (const auto* t = std::get_if<std::string>(&v); t && !t->empty()) return kit::json::parse_iso8601(*t);
  return std::nullopt;
}

/// The beginning of the row's version: its column, else its attribute.
std::optional<kit::date_time> poczatek_wersji(const kit::db::record& r) {
  if (auto d = data(r["startWerObiekt"])) return d;
  const auto a = atrybuty(r["Attr"]);
  return kit::json::parse_iso8601(json_txt(kodek_obj::wspolna(czlon_rej::start_wersji), &a));
}

struct stan {
  std::string idd;
  std::unique_ptr<kit::gis::shape> ksztalt;
};

std::string przyciete(std::string s) {
  // Text of blanks alone has no first character to keep and gives an empty string. For " a b " the
  // bounds are 1 and 3, which leaves "a b".
  const auto a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string idd(const kit::db::record& r) {
  const auto a = atrybuty(r["Attr"]);
  return json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), &a);
}

}  // namespace

kit::date_time data_zmian(std::string_view rap_wzde_arch_data_od, std::string_view data_imp) {
  if (const auto d = kit::json::parse_iso8601(rap_wzde_arch_data_od); d && !kit::json::no_date(*d)) return *d;
  // Only the part before the first semicolon is tried; without a semicolon find gives npos and
  // substr takes the whole text.
  if (const auto d = kit::json::parse_iso8601(data_imp.substr(0, data_imp.find(';'))); d && !kit::json::no_date(*d)) return *d;
  return kit::json::now_local();
}

std::vector<zmiana_dzialek> zmiany_dzialek(kit::db::store& db, kit::date_time od) {
  // The new state: current parcels whose version began after the date.
  std::vector<stan> nowe;
  std::map<std::string, const kit::db::record*> biezace;  // by GML id
  // Read to the end before the map takes addresses of its elements; adding a row afterwards could
  // move them and leave the pointers dangling.
  std::vector<kit::db::record> wiersze;
  {
    auto c = db.fill_prepare("Obj", "(typ=?) and (ifnull(Dira,0)=0)", {std::string(dzialka)});
    for (kit::db::record r; c.fill_one(r);) wiersze.push_back(r);
  }
  for (const auto& r : wiersze) {
    // Every current parcel goes into the map, not only the new ones, because the archived versions
    // below are compared with whatever is current under their GML id.
    biezace[var_txt(r["GML_Id"])] = &r;
    // Whole days are compared, so a version that began on the day of od itself does not count as
    // new.
    if (const auto p = poczatek_wersji(r); p && p->days > od.days)
      if (auto s = obj_to_shp(r); s && s->type() == kit::gis::shape_type::polygon) nowe.push_back({idd(r), std::move(s)});
  }
  // The earlier state: archived versions that ended, oldest end first; the first one of a GML id
  // wins. A parcel whose current version has the same area and classes is no change.
  std::vector<stan> stare;
  std::set<std::string> odbudowane;
  auto c = db.fill_prepare("ArchObj", "(typ=?) and ((zgml=0) or (zgml=5) or (zgml=6)) order by koniecwerobiekt asc",
                           {std::string(dzialka)});
  std::vector<kit::db::record> archiwum;
  for (kit::db::record r; c.fill_one(r);) archiwum.push_back(r);
  for (const auto& r : archiwum) {
    const std::string gml = var_txt(r["GML_Id"]);
    const auto b = biezace.find(gml);
    if (b != biezace.end()) {
      const auto a1 = atrybuty(r["Attr"]), a2 = atrybuty((*b->second)["Attr"]);
      // This skip comes before the id is marked as used, so an archived version equal to the
      // current one does not block a later, different version of the same parcel.
      if (!dz_rozne_pow_klu(&a1, &a2, false)) continue;
    }
    // The id is used up here even if the geometry then proves unusable; no later version takes its
    // place.
    if (!odbudowane.insert(gml).second) continue;
    auto s = obj_to_shp(r);
    if (!s || s->type() != kit::gis::shape_type::polygon) continue;
    stare.push_back({idd(r), std::move(s)});
  }
  // The overlaps above 1.49 m² link an old and a new parcel; groups in depth-first order.
  kit::gis::topology topo;
  // With 2 old and 3 new parcels there are 5 nodes: 0 and 1 are old, and the new parcel j = 1 is
  // node 3. Subtracting stare.size() leads back to the index in nowe.
  std::vector<std::vector<int>> sasiedzi(stare.size() + nowe.size());  // old i, new stare.size() + j
  std::vector<int> kolejnosc;
  std::vector<char> znany(sasiedzi.size());
  for (size_t i = 0; i < stare.size(); ++i)
    for (size_t j = 0; j < nowe.size(); ++j) {
      // Comparing the bounding boxes is cheap and spares most pairs the costly intersection.
      if (!stare[i].ksztalt->bounds().meets(nowe[j].ksztalt->bounds())) continue;
      const auto w = topo.combine(*stare[i].ksztalt, *nowe[j].ksztalt, kit::gis::combine_op::intersection);
      if (!w || w->area() <= 1.49) continue;
      const int a = static_cast<int>(i), b = static_cast<int>(stare.size() + j);
      sasiedzi[a].push_back(b);
      sasiedzi[b].push_back(a);
      // Nodes are listed in the order of their first link, which fixes the order of the groups. A
      // parcel without any link never gets in and so starts no group.
      for (int n : {a, b})
        if (!znany[n]) {
          znany[n] = 1;
          kolejnosc.push_back(n);
        }
    }
  std::vector<zmiana_dzialek> out;
  std::vector<char> odwiedzony(sasiedzi.size());
  for (const int start : kolejnosc) {
    if (odwiedzony[start]) continue;
    std::vector<int> stare_g, nowe_g;
    const std::function<void(int)> dfs = [&](int n) {
      // Marked before its neighbours are visited, since links run both ways and the walk would
      // otherwise return here without end.
      odwiedzony[n] = 1;
      (n < static_cast<int>(stare.size()) ? stare_g : nowe_g).push_back(n);
      for (int m : sasiedzi[n])
        if (!odwiedzony[m]) dfs(m);
    };
    dfs(start);
    // One old parcel against one new one is neither a division nor a merger and is not reported.
    // After this test, a single parcel on one side means at least two on the other.
    if (stare_g.empty() || nowe_g.empty() || (stare_g.size() == 1 && nowe_g.size() == 1)) continue;
    zmiana_dzialek z;
    for (int n : stare_g) z.stare_idd.push_back(stare[n].idd);
    for (int n : nowe_g) {
      z.nowe_idd.push_back(nowe[n - stare.size()].idd);
      // Copied because the shapes in nowe and stare are destroyed on return, while the result must
      // own its geometry.
      z.nowe.push_back(nowe[n - stare.size()].ksztalt->copy(false));
    }
    if (stare_g.size() == 1) {
      z.rodzaj = rodzaj_zmiany::podzial;
      z.idd = stare[stare_g[0]].idd;
      z.kotwica = stare[stare_g[0]].ksztalt->copy(false);
    } else if (nowe_g.size() == 1) {
      z.rodzaj = rodzaj_zmiany::scalenie;
      z.idd = nowe[nowe_g[0] - stare.size()].idd;
      z.kotwica = nowe[nowe_g[0] - stare.size()].ksztalt->copy(false);
    } else {
      // Merged and divided again: the archived merged parcel of exactly these old parcels.
      z.rodzaj = rodzaj_zmiany::scalenie_i_podzial;
      // A sorted copy, so that the comparison ignores order while z.stare_idd keeps the order of
      // the walk.
      auto ids = z.stare_idd;
      std::sort(ids.begin(), ids.end());
      // The latest ended version comes first, and the search stops at the first whose list of
      // merged parcels equals the group's exactly.
      auto m = db.fill_prepare("ArchObj", "((zgml=7) and (typ=?)) order by koniecwerobiekt desc", {std::string(dzialka)});
      for (kit::db::record r; m.fill_one(r);) {
        const auto a = atrybuty(r["Attr"]);
        std::vector<std::string> laczone;
        std::string t = json_txt(czl::dzialki_laczone, &a);
        // Splits at semicolons and commas and drops empty parts. "A; B,,C" is cut at 1, 4 and 5
        // into "A", " B", "" and "C", which leaves A, B and C.
        for (size_t p = 0; p <= t.size();) {
          const size_t k = t.find_first_of(";,", p);
          const std::string s = przyciete(t.substr(p, k == std::string::npos ? std::string::npos : k - p));
          if (!s.empty()) laczone.push_back(s);
          if (k == std::string::npos) break;
          p = k + 1;
        }
        std::sort(laczone.begin(), laczone.end());
        if (laczone != ids) continue;
        z.idd = idd(r);
        z.kotwica = obj_to_shp(r);
        break;
      }
      // Without a matching archived parcel, or when its geometry cannot be built, the group has no
      // anchor and is left out of the result.
      if (!z.kotwica) continue;
    }
    out.push_back(std::move(z));
  }
  return out;
}

}  // namespace dira
