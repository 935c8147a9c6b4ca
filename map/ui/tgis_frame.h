#pragma once
// The map frame: the viewer of the map kit with its legend, over the map of one project (the main
// map or an atlas sheet). The logic lives in mapa_projektu; the frame adds the widgets, the
// settings of opcje.ini, the undo menus and the style menu, and serves the other subsystems
// through usluga_mapy (map/usluga_mapy.h), the helpers of common/ through mapa_uslugi.

#include "kit/db/store.h"

#include <QImage>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>

#include "kit/gis/ui/legend.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/droga_klikniecia.h"
#include "map/mapa_projektu.h"
#include "map/narzedzia_klik.h"
#include "map_service/naprawa.h"
#include "map/narzedzia.h"
#include "map/przeksztalcenia.h"
#include "map/rysowanie.h"
#include "map/style_zestawy.h"
#include "map_service/usluga_sceny.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QToolBar;

namespace dira {

class edycja_mapy;
struct widgety_mapy;

/// What a map frame serves: the main map (or a comparison map: with its legend, and the first
/// one becomes the map of common/mapa_uslugi.h), or an atlas sheet's map (no legend).
enum class tryb_mapy { glowna, atlas };

/// What the window around a map frame lends it, handed in once (Tgis_frame::zarejestruj); every
/// part may stay unset.
struct powloka_mapy {
  /// The window's no-project message.
  std::function<void()> brak_projektu;
  /// The confirmation before objects are moved, scaled or rotated, a layer replaced or removed
  /// (unset: a question box).
  std::function<bool(const QString& pytanie)> pytanie;
  /// Opens the object editor on an object of the map: a double click on a shape, or "Edytuj
  /// obiekt" of the bar for the object last clicked.
  std::function<void(int64_t id_obj)> edytuj_obiekt;
  /// Opens the object editor on an object drawn on a register layer, not yet stored; the row id
  /// once the editor stored it, 0 when it did not. Unset: such drawings are not stored.
  std::function<int64_t(const kit::db::record& obiekt)> nowy_obiekt_rejestrowy;
  /// The bar's "Geometria obiektu": the coordinate editor of the object last clicked (0: none,
  /// so that a new one can be drawn by coordinates).
  std::function<void(int64_t id_obj)> geometria_obiektu;
  /// The layers the label tool labels, each name followed by "|": the window's list, kept with
  /// its options (unset: the frame's own, for as long as it lives).
  std::string* warstwy_do_etykiet = nullptr;
};

/// The style folders of the running program (its data folders, common/katalogi.h).
miejsca_stylow miejsca_stylow_programu();

class Tgis_frame : public QWidget, public usluga_sceny {
  Q_OBJECT

 public:
  using klikniety_ksztalt = dira::klikniety_ksztalt;

  explicit Tgis_frame(QWidget* parent = nullptr);
  ~Tgis_frame() override;

  /// Prepares the frame for a project client and a working mode.
  void init(kit::db::store* db, tryb_mapy tryb = tryb_mapy::glowna);
  void init2() {}

  mapa_projektu& mapa() { return *m_mapa; }
  /// Takes what the window lends the map, in place of what it lent before.
  void zarejestruj(powloka_mapy p);
  const powloka_mapy& powloka() const { return m_powloka; }
  /// The label tool's layers (the window's list when it lent one).
  std::string& warstwy_do_etykiet() { return m_powloka.warstwy_do_etykiet ? *m_powloka.warstwy_do_etykiet : m_warstwy_do_etykiet; }
  /// The frame's widgets, for the map's own controllers and the shell's layout of the map
  /// (map/ui/widgety_mapy.h); other windows take the map service.
  widgety_mapy widgety() const;

  tryb_mapy tryb_pracy = tryb_mapy::glowna;
  bool open_map_progress = true;
  bool open_map_GUI = true;
  bool baza_zewnetrzna = false;
  Tgis_tool_set gis_tool{Tgis_tool::gtSelect};
  bool v_egib = true, v_bdot = true, v_gesut = true;
  /// Where style sets are looked for (the program's folders by default).
  miejsca_stylow style = miejsca_stylow_programu();

  // --- map operations ---
  void wczytaj_mape(kit::db::store* db, int dodi);
  void wczytaj_stylizacje(const std::string& naz, int id_styl, bool read_from_serwer, const QString& layer);
  void save_opc();
  void extent_do_wektora();
  /// Rebuilds the legend's groups from the map's, and widens the legend to the names it lists.
  void odswiez_legende() override;

  // --- the map service (map_service/usluga_mapy.h) over the viewer and the project's map ---
  /// The viewer's map, for the map's own controllers and tests; other windows take the service.
  using usluga_sceny::scena;
  void refresh_layer(std::string_view layer, int colour) override;
  void refresh_one_obj(int64_t id) override;
  void styl_warstwy(std::string_view layer) override;
  void przerysuj() override;
  kit::gis::layer* dodaj_warstwe(std::unique_ptr<kit::gis::layer> l) override;
  kit::gis::vector_layer* nowa_warstwa(const QString& nazwa, int kolor) override { return m_mapa->make_layer(nazwa, kolor); }
  bool usun_warstwe(const QString& nazwa) override { return m_mapa->usun_warstwe(nazwa); }
  void wczytaj_styl(const std::string& zestaw, const QString& warstwa = {}) override {
    wczytaj_stylizacje(zestaw, 0, false, warstwa);
  }
  void zatrzymaj_rysowanie() override;
  void zablokuj() override;
  void odblokuj() override;
  int nr_mapy() const override { return m_mapa->dodi_map; }
  void przerysuj_zaznaczenie() override;
  std::optional<klikniety_ksztalt> klikniety() const override { return last_click_shp; }
  int64_t ostatni_obiekt() const override { return last_id_selected; }
  void ustaw_ostatni(int64_t id) override { last_id_selected = id; }
  QString sasiedzi_dzialki(int64_t id) override { return m_mapa->get_dz_sas(id); }
  kit::gis::extent widok() const override;
  void pokaz_zasieg(const kit::gis::extent& e) override;
  void wysrodkuj(const kit::gis::point& p) override;
  double powiekszenie() const override;
  void ustaw_powiekszenie(double zoom) override;
  int uklad_epsg() const override;
  void ustaw_uklad(int epsg) override;
  bool umiesc_obraz(const QString& plik) override;
  std::unique_ptr<mapa_innego_projektu> wczytaj_inny_projekt(kit::gis::map& scena, const kontekst& k,
                                                             const std::filesystem::path& plik,
                                                             std::string* blad_stylu) override;
  QObject* obiekt_mapy() override { return this; }
  void po_wskazaniu(QObject* odbiorca, std::function<void(int64_t id)> co) override;
  void po_przywroceniu(QObject* odbiorca, std::function<void(const QStringList& klasy)> co) override;

  // --- tools and navigation ---
  /// Brings the viewer's mode and the tool buttons into line with gis_tool; false (and
  /// brak_projektu called) without a project.
  bool ustaw_tool();
  void btn_dodi_selectClick();
  void btn_dodi_moveClick();
  void btn_dodi_zoom_areaClick();
  void btn_dodi_zoom_inClick();
  void btn_dodi_zoom_outClick();
  void btn_dodi_zoom_allClick();
  /// The selection menu of the select button: a click, a rectangle or a circle, each with the
  /// move of a picked label.
  void mnu_select1Click();
  void mnu_select_rectClick();
  void mnu_selectEllClick();
  /// The object tools: move, scale and rotate the selected objects by a drag.
  void btn_moveClick();
  void btn_scaleClick();
  void btn_rotateClick();
  /// The drawing tools: a line or polygon by clicks (Enter stores it, Esc drops it), a rectangle
  /// by two corners, a circle by its centre and a point of it, an arc by three points.
  void btn_draw_lineClick();
  void btn_draw_polyClick();
  void btn_draw_rectClick();
  void btn_circleClick();
  void btn_arcClick();
  /// Stores the finished drawing as a new object of the active layer and selects it.
  void add_draw_obj();
  /// The object editor for the last selected object (the bar's "Edytuj obiekt", Enter).
  void btn_edit_atrClick();
  /// Refills the active-layer box with the layers shown in the legend.
  void layers_do_akt_combo();
  /// The look of new drawings besides their layer (line style, width in mm, colour).
  styl_rysowania styl_rys;
  /// The editing tools: vertex editing and its bar, deleting, selection by intersection, buffer.
  edycja_mapy* edycja = nullptr;

  // --- click tools (tgis_frame_klik.cpp) ---
  /// "Tekst": the label dialog, then the text goes where the map is clicked.
  void btn_textClick();
  /// "Etykieta": the layers whose objects are labelled, then the labels of the objects under
  /// each click.
  void btn_tool_etykClick();
  /// "Obraz": a picture file, then the rectangle whose top edge and width it takes.
  void btn_imageClick();
  /// "Domiary": the first two clicks give the base line, every later one the offsets of a point.
  void btn_ortoClick();
  /// "Punkt": a survey point at each click.
  void btn_pointClick();
  /// The web-service tools: a point with the terrain height, the parcel under the click.
  void mnu_us_pkt_wysClick();
  void mnu_us_uldkClick();
  /// Shows the web-service tools by the account's right.
  void uslugi_sieciowe(bool prawo);
  /// The signed-in account's rights, read from the account server at each map load.
  prawa_konta prawa;
  /// Stores the text of `napis` / the labels of the objects at ptg_start.
  void wstaw_text();
  void wstaw_etyk();
  /// Where the terrain heights and the parcels by a click are asked.
  std::string adres_nmt, adres_uldk;
  /// The text the text tool places.
  napis_t napis;
  /// The picture the picture tool places and its file.
  QImage obraz_wstawiany;
  QString plik_obrazu;
  // --- labels (tgis_frame_etykiety.cpp) ---
  /// A double click at a screen point on a label, or on a point showing one: the label dialog
  /// over its row, then the row and its leader line written as one undo group. True when the
  /// click was on a label (whether or not it was changed).
  bool etykieta_pod(QPointF ekran);
  /// "Wstaw czołówki": the settings dialog, then the lengths along the sides of the line and area
  /// objects selected on the map (1) or of the parcels marked in the parcel list (2), as one undo
  /// group on their own label layer.
  void wstaw_czolowki(int typ_cz);
  /// The objects that get heads: the selected lines and areas of the active layers listed in the
  /// legend (1), the parcels marked in the parcel list that the map shows (2).
  std::vector<int64_t> obiekty_czolowek(int typ_cz);
  /// Moves the layer selected in the legend one place up or down.
  void mnu_leg_przes(bool w_gore);

  // --- menus ---
  /// Fills the undo (0) or redo (1) menu with the newest groups of this map.
  void pop_undoPopup(QMenu* menu, int rodzaj);
  /// Fills the style menu: the sets of the server, the three grey switches, the style manager.
  void pop_stylPopup(QMenu* menu);
  /// "Zarządzanie stylami" of the style menu (the style manager, set by the layer panel).
  std::function<void()> btn_styl_manager;

  // --- picking ---
  std::optional<klikniety_ksztalt> last_click_shp;
  /// The id of the object last shown.
  int64_t last_id_selected = 0;
  /// A click in select mode at a screen point (Ctrl adds to the selection): the shapes under it
  /// in their order, the selection they make and the click road of the chosen one. Returns the
  /// chosen shape's object id (0 for a shape without one); nothing when the click chose none.
  std::optional<int64_t> wybierz_w_punkcie(QPointF ekran, bool ctrl = false);

  /// Repairs the shape's topology and writes the repaired geometry into its object; true when
  /// something was repaired. The bar's "Popraw topologię" does it for the shape last clicked.
  /// Repairs the shape (a layer shape) and writes it into its object as a new version.
  wynik_naprawy fix_shp(kit::gis::shape& shp);
  /// Clears the selection of every vector layer.
  void deselect_all();
  /// The object to edit under a point of the viewer: the first object in the click's order that
  /// is no label, leader line or redaction drawing; 0 when none.
  int64_t obiekt_pod(QPointF ekran);

 Q_SIGNALS:
  /// A click picked a shape (or a drawing made a new one); its object id (field id_obj, 0 when
  /// it has none). The panels hear of it on the click road (`panele`), not here.
  void obiekt_wskazany(qint64 id);
  /// An undo or redo group was restored; the classes (layers) of the objects it touched. Lists
  /// that show those objects reload.
  void przywrocono(const QStringList& klasy);

 private:
  // --- the widgets (widgety(), map/ui/widgety_mapy.h) ---
  kit::gis::viewer* GIS = nullptr;
  kit::gis::legend* GIS_ControlLegend1 = nullptr;
  QWidget* Panel1 = nullptr;
  QToolBar* bar_dodi = nullptr;
  /// The bar of the tools that change objects: move, scale, rotate, drawing, undo, vertices and
  /// delete.
  QToolBar* bar_narz = nullptr;
  /// The drawing's own row, short enough to be seen whole: undo and redo, the vertex edit and the
  /// delete, the active layer and the snapping range. The cursor's coordinates and the drawing's
  /// length/area read-out have a status line under the map.
  QToolBar* bar_rys = nullptr;
  QAction* btn_dodi_select = nullptr;
  QAction* btn_dodi_move = nullptr;
  QAction* btn_dodi_zoom_area = nullptr;
  QAction* btn_dodi_zoom_in = nullptr;
  QAction* btn_dodi_zoom_out = nullptr;
  QAction* btn_dodi_zoom_all = nullptr;
  QAction* btn_move = nullptr;
  QAction* btn_scale = nullptr;
  QAction* btn_rotate = nullptr;
  QAction* btn_draw_line = nullptr;
  QAction* btn_draw_poly = nullptr;
  QAction* btn_draw_rect = nullptr;
  QAction* btn_circle = nullptr;
  QAction* btn_arc = nullptr;
  QMenu* pop_select = nullptr;
  /// The layer new drawings go to ("" : the notes layer).
  QComboBox* cx_akt_layer = nullptr;
  /// The range of snapping in pixels.
  QSpinBox* cx_edt_snap_value = nullptr;
  /// The map scale: shows the viewer's, sets the one typed or chosen.
  QComboBox* cx_skala = nullptr;
  /// The cursor's coordinates, northing first.
  QLabel* btn_dodi_xy = nullptr;
  QAction* btn_text = nullptr;
  QAction* btn_tool_etyk = nullptr;
  QAction* btn_image = nullptr;
  QAction* btn_orto = nullptr;
  QAction* btn_point = nullptr;
  QAction* mnu_usl_sieciowe = nullptr;
  QAction* mnu_us_pkt_wys = nullptr;
  QAction* mnu_us_uldk = nullptr;
  /// The offsets bar: the base line's "from" and "to" points (northing, easting).
  QToolBar* bar_orto = nullptr;
  QLineEdit *cx_orto_odx = nullptr, *cx_orto_ody = nullptr, *cx_orto_dox = nullptr, *cx_orto_doy = nullptr;
  QMenu* pop_undo = nullptr;
  QMenu* pop_redo = nullptr;
  QMenu* pop_styl = nullptr;
  void undoClick(int64_t undo_id);
  void zbuduj_pasek();
  void poszerz_legende();
  void GISMouseDown(QMouseEvent* e);
  void GISMouseMove(QMouseEvent* e);
  void GISMouseUp(QMouseEvent* e);
  void GISDblClick(QMouseEvent* e);
  void narzedzie(Tgis_tool_set t);
  /// The transform drag: the outline of the selected shapes under the press, its preview, and
  /// the confirmed change of the objects.
  void transform_start(QPointF ekran);
  void transform_przesun(QPointF ekran);
  void transform_koniec(QPointF ekran);
  void pokaz_rysunek();
  void porzuc_rysunek();
  void klik_wybor(QMouseEvent* e);
  std::vector<QString> warstwy_snap() const;
  void GISMouseWheel(QWheelEvent* e);
  void GISKeyDown(QKeyEvent* e);
  void GISKeyUp(QKeyEvent* e);
  void zbuduj_narzedzia_klik();
  /// A press of the point and parcel tools (any button); true when it took the press.
  bool klik_uslugi(QMouseEvent* e);
  /// A left press of the offsets, text and label tools at `pos`; true when it took the press.
  bool klik_narzedzia(QPointF pos);
  void zapisano_nowe(const std::vector<QString>& warstwy, const std::vector<int64_t>& nowe);
  powloka_mapy m_powloka;
  std::string m_warstwy_do_etykiet;
  void pokaz_baze_domiarow();
  void pokaz_skale();
  /// The viewer's mode before a temporary pan with the right or middle button.
  kit::gis::viewer::mode last_viewer_mode = kit::gis::viewer::mode::select;
  int m_kolko = 0;  ///< wheel turn not yet made into zoom steps

  kit::db::store* m_db = nullptr;
  std::unique_ptr<mapa_projektu> m_mapa;
  QPointF m_wcisniety;  // where the left button went down
  // The tool state between press, moves and release.
  bool GIS_mousedown = false, GIS_move = false, byl_double_click = false, transforming = false;
  QPoint oldPos1, oldPos2;
  int oldRadius = 0;
  kit::gis::point ptg_start, ptg_end;
  /// The points of a drawing of the rectangle, circle or arc tools; drawing while set.
  std::optional<std::vector<kit::gis::point>> sDraw;
  /// The transform drag under way: its start, the previous pixel and map point, the outline.
  struct przeciaganie {
    QPoint start;
    kit::gis::point prev_ptg;
    QPoint prev;
    std::vector<std::unique_ptr<kit::gis::shape>> kontur;
    bool etykieta = false;  // one label point: moved without a question
  };
  std::optional<przeciaganie> m_przeciaganie;
  QSplitter* m_split = nullptr;
};

}  // namespace dira
