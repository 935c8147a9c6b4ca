/*
 * Turns a shape or a map extent into a picture sized for a report frame or a file. For the sketch,
 * przygotuj_zarys scales the shape into whole drawing units, and rysuj paints that layout at a
 * factor k, on an image or into an SVG, so both outputs share one geometry. Maps are drawn by the
 * map service; here the sheet request is put together. Frame sizes become pixels and dpi in
 * rozdzielczosc_rysunku, which both ways use.
 */
#include "registers/wypis_rysunek.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "kit/gis/export.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

// Rounding half to even, as the sketch's pixel rule wants; huge values are clamped.
int nint(double v) {
  if (std::abs(v) > 1073741823.5) return 1073741823;
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(v));
}

void rysuj(QPainter& p, const zarys& z, double k) {
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(k, k);
  // This covers the drawing area without the margins of the picture; zarys_obraz fills those
  // itself before it calls here.
  p.fillRect(QRectF(0, 0, z.szer, z.wys), Qt::white);
  QPen pen(Qt::black, 1.0);
  // A non-cosmetic pen is scaled with the painter, so a line is k pixels wide and keeps its weight
  // relative to the drawing.
  pen.setCosmetic(false);
  p.setPen(pen);
  for (const auto& c : z.czesci) {
    if (c.empty()) continue;
    QPainterPath path(c.front());
    // Nothing closes the path here: an outline is closed when the last point of its part repeats
    // the first.
    for (const auto& pt : c) path.lineTo(pt);
    p.drawPath(path);
  }
}

}  // namespace

rozdzielczosc rozdzielczosc_rysunku(double szer_mm, double wys_mm) {
  rozdzielczosc r;
  const double w_in = szer_mm / 25.4, h_in = wys_mm / 25.4;
  if (w_in <= 0 || h_in <= 0) return r;
  // The cap holds for frames up to 625 square inches. A frame of 10 × 10 in would allow 1000 dpi
  // and gets 400, so 4000 × 4000 px; one of 50 × 50 in gets 200 dpi, 10000 × 10000 px.
  r.dpi = std::min(400.0, std::sqrt(100000000.0 / (w_in * h_in)));
  r.dpi_calk = nint(r.dpi);
  r.szer_px = nint(w_in * r.dpi);
  r.wys_px = nint(h_in * r.dpi);
  return r;
}

std::optional<zarys> przygotuj_zarys(const kit::gis::shape& s, int szer, int wys) {
  double min_x = 1e20, min_y = 1e20, max_x = -1e20, max_y = -1e20;
  int ile = 0;
  for (int c = 0; c < s.part_count(); ++c)
    for (int i = 0; i < s.part_size(c); ++i) {
      const auto p = s.get_point(c, i);
      ++ile;
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
    }
  if (ile == 0) return std::nullopt;
  // A line along an axis has no width or height: it still gets a scale.
  if (max_x == min_x) max_x += 0.0001;
  if (max_y == min_y) max_y += 0.0001;
  zarys z;
  // The tighter direction sets the scale. A parcel of 100 × 50 m in 440 × 360 units gets min(4.4,
  // 7.2) = 4.4, so a drawing of 440 × 220 in a picture of 500 × 240.
  z.skala = std::min(szer / (max_x - min_x), wys / (max_y - min_y));
  z.szer = nint((max_x - min_x) * z.skala);
  z.wys = nint((max_y - min_y) * z.skala);
  z.plik_wys = z.wys + 20;
  z.plik_szer = z.szer + 60;
  z.dy = -5;
  z.dx = (z.szer - (max_x - min_x) * z.skala) / 2 + 5;
  for (int c = 0; c < s.part_count(); ++c) {
    std::vector<QPoint> pts;
    for (int i = 0; i < s.part_size(c); ++i) {
      const auto p = s.get_point(c, i);
      // Northing grows upwards and picture rows downwards, hence the subtraction. With a height of
      // 220 and dy of -5 the southern edge lands on row 225 and the northern on row 5.
      pts.emplace_back(nint((p.x - min_x) * z.skala + z.dx), z.wys - nint((p.y - min_y) * z.skala + z.dy));
    }
    z.czesci.push_back(std::move(pts));
  }
  return z;
}

QImage zarys_obraz(const zarys& z, double k) {
  // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
  QImage img(std::max(1, nint(z.plik_szer * k)), std::max(1, nint(z.plik_wys * k)), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  rysuj(p, z, k);
  return img;
}

std::optional<QImage> zarys_do_ramki(const kit::gis::shape& s, double szer_mm, double wys_mm) {
  const auto z = przygotuj_zarys(s);
  const auto r = rozdzielczosc_rysunku(szer_mm, wys_mm);
  if (!z || r.szer_px <= 0) return std::nullopt;
  // As many pixels as the frame holds at its resolution, the outline's proportions kept.
  const double k = std::min(r.szer_px / static_cast<double>(z->plik_szer), r.wys_px / static_cast<double>(z->plik_wys));
  QImage img = zarys_obraz(*z, k);
  // QImage keeps its resolution in dots per metre: 400 dpi becomes 15748. With it 2000 pixels
  // measure 5 inches, the width of the frame they were made for.
  const int dpm = nint(r.dpi_calk / 0.0254);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  return img;
}

bool zapisz_zarys_png(const zarys& z, const std::filesystem::path& plik, double k) {
  std::error_code ec;
  // The old file goes first, so a failed save does not leave an earlier sketch to be taken for the
  // new one. A missing file is no error here.
  std::filesystem::remove(plik, ec);
  return zarys_obraz(z, k).save(QString::fromStdString(plik.string()), "PNG");
}

bool zapisz_zarys_svg(const zarys& z, const std::filesystem::path& plik) {
  std::error_code ec;
  std::filesystem::remove(plik, ec);
  QSvgGenerator g;
  g.setFileName(QString::fromStdString(plik.string()));
  g.setSize(QSize(z.plik_szer, z.plik_wys));
  g.setViewBox(QRect(0, 0, z.plik_szer, z.plik_wys));
  g.setTitle("Zarys działki");
  QPainter p;
  if (!p.begin(&g)) return false;
  rysuj(p, z, 1);
  // The painter is ended before the check, so that the drawing is complete when the file is looked
  // for.
  return p.end() && std::filesystem::exists(plik, ec);
}

std::optional<QImage> mapa_do_ramki(usluga_mapy& m, const kit::gis::extent& box, double szer_mm,
                                    double wys_mm, double skala, double margines, int dpi) {
  if (box.empty()) return std::nullopt;
  const kit::gis::extent b = margines > 0 ? box.grown(margines) : box;
  const auto r = rozdzielczosc_rysunku(szer_mm, wys_mm);
  kit::gis::sheet_request q{b, szer_mm, wys_mm, skala, dpi > 0 ? dpi : r.dpi_calk};
  return m.arkusz(q);
}

bool make_rys_dodi(usluga_mapy& m, const kit::gis::shape* dzialka, double szer_m, double wys_m,
                   const std::filesystem::path& plik) {
  std::error_code ec;
  // Deleted before the arguments are checked, so that an early false leaves no earlier picture
  // behind.
  std::filesystem::remove(plik, ec);
  if (!dzialka || szer_m <= 0 || wys_m <= 0) return false;
  // The sheet comes in metres and the frame is wanted in millimetres: 0.16 m becomes 160 mm.
  auto img = mapa_do_ramki(m, dzialka->bounds(), szer_m * 1000, wys_m * 1000, 0, 10);
  return img && img->save(QString::fromStdString(plik.string()), "PNG");
}

}  // namespace dira
