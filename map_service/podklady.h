#pragma once
// Backgrounds of the map: web map services (WMS, WMTS, WFS, WCS) whose layers the user chose,
// the fixed backgrounds of the geoportal (orthophoto WMTS, terrain-model WCS) and OpenStreetMap
// tiles, and the offline background read from a local tile file (MBTiles or GeoPackage tiles,
// through GDAL).
//
// The services are records of the account server (map/rekordy_uslug.h); the project keeps a
// copy of the list with the chosen layers (option "uslugi_sieciowe", a JSON array,
// data/README.md), used when the server cannot be reached, and the offline tile file
// ("mapa_offline"); the map puts their layers into the legend group "Usługi sieciowe" under the
// project's own layers each time it is loaded. No program is downloaded or run for the offline
// background.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/gis/layer.h"

namespace dira {

/// One web map service of the project.
struct usluga_sieciowa {
  int64_t id = 0;               ///< unique within the project (names its map layer)
  std::string nazwa;            ///< display name
  std::string rodzaj = "WMS";   ///< "WMS", "WMTS", "WFS" or "WCS" (any other text draws as a WMS)
  std::string adres;            ///< the service address as typed (capabilities or GetMap base)
  int epsg = 0;                 ///< WMS: the system the server is asked to draw in; 0 the map's
  bool wlaczona = true;         ///< "Włącz": its layer is on the map
  std::vector<std::string> warstwy;  ///< the chosen layers (WMS names; WMTS one identifier; WFS types)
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
/// reason in last_error() (kit::gis::image_layer, kit::gis::wfs_service_layer).
std::unique_ptr<kit::gis::layer> warstwa_uslugi(const usluga_sieciowa& u);
/// Why the service's layer draws nothing ("" when it opened).
QString blad_warstwy(kit::gis::layer& l);

/// The fixed backgrounds: their layer names.
inline const QString nazwa_ortofotomapy = QStringLiteral("Ortofotomapa");
inline const QString nazwa_ortofotomapy_hires = QStringLiteral("Ortofotomapa_HiRes");
inline const QString nazwa_osm_web = QStringLiteral("OSM_WEB");
inline const QString nazwa_wcs_nmt = QStringLiteral("WCS");
/// The z-order of the orthophoto backgrounds (under the services').
inline constexpr int z_ortofotomapy = 999999;

/// The geoportal's orthophoto WMTS capabilities (standard or high resolution) on `host`.
std::string adres_ortofotomapy(const std::string& host, bool hires);
/// The geoportal's terrain-model WCS on `host`.
std::string adres_wcs_nmt(const std::string& host);
/// A background whose service answered with an error.
inline constexpr const char* msg_usluga_nie_dziala = "Usługa nie działa - serwer dostarczający podkład zgłasza błąd.";
/// The message of a background that could not be read: when no server answered, that there is
/// no connection (the transport's own words are left out); otherwise msg_usluga_nie_dziala with
/// the service's reason.
QString komunikat_podkladu(const QString& nazwa, const QString& powod, bool brak_polaczenia);

/// The orthophoto background of a WMTS service: the layer in the tile matrix set of EPSG:2180
/// when the capabilities offer one, else the first; nullptr with the message
/// (komunikat_podkladu) when the capabilities cannot be read.
std::unique_ptr<kit::gis::layer> warstwa_ortofotomapy(const std::string& adres, const QString& nazwa, QString* blad);

/// The OpenStreetMap tile addresses ("https://host/path/", or templates with {z} {x} {y});
/// dirak5.ini [Podklady] osm may change them.
extern std::vector<std::string> osm_adresy;
/// The online OpenStreetMap background: TMS tiles kept in `cache` (the tile cache folder). Its
/// first tile is fetched (or read from the cache) first: nullptr with the message
/// (komunikat_podkladu) when it cannot be had, so that no empty background goes on the map.
std::unique_ptr<kit::gis::layer> warstwa_osm(const std::vector<std::string>& adresy, const std::filesystem::path& cache,
                                             QString* blad = nullptr);

/// The z-order of background layers: under every layer of the project (smaller draws on top).
inline constexpr int z_podkladu = 999999;
/// The name of the offline background's layer.
inline const QString nazwa_mapy_offline = QStringLiteral("OSM");

/// The offline background from a tile file; nullptr (with the reason) when GDAL cannot read it
/// as a raster.
std::unique_ptr<kit::gis::layer> warstwa_offline(const std::filesystem::path& plik, QString* blad = nullptr);


}  // namespace dira
