#include "topology/podzial_pow.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "common/geometria_plaska.h"
#include "kit/gis/topology.h"

namespace dira {

namespace gis = kit::gis;

namespace {

/// Grads to radians.
double rad(double grady) { return grady * std::numbers::pi / 200; }

/// The first part must come within this of the target (m²); the searches aim at a hundredth of it.
constexpr double tolerancja = 0.1;

struct szukanie {
  const gis::shape& dz;
  const std::string& epsg;
  gis::topology& topo;

  double pole(const gis::shape* s) const { return s ? pole_podzialu(*s, epsg) : 0; }

  /// The bracket [lo, hi] of a parameter whose part has an area on either side of `a`, narrowed
  /// until the part comes within a hundredth of the tolerance or the bracket closes; the part
  /// found, when it comes within the tolerance.
  std::unique_ptr<gis::shape> polowienie(double lo, double hi, double a,
                                         const std::function<std::unique_ptr<gis::shape>(double)>& czesc,
                                         bool rosnie) const {
    std::unique_ptr<gis::shape> najlepsza;
    double blad = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
      const double m = (lo + hi) / 2;
      auto s = czesc(m);
      if (!s) return nullptr;
      const double f = pole(s.get());
      if (std::abs(f - a) < blad) {
        blad = std::abs(f - a);
        najlepsza = std::move(s);
      }
      if (blad < tolerancja / 100) break;
      if ((f > a) != rosnie)
        lo = m;
      else
        hi = m;
    }
    if (blad >= tolerancja) return nullptr;
    return najlepsza;
  }
};

/// The square of side l centred on c, its side c1-c2 running at azimuth t (radians), moved by
/// `przesuniecie` towards its leading side.
std::unique_ptr<gis::shape> kwadrat(gis::point c, double l, double t, double przesuniecie) {
  const double ct = std::cos(t), st = std::sin(t);
  auto s = std::make_unique<gis::shape>(gis::shape_type::polygon);
  s->add_part();
  // The leading direction S -> E: the azimuth t + 100 grads.
  const gis::point d{ct * przesuniecie, -st * przesuniecie};
  const double h = l / 2;
  for (const auto& [dx, dy] : {std::pair{-h, -h}, {-h, h}, {h, h}, {h, -h}, {-h, -h}})
    s->add_point({c.x + dx * ct + dy * st + d.x, c.y - dx * st + dy * ct + d.y});
  return s;
}

}  // namespace

double pole_podzialu(const gis::shape& s, const std::string& epsg) {
  const double a = s.area();
  if (a == 0) return 0;
  const gis::point c = s.centroid();
  return epsg.empty() ? a : pole_korekta(epsg, a, c.y, c.x);
}

obliczenie_podzialu_pow podziel_na_powierzchnie(const gis::shape& dz, const zadanie_podzialu_pow& z,
                                                gis::topology& topo) {
  obliczenie_podzialu_pow w;
  const bool linia = z.linia != linia_podzialu_pow::przez_punkt;
  if (!(z.pow_ha >= 0.0001) || !z.p1 || (linia && !z.p2) || dz.type() != gis::shape_type::polygon) return w;
  w.stan = stan_podzialu_pow::nieosiagalna;
  const double cale = pole_podzialu(dz, z.epsg);
  const double a = z.odwrotnie ? cale - z.pow_ha * 10000 : z.pow_ha * 10000;
  // Neither part may be empty: the whole parcel or nothing is no division.
  if (a <= tolerancja || a >= cale - tolerancja) {
    if (linia) {
      const gis::extent e = dz.bounds();
      const double t = z.p1 == z.p2 ? 0 : rad(azymut(z.p1->y, z.p1->x, z.p2->y, z.p2->x));
      w.kwadrat = kwadrat(e.centre(), 4 * std::hypot(e.width(), e.height()),
                          z.linia == linia_podzialu_pow::prostopadla ? t + std::numbers::pi / 2 : t, 0);
    }
    return w;
  }
  const szukanie s{dz, z.epsg, topo};
  const gis::extent e = dz.bounds();
  const double l = 4 * std::hypot(e.width(), e.height());
  std::unique_ptr<gis::shape> czesc;
  if (linia) {
    // Azimuth 0 for one point chosen twice: a north-south line.
    double t = z.p1 == z.p2 ? 0 : rad(azymut(z.p1->y, z.p1->x, z.p2->y, z.p2->x));
    if (z.linia == linia_podzialu_pow::prostopadla) t += std::numbers::pi / 2;
    // The square about the box's centre: any point near the parcel serves, and the box's centre
    // is exact where a centroid summed far from the grid's origin is not.
    const gis::point c = e.centre();
    w.kwadrat = kwadrat(c, l, t, 0);
    // Moved by 0 the square covers the whole parcel, moved by l nothing; the part between
    // shrinks as it moves.
    const auto przy = [&](double p) -> std::unique_ptr<gis::shape> {
      auto k = kwadrat(c, l, t, p);
      auto r = topo.combine(dz, *k, gis::combine_op::intersection);
      return r ? std::move(r) : std::make_unique<gis::shape>(gis::shape_type::polygon);
    };
    czesc = s.polowienie(0, l, a, przy, false);
    if (czesc && czesc->area() == 0) czesc.reset();
  } else {
    // The first piece the line from point 1 cuts off at azimuth b (grads); none when it does not divide.
    const auto przy = [&](double b) -> std::unique_ptr<gis::shape> {
      gis::shape odc(gis::shape_type::line);
      odc.add_part();
      odc.add_point(*z.p1);
      odc.add_point({z.p1->x + l * std::sin(rad(b)), z.p1->y + l * std::cos(rad(b))});
      auto kawalki = topo.split_by_line(dz, odc);
      if (kawalki.size() < 2) return nullptr;
      return std::move(kawalki.front());
    };
    // The turn is sampled by the grad; a target crossed between two samples that both divide
    // is bracketed there.
    double poprzedni_b = 0;
    std::optional<double> poprzednie;
    for (int i = 0; i <= 400 && !czesc; ++i) {
      const double b = i;
      const auto k = przy(b);
      if (!k) {
        poprzednie.reset();
        continue;
      }
      const double h = s.pole(k.get());
      if (std::abs(h - a) < tolerancja / 100) {
        czesc = k->copy();
        break;
      }
      if (poprzednie && (*poprzednie > a) != (h > a)) czesc = s.polowienie(poprzedni_b, b, a, przy, h > a);
      poprzedni_b = b;
      poprzednie = h;
    }
  }
  if (!czesc) return w;
  auto reszta = topo.combine(dz, *czesc, gis::combine_op::difference);
  if (!reszta || reszta->area() == 0) return w;
  w.stan = stan_podzialu_pow::podzielono;
  w.wynik.emplace();
  w.wynik->pow1 = s.pole(czesc.get());
  w.wynik->pow2 = s.pole(reszta.get());
  w.wynik->czesc1 = std::move(czesc);
  w.wynik->czesc2 = std::move(reszta);
  return w;
}

}  // namespace dira
