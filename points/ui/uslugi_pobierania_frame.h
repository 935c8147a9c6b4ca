#pragma once
// The tab "Usługi pobierania": the county download services of the account server (documents of
// the kind "wfs", read once per frame) in a grid with a find panel, and the frame's own map: a
// service opened with the feature types the user ticks (one WFS layer each, over the orthophoto
// or topographic background when switched on), whose features are imported into the project
// under the layers the user names. The main map's "Pobierz punkty osnowy" downloads through
// this frame too: the county's service found in its list by the project's TERYT code, its
// control points stored as survey points.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gis/shape.h"
#include "kit/memtable/table.h"
#include "points/uslugi_pobierania.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;

namespace kit::db {
class store;
}
namespace kit::gis {
class attribute_panel;
class legend;
class viewer;
}  // namespace kit::gis
namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class rejestr_ramek;
class usluga_mapy;
class Tgis_war_multi_dlg;
class Tpkt_wmsf_imp_dlg;

/// The geoportal's topographic WMTS (the orthophoto's is map/podklady's) on `host`.
std::string adres_bdot(const std::string& host);

class Tpkt_wms_frame : public QWidget {
  Q_OBJECT

 public:
  explicit Tpkt_wms_frame(QWidget* parent = nullptr);
  ~Tpkt_wms_frame() override;

  /// The project the frame works on (nullptr: none); the list is read when there is one.
  void init(kit::db::store* db);
  /// Keeps the paging choice in the user's options and empties the map.
  void close_frame();
  /// Reads the service list from the account server unless it holds rows already.
  void zaladuj();
  /// Downloads the control points of `tryb` (1, 2, 3) of the county of `teryt` within the
  /// rectangle into the project; `uklad` is the project map's system.
  wynik_osnowy pobierz_osnowe(int tryb, const std::string& teryt, double xmin, double ymin, double xmax, double ymax,
                              const std::optional<kit::gis::coord_system>& uklad);

  /// The national address register for a rectangle of the main map's system: its three layers
  /// shown on this map (in EPSG 2180, in place of what it showed) and the features the words of
  /// `wybor` ("nra", "ulc", "plc", "bud") name stored in the project; an empty choice only shows
  /// them. A service that does not answer and a project that cannot be written are told. The
  /// TERYT code is not used. Always false.
  bool pobierz_pkt_adr(const std::string& wybor, const std::string& teryt, double xmin, double ymin, double xmax,
                       double ymax);
  /// "Dodaj adres usługi": the shared list refreshed from the national catalogue (the themes of
  /// the county services and the boundary register), the window's caption showing the links as
  /// they come; "wfs.csv" of the per-user folder gets the list. Only for an account the server
  /// lets write the list.
  void btn_refClick();
  /// "Usuń wszystko": every entry of the list deleted, after a question.
  void btn_del_allClick();
  /// A double click on the list's buttons: "wfs_old.csv" of the per-user folder gets the list,
  /// the window's caption the EPSG code of this map's system.
  void pnl2DblClick();
  /// "Otwórz usługę" (and a double click on the grid): the current service with the feature
  /// types chosen, in place of the one open before.
  void btn_drukClick();
  /// The feature types of the service the user ticks; nothing for "Anuluj", an empty list when
  /// the capabilities cannot be read or list none. `zapytanie` gets the query of the choice.
  std::optional<std::vector<QString>> wybierz_warstwy(const QString& link, std::string& zapytanie);
  /// The look of the service's sub-layers by their names.
  void stylizacja();
  /// "Zamknij usługę": the service's layers and the working layers go, the backgrounds stay.
  void btn_closeClick();
  /// Switches a background on (under everything) or off; the reason when it could not be added.
  QString dodaj_podklad(const QString& nazwa, const std::string& adres);
  void btn_zoom_allClick();

  /// The map's tools: a click, a rectangle or a circle selects, a rectangle zooms, a drag pans.
  enum class narzedzie { zaznaczanie, prostokat, okrag, powiekszanie, przesuwanie };
  void ustaw_tool(narzedzie n);
  narzedzie gis_tool = narzedzie::przesuwanie;
  /// A click at a screen point of the map in the select mode (Ctrl adds to the selection).
  void klik(QPointF ekran, bool ctrl);
  /// Selects the features of the service's layers whose interior meets the area (map units).
  void zaznacz_w_obszarze(const kit::gis::shape& obszar);
  /// Imports the features the mode takes of every sub-layer into the project.
  void import_wfs(tryb_importu tryb);

  kit::mem::table tt;
  kit::ui::grid_view* view = nullptr;
  kit::gis::viewer* gis = nullptr;
  kit::gis::legend* legenda = nullptr;
  kit::gis::attribute_panel* GIS_ControlAttributes1 = nullptr;
  QProgressBar* pb1 = nullptr;
  QPushButton* btn_druk = nullptr;
  QPushButton* btn_close = nullptr;
  QToolButton* btn_ref = nullptr;
  QToolButton* btn_del_all = nullptr;
  QWidget* pnl2 = nullptr;
  /// The catalogue page of a theme ("" when it could not be read); a test replaces it.
  std::function<std::string(std::string_view temat)> strona_katalogu;
  QToolButton* btn_podklad = nullptr;
  QToolButton* btn_import = nullptr;
  QToolButton* btn_info = nullptr;
  QToolButton* btn_zoom_all = nullptr;
  QToolButton* btn_zoom = nullptr;
  QToolButton* btn_drag = nullptr;
  QToolButton* btn_zaz = nullptr;
  QToolButton* btn_zaz_rect = nullptr;
  QToolButton* btn_zaz_ell = nullptr;
  QAction* mnu_orto = nullptr;
  QAction* mnu_bdot = nullptr;
  QAction* mnu_imp_all = nullptr;
  QAction* mnu_imp_zaz = nullptr;
  QAction* mnu_imp_zakres = nullptr;
  QCheckBox* cx_str = nullptr;
  QLabel* btn_dodi_xy = nullptr;
  QToolBar* Panel1 = nullptr;
  /// The polygon last clicked on the main map when the service was opened, in this map's system.
  std::unique_ptr<kit::gis::shape> shp_zakres;

  /// How a failed server call or the number of points downloaded is told (a toast unless a
  /// test replaces it).
  std::function<void(const std::string&)> powiadom;
  /// How a download that failed or found no service is told (a message box unless a test
  /// replaces it).
  std::function<void(const QString&)> informacja;
  /// A Yes/No question (a message box unless a test replaces it).
  std::function<bool(const QString&)> pytanie;
  /// Shows the chooser of feature types; true when confirmed (modal unless a test replaces it).
  std::function<bool(Tgis_war_multi_dlg&)> wykonaj_wybor;
  /// Shows the mapping of sub-layers to project layers; true when confirmed.
  std::function<bool(Tpkt_wmsf_imp_dlg&)> wykonaj_mapowanie;
  /// The frames of the window (the main map, the points tab, the parcel list).
  rejestr_ramek* ramki = nullptr;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void dodaj_warstwy_robocze();
  void pokaz_legende();
  void odznacz_wszystko();
  void gisMouseDown(QMouseEvent* e);
  void gisMouseMove(QMouseEvent* e, kit::gis::point p);
  void gisMouseUp(QMouseEvent* e);
  bool m_mousedown = false;
  QPoint m_pos1, m_pos2;
  int m_radius = 0;
  bool m_tymczasowe_przesuwanie = false;
  int m_poprzedni_tryb = 0;
  usluga_mapy* mapa_glowna() const;
  /// The project's EPSG code; 0 when it has none.
  int epsg_projektu() const;
  /// A project without a system is given EPSG 2180, the main map too.
  void uklad_2180();

  kit::db::store* m_db = nullptr;
  std::unique_ptr<kit::ui::table_model> m_model;
};

/// The hosts of the download services from the program's settings file (dirak5.ini
/// [Pobieranie]: emuia the address register's WFS, katalog the national catalogue of services,
/// prg the boundary register's WFS); an address that is no http(s) one keeps the default.
void ustaw_adresy_pobierania(const std::filesystem::path& dirak5_ini);

/// Declares the tab "Usługi pobierania" ("tab_wfs"), registers "fwfs" in it and makes it the engine of the main map's control-point
/// download (the map and the points tab refreshed after it); nullptr when the window has no
/// such tab. Part of dodaj_ramke_punktow.
Tpkt_wms_frame* dodaj_ramke_uslug_pobierania(rejestr_ramek& ramki);

}  // namespace dira
