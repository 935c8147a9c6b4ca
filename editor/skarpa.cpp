/*
 * Draws the hatching of an embankment: strokes that start on its top edge, run across the object
 * and alternate between full and half length. rysuj_skarpe finds the top edge between two outline
 * vertices and walks it twice with przebieg, first to measure the typical stroke length, then to
 * draw with that length as the spacing. kreski_do_tablic flattens the result into coordinate
 * arrays with the axes swapped back.
 */
#include "editor/skarpa.h"

#include <cmath>
#include <optional>

#include "kit/gis/topology.h"

namespace dira {

namespace gis = kit::gis;

namespace {

double odl(gis::point a, gis::point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Compares each axis separately, so the tolerance is a square: with d = 0.01 an offset of 0.009 on
// both axes still matches.
bool blisko(gis::point a, gis::point b, double d) { return std::fabs(a.x - b.x) < d && std::fabs(a.y - b.y) < d; }

/// The walk over the top edge's segments in one of its two passes.
class przebieg {
 public:
  // Shape and vertices are held by reference and must outlive the object. krok must be above 0,
  // because odcinek advances by it.
  przebieg(const gis::shape& s, const std::vector<gis::point>& v, double krok) : m_s(s), m_v(v), m_krok(krok) {}

  /// Measuring: the mean length of the full strokes found (over sensible ones).
  void mierz(int s, int e) {
    m_mierzenie = true;
    idz(s, e);
  }
  void rysuj(int s, int e, std::vector<std::pair<gis::point, gis::point>>& kreski) {
    m_mierzenie = false;
    m_kreski = &kreski;
    idz(s, e);
  }
  double suma = 0;
  int ile = 0;

 private:
  void idz(int s, int e) {
    m_niesione = 0;
    const int last = static_cast<int>(m_v.size()) - 1;
    // Walks in vertex order and wraps at the end: with five vertices, s = 3 and e = 1 it visits
    // segments 3, 4 and 0. Both indices must be valid, or the loop never meets e.
    for (int i = s; i != e;) {
      odcinek(i, last);
      if (++i > last) i = 0;
    }
  }

  void odcinek(int i, int last) {
    const gis::point a = m_v[static_cast<size_t>(i)], b = m_v[static_cast<size_t>(i == last ? 0 : i + 1)];
    const double L = odl(a, b);
    // This also drops the zero-length closing segment of an outline whose last point repeats the
    // first.
    if (L < 0.1 || (m_mierzenie && L < 2)) return;
    double t = m_krok - m_niesione;
    if (t < 0) t = 0.01;
    if (L <= t) {
      m_niesione += L;
      return;
    }
    for (; t < L; t += m_krok)
      if (const auto k = kreska(a, b, L, t)) m_mierzenie ? mierzona(*k) : rysowana(*k);
    // Carries the distance since the last station into the next segment, keeping the spacing even
    // around corners. With step 2.5, length 6 and 1 carried in, stations fall at 1.5 and 4, and 2
    // is carried on.
    m_niesione = L - (t - m_krok);
  }

  /// The stroke at station t of a → b: the piece of the perpendicular through that station
  /// inside the object that starts on the outline there.
  std::optional<std::pair<gis::point, gis::point>> kreska(gis::point a, gis::point b, double L, double t) const {
    const double ux = (b.x - a.x) / L, uy = (b.y - a.y) / L;
    const gis::point m{a.x + t * ux, a.y + t * uy};
    gis::shape prosta(gis::shape_type::line);
    // The line reaches 1000 to both sides, so the direction of the outline does not matter.
    prosta.add_point({m.x - 1000 * uy, m.y + 1000 * ux});
    prosta.add_point({m.x + 1000 * uy, m.y - 1000 * ux});
    gis::topology topo;
    const auto czesci = topo.combine(m_s, prosta, gis::combine_op::intersection);
    if (!czesci) return std::nullopt;
    // A concave object can cut the line into several pieces. The one touching the station is taken
    // and turned so that its first point lies on the top edge.
    for (int c = 0; c < czesci->part_count(); ++c) {
      if (czesci->part_size(c) < 2) continue;
      const gis::point p0 = czesci->get_point(c, 0), p1 = czesci->get_point(c, 1);
      if (blisko(p0, m, 0.01)) return std::pair{p0, p1};
      if (blisko(p1, m, 0.01)) return std::pair{p1, p0};
    }
    return std::nullopt;
  }

  void mierzona(const std::pair<gis::point, gis::point>& k) {
    const double d = odl(k.first, k.second);
    // After two strokes, outliers are refused: lengths 3 and 5 have mean 4, so 20 is left out
    // while 19 still counts.
    if (ile < 2 || d < 5 * suma / ile) {
      suma += d;
      ++ile;
    }
  }

  void rysowana(std::pair<gis::point, gis::point> k) {
    const double d = odl(k.first, k.second);
    // A first stroke three steps long runs along the object rather than across it.
    if (m_kreski->empty() && d >= 3 * m_krok) return;
    if (!m_kreski->empty() && d > 4 * m_poprzednia) return;
    // Stores the full length before any halving, so the jump test compares like with like.
    // Rejected strokes do not disturb the alternation.
    m_poprzednia = d;
    if (!m_pelna) k.second = {(k.first.x + k.second.x) / 2, (k.first.y + k.second.y) / 2};
    m_pelna = !m_pelna;
    m_kreski->push_back(k);
  }

  const gis::shape& m_s;
  const std::vector<gis::point>& m_v;
  double m_krok;
  double m_niesione = 0;
  bool m_mierzenie = true;
  bool m_pelna = true;
  double m_poprzednia = 0;
  std::vector<std::pair<gis::point, gis::point>>* m_kreski = nullptr;
};

}  // namespace

rysunek_skarpy rysuj_skarpe(const gis::shape& obrys, double x1, double y1, double x2, double y2) {
  rysunek_skarpy r;
  // The negated comparison also catches NaN, not just zero or negative values.
  if (!(y1 > 0) || !(y2 > 0) || obrys.part_count() < 1) return r;
  // The caller's x becomes the shape's y and the other way round.
  const gis::point p1{y1, x1}, p2{y2, x2};
  std::vector<gis::point> v;
  for (int i = 0; i < obrys.part_size(0); ++i) v.push_back(obrys.get_point(0, i));
  int s = -1, e = -1;
  for (int i = 0; i < static_cast<int>(v.size()); ++i) {
    if (s < 0 && blisko(v[static_cast<size_t>(i)], p1, 0.01)) s = i;
    if (e < 0 && blisko(v[static_cast<size_t>(i)], p2, 0.01)) e = i;
  }
  if (s < 0 || e < 0) return r;
  const int last = static_cast<int>(v.size()) - 1;
  if (s < e) {
    for (int i = s; i <= e; ++i) r.gora.push_back(v[static_cast<size_t>(i)]);
  } else {
    for (int i = s; i <= last; ++i) r.gora.push_back(v[static_cast<size_t>(i)]);
    for (int i = 0; i <= e; ++i) r.gora.push_back(v[static_cast<size_t>(i)]);
  }

  przebieg pomiar(obrys, v, odl(p1, p2) / 10);
  pomiar.mierz(s, e);
  // Ends 40 apart are measured every 4; if the mean stroke is 3 long, drawing uses a step of 3.
  przebieg rysunek(obrys, v, pomiar.ile >= 1 ? pomiar.suma / pomiar.ile : 2.5);
  rysunek.rysuj(s, e, r.kreski);
  return r;
}

void kreski_do_tablic(const rysunek_skarpy& r, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  for (size_t i = 0; i < r.kreski.size(); ++i) {
    // Each stroke adds four entries per array. A first stroke from (5, 7) to (5, 4) gives x =
    // 1e20, 2, 7, 4 and y = 1e20, 2, 5, 5.
    x.insert(x.end(), {1e20, i == 0 ? 2.0 : 9.0});
    y.insert(y.end(), {1e20, i == 0 ? 2.0 : 9.0});
    for (const auto& p : {r.kreski[i].first, r.kreski[i].second}) {
      x.push_back(p.y);
      y.push_back(p.x);
    }
  }
}

}  // namespace dira
