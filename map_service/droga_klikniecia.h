#pragma once
// The click road: where an object picked on the map goes. Each panel of the main window that
// follows the map registers its interface here; the road calls them in a fixed order and skips
// those not registered (a panel the window does not have). A map of another project's database
// hands the object to the window that owns it and to nobody else. UI thread only.

#include <QString>
#include <cstdint>
#include <vector>

#include "kit/gis/shape.h"

namespace dira {

/// The object a click chose.
struct klikniecie {
  int64_t id = 0;                ///< the shape's id_obj (0 when it has none)
  QString warstwa;               ///< the name of its layer
  const kit::gis::shape* ksztalt = nullptr;
  kit::gis::point punkt;         ///< the map point of the release
  int dodi = 0;                  ///< 0 the main map, else an atlas sheet
};

/// The documents panel: the object's documents, while the panel is shown.
struct panel_dokumentow_klik {
  virtual ~panel_dokumentow_klik() = default;
  virtual bool widoczny() const = 0;
  virtual void zaladuj(int64_t id) = 0;
};
/// The main window's data panels (object history, data, links, archive).
struct panel_danych_klik {
  virtual ~panel_danych_klik() = default;
  virtual void ustaw_dane(int64_t id, bool historia) = 0;
};
/// The parcel list: moves to the parcel's row while its data are open.
struct lista_dzialek_klik {
  virtual ~lista_dzialek_klik() = default;
  virtual bool otwarta() const = 0;
  virtual void przejdz_do(int64_t id) = 0;
  /// The parcels marked in the list, in the order they were marked.
  virtual std::vector<int64_t> zaznaczone() const { return {}; }
  /// Reloads the list from the project, after an operation that made or ended parcels.
  virtual void zaladuj() {}
};
/// The register extract of a parcel.
struct panel_wypisu_klik {
  virtual ~panel_wypisu_klik() = default;
  virtual void ustaw_dzialke(int64_t id) = 0;
};
/// The buildings panel.
struct panel_budynku_klik {
  virtual ~panel_budynku_klik() = default;
  virtual void ustaw_bud(int64_t id) = 0;
};
/// The style bar: shows the object's style.
struct pasek_stylu_klik {
  virtual ~pasek_stylu_klik() = default;
  virtual void czytaj_styl(int64_t id) = 0;
};
/// The web map: the place of the click.
struct mapa_www_klik {
  virtual ~mapa_www_klik() = default;
  virtual void ustaw(const kit::gis::shape* s, kit::gis::point p) = 0;
};
/// The list of buildings and premises: moves to a building, loading it first when absent.
struct lista_budynkow_klik {
  virtual ~lista_budynkow_klik() = default;
  virtual bool otwarta() const = 0;
  /// Moves to the building's row; false when the list does not hold it.
  virtual bool przejdz_do(int64_t id) = 0;
  virtual void zaladuj(int64_t id) = 0;
};
/// The window that owns a map of another project's database.
struct wlasciciel_mapy_klik {
  virtual ~wlasciciel_mapy_klik() = default;
  virtual void gis_click(int64_t id) = 0;
};

/// The registered interfaces (not owned; nullptr: no such panel).
struct panele_klikniecia {
  panel_dokumentow_klik* dokumenty = nullptr;
  panel_danych_klik* dane = nullptr;
  lista_dzialek_klik* dzialki = nullptr;
  panel_wypisu_klik* wypis = nullptr;
  panel_budynku_klik* budynek = nullptr;
  pasek_stylu_klik* styl = nullptr;
  mapa_www_klik* www = nullptr;
  lista_budynkow_klik* budynki = nullptr;
  wlasciciel_mapy_klik* wlasciciel = nullptr;
};

/// The road of one click. With `baza_zewnetrzna` only the owner hears of it. Otherwise, in
/// order: documents, the data panels (the main map only), the parcel list for a parcel, the
/// extract, the buildings panel, the style bar, the web map, and for a building the buildings
/// list (loaded with it when it does not hold it).
void droga_klikniecia(const panele_klikniecia& p, const klikniecie& k, bool baza_zewnetrzna = false);

}  // namespace dira
