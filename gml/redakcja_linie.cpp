// Line drawings of areas: inner offset lines, cross hatching along a base line and the ticks of
// embankments. Each source is marked when taken, drawn or not.

#include <cmath>
#include <memory>
#include <optional>

#include "common/geometria_plaska.h"
#include "gml/redakcja_wspolne.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"

namespace dira::red {

namespace gis = kit::gis;

namespace {

// Goes after the bracketed code condition, hence the leading "and". Once a source is marked its
// redakcja is not null, so later runs pass it over.
constexpr std::string_view wybor = " and (visible=1) and (redakcja is null)";

gis::point na_shp(TPoint_d p) { return {p.y, p.x}; }
TPoint_d z_shp(gis::point p) { return {p.y, p.x}; }

/// A line redaction object being built part by part.
class rysunek {
 public:
  void dodaj_czesc(const std::vector<TPoint_d>& pts) {
    if (m_x.empty()) {
      // The first part opens with type marker 2 (a line), later parts with 9. Two parts of two
      // points give 1e20, 2, x1, x2, 1e20, 9, x3, x4; X and Y get the same markers, so one index
      // means one point in both.
      m_x = {1e20, 2};
      m_y = {1e20, 2};
    } else {
      m_x.insert(m_x.end(), {1e20, 9});
      m_y.insert(m_y.end(), {1e20, 9});
    }
    for (const auto& p : pts) {
      m_x.push_back(p.x);
      m_y.push_back(p.y);
    }
  }
  bool pusty() const { return m_x.empty(); }
  void zapisz(kit::db::record& r) const {
    ustaw_tablice_obj(r, "X", m_x);
    ustaw_tablice_obj(r, "Y", m_y);
  }

 private:
  std::vector<double> m_x, m_y;
};

std::unique_ptr<gis::shape> odcinek(TPoint_d a, TPoint_d b) {
  auto s = std::make_unique<gis::shape>(gis::shape_type::line);
  s->add_part();
  s->add_point(na_shp(a));
  s->add_point(na_shp(b));
  return s;
}

/// Parts of polygon ∩ segment as (first, last) point pairs, leaving out parts that only run along
/// the outline (a cross line touching an edge draws nothing there).
std::optional<std::vector<std::pair<TPoint_d, TPoint_d>>> przeciecie(gis::topology& topo, const gis::shape& obszar,
                                                                     const gis::shape& obrys, TPoint_d c1,
                                                                     TPoint_d c2) {
  const auto linia = odcinek(c1, c2);
  const auto w = topo.combine(obszar, *linia, gis::combine_op::intersection);
  if (!w || w->type() != gis::shape_type::line) return std::nullopt;
  std::vector<std::pair<TPoint_d, TPoint_d>> czesci;
  for (int i = 0; i < w->part_count(); ++i) {
    if (w->part_size(i) < 2) continue;
    const auto s = w->get_point(i, 0), e = w->get_point(i, w->part_size(i) - 1);
    // The midpoint between the part's ends decides: within 1e-6 of the outline, the part is taken
    // as running along an edge and dropped.
    if (obrys.distance_to({(s.x + e.x) / 2, (s.y + e.y) / 2}) < 1e-6) continue;
    czesci.push_back({z_shp(s), z_shp(e)});
  }
  if (czesci.empty()) return std::nullopt;
  return czesci;
}

/// Base-line ends from the flattened attributes: "pos_1" is A, "pos_2" B, "posList" both (the
/// later member wins). Unset ends stay 0.
void konce_bazy(const std::string& attr, bool z_listy, TPoint_d& a, TPoint_d& b) {
  a = b = TPoint_d{0, 0};
  auto doc = kit::json::doc::parse(attr);
  if (!doc) return;
  const auto root = doc->root();
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string_view nazwa = root.name(i);
    const auto v = root.value(i).str();
    if (!v) continue;
    // czytaj_pos consumes the text it reads, so it works on a copy. For a "posList" of "10 20 30
    // 40" the first call takes (10, 20) and the second (30, 40).
    std::string t = *v;
    if (nazwa == "pos_1") {
      a = czytaj_pos(t);
    } else if (nazwa == "pos_2") {
      b = czytaj_pos(t);
    } else if (z_listy && nazwa == "posList") {
      a = czytaj_pos(t);
      b = czytaj_pos(t);
    }
  }
}

/// The source's geometry as an area (a line outline is closed into one).
std::unique_ptr<gis::shape> obszar_zrodla(const kit::db::record& z) {
  auto x = tablica_obj(z, "X");
  const auto y = tablica_obj(z, "Y");
  // Type 2 is a line and 1 an area; changing the marker has the same points read as a closed
  // outline.
  if (x.size() >= 2 && x[1] == 2) x[1] = 1;
  auto s = obj_to_shp(x, y);
  if (!s || s->type() != gis::shape_type::polygon) return nullptr;
  return s;
}

// Shoelace sum, wrapping from the last point to the first: positive for a counter-clockwise ring.
// Points (0,0), (1,0), (1,1), (0,1) give 2 / 2 = 1. A repeated closing point adds 0.
double pole_ze_znakiem(const gis::shape& s, int part) {
  double a = 0;
  const int n = s.part_size(part);
  for (int i = 0; i < n; ++i) {
    const auto p = s.get_point(part, i), q = s.get_point(part, (i + 1) % n);
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

/// The line at distance d (negative: inside an area, right of a line) with bevel joins.
std::unique_ptr<gis::shape> odsuniecie(gis::topology& topo, const gis::shape& s, double d) {
  if (s.part_count() == 0) return nullptr;
  if (s.type() == gis::shape_type::line) return topo.offset_line(s, d, gis::join_style::bevel);
  if (s.type() != gis::shape_type::polygon || s.part_size(0) < 3) return nullptr;
  // The outer ring counter-clockwise, so its inside is on the left of the walk.
  gis::shape ring(gis::shape_type::line);
  ring.add_part();
  const int n = s.part_size(0);
  const bool odwrotnie = pole_ze_znakiem(s, 0) < 0;
  for (int i = 0; i < n; ++i) ring.add_point(s.get_point(0, odwrotnie ? n - 1 - i : i));
  if (ring.get_point(0, 0) != ring.get_point(0, n - 1)) ring.add_point(ring.get_point(0, 0));
  // A positive distance lies left of the line, which after the reordering is the inside, so d =
  // -0.5 is passed as 0.5.
  auto w = topo.offset_line(ring, -d, gis::join_style::bevel);
  if (!w || w->part_count() == 0 || w->part_size(0) < 2) return nullptr;
  if (w->get_point(0, 0) != w->get_point(0, w->part_size(0) - 1)) {
    // The offset of a closed outline is closed too.
    gis::shape zamkniety(gis::shape_type::line);
    zamkniety.add_part();
    for (int i = 0; i < w->part_size(0); ++i) zamkniety.add_point(w->get_point(0, i));
    zamkniety.add_point(w->get_point(0, 0));
    w->copy_geometry(zamkniety);
  }
  return w;
}

}  // namespace

void linie_odsuniete(kontekst& k) {
  kit::db::params p;
  const std::string kody =
      kontekst::kody_sql({"EGBT07", "EGBT", "EGBW", "EGBI", "OTBB", "OTBT", "OTBW", "OTBI", "OTDK"}, p);
  gis::topology topo;
  for (auto& z : k.czytaj(kody + std::string(wybor), p, "id,x,y,kod,gml_id")) {
    // Marked before the geometry is looked at, so a source that yields no drawing is not picked up
    // again either.
    k.oznacz(z.id);
    auto s = obj_to_shp(tablica_obj(z, "X"), tablica_obj(z, "Y"));
    if (!s) continue;
    const double d = tekst(z, "Kod") == "OTDK" ? -1.0 : -0.5;
    // A repaired geometry is also written back to the source row, so its stored X and Y change
    // too.
    if (topo.check(*s) != gis::check_result::ok && topo.fix_in_place(*s)) {
      shp_to_obj(*s, z);
      k.zapisz_xy(z);
    }
    topo.tolerance = 0.001;
    const auto linia = odsuniecie(topo, *s, d);
    if (!linia) continue;
    std::vector<TPoint_d> pts;
    for (int i = 0; i < linia->part_size(0); ++i) pts.push_back(z_shp(linia->get_point(0, i)));
    rysunek rys;
    rys.dodaj_czesc(pts);
    auto r = k.nowy(tekst(z, "Kod"));
    r["Redakcja"] = z.id;
    rys.zapisz(r);
    k.dodaj(r);
  }
}

void kreskowanie_wzdluz_bazy(kontekst& k) {
  constexpr double rozstaw = 0.5, zasieg = 1000;
  constexpr int najwiecej = 99;
  kit::db::params p;
  const std::string kody = kontekst::kody_sql({"EGBS", "OTBS", "OTKS"}, p);
  gis::topology topo;
  for (const auto& z : k.czytaj(kody + std::string(wybor), p, "id,x,y,kod,attr")) {
    k.oznacz(z.id);
    TPoint_d a, b;
    konce_bazy(tekst(z, "Attr"), true, a, b);
    if (!(a.y > 0 && b.y > 0)) continue;
    const auto obszar = obszar_zrodla(z);
    if (!obszar) continue;
    const auto obrys = gis::outline_of(*obszar);
    rysunek rys;
    // Cross lines stand 0.5, 1.0, 1.5 and so on from A, at most 99 * 0.5 = 49.5 away. B only gives
    // the direction: the walk may pass it.
    for (int i = 1; i <= najwiecej; ++i) {
      const double s = i * rozstaw;
      const auto czesci = przeciecie(topo, *obszar, *obrys, pkt_wzgl_linii(a, b, s, zasieg, true),
                                     pkt_wzgl_linii(a, b, s, -zasieg, true));
      // The first cross line without a usable part ends the hatching, even if a later one would
      // meet the area again.
      if (!czesci) break;
      for (const auto& [p1, p2] : *czesci) rys.dodaj_czesc({p1, p2});
    }
    if (rys.pusty()) continue;
    auto r = k.nowy(tekst(z, "Kod"));
    r["Redakcja"] = z.id;
    rys.zapisz(r);
    k.dodaj(r);
  }
}

// --- embankments ---

namespace {

/// One embankment: its top edge walked twice, first to measure the width, then to draw.
class skarpa {
 public:
  // Keeps references to the topology and both shapes, so they must outlive the object.
  skarpa(gis::topology& topo, const gis::shape& obszar, const gis::shape& obrys)
      : m_topo(topo), m_obszar(obszar), m_obrys(obrys) {
    for (int i = 0; i < obszar.part_size(0); ++i) m_pts.push_back(z_shp(obszar.get_point(0, i)));
  }

  /// Index of the last vertex within 0.01 of p in both coordinates; -1 when none.
  int wierzcholek(TPoint_d p) const {
    // In a ring that repeats its first point at the end, the closing copy matches last, so that
    // point gives the highest index, not 0.
    int w = -1;
    for (size_t i = 0; i < m_pts.size(); ++i)
      if (std::fabs(m_pts[i].x - p.x) < 0.01 && std::fabs(m_pts[i].y - p.y) < 0.01) w = static_cast<int>(i);
    return w;
  }

  // Call it once per object: the sums are not reset. The first pass steps a tenth of the distance
  // from a to b and only collects tick lengths; their mean becomes the spacing of the second,
  // drawing pass. Ends 40 apart are measured every 4; lengths 6, 8 and 7 then give ticks every 7.
  // With nothing measured the spacing is 2.5.
  void rysuj(TPoint_d a, TPoint_d b, int ia, int ib) {
    m_pomiar = true;
    m_odstep = odl_pkt(a, b) / 10;
    przejdz(ia, ib);
    m_odstep = m_ile > 0 ? m_suma / m_ile : 2.5;
    m_pomiar = false;
    przejdz(ia, ib);
  }

  const rysunek& wynik() const { return m_rys; }

 private:
  void przejdz(int ia, int ib) {
    m_niesione = 0;
    m_polowa = false;
    // With a spacing of zero the tick loop in kreski_na_odcinku would not end.
    if (ia == ib || !(m_odstep > 1e-6)) return;
    const int n = static_cast<int>(m_pts.size()) - 1;
    // Walks in index order only and wraps from n to 0, so swapping ia and ib covers the other side
    // of the ring. Both must be valid indexes, or j never meets ib.
    for (int j = ia; j != ib;) {
      kreski_na_odcinku(j, n);
      if (++j > n) j = 0;
    }
  }

  void kreski_na_odcinku(int j, int n) {
    const TPoint_d P = m_pts[j], Q = m_pts[j == n ? 0 : j + 1];
    const double L = odl_pkt(P, Q);
    // Short segments are passed over and their length is not carried on; the measuring pass asks
    // for at least 2.0.
    if (L < 0.1 || (m_pomiar && L < 2.0)) return;
    // R is the place of the next tick on this segment. With spacing 5, 2 already carried and L =
    // 14, ticks fall at 3, 8 and 13; R ends at 18, and 14 - 13 = 1 is carried to the next segment.
    double R = m_odstep - m_niesione;
    if (R < 0) R = 0.01;
    if (L <= R) {
      m_niesione += L;
      return;
    }
    while (R < L) {
      kreska_poprzeczna(P, Q, R);
      R += m_odstep;
    }
    m_niesione = L - (R - m_odstep);
  }

  void kreska_poprzeczna(TPoint_d P, TPoint_d Q, double R) {
    const TPoint_d T = pkt_wzgl_linii(P, Q, R, 0, true);
    const auto czesci =
        przeciecie(m_topo, m_obszar, m_obrys, pkt_wzgl_linii(P, Q, R, 1000, true), pkt_wzgl_linii(P, Q, R, -1000, true));
    if (!czesci) return;
    const auto blisko = [&T](TPoint_d q) { return std::fabs(q.x - T.x) < 0.01 && std::fabs(q.y - T.y) < 0.01; };
    // Only a part that starts or ends at T, the tick's foot on the edge, counts, turned so that it
    // leads away from T. The first such part settles this position.
    for (const auto& [s, e] : *czesci) {
      std::optional<std::pair<TPoint_d, TPoint_d>> kreska;
      if (blisko(s))
        kreska = std::pair{s, e};
      else if (blisko(e))
        kreska = std::pair{e, s};
      if (!kreska) continue;
      const double dl = odl_pkt(kreska->first, kreska->second);
      if (m_pomiar) {
        // The first two lengths always count; after that, one of 5 times the running mean or more
        // is ignored, so that a stray long crossing does not stretch the spacing. With mean 3, 15
        // is left out.
        if (m_ile < 2 || dl < m_suma / m_ile * 5) {
          m_suma += dl;
          ++m_ile;
        }
      } else if (!m_pierwsza || dl < m_odstep * 3) {
        // The first drawn tick has no predecessor to be compared with, so it must be below 3 times
        // the spacing.
        kreska_skarpy(kreska->first, kreska->second, dl);
      }
      return;
    }
  }

  void kreska_skarpy(TPoint_d S, TPoint_d E, double dl) {
    // A tick over 4 times the full length of the previous one is dropped, and the alternation of
    // full and half ticks stays as it was.
    if (m_pierwsza == false && dl > m_poprzednia * 4) return;
    m_poprzednia = dl;
    if (m_polowa) E = pkt_wzgl_linii(S, E, dl / 2, 0, true);
    m_pierwsza = false;
    m_rys.dodaj_czesc({S, E});
    m_polowa = !m_polowa;
  }

  gis::topology& m_topo;
  const gis::shape& m_obszar;
  const gis::shape& m_obrys;
  std::vector<TPoint_d> m_pts;
  bool m_pomiar = true, m_pierwsza = true, m_polowa = false;
  double m_odstep = 0, m_niesione = 0, m_suma = 0, m_poprzednia = 0;
  int m_ile = 0;
  rysunek m_rys;
};

}  // namespace

void kreskowanie_skarp(kontekst& k) {
  kit::db::params p;
  const std::string kody = kontekst::kody_sql({"OTRU", "OTRK"}, p);
  gis::topology topo;
  for (const auto& z : k.czytaj(kody + std::string(wybor), p, "id,x,y,kod,attr,gml_id")) {
    k.oznacz(z.id);
    TPoint_d a, b;
    konce_bazy(tekst(z, "Attr"), false, a, b);
    const auto obszar = obszar_zrodla(z);
    if (!(a.y > 0 && b.y > 0) || !obszar || obszar->part_count() == 0) continue;
    const auto obrys = gis::outline_of(*obszar);
    skarpa sk(topo, *obszar, *obrys);
    const int ia = sk.wierzcholek(a), ib = sk.wierzcholek(b);
    // Both ends must lie on vertices of the outline, since the walk goes from vertex to vertex.
    if (ia < 0 || ib < 0) continue;
    sk.rysuj(a, b, ia, ib);
    if (sk.wynik().pusty()) continue;
    auto r = k.nowy(tekst(z, "Kod"));
    r["Kod"] = z["Kod"];
    r["Redakcja"] = z.id;
    sk.wynik().zapisz(r);
    k.dodaj(r);
  }
}

}  // namespace dira::red
