/*
 * Builds a layer of boundary segments by matching the vertices of the parcels in scope to boundary
 * points and testing the codes of each segment's two ends. The parcel and point shapes come from
 * the map; a spatial grid turns a vertex into a point id, and the codes are then read from the
 * database once per point. Every segment passes through one local function that drops duplicates,
 * applies the scope and the criterion and queues a row. Deleting the old layer and inserting the
 * new one share one operation, so they succeed or fail together.
 */
#include "map/oznaczenie_granic.h"

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/ksztalt_gis.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr double M = 1e20;
constexpr int wiersze_transakcji = 32768;
// Wide enough to take in every shape at ordinary map coordinates, so the two layers are read
// whole.
constexpr zasieg_mapy caly_zasieg{-1e15, -1e15, 1e15, 1e15};
constexpr std::string_view warstwa_dzialek = "EGB_DzialkaEwidencyjna";
constexpr std::string_view warstwa_punktow = "EGB_PunktGraniczny";
/// How far a vertex may lie from its boundary point, in map units.
constexpr double tolerancja = 0.004;

// Any code other than "1", an empty one included, counts as not settled.
bool ustalony(const std::string& kod) { return kod == "1"; }

/// The boundary points by place: a grid of cells of the tolerance's size, so that a vertex
/// looks at nine cells instead of every point.
class punkty_graniczne {
 public:
  explicit punkty_graniczne(const std::vector<ksztalt_warstwy>& punkty) {
    for (const auto& p : punkty) {
      // Ids of zero or less are kept out because przy() uses 0 to say that no point was found.
      if (p.id_obj <= 0 || p.ksztalt.czesci.empty() || p.ksztalt.czesci[0].empty()) continue;
      const auto& q = p.ksztalt.czesci[0][0];
      m_komorki[klucz(komorka(q.x), komorka(q.y))].push_back({q, p.id_obj});
    }
  }
  /// The object id of the point nearest the vertex within the tolerance; 0 when none.
  int64_t przy(const punkt_mapy& v) const {
    const int64_t cx = komorka(v.x), cy = komorka(v.y);
    int64_t id = 0;
    double best = tolerancja * tolerancja;
    // Cells are as wide as the tolerance, so a point within it lies at most one cell away on
    // either axis. The limit itself counts, and at equal distances the point visited later wins.
    for (int64_t i = cx - 1; i <= cx + 1; ++i)
      for (int64_t j = cy - 1; j <= cy + 1; ++j) {
        const auto it = m_komorki.find(klucz(i, j));
        if (it == m_komorki.end()) continue;
        for (const auto& [p, pid] : it->second) {
          const double d = (p.x - v.x) * (p.x - v.x) + (p.y - v.y) * (p.y - v.y);
          if (d <= best) best = d, id = pid;
        }
      }
    return id;
  }

 private:
  // floor, not truncation, keeps cells equally wide across zero: -0.001 / 0.004 = -0.25 goes to
  // cell -1, not to cell 0 with its positive neighbour.
  static int64_t komorka(double c) { return static_cast<int64_t>(std::floor(c / tolerancja)); }
  // Two distant cells may share a key; that only adds candidates, since przy() measures the
  // distance of each.
  static uint64_t klucz(int64_t x, int64_t y) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y);
  }
  std::unordered_map<uint64_t, std::vector<std::pair<punkt_mapy, int64_t>>> m_komorki;
};

}  // namespace

const std::vector<std::string>& kryteria_granic() {
  static const std::vector<std::string> k = {
      "SPD nieustalony lub ISD nie spełnia", "SPD ustalony i ISD spełnia",        "SPD nieustalony",
      "SPD nieustalony i ISD spełnia",       "SPD nieustalony i ISD nie spełnia", "SPD ustalony",
      "SPD ustalony i ISD nie spełnia"};
  return k;
}

bool spelnia_kryterium(int kryterium, const kody_konca& a, const kody_konca& b) {
  // Both ends have to be settled. With SPD codes "1" and "2" and ISD codes "1" and "1", spd is
  // false and isd true, so criteria 0, 2 and 3 accept the segment.
  const bool spd = ustalony(a.spd) && ustalony(b.spd);
  const bool isd = ustalony(a.isd) && ustalony(b.isd);
  switch (kryterium) {
    case 0: return !spd || !isd;
    case 1: return spd && isd;
    case 2: return !spd;
    case 3: return !spd && isd;
    case 4: return !spd && !isd;
    case 5: return spd;
    case 6: return spd && !isd;
    default: return true;
  }
}

// The name doubles as the object type that a later run deletes, so rewording a criterion would
// leave the objects of its former name in place.
std::string nazwa_warstwy_granic(int kryterium) {
  const auto& k = kryteria_granic();
  if (kryterium < 0 || kryterium >= static_cast<int>(k.size())) return {};
  std::string n;
  for (const char c : k[kryterium])
    if (c != ' ') n += c == ';' ? '_' : c;
  return n;
}

wynik_granic oznacz_granice(const kontekst& k, mapa_warstwy& mapa, const oznaczenie_granic& u) {
  wynik_granic w;
  auto* db = k.Database;
  if (!db) return w;
  const auto dzialki = mapa.w_zasiegu(warstwa_dzialek, caly_zasieg);
  const auto punkty = mapa.w_zasiegu(warstwa_punktow, caly_zasieg);
  if (!dzialki || !punkty) return w;
  // Set before the remaining checks, so a caller can tell missing layers from a missing object.
  w.warstwy = true;
  const bool przez_obiekt = u.zakres == zakres_granic::przecinajace || u.zakres == zakres_granic::odcinki;
  if (przez_obiekt && !u.obiekt) return w;
  w.warstwa = nazwa_warstwy_granic(u.kryterium);
  if (w.warstwa.empty()) return w;

  // The parcels in scope: their first shape each, in the layer's order.
  std::unique_ptr<gis::shape> obiekt = przez_obiekt ? ksztalt_gis(*u.obiekt) : nullptr;
  const std::unordered_set<int64_t> zaznaczone(u.zaznaczone.begin(), u.zaznaczone.end());
  std::unordered_set<int64_t> widziane;
  std::vector<const ksztalt_mapy*> ksztalty;
  for (const auto& s : *dzialki) {
    // The id is noted before the scope is tested, so a further shape of the same parcel is ignored
    // even if the first was rejected.
    if (s.id_obj <= 0 || !widziane.insert(s.id_obj).second) continue;
    if (u.zakres == zakres_granic::zaznaczone && !zaznaczone.count(s.id_obj)) continue;
    if (obiekt) {
      const auto d = ksztalt_gis(s.ksztalt);
      if (!d->bounds().meets(obiekt->bounds()) || !d->intersects(*obiekt)) continue;
    }
    // These pointers refer into `dzialki`, which has to stay alive and unchanged until the
    // segments are written.
    ksztalty.push_back(&s.ksztalt);
  }

  // Each boundary point's codes, read once when a vertex first names it.
  const punkty_graniczne miejsca(*punkty);
  std::unordered_map<int64_t, std::optional<kody_konca>> kody;
  // An empty entry means the point's row gave no value; it is remembered as well, and segments
  // ending there are not written. The references returned stay valid when later points are added,
  // as unordered_map does not move its elements.
  const auto kody_punktu = [&](int64_t id) -> const std::optional<kody_konca>& {
    auto [it, nowy] = kody.try_emplace(id);
    if (nowy)
      if (const auto v = db->one_field_value("Obj", "Attr", "id=?", {id})) {
        const auto a = kit::json::doc::parse(var_txt(*v));
        const kit::json::doc* d = a ? &*a : nullptr;
        it->second = kody_konca{pkt_spd(k, d), pkt_isd(k, d)};
      }
    return it->second;
  };

  operacja_wierszy op(*db, "Utworzenie warstwy " + w.warstwa, k.lokalnie);
  w.usunietych = usun_obiekty_klasy(*db, op, w.warstwa);
  if (op.ok()) {
    auto b = db->start_batch("Obj", wiersze_transakcji);
    // A boundary between two parcels is walked from both; it is written once, by its points.
    std::set<std::pair<int64_t, int64_t>> zapisane;
    const auto odcinek = [&](const punkt_mapy& p1, int64_t id1, const punkt_mapy& p2, int64_t id2) {
      // A vertex without a boundary point yields no segment, nor do two vertices that fall on the
      // same point.
      if (!id1 || !id2 || id1 == id2) return;
      const auto para = std::minmax(id1, id2);
      if (zapisane.count(para)) return;
      // Tested before the pair is recorded: the neighbour's copy of the segment may have slightly
      // different vertices and gets its own test.
      if (u.zakres == zakres_granic::odcinki) {
        gis::shape l(gis::shape_type::line);
        l.add_part();
        l.add_point({p1.x, p1.y});
        l.add_point({p2.x, p2.y});
        if (!l.intersects(*obiekt)) return;
      }
      // Recorded before the criterion is tested, because the codes belong to the points and the
      // neighbour's copy would give the same answer.
      zapisane.insert(para);
      const auto& a = kody_punktu(id1);
      const auto& c = kody_punktu(id2);
      if (!a || !c || !spelnia_kryterium(u.kryterium, *a, *c)) return;
      auto r = db->new_record("Obj");
      r["Typ"] = w.warstwa;
      r["Visible"] = true;
      // The axes swap here: the object's X takes the map's y, and its Y the map's x.
      ustaw_tablice_obj(r, "X", {M, 2, p1.y, p2.y});
      ustaw_tablice_obj(r, "Y", {M, 2, p1.x, p2.x});
      r["Kolor"] = int64_t{u.kolor};
      r["Align"] = int64_t{5};
      r["Size"] = int64_t{10};
      b.add(r);
      ++w.odcinkow;
    };
    for (const auto* s : ksztalty)
      for (const auto& czesc : s->czesci) {
        if (czesc.size() < 2) continue;
        std::vector<int64_t> ids(czesc.size());
        for (size_t j = 0; j < czesc.size(); ++j) ids[j] = miejsca.przy(czesc[j]);
        for (size_t j = 0; j + 1 < czesc.size(); ++j) odcinek(czesc[j], ids[j], czesc[j + 1], ids[j + 1]);
        // A ring stored without its first vertex repeated still closes.
        const auto &p0 = czesc.front(), &pn = czesc.back();
        // Vertices A, B, C give A-B and B-C above and C-A here. Lines stay open, and a part of two
        // vertices has no further side to close.
        if (!s->linia && czesc.size() > 2 && (p0.x != pn.x || p0.y != pn.y))
          odcinek(pn, ids.back(), p0, ids.front());
      }
    if (!b.send()) op.blad();
  }
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  // A failed operation leaves no changes, so the counts must not report any.
  if (!w.ok) w.odcinkow = w.usunietych = 0;
  return w;
}

}  // namespace dira
