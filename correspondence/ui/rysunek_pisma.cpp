/*
 * Finds the wanted parcels in the map's parcel layer, joins their bounds into one extent, pads it
 * and fits it to the picture's proportions, and has the map draw it into a PNG. For outlines the
 * PNG is opened again, painted over and saved in place. Drawing and outlining use the same extent
 * and pixel size, which is what makes the red line fall on the parcels.
 */
#include "correspondence/ui/rysunek_pisma.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <set>

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace fs = std::filesystem;
namespace gis = kit::gis;

namespace {

constexpr const char* warstwa_dzialek = "EGB_DzialkaEwidencyjna";
constexpr double cale_na_metr = 1.0 / 0.0254;

/// The extent grown to the proportions of x × y pixels about its centre.
gis::extent w_proporcjach(const gis::extent& e, int x, int y) {
  // Only the side that is too short grows, so nothing is cut off. For 100 × 50 into 400 × 400
  // pixels `chce` is 1 and w / h is 2, so the height becomes 100 about the same centre. The extent
  // must have a height, which the caller's padding provides.
  const double w = e.width(), h = e.height(), chce = static_cast<double>(x) / y;
  const gis::point c = e.centre();
  if (w / h < chce) {
    const double nw = h * chce;
    return {c.x - nw / 2, e.ymin, c.x + nw / 2, e.ymax};
  }
  const double nh = w / chce;
  return {e.xmin, c.y - nh / 2, e.xmax, c.y + nh / 2};
}

}  // namespace

std::optional<fs::path> rysunek_dzialek(usluga_mapy& m, const std::vector<int64_t>& ids, double szer_m, double wys_m,
                                        bool obwodka, const fs::path& plik) {
  auto* l = m.wektorowa(warstwa_dzialek);
  // Metres become inches, then dots: 0.15 m at 200 dpi is 1181.1, rounded to 1181 pixels.
  const int x = static_cast<int>(std::lround(szer_m * cale_na_metr * dpi_rysunku_pisma));
  const int y = static_cast<int>(std::lround(wys_m * cale_na_metr * dpi_rysunku_pisma));
  if (!l || x <= 0 || y <= 0) return std::nullopt;
  const std::set<int64_t> szukane(ids.begin(), ids.end());
  std::vector<const gis::shape*> dzialki;
  l->for_each([&](const gis::shape& s) {
    if (!szukane.contains(var_int(s.get_field("id_obj")))) return;
    // Shapes are drawn where the map's system puts them.
    if (const gis::shape* g = l->map_geometry(s)) dzialki.push_back(g);
  });
  gis::extent e;
  for (const auto* s : dzialki) e = e.united(s->bounds());
  if (e.empty()) return std::nullopt;
  // A single point or a line along an axis still gets some surroundings.
  const double bok = std::max({e.width(), e.height(), 10.0});
  // A group of 60 × 20 is padded by 12 on each side to 84 × 44; a single point takes the minimum
  // of 10 and becomes 4 × 4.
  e = w_proporcjach(e.grown(bok / 5), x, y);
  if (!m.obraz(plik, e, x, y, dpi_rysunku_pisma)) return std::nullopt;
  if (obwodka) {
    QImage img(QString::fromStdString(plik.string()));
    if (img.isNull()) return std::nullopt;
    {
      // The painter lives in its own block so that it has finished with the image before the image
      // is saved.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      // 0.6 mm on paper: the parcel stands out of the map's own thin red lines.
      p.setPen(QPen(Qt::red, std::round(0.6 / 25.4 * dpi_rysunku_pisma), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const double sx = x / e.width(), sy = y / e.height();
      for (const auto* s : dzialki) {
        QPainterPath path;
        for (int c = 0; c < s->part_count(); ++c)
          for (int i = 0; i < s->part_size(c); ++i) {
            const gis::point pt = s->get_point(c, i);
            // Map y grows upwards and picture y downwards, so y is measured from ymax: the
            // extent's top left corner lands on (0, 0).
            const QPointF q((pt.x - e.xmin) * sx, (e.ymax - pt.y) * sy);
            if (i == 0)
              path.moveTo(q);
            else
              path.lineTo(q);
          }
        p.drawPath(path);
      }
    }
    if (!img.save(QString::fromStdString(plik.string()), "PNG")) return std::nullopt;
  }
  return plik;
}

}  // namespace dira
