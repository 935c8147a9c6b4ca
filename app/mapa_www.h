#pragma once
// The web map panel: the object clicked on the main map drawn over OpenStreetMap, or Google
// Maps when the maker's server holds a key for it, in the program's own page (data/mapa_www.html, Leaflet) of an embedded browser, with a marker at the
// click. The map zooms to the first shape drawn after it became ready and only pans to the
// clicks after that. Coordinates come in WGS 84 (the caller transforms them). Main thread only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/strony_www.h"
#include "model/opcje.h"

namespace kit::gis {
class shape;
}

namespace dira {

/// A shape whose first part has more vertices is not drawn.
inline constexpr int mapa_www_max_wierzcholkow = 5000;

/// What the panel has done: 0 the map has not reported ready, 1 ready and nothing drawn, 2 a
/// shape drawn (the map zoomed to it once).
enum class stan_mapy_www { niegotowa = 0, gotowa = 1, narysowana = 2 };

/// The page's map services: OpenStreetMap needs no key, Google Maps one.
enum class usluga_mapy_www { osm, google };

/// The shared server record holding the Google Maps key (member "klucz" of its options).
inline constexpr const char* mapa_www_rekord_klucza = "mapa_www_google";
/// The key of a fetched record; empty when the fetch failed, the server has no such record or
/// the record no key (the map then offers OpenStreetMap alone).
std::string klucz_mapy_www(const wynik_serwera<rekord_dane>& rekord);
/// The services the panel offers: Google Maps only beside a key.
std::vector<usluga_mapy_www> uslugi_mapy_www(std::string_view klucz);
/// The page's script selecting a service (the key goes with Google Maps).
std::string skrypt_uslugi(usluga_mapy_www u, std::string_view klucz);

/// The scripts of one click: the drawing (nothing for a shape of another kind or too many
/// vertices), and whether the first part's vertices serve as the zoom's bounds.
std::vector<std::string> skrypty_ksztaltu(const kit::gis::shape& wgs84, bool z_zoomem);
/// The marker script of a point (lat, lon).
std::string skrypt_znacznika(double lat, double lon);

class mapa_www {
 public:
  explicit mapa_www(przegladarka_www& p) : m_p(p) {}
  /// A document of the page completed: ready when the page's map answers.
  void dokument_gotowy();
  /// Draws the shape (nullptr: none) and marks the point (lat, lon; nullopt: none), as the
  /// click on the main map gave them; nothing before the map is ready or while `widoczny` is
  /// false (the panel is hidden).
  void ustaw_google(const kit::gis::shape* wgs84, std::optional<std::pair<double, double>> punkt, bool widoczny);
  stan_mapy_www stan() const { return m_stan; }

  /// The key fetched for the map (empty: none) selects OpenStreetMap, as after each fetch.
  void ustaw_klucz(std::string klucz);
  const std::string& klucz() const { return m_klucz; }
  /// Selects a service the map offers; false (nothing changes) for Google Maps without a key.
  bool wybierz(usluga_mapy_www u);
  usluga_mapy_www usluga() const { return m_usluga; }

 private:
  przegladarka_www& m_p;
  stan_mapy_www m_stan = stan_mapy_www::niegotowa;
  std::string m_klucz;
  usluga_mapy_www m_usluga = usluga_mapy_www::osm;
};

}  // namespace dira
