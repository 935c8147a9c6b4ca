#pragma once
// The tab "Usługi pobierania": the county download services of the account server (documents of
// the kind "wfs", read once per frame) in a grid with a find panel. The main map's "Pobierz
// punkty osnowy" downloads through this frame: the county's service found in its list by the
// project's TERYT code, its control points stored as survey points.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "kit/memtable/table.h"
#include "points/uslugi_pobierania.h"

namespace kit::db {
class store;
}
namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class rejestr_ramek;
class Tgis_frame;

class Tpkt_wms_frame : public QWidget {
  Q_OBJECT

 public:
  explicit Tpkt_wms_frame(QWidget* parent = nullptr);
  ~Tpkt_wms_frame() override;

  /// The project the frame works on (nullptr: none); the list is read when there is one.
  void init(kit::db::store* db);
  /// Reads the service list from the account server unless it holds rows already.
  void zaladuj();
  /// Downloads the control points of `tryb` (1, 2, 3) of the county of `teryt` within the
  /// rectangle into the project; `uklad` is the project map's system.
  wynik_osnowy pobierz_osnowe(int tryb, const std::string& teryt, double xmin, double ymin, double xmax, double ymax,
                              const std::optional<kit::gis::coord_system>& uklad);

  kit::mem::table tt;
  kit::ui::grid_view* view = nullptr;
  /// How a failed server call or the number of points downloaded is told (a toast unless a
  /// test replaces it).
  std::function<void(const std::string&)> powiadom;
  /// How a download that failed or found no service is told (a message box unless a test
  /// replaces it).
  std::function<void(const QString&)> informacja;

 private:
  kit::db::store* m_db = nullptr;
  std::unique_ptr<kit::ui::table_model> m_model;
};

/// Registers "fwfs" in "tab_wfs" and makes it the engine of the main map's control-point
/// download (the map and the points tab refreshed after it); nullptr when the window has no
/// such tab.
Tpkt_wms_frame* dodaj_ramke_uslug_pobierania(rejestr_ramek& ramki);

}  // namespace dira
