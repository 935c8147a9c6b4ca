#pragma once
// The web map panel "Dira OSM/Google" (frame "fgm" in "pnl_google"): the object clicked on the
// main map over OpenStreetMap or, when the maker's server holds a key, Google Maps (app/mapa_www). It exists only when the program has a browser;
// the browser is made and its page loaded the first time the panel shows.

#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/mapa_www.h"
#include "kit/gis/shape.h"

class QAction;
class QMenu;
class QToolButton;

namespace dira {

class przegladarka_strony;
class Tmainfrm;

class Tgm_frame : public QWidget {
 public:
  Tgm_frame(std::filesystem::path folder, std::string adres_strony, QWidget* parent = nullptr);
  ~Tgm_frame() override;
  /// The browser is made and the page loads (once) when the panel first shows; while the map
  /// has no key, the key is fetched from the server (the map back on OpenStreetMap) and
  /// "Dira Google" offered when there is one.
  void init2();
  /// The shape clicked on the main map and the click's point, in the main map's coordinates.
  void ustaw_google(const kit::gis::shape* shp, std::optional<kit::gis::point> ptg, int epsg);

 private:
  std::filesystem::path m_folder;
  std::string m_adres;
  std::unique_ptr<przegladarka_strony> m_p;
  std::unique_ptr<mapa_www> m_mapa;
  QToolButton* m_osm = nullptr;
  QAction* m_google = nullptr;  ///< "Dira Google" in the bar
};

/// Makes the panel's frame when the program has a browser, registers it and follows the main
/// map's clicks.
void dodaj_mape_www(Tmainfrm& okno);
/// "Dira OSM (OpenStreetMap)/Google" in the view menu (shows and hides the panel), when the
/// panel's frame is there.
void dodaj_widok_mapy_www(Tmainfrm& okno, QMenu* widok);

}  // namespace dira
