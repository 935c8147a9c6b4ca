/*
 * Pulls a pressed place to a nearby shape and stores survey points and offset measurements as
 * "Obj" rows. Snapping only reads the map: it gathers candidates, ranks them by a number and takes
 * a place from the best usable one. An offset takes two steps: oblicz_domiar works out the numbers
 * without the database, then zapisz_domiar writes the line and its labels. Snapping and
 * dodaj_punkt take x as east, while the offset functions take x as northing, like the stored
 * arrays.
 */
#include "map/punkty_narzedzi.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "map/rysowanie.h"
#include "map/wybor.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/rekordy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// Opens each coordinate array stored here; the next element is a code (0 for the point, 2 for the
// line) and coordinates start at index 2, alike in X and Y.
constexpr double znacznik = 1e20;

struct kandydat_nacisku {
  gis::shape* s = nullptr;
  double priorytet = 0;
};

double priorytet_nacisku(const gis::vector_layer& l, const gis::shape& s) {
  const auto t = s.type();
  double p = t == gis::shape_type::point || t == gis::shape_type::multipoint ? 1e15
             : t == gis::shape_type::line                                    ? 1e14
                                                                             : 1e12 - s.area();
  // The layer name is tested last and replaces the value by geometry: 1e13 lies between lines
  // (1e14) and other areas (at most 1e12), and the extra 1 puts buildings ahead of parcels.
  if (l.name.contains(QLatin1String("DzialkaEwidencyjna"))) p = 1e13;
  if (l.name.contains(QLatin1String("Budynek"))) p = 1e13 + 1;
  return p;
}

/// The outline of an area as a line.
std::unique_ptr<gis::shape> obrys(const gis::shape& s) {
  auto l = std::make_unique<gis::shape>(gis::shape_type::line);
  for (int c = 0; c < s.part_count(); ++c) {
    l->add_part();
    for (int i = 0; i < s.part_size(c); ++i) l->add_point(s.get_point(c, i));
  }
  return l;
}

// Projects p on each segment of the first part, which needs at least one point, and keeps the
// closest foot. With a (0,0), b (10,0) and p (4,3), t is 40 / 100 = 0.4 and the foot (4,0) lies 3
// away. The clamp keeps the foot between the ends.
gis::point najblizszy(const gis::shape& s, gis::point p) {
  gis::point best = s.get_point(0, 0);
  double bd = std::hypot(best.x - p.x, best.y - p.y);
  for (int i = 0; i + 1 < s.part_size(0); ++i) {
    const auto a = s.get_point(0, i), b = s.get_point(0, i + 1);
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const gis::point q{a.x + t * dx, a.y + t * dy};
    const double d = std::hypot(q.x - p.x, q.y - p.y);
    if (d < bd) bd = d, best = q;
  }
  return best;
}

}  // namespace

std::optional<przyciagniecie_nacisku> przyciagnij_nacisk(gis::map& m, gis::point p, double d, double mianownik_skali) {
  const auto kw = kwadrat(p, d);
  std::vector<kandydat_nacisku> k;
  for (auto* l : m.layers()) {
    if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    for (auto* s : v->query({.box = kw->bounds(), .relation_shape = kw.get(), .pattern = "T"})) {
      // The limit counts candidates over all layers in the order met, before ranking, so a shape
      // past the thirtieth is not considered whatever its priority.
      if (k.size() >= 30) break;
      if (!ksztalt_widoczny(*s, mianownik_skali) || s->point_count() == 0) continue;
      // An area counts by its outline only: a press inside a large parcel snaps to nothing.
      if (s->type() == gis::shape_type::polygon && !obrys(*s)->intersects(*kw)) continue;
      k.push_back({s, priorytet_nacisku(*v, *s)});
    }
  }
  std::stable_sort(k.begin(), k.end(), [](const auto& a, const auto& b) { return a.priorytet > b.priorytet; });
  for (const auto& c : k) {
    const auto& s = *c.s;
    if (s.type() == gis::shape_type::point || s.type() == gis::shape_type::multipoint) {
      if (s.part_count() > 0 && s.part_size(0) > 0) return przyciagniecie_nacisku{s.get_point(0, 0), QColor(0xFF, 0, 0)};
      continue;
    }
    for (int cz = 0; cz < s.part_count(); ++cz)
      for (int i = 0; i < s.part_size(cz); ++i) {
        const auto q = s.get_point(cz, i);
        // Each axis is tested alone, so with d = 2 a vertex off by (1.9, 1.9) is taken, and the
        // first such vertex wins even when a later one is closer.
        if (std::abs(q.x - p.x) <= d && std::abs(q.y - p.y) <= d) return przyciagniecie_nacisku{q, QColor(0, 0x80, 0)};
      }
    return przyciagniecie_nacisku{najblizszy(s, p), QColor(0, 0, 0xFF)};
  }
  return std::nullopt;
}

int64_t dodaj_punkt(const kontekst& k, gis::point p, std::optional<double> h, int dodi) {
  auto* db = k.Database;
  if (!db) return 0;
  auto r = db->new_record("Obj");
  r["Typ"] = std::string("Punkty");
  r["Kod"] = std::string();
  r["Kolor"] = int64_t{0xC0C0C0};
  r["Visible"] = true;
  if (dodi > 0) r["Dira"] = int64_t{dodi};
  auto a = kit::json::doc::object();
  json_ustaw(czl::numer, &a, std::string());
  json_ustaw(czl::data, &a, QDateTime::currentDateTime().toString(Qt::ISODate).toStdString());
  if (h) json_ustaw(czl::wysokosc, &a, *h);
  r["Attr"] = a.write();
  // Map order becomes stored order here: the northing p.y goes to X and the easting p.x to Y.
  ustaw_tablice_obj(r, "X", {znacznik, 0, zaokraglij_fmt(p.y, 2)});
  ustaw_tablice_obj(r, "Y", {znacznik, 0, zaokraglij_fmt(p.x, 2)});
  const int64_t id = db->add("Obj", r);
  return id > 0 ? id : 0;
}

// Example: A (0,0), B (10,0) due north and P (4,3) give d = 10, s = 40 / 10 = 4, o = 30 / 10 = 3
// (right of the line) and the foot (4,0).
std::optional<domiar> oblicz_domiar(gis::point a, gis::point b, gis::point p) {
  const double d = std::hypot(a.x - b.x, a.y - b.y);
  if (d <= 1e-20) return std::nullopt;
  domiar w;
  w.s = ((a.x - b.x) * (a.x - p.x) + (a.y - b.y) * (a.y - p.y)) / d;
  if (std::abs(w.s) < 1e-6) w.s = 0;
  w.o = ((a.x - b.x) * (a.y - p.y) - (a.y - b.y) * (a.x - p.x)) / d;
  w.f = {a.x + (b.x - a.x) * w.s / d, a.y + (b.y - a.y) * w.s / d};
  const double t = std::atan2(a.x - b.x, a.y - b.y);
  double kat = -(t + std::numbers::pi / 2);
  if (std::abs(kat) > std::numbers::pi / 2) kat = kat < 0 ? kat + std::numbers::pi : kat - std::numbers::pi;
  w.kat = kat;
  w.just_s = (w.o < 0 && std::abs(w.o) >= 0.005) ? 4 : 6;
  const double az = azymut(a.x, a.y, b.x, b.y);
  // A base heading south had its text turned by half a circle above, which swaps the text's left
  // and right, so positions 4 and 6 change places.
  if (az >= 100 && az <= 300) w.just_s = w.just_s == 4 ? 6 : 4;
  w.etykieta_o = std::abs(w.o) > 0.005;
  return w;
}

int64_t zapisz_domiar(const kontekst& k, const domiar& d, gis::point p, const std::string& warstwa, int dodi) {
  auto* db = k.Database;
  if (!db) return 0;
  auto r = db->new_record("Obj");
  r["Typ"] = warstwa.empty() ? std::string(dodi > 0 ? "Moje notatki_ATLAS" : "Moje notatki") : warstwa;
  r["Visible"] = true;
  if (dodi > 0) r["Dira"] = int64_t{dodi};
  r["Style"] = int64_t{1};
  r["LineStyle"] = int64_t{2};
  r["Size"] = int64_t{mm_na_twipy(0.18)};
  r["Kolor"] = int64_t{0};
  ustaw_tablice_obj(r, "X", {znacznik, 2, d.f.x, p.x});
  ustaw_tablice_obj(r, "Y", {znacznik, 2, d.f.y, p.y});
  const int64_t id = db->add("Obj", r);
  if (id <= 0) return 0;
  const auto etykieta = [&](double v, gis::point at, int just_czytelne) {
    napis_t n;
    n.txt = str_liczby(v, 0, 2);
    n.h = 15;
    n.kolor = 0;
    n.angle = d.kat;
    n.just = nr_wyrownania(*pozycja_etykiety(numeracja_pozycji::czytelna, just_czytelne));
    // wstaw_tekst takes the map order: x east.
    wstaw_tekst(k, n, {at.y, at.x}, dodi);
  };
  etykieta(d.s, d.f, d.just_s);
  // The sign only tells the side, so the label shows the size: F (4,0) and P (4,3) put 3 at
  // (4,1.5).
  if (d.etykieta_o) etykieta(std::abs(d.o), {(d.f.x + p.x) / 2, (d.f.y + p.y) / 2}, 2);
  return id;
}

}  // namespace dira
