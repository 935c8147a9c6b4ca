/*
 * Finds topological problems in vector layers and returns them as rows holding a type, a geometry
 * and its extent. One analysis intersects shapes pairwise and then looks for gaps in the union of
 * the layer's polygons; the other looks for vertices of one layer that sit on an undivided edge of
 * another. Both hold plain pointers to the layer's shapes, so the layer must not change while they
 * run. Their database serves only to look up GML_Ids and may be null. The remaining functions
 * store an area as an Obj record and read or write the tolerance as option text.
 */
#include "topology/analizy.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "common/geometria_plaska.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"
#include "model/kody_sieci.h"
#include "model/rejestr.h"

namespace dira {

namespace gis = kit::gis;

namespace {

int64_t id_obj(const gis::shape& s) { return int_or0(s.get_field("id_obj")); }

/// GML_Ids of stored objects, each asked once per analysis.
class identyfikatory {
 public:
  explicit identyfikatory(kit::db::store* db) : m_db(db) {}
  // try_emplace leaves an empty text for a new id, so an id with no record is remembered too and
  // not queried again. A null database or an id of 0 or less also gives the empty text. The
  // returned reference survives later lookups, because std::map does not move its nodes.
  const std::string& operator()(int64_t id) {
    auto [it, nowy] = m_znane.try_emplace(id);
    if (nowy && m_db && id > 0) {
      const auto wiersze = obj_lista(m_db, "id=?", {kit::value{id}}, "GML_Id");
      if (!wiersze.empty()) it->second = kol_txt(wiersze.front(), "GML_Id");
    }
    return it->second;
  }

 private:
  kit::db::store* m_db;
  std::map<int64_t, std::string> m_znane;
};

bool rowne(gis::point a, gis::point b) { return pkt_rowne(a.x, a.y, b.x, b.y); }

/// A part taken as a closed ring: its vertices without a repeated closing point; parts of fewer
/// than three points give none.
std::vector<gis::point> pierscien(const gis::shape& s, int czesc) {
  const int n = s.part_size(czesc);
  std::vector<gis::point> r;
  if (n < 3) return r;
  // A square stored as A B C D A has n = 5 and gives 4 vertices. With the repeated A kept, the
  // wrap-around neighbour of A would be A itself.
  const int ile = rowne(s.get_point(czesc, n - 1), s.get_point(czesc, 0)) ? n - 1 : n;
  r.reserve(static_cast<size_t>(ile));
  for (int i = 0; i < ile; ++i) r.push_back(s.get_point(czesc, i));
  return r;
}

gis::extent ramka(std::initializer_list<gis::point> punkty) {
  gis::extent e;
  for (auto p : punkty) e = e.united(p);
  return e;
}

}  // namespace

std::vector<problem_topologii> analiza_nakladania(gis::vector_layer* warstwa, bool tylko_zewnetrzne,
                                                   kit::db::store* db) {
  std::vector<problem_topologii> wynik;
  if (!warstwa) return wynik;
  gis::topology topo;
  identyfikatory gml(db);

  std::vector<const gis::shape*> ksztalty;
  warstwa->for_each([&](const gis::shape& s) { ksztalty.push_back(&s); });

  // Every ordered pair of shapes whose boxes meet is intersected; the pair met before from the
  // other side is dropped after its intersection.
  std::set<std::pair<int64_t, int64_t>> pary;
  for (const gis::shape* a : ksztalty) {
    for (const gis::shape* b : warstwa->query({.box = a->bounds()})) {
      if (b->uid() == a->uid()) continue;
      auto c = topo.combine(*a, *b, gis::combine_op::intersection);
      // Written as a negation so that a NaN area is dropped along with those at or below the
      // threshold.
      if (!c || !(c->area() > prog_nakladania)) continue;
      const int64_t ia = id_obj(*a), ib = id_obj(*b);
      // With ids 5 and 9, the pass for 5 stores {5, 9}; the pass for 9 then finds it reversed and
      // skips the pair.
      if (pary.contains({ib, ia})) continue;
      pary.insert({ia, ib});
      problem_topologii p;
      p.typ = typ_nakladanie;
      p.id1 = ia;
      p.id2 = ib;
      p.ob1 = gml(ia);
      p.ob2 = gml(ib);
      // The extent has to be read before the shape is moved into the row.
      p.zakres = c->bounds();
      p.ksztalt = std::move(c);
      wynik.push_back(std::move(p));
    }
  }

  // Holes: the rings of the union that are holes, however small.
  std::vector<std::unique_ptr<gis::shape>> obrysy;
  // Holds borrowed pointers: obrysy owns the rebuilt outlines and must outlive the union. Growth
  // of obrysy moves only the unique_ptrs, not the shapes they point to.
  std::vector<const gis::shape*> lista;
  for (const gis::shape* s : ksztalty) {
    if (s->type() != gis::shape_type::polygon) continue;
    // Only part 0 enters the union here, so a polygon's own inner rings are filled and do not come
    // back as holes.
    if (tylko_zewnetrzne && s->part_count() >= 2) {
      auto o = std::make_unique<gis::shape>(gis::shape_type::polygon);
      o->add_part();
      for (int i = 0; i < s->part_size(0); ++i) o->add_point(s->get_point(0, i));
      lista.push_back(o.get());
      obrysy.push_back(std::move(o));
    } else {
      lista.push_back(s);
    }
  }
  auto u = topo.union_all(lista);
  // Without a union there are no holes to report, but the overlaps already found are still
  // returned.
  if (!u) return wynik;
  for (int i = 1; i < u->part_count(); ++i) {
    if (u->part_status(i) != -1) continue;
    auto h = std::make_unique<gis::shape>(gis::shape_type::polygon);
    h->add_part();
    for (int k = 0; k < u->part_size(i); ++k) h->add_point(u->get_point(i, k));
    problem_topologii p;
    p.typ = typ_dziura;
    p.zakres = h->bounds();
    p.ksztalt = std::move(h);
    wynik.push_back(std::move(p));
  }
  return wynik;
}

// For a vertex p with neighbours pp and pn, looks in b for an edge running directly between pp and
// pn. With (0,0), (5,0), (10,0) in a and an edge (0,0)-(10,0) in b, the row reports (5,0). Each
// matching edge gives its own row; a null layer gives none.
std::vector<problem_topologii> analiza_punktow_na_liniach(gis::vector_layer* a, gis::vector_layer* b,
                                                          double tolerancja, int typ, const std::string& war,
                                                          kit::db::store* db) {
  std::vector<problem_topologii> wynik;
  if (!a || !b) return wynik;
  identyfikatory gml(db);
  std::vector<const gis::shape*> ksztalty;
  a->for_each([&](const gis::shape& s) { ksztalty.push_back(&s); });

  for (const gis::shape* s : ksztalty) {
    for (int czesc = 0; czesc < s->part_count(); ++czesc) {
      const auto r = pierscien(*s, czesc);
      const size_t m = r.size();
      for (size_t k = 0; k < m; ++k) {
        // Adding m before subtracting keeps the unsigned index from wrapping below zero: with m =
        // 4 and k = 0 the predecessor is 3.
        const gis::point pp = r[(k + m - 1) % m], p = r[k], pn = r[(k + 1) % m];
        // Across distance of the successor from the line predecessor -> vertex (0 when the two
        // coincide): the vertex lies on a straight stretch.
        const double w_poprzek = pkt_wzgl_linii({pp.x, pp.y}, {p.x, p.y}, pn.x, pn.y, false).y;
        if (!(std::fabs(w_poprzek) <= tolerancja)) continue;
        const gis::extent box = ramka({pp, p, pn});
        for (const gis::shape* t : b->query({.box = box})) {
          for (int cz = 0; cz < t->part_count(); ++cz) {
            const auto q = pierscien(*t, cz);
            const size_t mq = q.size();
            for (size_t j = 0; j < mq; ++j) {
              const gis::point q1 = q[(j + mq - 1) % mq], q2 = q[j];
              // Both directions are tried, since neighbouring rings of the same orientation run
              // along their common edge in opposite ways.
              if (!((rowne(q1, pp) && rowne(q2, pn)) || (rowne(q1, pn) && rowne(q2, pp)))) continue;
              problem_topologii row;
              row.typ = typ;
              row.id1 = id_obj(*s);
              row.id2 = id_obj(*t);
              row.ob1 = gml(row.id1);
              row.ob2 = gml(row.id2);
              row.war = war;
              row.p = p;
              row.zakres = box;
              row.ksztalt = std::make_unique<gis::shape>(gis::shape_type::point);
              row.ksztalt->add_point(p);
              wynik.push_back(std::move(row));
            }
          }
        }
      }
    }
  }
  return wynik;
}

// Returns the new record's id, or 0 when there is no database, the shape cannot be converted or
// the insert fails. The record is filled completely before the insert; the refresh comes last
// because it needs the id.
int64_t zapisz_obszar(const kontekst& k, const std::string& typ, const gis::shape& ksztalt, int mapa) {
  auto* db = k.Database;
  if (!db) return 0;
  auto r = db->new_record("Obj");
  r["Typ"] = typ;
  r["Attr"] = std::string("{}");
  if (!shp_to_obj(ksztalt, r)) return 0;
  r["Visible"] = true;
  r["Style"] = int64_t{0};
  kod_obj_ustal(r);
  nowy_gml_id(k, r);
  const int64_t id = db->add("Obj", r);
  if (id <= 0) return 0;
  redakcja_obj_odswiez(k, id, kit::to_text(r["Kod"]), mapa);
  return id;
}

double tolerancja_z_opcji(const std::string& tekst) {
  std::string t = tekst;
  // from_chars accepts only a dot, whatever the locale, so "0,05" must become "0.05" first.
  for (char& c : t)
    if (c == ',') c = '.';
  const auto a = t.find_first_not_of(" \t"), z = t.find_last_not_of(" \t");
  if (a == std::string::npos) return tolerancja_domyslna;
  double v = 0;
  const char* b = t.data() + a;
  const char* e = t.data() + z + 1;
  auto [k, ec] = std::from_chars(b, e, v);
  // The whole trimmed text must be a number: "0.05 m" stops before the end and gives the default.
  // from_chars also parses "inf" and "nan", hence the finiteness test.
  if (ec != std::errc{} || k != e || !std::isfinite(v)) return tolerancja_domyslna;
  return v;
}

std::string tolerancja_do_opcji(double d) { return liczba_txt(d, 3); }

}  // namespace dira
