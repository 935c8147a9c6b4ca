/*
 * Draws the map over an extent into a GeoTIFF while selections and diagonal-cross markers are
 * hidden. rozmiar_tiff turns ground metres and dpi into pixels, and eksportuj_tiff hands one of
 * the two sizes to the map service. A guard object changes the layers in place for the length of
 * the drawing and puts them back in its destructor.
 */
#include "exchange/eksport_tiff.h"

#include <cmath>
#include <vector>

#include "kit/gis/export.h"
#include "kit/gis/layer.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace gis = kit::gis;

rozmiar_rastra rozmiar_tiff(const gis::extent& z, int dpi) {
  // One inch of paper at 1:500 is 12.7 m; halves go to the even neighbour. A sliver narrower
  // than half an inch would give no pixels at all, so it gets one inch.
  const auto cale = [](double m) { return std::max(1, static_cast<int>(std::nearbyint(m / 12.7))); };
  if (z.empty() || z.width() <= 0 || z.height() <= 0 || dpi <= 0) return {};
  // 100 m by 60 m at 300 dpi: 7.87 and 4.72 inches round to 8 and 5, giving 2400 by 1500 pixels.
  return {dpi * cale(z.xmax - z.xmin), dpi * cale(z.ymax - z.ymin)};
}

namespace {

// What the export changes on the map, to be put back whatever happens.
class bez_zaznaczen_i_krzyzykow {
 public:
  explicit bez_zaznaczen_i_krzyzykow(usluga_mapy& m) {
    for (const auto& n : m.nazwy_warstw({.wektorowe = true})) {
      auto* v = m.wektorowa(QStringView(n));
      if (!v) continue;
      v->lock();
      // The selection is saved before it is cleared, and each marker's size text before it is
      // zeroed; the destructor has nothing else to restore from.
      zaznaczone.push_back({v, v->selected_uids()});
      v->deselect_all();
      auto& p = v->params();
      for (size_t i = 0; i < p.count(); ++i)
        if (p.at(i).marker.style.stock() == "DIAGCROSS") {
          rozmiary.push_back({v, i, p.at(i).marker.size.text()});
          p.at(i).marker.size.set_text("SIZE:0 twips");
        }
      v->unlock();
    }
  }
  ~bez_zaznaczen_i_krzyzykow() {
    for (auto& [v, i, rozmiar] : rozmiary) {
      v->lock();
      // Skipped when the layer has fewer sections than when the index was taken.
      if (i < v->params().count()) v->params().at(i).marker.size.set_text(rozmiar);
      v->unlock();
    }
    for (auto& [v, uidy] : zaznaczone) {
      v->lock();
      for (const int64_t u : uidy)
        if (auto* s = v->get_shape(u)) s->set_selected(true);
      v->unlock();
    }
  }

 private:
  struct rozmiar {
    gis::vector_layer* v;
    size_t sekcja;
    std::string tekst;
  };
  std::vector<rozmiar> rozmiary;
  std::vector<std::pair<gis::vector_layer*, std::vector<int64_t>>> zaznaczone;
};

}  // namespace

wynik_tiff eksportuj_tiff(usluga_mapy& mapa, const std::filesystem::path& plik, const gis::extent& zakres, int dpi,
                          const gis::raster_progress& postep) {
  wynik_tiff w;
  w.plik = plik;
  const auto r = rozmiar_tiff(zakres, dpi);
  if (r.szerokosc <= 0 || r.wysokosc <= 0 || zakres.width() <= 0 || zakres.height() <= 0) {
    w.blad = blad_tiff::pusty_zakres;
    return w;
  }
  gis::image_request zadanie{zakres, 0, 0, dpi};
  if (r.szerokosc < r.wysokosc)
    zadanie.width_px = r.szerokosc;
  else
    zadanie.height_px = r.wysokosc;
  {
    bez_zaznaczen_i_krzyzykow czysto(mapa);
    bool przerwany = false;
    // A false from geotiff does not tell a stop from a write error, so the caller's answer is
    // remembered here.
    const auto licz = [&](int64_t zrobione, int64_t wszystkie) {
      przerwany = postep && !postep(zrobione, wszystkie);
      return !przerwany;
    };
    if (!mapa.geotiff(plik, zadanie, {.rgb = true, .lzw = true, .jpeg_quality = 90}, licz)) {
      w.blad = przerwany ? blad_tiff::przerwany : blad_tiff::zapis;
      return w;
    }
  }
  // The side left at zero is worked out from the extent's proportions: 100 m by 60 m at 300 dpi
  // asks for height 1500, so the width is 1500 * 100 / 60 = 2500, not the 2400 of rozmiar_tiff.
  w.szerokosc = zadanie.width_px > 0 ? zadanie.width_px
                                     : std::max(1, static_cast<int>(std::lround(zadanie.height_px * zakres.width() /
                                                                                zakres.height())));
  w.wysokosc = zadanie.height_px > 0 ? zadanie.height_px
                                     : std::max(1, static_cast<int>(std::lround(zadanie.width_px * zakres.height() /
                                                                                zakres.width())));
  return w;
}

}  // namespace dira
