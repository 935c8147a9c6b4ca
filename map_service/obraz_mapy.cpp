/*
 * Draws a map extent into a PNG with a world file, and hides markers and selections for such
 * pictures. exporttoimage renders the fitted extent and derives the world file from the same
 * request, so that the two agree. ukryj_markery returns the old marker sizes, which the caller
 * keeps and hands to przywroc_markery after drawing; the overloads for a bare map wrap it in
 * usluga_sceny and share the code.
 */
#include "map_service/obraz_mapy.h"

#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <cmath>
#include <cstdio>

#include "kit/gis/export.h"
#include "map_service/usluga_sceny.h"

namespace dira {

namespace gis = kit::gis;

gis::extent zasieg_obrazu(const gis::extent& ex, int roz_x, int roz_y) {
  if (roz_x != roz_y) return ex;
  gis::extent e = ex;
  const double w = std::abs(e.xmax - e.xmin), h = std::abs(e.ymax - e.ymin);
  if (w <= 0) return e;
  // A flat extent grows in height: 100 wide and 40 high gets 30 below and 30 above, so it becomes
  // 100 by 100.
  if (h / w < 1.0) {
    e.ymin -= (w - h) / 2;
    e.ymax += (w - h) / 2;
  } else {
    e.xmin -= (h - w) / 2;
    e.xmax += (h - w) / 2;
  }
  return e;
}

std::filesystem::path plik_swiata(const std::filesystem::path& obraz) {
  std::string ext = obraz.extension().string();
  std::filesystem::path w = obraz;
  // An extension this short lacks the two letters needed. A longer one than three letters works
  // too: ".tiff" gives ".tfw".
  if (ext.size() < 3) return w.replace_extension(".wld");
  // The first and the last letter of the extension and a "w".
  return w.replace_extension(std::string(".") + ext[1] + ext.back() + "w");
}

bool exporttoimage(const gis::map& m, const std::filesystem::path& f, const gis::extent& ex, int roz_x, int roz_y,
                   int dpi) {
  if (std::abs(ex.xmax - ex.xmin) < 0.001) return false;
  std::error_code ec;
  std::filesystem::remove(f, ec);
  std::filesystem::remove(plik_swiata(f), ec);
  if (roz_x <= 0 || roz_y <= 0 || dpi <= 0) return false;
  const gis::image_request r{zasieg_obrazu(ex, roz_x, roz_y), roz_x, roz_y, dpi};
  auto img = gis::render_image(m, r);
  if (!img) return false;
  // The image keeps its resolution per metre and an inch is 0.0254 m, so 300 dpi becomes 11811.
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  img->setDotsPerMeterX(dpm);
  img->setDotsPerMeterY(dpm);
  const QString plik = QString::fromStdString(f.string());
  // Level 9 of zlib: the smallest file; the picture is the same at every level.
  if (!img->convertToFormat(QImage::Format_RGB888).save(plik, "PNG", 0)) {
    std::filesystem::remove(f, ec);
    return false;
  }
  // The world file: the size of a pixel and the map position of the first pixel's centre, as
  // the picture was actually drawn (the extent fitted to the picture's aspect).
  const gis::view_transform vt = gis::export_view(r);
  const gis::point p0 = vt.to_map(QPointF(0.5, 0.5));
  const gis::point p1 = vt.to_map(QPointF(1.5, 1.5));
  QSaveFile w(QString::fromStdString(plik_swiata(f).string()));
  if (!w.open(QIODevice::WriteOnly)) return false;
  char linia[64];
  // The order is fixed by the world file format: pixel width, two rotation terms, pixel height
  // (negative, as rows run down while map y grows upwards), then x and y of the first pixel's
  // centre.
  for (double v : {p1.x - p0.x, 0.0, 0.0, p1.y - p0.y, p0.x, p0.y}) {
    std::snprintf(linia, sizeof linia, "%.10f\n", v);
    w.write(linia);
  }
  return w.commit();
}

std::string pamiec_markerow::tekst() const {
  std::string t;
  for (const auto& w : wpisy) t += w.warstwa.toStdString() + "|" + (w.rozmiary.empty() ? "" : w.rozmiary[0]) + "|";
  return t;
}

pamiec_markerow ukryj_markery(usluga_mapy& m) {
  pamiec_markerow p;
  for (const auto& n : m.nazwy_warstw({.wektorowe = true})) {
    auto* l = m.wektorowa(QStringView(n));
    if (!l) continue;
    l->deselect_all();
    auto& P = l->params();
    // The current section decides whether the layer counts as drawn with crosses, but the sizes of
    // all its sections are saved and set to 0.
    if (P.current().marker.style.stock() != "DIAGCROSS") continue;
    pamiec_markerow::wpis w{l->name, {}};
    for (size_t i = 0; i < P.count(); ++i) {
      w.rozmiary.push_back(P.at(i).marker.size.text());
      P.at(i).marker.size.set_text("SIZE:0 twips");
    }
    p.wpisy.push_back(std::move(w));
  }
  return p;
}

pamiec_markerow ukryj_markery(gis::map& m) {
  usluga_sceny s(&m);
  return ukryj_markery(s);
}

void przywroc_markery(usluga_mapy& m, const pamiec_markerow& p) {
  for (const auto& w : p.wpisy) {
    auto* l = m.warstwa(w.warstwa);
    if (!l) continue;
    auto& P = l->params();
    // The shorter of the two counts ends the loop, in case the style's sections have changed since
    // the sizes were saved.
    for (size_t i = 0; i < P.count() && i < w.rozmiary.size(); ++i) P.at(i).marker.size.set_text(w.rozmiary[i]);
  }
}

void przywroc_markery(gis::map& m, const pamiec_markerow& p) {
  usluga_sceny s(&m);
  przywroc_markery(s, p);
}

}  // namespace dira
