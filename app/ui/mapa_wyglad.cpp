#include "app/ui/mapa_wyglad.h"

#include <QSplitter>
#include <algorithm>

#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"

namespace dira {

void inicjuj_mape(QWidget* fgis) {
  if (auto* gis = dynamic_cast<Tgis_frame*>(fgis)) gis->init(nullptr, tryb_mapy::glowna);
}

std::optional<legenda_mapy> legenda(QWidget* fgis) {
  auto* gis = dynamic_cast<Tgis_frame*>(fgis);
  if (!gis || !gis->widgety().Panel1) return std::nullopt;
  return legenda_mapy{!gis->widgety().Panel1->isHidden(), gis->widgety().Panel1->width(), gis->width(),
                      gis->widgety().GIS_ControlLegend1->font_size()};
}

void ustaw_szerokosc_legendy(QWidget* fgis, int szerokosc) {
  auto* gis = dynamic_cast<Tgis_frame*>(fgis);
  if (!gis || !gis->widgety().Panel1) return;
  if (auto* split = qobject_cast<QSplitter*>(gis->widgety().Panel1->parentWidget()))
    split->setSizes({szerokosc, std::max(100, gis->width() - szerokosc)});
}

QWidget* przegladarka(QWidget* fgis) {
  auto* gis = dynamic_cast<Tgis_frame*>(fgis);
  return gis ? gis->widgety().GIS : nullptr;
}

}  // namespace dira
