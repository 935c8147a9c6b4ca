#pragma once
// The map frame's widgets: the viewer, the legend and its panel, the bars and their buttons and
// menus. They are the map's own - its controllers in map/ui (the layer panel, the editing bar,
// printing, the backgrounds) and the shell's layout of the map reach them here, through
// Tgis_frame::widgety(); every other window takes the map service (map/usluga_mapy.h), and
// tests/uklad keeps this header to map/ui, the shell and tests.

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolBar;
class QWidget;

namespace kit::gis {
class legend;
class viewer;
}  // namespace kit::gis

namespace dira {

struct widgety_mapy {
  kit::gis::viewer* GIS = nullptr;
  kit::gis::legend* GIS_ControlLegend1 = nullptr;
  QWidget* Panel1 = nullptr;  ///< the legend's panel
  // The navigation bar and its tools.
  QToolBar* bar_dodi = nullptr;
  QAction *btn_dodi_select = nullptr, *btn_dodi_move = nullptr, *btn_dodi_zoom_area = nullptr,
          *btn_dodi_zoom_in = nullptr, *btn_dodi_zoom_out = nullptr, *btn_dodi_zoom_all = nullptr;
  QMenu* pop_select = nullptr;
  QComboBox* cx_skala = nullptr;
  QLabel* btn_dodi_xy = nullptr;  ///< the cursor's coordinates, northing first
  // The object tools' bar and the drawing's own row.
  QToolBar* bar_narz = nullptr;
  QToolBar* bar_rys = nullptr;
  QAction *btn_move = nullptr, *btn_scale = nullptr, *btn_rotate = nullptr;
  QAction *btn_draw_line = nullptr, *btn_draw_poly = nullptr, *btn_draw_rect = nullptr, *btn_circle = nullptr,
          *btn_arc = nullptr;
  QComboBox* cx_akt_layer = nullptr;  ///< the layer new drawings go to
  QSpinBox* cx_edt_snap_value = nullptr;
  // The click tools and the offsets bar.
  QAction *btn_text = nullptr, *btn_tool_etyk = nullptr, *btn_image = nullptr, *btn_orto = nullptr,
          *btn_point = nullptr;
  QAction *mnu_usl_sieciowe = nullptr, *mnu_us_pkt_wys = nullptr, *mnu_us_uldk = nullptr;
  QToolBar* bar_orto = nullptr;
  QLineEdit *cx_orto_odx = nullptr, *cx_orto_ody = nullptr, *cx_orto_dox = nullptr, *cx_orto_doy = nullptr;
  // The undo, redo and style menus.
  QMenu *pop_undo = nullptr, *pop_redo = nullptr, *pop_styl = nullptr;
};

}  // namespace dira
