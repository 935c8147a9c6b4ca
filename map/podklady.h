#pragma once
// Backgrounds of the map: web map services (WMS, WMTS) whose layers the user chose, and the
// offline background read from a local tile file (MBTiles or GeoPackage tiles, through GDAL).
//
// The services and their chosen layers are kept in the project (option "uslugi_sieciowe", a
// JSON array, data/README.md) and so is the offline tile file ("mapa_offline"); the map puts
// their layers into the legend group "Usługi sieciowe" under the project's own layers each time
// it is loaded. No program is downloaded or run for the offline background.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/gis/layer.h"

namespace dira {

class mapa_projektu;

/// One web map service of the project.
struct usluga_sieciowa {
  int64_t id = 0;               ///< unique within the project (names its map layer)
  std::string nazwa;            ///< display name
  std::string rodzaj = "WMS";   ///< "WMS" or "WMTS"
  std::string adres;            ///< the service address as typed (capabilities or GetMap base)
  int epsg = 0;                 ///< WMS: the system the server is asked to draw in; 0 the map's
  bool wlaczona = true;         ///< "Włącz": its layer is on the map
  std::vector<std::string> warstwy;  ///< the chosen layers (WMS names; WMTS one identifier)
  std::string zestaw_macierzy;       ///< WMTS: the tile matrix set of the chosen layer
};

/// The services kept in the project of the option store (none when the option is absent or not
/// a JSON array).
std::vector<usluga_sieciowa> czytaj_uslugi(const std::string& json);
std::string zapisz_uslugi(const std::vector<usluga_sieciowa>& uslugi);
/// A new id: one above the highest of the list.
int64_t nowe_id_uslugi(const std::vector<usluga_sieciowa>& uslugi);

/// The map layer's name of a service: its name, "_" and its id.
QString nazwa_warstwy_uslugi(const usluga_sieciowa& u);
/// The map layer of a service with its chosen layers; a layer that failed to open carries the
/// reason in last_error() (kit::gis::image_layer).
std::unique_ptr<kit::gis::layer> warstwa_uslugi(const usluga_sieciowa& u);

/// The z-order of background layers: under every layer of the project (smaller draws on top).
inline constexpr int z_podkladu = 999999;
/// The name of the offline background's layer.
inline const QString nazwa_mapy_offline = QStringLiteral("OSM");

/// The offline background from a tile file; nullptr (with the reason) when GDAL cannot read it
/// as a raster.
std::unique_ptr<kit::gis::layer> warstwa_offline(const std::filesystem::path& plik, QString* blad = nullptr);

/// Adds the project's enabled services and its offline background to the map just loaded
/// (called by mapa_projektu at the end of a load of the main map).
void wczytaj_podklady(mapa_projektu& m);

}  // namespace dira
