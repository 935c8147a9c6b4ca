#include "map/powiazania_punktow.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/dzialki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

/// How far a boundary point may lie from a vertex in each axis.
constexpr double tolerancja = 0.01;
/// A later vertex this close to the first one in both axes closes the ring.
constexpr double zamkniecie = 0.001;

struct punkt_gr {
  double x = 0, y = 0;  ///< as stored: x the northing, y the easting
  std::string gml_id;
};

/// The points by place in cells of the tolerance's size: a vertex looks at nine cells. Within
/// a cell the points keep the order they were read in, so the first one read wins.
class punkty_w_komorkach {
 public:
  explicit punkty_w_komorkach(std::vector<punkt_gr> p) : m_p(std::move(p)) {
    for (size_t i = 0; i < m_p.size(); ++i) m_komorki[klucz(komorka(m_p[i].x), komorka(m_p[i].y))].push_back(i);
  }
  const punkt_gr* przy(double x, double y) const {
    const int64_t cx = komorka(x), cy = komorka(y);
    const punkt_gr* best = nullptr;
    size_t best_i = 0;
    for (int64_t i = cx - 1; i <= cx + 1; ++i)
      for (int64_t j = cy - 1; j <= cy + 1; ++j) {
        const auto it = m_komorki.find(klucz(i, j));
        if (it == m_komorki.end()) continue;
        for (const size_t n : it->second) {
          const auto& p = m_p[n];
          if (std::abs(p.x - x) < tolerancja && std::abs(p.y - y) < tolerancja && (!best || n < best_i))
            best = &p, best_i = n;
        }
      }
    return best;
  }

 private:
  static int64_t komorka(double c) { return static_cast<int64_t>(std::floor(c / tolerancja)); }
  static uint64_t klucz(int64_t x, int64_t y) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y);
  }
  std::vector<punkt_gr> m_p;
  std::unordered_map<uint64_t, std::vector<size_t>> m_komorki;
};

std::vector<punkt_gr> punkty_projektu(kit::db::store& db) {
  std::vector<punkt_gr> out;
  auto c = db.fill_prepare("Obj", "(typ=?)", {std::string("EGB_PunktGraniczny")}, "id,x,y,gml_id");
  kit::db::record r;
  while (c.fill_one(r)) {
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    // A single point only: a point stored as a line or polygon marks no vertex.
    if (x.size() < 3 || y.size() < 3 || x[1] != 0) continue;
    out.push_back({x[2], y[2], var_txt(r["GML_Id"])});
  }
  return out;
}

}  // namespace

wynik_powiazan_punktow powiaz_punkty_graniczne(const kontekst& k, const std::vector<int64_t>& dzialki) {
  wynik_powiazan_punktow w;
  const auto& kod = kodek(k);
  const std::string& link = kod.nazwa(czlon_rej::punkty_granicy);
  auto* db = k.Database;
  if (!db) return w;
  if (dzialki.empty()) {
    w.ok = true;
    return w;
  }
  const punkty_w_komorkach punkty(punkty_projektu(*db));

  // Read first, then write: no query stays open over the rows being updated.
  struct nowe_linki {
    int64_t id;
    std::string links;
  };
  std::vector<nowe_linki> zapis;
  for (const int64_t id : dzialki) {
    const auto r = db->retrieve("Obj", id);
    if (!r) continue;
    auto links = kol_json(*r, "Links");
    if (!links || links->root().type() != kit::json::kind::object) links = kit::json::doc::object();
    std::vector<std::string> cele;
    std::unordered_set<std::string> dodane;
    const std::string idd = dz_idd_z_id(k, static_cast<int>(id));
    if (const auto s = obj_to_shp(*r)) {
      for (int p = 0; p < s->part_count(); ++p)
        for (int i = 0; i < s->part_size(p); ++i) {
          const auto v = s->get_point(p, i), v0 = s->get_point(p, 0);
          if (i > 0 && std::abs(v.x - v0.x) < zamkniecie && std::abs(v.y - v0.y) < zamkniecie) continue;
          if (const auto* pt = punkty.przy(v.y, v.x)) {
            // A point two vertices meet (a spike, a ring touching itself) is one link.
            if (dodane.insert(pt->gml_id).second) cele.push_back(pt->gml_id);
          } else {
            w.log += idd + " brak punktu gr. (" + liczba_txt(v.y, 2) + ", " + liczba_txt(v.x, 2) + "); link " + link +
                     " nie został dodany\r\n";
          }
        }
    }
    w.powiazan += static_cast<int64_t>(dodane.size());
    kod.ustaw_cele(*links, czlon_rej::punkty_granicy, cele);
    zapis.push_back({id, links->write()});
  }

  operacja_wierszy op(*db, "Powiązania z punktami granicznymi", k.lokalnie);
  for (const auto& z : zapis) {
    if (!op.grupa().przed("Obj", z.id) || !db->update_field("Obj", z.id, "Links", z.links)) {
      op.blad();
      break;
    }
    ++w.dzialek;
  }
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  if (!w.ok) w = {.ok = false, .dzialek = 0, .powiazan = 0, .log = {}, .grupa = {}};
  return w;
}

}  // namespace dira
