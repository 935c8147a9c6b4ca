/*
 * Formats the texts shown while drawing, from map points with x east. Lengths and areas are plane
 * values in the units of the points.
 */
#include "map/odczyty.h"

#include <cmath>

namespace dira {

namespace gis = kit::gis;

namespace {

QString liczba(double v) { return QString::number(v, 'f', 2); }

// Shoelace formula: the modulo joins the last point to the first, and the absolute value makes the
// drawing direction irrelevant.
double pole(const std::vector<gis::point>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return std::abs(s) / 2;
}

}  // namespace

std::optional<QString> odczyt_dlugosci(const std::vector<gis::point>& punkty, gis::point c, bool poligon) {
  if (punkty.empty()) return std::nullopt;
  double l = 0;
  // The ring's closing side is not counted while it is drawn; too short a ring has no length.
  if (!poligon || punkty.size() >= 3)
    for (size_t i = 1; i < punkty.size(); ++i) l += std::hypot(punkty[i].x - punkty[i - 1].x, punkty[i].y - punkty[i - 1].y);
  const auto& v = punkty.back();
  const double seg = std::hypot(c.x - v.x, c.y - v.y);
  // Points (0,0), (3,4) and cursor (3,10) give 11.00 and 6.00 for a line; as a polygon, two points
  // add nothing, so both read 6.00.
  QString t = QString::fromUtf8("Długość narastająco: ") + liczba(l + seg) + QStringLiteral("; długość: ") + liczba(seg);
  if (poligon) t += QStringLiteral("; pow.: ") + liczba(punkty.size() >= 3 ? pole(punkty) : 0) + QStringLiteral(" m2");
  return t;
}

QString odczyt_wspolrzednych(gis::point p, QChar separator) {
  // QString::number writes "." whatever the locale, so one replacement suffices.
  auto f = [&](double v) {
    QString s = QString::number(v, 'f', 2);
    return s.replace(QLatin1Char('.'), separator);
  };
  return QStringLiteral("X: ") + f(p.y) + QStringLiteral(" | Y: ") + f(p.x);
}

}  // namespace dira
