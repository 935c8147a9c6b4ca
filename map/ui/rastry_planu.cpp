/*
 * Adds raster files to a map frame beneath the project's layers and records their paths in the
 * session's options, holding the viewer locked while the layers go in.
 */
#include "map/ui/rastry_planu.h"

#include "kit/gis/sources.h"
#include "map/mapa_projektu.h"
#include "map/opcje_wpisy.h"
#include "map/ui/tgis_frame.h"
#include "model/opcje.h"

namespace dira {

int dodaj_rastry_planu(QWidget* mapa, const std::vector<std::filesystem::path>& pliki) {
  auto* f = dynamic_cast<Tgis_frame*>(mapa);
  if (!f || pliki.empty()) return 0;
  // Under the project's classes, above the terrain model, as the other rasters.
  constexpr int z_rastra = 99998;
  std::string rastry = opcje_sesji().czytaj(opc::rastry);
  int dodane = 0;
  f->zablokuj();
  for (const auto& p : pliki) {
    const QString nazwa = QString::fromStdString(p.filename().string());
    // Asked anew for each file, so of two files with one name in different folders the first
    // becomes the layer and the second is skipped.
    if (f->mapa().scena().get(nazwa)) continue;
    auto l = kit::gis::open_layer(p);
    if (!l) continue;
    l->name = nazwa;
    f->mapa().dodaj_warstwe_grupy(std::move(l), grupa_rastry, z_rastra);
    ++dodane;
    if (rastry.find(p.string()) == std::string::npos) rastry += p.string() + "|";
  }
  opcje_sesji().ustaw(opc::rastry, rastry);
  f->odswiez_legende();
  f->odblokuj();
  return dodane;
}

}  // namespace dira
