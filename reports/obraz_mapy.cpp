/*
 * Draws the map picture of a report with its coordinate grid. obraz_dodi picks the extent, takes
 * the scale from skala_obrazu, widens the extent to the paper with zasieg_obrazu, has the map
 * rendered at dpi_obrazu and paints the crosses of siatka over it. bez_zaznaczen_na_obrazie is a
 * separate guard which obraz_dodi does not create; whoever wants the picture without selections
 * and frames holds one around the call.
 */
#include "reports/obraz_mapy.h"

#include <QPainter>
#include <cmath>

#include "common/konwersje.h"
#include "kit/gis/export.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"

namespace dira {

double skala_obrazu(const kit::gis::extent& e, double szer_m, double wys_m) {
  const double ew = e.xmax - e.xmin, eh = e.ymax - e.ymin;
  // A frame of 0.16 by 0.12 m holds 40 by 30 m at 250 and 80 by 60 m at 500, so an extent of 70 by
  // 50 m gets 500. One exactly 80 m wide goes on to 1000.
  for (double s : {250.0, 500.0, 1000.0, 2000.0, 5000.0})
    if (ew < szer_m * s && eh < wys_m * s) return s;
  return 10000;
}

kit::gis::extent zasieg_obrazu(const kit::gis::extent& e, double szer_m, double wys_m, double skala) {
  // For 70 by 50 m in a frame of 80 by 60 m both margins are 5 m. An extent too large even for
  // 10000 gives negative margins and is cut about its centre.
  const double dx = (szer_m * skala - (e.xmax - e.xmin)) / 2, dy = (wys_m * skala - (e.ymax - e.ymin)) / 2;
  return {e.xmin - dx, e.ymin - dy, e.xmax + dx, e.ymax + dy};
}

double dpi_obrazu(double szer_m, double wys_m) {
  if (szer_m <= 0 || wys_m <= 0) return 0;
  // Limits the picture to about 100 million pixels: 25 by 25 inches gives 400 dpi, while anything
  // up to 400 square inches gets the full 500.
  return std::min(500.0, std::sqrt(1e8 / ((szer_m / 0.0254) * (wys_m / 0.0254))));
}

siatka_krzyzy siatka(double skala, const kit::gis::extent& e) {
  siatka_krzyzy s;
  s.krok = skala * 0.1;
  s.ramie = skala * 0.005;
  s.odsuniecie = skala * 0.0005;
  const long n = std::lround(s.krok);
  // A step that rounds to 0 m would be a division by zero below.
  if (n <= 0 || e.empty()) return s;
  // Whole steps: at scale 500 the step is 50 m, so ymin 1020 gives a = 20 and a height of 60 gives
  // b = 1. The rows are then 1000, 1050 and 1100, and the extra one makes up for starting below
  // the corner.
  const long a = std::lround(e.ymin) / n, b = std::lround(e.ymax - e.ymin) / n;
  const long c = std::lround(e.xmin) / n, d = std::lround(e.xmax - e.xmin) / n;
  for (long j = 0; j <= b + 1; ++j)
    for (long i = 0; i <= d + 1; ++i) {
      const double N = static_cast<double>(a) * s.krok + static_cast<double>(j) * s.krok;
      const double E = static_cast<double>(c) * s.krok + static_cast<double>(i) * s.krok;
      s.wezly.push_back({E, N});
      // Rows run from the south and columns from the west, so the first node past the lower left
      // corner is the one described.
      if (!s.opisany && N > e.ymin && E > e.xmin) s.opisany = kit::gis::point{E, N};
    }
  return s;
}

bez_zaznaczen_na_obrazie::bez_zaznaczen_na_obrazie(usluga_mapy& m, std::function<void(bool)> blokada)
    : m_mapa(m), m_blokada(std::move(blokada)) {
  // Locked first: a render running in the viewer must not meet the changes below.
  m_blokada ? m_blokada(true) : m_mapa.zablokuj();
  // A layer the map lacks leaves its optional empty, and the destructor then restores nothing for
  // it.
  if (auto* l = m_mapa.warstwa(warstwa_ramek)) {
    m_ramka = l->active;
    l->active = false;
  }
  if (auto* l = m_mapa.warstwa(u"Etykieta")) {
    m_etykieta_skala = l->min_scale;
    l->min_scale = 0;
    // The font sizes are only recorded here; the destructor writes them back whatever changed them
    // in between.
    for (size_t i = 0; i < l->params().count(); ++i) m_etykieta_czcionka.push_back(l->params().at(i).labels.font_size.text());
  }
  m_markery = ukryj_markery(m_mapa);
  if (auto* l = m_mapa.warstwa(u"Punkty")) {
    m_punkty = l->active;
    l->active = false;
  }
}

bez_zaznaczen_na_obrazie::~bez_zaznaczen_na_obrazie() {
  przywroc_markery(m_mapa, m_markery);
  if (auto* l = m_mapa.warstwa(u"Etykieta")) {
    if (m_etykieta_skala) l->min_scale = *m_etykieta_skala;
    for (size_t i = 0; i < l->params().count() && i < m_etykieta_czcionka.size(); ++i)
      l->params().at(i).labels.font_size.set_text(m_etykieta_czcionka[i]);
  }
  if (auto* l = m_mapa.warstwa(warstwa_ramek); l && m_ramka) l->active = *m_ramka;
  if (auto* l = m_mapa.warstwa(u"Punkty"); l && m_punkty) l->active = *m_punkty;
  // Unlocked last, so the viewer cannot draw a half-restored map.
  m_blokada ? m_blokada(false) : m_mapa.odblokuj();
}

std::optional<QImage> obraz_dodi(usluga_mapy& m, const std::optional<kit::gis::extent>& srodek,
                                 const kit::gis::extent& widok, double szer_mm, double wys_mm, double* skala) {
  const double w = szer_mm / 1000, h = wys_mm / 1000;
  if (w <= 0 || h <= 0) return std::nullopt;
  kit::gis::extent e = widok;
  if (srodek && !srodek->empty()) {
    e = *srodek;
    // A zoom to the parcel leaves 1 % around it.
    const double cx = (e.xmin + e.xmax) / 2, cy = (e.ymin + e.ymax) / 2;
    const double hw = (e.xmax - e.xmin) / 2 / 0.99, hh = (e.ymax - e.ymin) / 2 / 0.99;
    // A parcel extent without any size borrows the width and height of the view, centred on the
    // parcel.
    if (hw > 0 || hh > 0) e = {cx - hw, cy - hh, cx + hw, cy + hh};
    else e = {cx - (widok.xmax - widok.xmin) / 2, cy - (widok.ymax - widok.ymin) / 2,
              cx + (widok.xmax - widok.xmin) / 2, cy + (widok.ymax - widok.ymin) / 2};
  }
  if (e.empty()) return std::nullopt;
  const double s = skala_obrazu(e, w, h);
  // Set before rendering, so the caller has the scale even when the map gives no picture.
  if (skala) *skala = s;
  const kit::gis::extent z = zasieg_obrazu(e, w, h, s);
  const double dpi = dpi_obrazu(w, h);
  kit::gis::image_request r{z, static_cast<int>(std::lround(w / 0.0254 * dpi)),
                            static_cast<int>(std::lround(h / 0.0254 * dpi)), static_cast<int>(std::lround(dpi))};
  auto img = m.obraz(r);
  if (!img) return std::nullopt;
  // The grid: black crosses of 0.18 mm strokes, the node's coordinates in 2 mm letters.
  const auto g = siatka(s, z);
  // One factor serves both axes because z has the proportions of the frame; it uses the width the
  // picture really has.
  const double px_m = img->width() / (z.xmax - z.xmin);
  // Northing grows upwards and pixel rows downwards, hence the distance from ymax.
  auto px = [&](double E, double N) { return QPointF((E - z.xmin) * px_m, (z.ymax - N) * px_m); };
  QPainter p(&*img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, std::max(1.0, 0.176 / 25.4 * dpi)));
  for (const auto& n : g.wezly) {
    p.drawLine(px(n.x - g.ramie, n.y), px(n.x + g.ramie, n.y));
    p.drawLine(px(n.x, n.y - g.ramie), px(n.x, n.y + g.ramie));
  }
  if (g.opisany) {
    QFont f("Liberation Sans");
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(2.0 / 25.4 * dpi))));
    p.setFont(f);
    const auto n = *g.opisany;
    // The northing along the row, the easting up the column.
    p.drawText(px(n.x + g.odsuniecie, n.y - g.odsuniecie) + QPointF(0, f.pixelSize()),
               QString::fromStdString(liczba_txt(n.y, 2)));
    p.save();
    p.translate(px(n.x + g.odsuniecie, n.y + g.odsuniecie));
    p.rotate(-90);
    p.drawText(QPointF(0, 0), QString::fromStdString(liczba_txt(n.x, 2)));
    p.restore();
  }
  // The painter must let go of the image before it is returned.
  p.end();
  return img;
}

}  // namespace dira
