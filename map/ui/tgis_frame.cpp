#include "map/ui/tgis_frame.h"
#include "map/ui/obraz_z_pliku.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <tuple>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/db/rest.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "kit/ui/tool_bar.h"
#include "map/cofnij_lista.h"
#include "map/narzedzia_klik.h"
#include "map_service/obraz_mapy.h"
#include "map/obrazy.h"
#include "map/style_zestawy.h"
#include "map/wybor.h"
#include "map_service/warstwy_pomoc.h"
#include "map/ui/druk_mapy_ui.h"
#include "map/ui/edycja_mapy.h"
#include "map/ui/podklady_ui.h"
#include "map/ui/warstwy_panel.h"
#include "map/ui/wlasciciele_dlg.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;

miejsca_stylow miejsca_stylow_programu() {
  namespace fs = std::filesystem;
  return {fs::path(dir_user) / "styl", fs::path(dir_dane) / "style", fs::path(dir_docs), fs::path(dir_user)};
}

Tgis_frame::Tgis_frame(QWidget* parent) : QWidget(parent) {
  GIS = new gis::viewer(this);
  ustaw_scene(GIS->scene());
  Panel1 = new QWidget(this);
  GIS_ControlLegend1 = new gis::legend(Panel1);
  auto* pl = new QHBoxLayout(Panel1);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(GIS_ControlLegend1);
  m_split = new QSplitter(this);
  m_split->addWidget(Panel1);
  m_split->addWidget(GIS);
  m_split->setStretchFactor(1, 1);
  zbuduj_pasek();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_dodi);
  l->addWidget(bar_narz);
  l->addWidget(bar_rys);
  l->addWidget(m_split, 1);

  // The kit's viewer leaves wheel, keys and temporary pans to the frame.
  connect(GIS, &gis::viewer::mouse_down, this, [this](QMouseEvent* e, gis::point) { GISMouseDown(e); });
  connect(GIS, &gis::viewer::mouse_up, this, [this](QMouseEvent* e, gis::point) { GISMouseUp(e); });
  connect(GIS, &gis::viewer::wheel, this, [this](QWheelEvent* e, gis::point) { GISMouseWheel(e); });
  connect(GIS, &gis::viewer::key_down, this, [this](QKeyEvent* e) { GISKeyDown(e); });
  connect(GIS, &gis::viewer::visible_extent_changed, this, [this] { pokaz_skale(); });

  m_mapa = std::make_unique<mapa_projektu>(GIS->scene());
  m_mapa->na_ladowanie = [this](bool start) {
    if (start) {
      GIS_ControlLegend1->detach();
      GIS->tag = 1;
      GIS->lock();
    } else {
      GIS->unlock();
      GIS->tag = 0;
    }
  };
  m_mapa->styl_warstwy = [this](const QString& n) { wczytaj_stylizacje("Dira", 0, false, n); };

  pop_undo = new QMenu(this);
  pop_redo = new QMenu(this);
  pop_styl = new QMenu(this);
  connect(pop_undo, &QMenu::aboutToShow, this, [this] { pop_undoPopup(pop_undo, undo_cofnij); });
  connect(pop_redo, &QMenu::aboutToShow, this, [this] { pop_undoPopup(pop_redo, undo_ponow); });
  connect(pop_styl, &QMenu::aboutToShow, this, [this] { pop_stylPopup(pop_styl); });
  // The undo and redo lists of this map, each a menu of the newest operations, open the drawing's
  // row, where a narrow panel keeps them seen.
  QAction* pierwsza = bar_rys->actions().value(0);
  for (auto [tekst, podpowiedz, menu] : {std::tuple{"Cofnij", "Cofnij operację na obiektach mapy", pop_undo},
                                         std::tuple{"Ponów", "Ponów cofniętą operację", pop_redo}}) {
    auto* a = new QAction(QString::fromUtf8(tekst), bar_rys);
    a->setToolTip(QString::fromUtf8(podpowiedz));
    a->setMenu(menu);
    bar_rys->insertAction(pierwsza, a);
    if (auto* b = qobject_cast<QToolButton*>(bar_rys->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
  }
  bar_rys->insertSeparator(pierwsza);

  connect(GIS, &gis::viewer::mouse_move, this, [this](QMouseEvent* e, gis::point) { GISMouseMove(e); });
  connect(GIS, &gis::viewer::double_click, this, [this](QMouseEvent* e, gis::point) { GISDblClick(e); });
  bar_dodi->addSeparator();
  auto* edytuj = bar_dodi->addAction(QStringLiteral("Edytuj obiekt"));
  edytuj->setToolTip(QStringLiteral("Edycja obiektu GML wskazanego na mapie (także dwuklik na obiekcie)"));
  connect(edytuj, &QAction::triggered, this, &Tgis_frame::btn_edit_atrClick);
  auto* geometria = bar_dodi->addAction(QStringLiteral("Geometria obiektu"));
  geometria->setToolTip(QString::fromUtf8("Pokaż współrzędne wybranego obiektu"));
  connect(geometria, &QAction::triggered, this, [this] {
    if (m_powloka.geometria_obiektu && m_db) m_powloka.geometria_obiektu(last_id_selected);
  });
  // The sets the program ships, listed afresh at each opening.
  auto* menu_stylow = new QMenu(this);
  auto* style = kit::ui::add_menu_button(bar_dodi, QStringLiteral("Style"), menu_stylow);
  style->setToolTip(QStringLiteral("Stylizacja mapy"));
  style->setObjectName(QStringLiteral("btn_dodi_styl"));
  connect(menu_stylow, &QMenu::aboutToShow, this, [this, menu = menu_stylow] {
    menu->clear();
    for (const auto& n : wpisy_folderu_stylow(miejsca_stylow_programu().zestawy))
      connect(menu->addAction(QString::fromStdString(n)), &QAction::triggered, this, [this, n] {
        wczytaj_stylizacje(n, 0, true, {});
        m_mapa->wszystkie_style_wybrane();
        save_opc();
      });
  });
  auto* topologia = bar_dodi->addAction(QString::fromUtf8("Popraw topologię"));
  topologia->setToolTip(QString::fromUtf8("Sprawdź i popraw topologię dla zaznaczonego obiektu"));
  connect(topologia, &QAction::triggered, this, [this] {
    if (!m_db || !last_click_shp) return;
    auto* l = GIS->scene().get(last_click_shp->warstwa);
    auto* s = l && l->is_vector() ? static_cast<gis::vector_layer*>(l)->get_shape(last_click_shp->uid) : nullptr;
    if (!s) return;
    const auto w = fix_shp(*s);
    if (w.zmieniony > 0) {
      toast(msg_obiekt_zmieniony_mapa);
      m_mapa->refresh_one_obj(w.zmieniony);
      GIS->invalidate_whole_map();
      return;
    }
    toast(!w.ok                  ? "Nie udało się zapisać naprawionych obiektów w projekcie. Projekt i mapa pozostały bez zmian."
          : w.naprawione.empty() ? "Obiekt nie ma błędów topologicznych"
                                 : "Błędy w topologii obiektu zostały poprawione.");
  });
  dodaj_druk_mapy(*this);
  dodaj_podklady(*this);
  zbuduj_narzedzia_klik();
  edycja = new edycja_mapy(*this);
  static_cast<QVBoxLayout*>(layout())->addWidget(edycja->bar_edt);
  // The cursor's coordinates and the drawing's length and area in a line of their own under the
  // map: never behind a bar's arrow, and a long read-out does not widen the panel.
  auto* stan = new QWidget(this);
  stan->setObjectName(QStringLiteral("pasek_stanu_mapy"));
  auto* sl = new QHBoxLayout(stan);
  sl->setContentsMargins(6, 1, 6, 1);
  btn_dodi_xy = new QLabel(stan);
  btn_dodi_xy->setToolTip(QString::fromUtf8("Współrzędne kursora"));
  btn_dodi_xy->setMinimumWidth(btn_dodi_xy->fontMetrics().horizontalAdvance(QStringLiteral("X: 5555555.55  Y: 5555555.55")));
  edycja->cx_pom->setParent(stan);
  edycja->cx_pom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  sl->addWidget(btn_dodi_xy);
  sl->addWidget(edycja->cx_pom, 1);
  static_cast<QVBoxLayout*>(layout())->addWidget(stan);
  dodaj_panel_warstw(*this);
  dodaj_warstwe_osob(*this);
}

wynik_naprawy Tgis_frame::fix_shp(gis::shape& shp) {
  GIS->stop_render();
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  auto* warstwa = dynamic_cast<gis::vector_layer*>(shp.layer());
  if (!warstwa) return {};
  auto w = napraw_ksztalt(kk, *warstwa, shp, &m_mapa->odczyty());
  if (!w.naprawione.empty()) GIS->invalidate_whole_map();
  return w;
}

void Tgis_frame::deselect_all() {
  GIS->stop_render();
  dira::odznacz_wszystko(GIS->scene());
  GIS->invalidate_selection();
}

int64_t Tgis_frame::obiekt_pod(QPointF ekran) {
  GIS->stop_render();
  // The click's order; labels, leader lines and redaction drawings are no objects to edit.
  for (const auto& k : kandydaci(GIS->scene(), GIS->screen_to_map(ekran), GIS->pixels_to_units(5),
                                 GIS->scale_denominator())) {
    const QString n = k.warstwa->name.toUpper();
    if (n.startsWith(QLatin1String("ETYKIETA")) || n.startsWith(QLatin1String("ODNOSNIK")) ||
        wiersz_redakcji(n.toStdString()) || war_systemowa(k.warstwa->name.toStdString()))
      continue;
    if (const int64_t id = var_int(k.ksztalt->get_field("id_obj")); id > 0) return id;
  }
  return 0;
}

void Tgis_frame::zarejestruj(powloka_mapy p) { m_powloka = std::move(p); }

bool Tgis_frame::umiesc_obraz(const QString& plik) { return wstaw_obraz_z_pliku(*this, plik); }

gis::layer* Tgis_frame::dodaj_warstwe(std::unique_ptr<gis::layer> l) {
  m_mapa->usun_warstwe(l->name);
  return GIS->scene().add(std::move(l));
}

namespace {

/// Another project's map over a scene of its window: the project's map and its layers, which
/// go with it (their paint hook is the project map's).
class mapa_obca final : public mapa_innego_projektu {
 public:
  explicit mapa_obca(gis::map& scena) : m_scena(scena), m_mapa(scena) {}
  ~mapa_obca() override { m_scena.close(); }
  mapa_projektu& mapa() { return m_mapa; }

 private:
  gis::map& m_scena;
  mapa_projektu m_mapa;
};

}  // namespace

std::unique_ptr<mapa_innego_projektu> Tgis_frame::wczytaj_inny_projekt(gis::map& scena, const kontekst& k,
                                                                       const std::filesystem::path& plik,
                                                                       std::string* blad_stylu) {
  auto m = std::make_unique<mapa_obca>(scena);
  m->mapa().plik_projektu = plik;
  m->mapa().wczytaj_mape(k, 0);
  if (auto blad = dira::wczytaj_stylizacje(k, m->mapa(), "Dira", 0, false, {}, miejsca_stylow_programu()); blad && blad_stylu)
    *blad_stylu = *blad;
  return m;
}

widgety_mapy Tgis_frame::widgety() const {
  widgety_mapy w;
  w.GIS = GIS;
  w.GIS_ControlLegend1 = GIS_ControlLegend1;
  w.Panel1 = Panel1;
  w.bar_dodi = bar_dodi;
  w.btn_dodi_select = btn_dodi_select;
  w.btn_dodi_move = btn_dodi_move;
  w.btn_dodi_zoom_area = btn_dodi_zoom_area;
  w.btn_dodi_zoom_in = btn_dodi_zoom_in;
  w.btn_dodi_zoom_out = btn_dodi_zoom_out;
  w.btn_dodi_zoom_all = btn_dodi_zoom_all;
  w.pop_select = pop_select;
  w.cx_skala = cx_skala;
  w.btn_dodi_xy = btn_dodi_xy;
  w.bar_narz = bar_narz;
  w.bar_rys = bar_rys;
  w.btn_move = btn_move;
  w.btn_scale = btn_scale;
  w.btn_rotate = btn_rotate;
  w.btn_draw_line = btn_draw_line;
  w.btn_draw_poly = btn_draw_poly;
  w.btn_draw_rect = btn_draw_rect;
  w.btn_circle = btn_circle;
  w.btn_arc = btn_arc;
  w.cx_akt_layer = cx_akt_layer;
  w.cx_edt_snap_value = cx_edt_snap_value;
  w.btn_text = btn_text;
  w.btn_tool_etyk = btn_tool_etyk;
  w.btn_image = btn_image;
  w.btn_orto = btn_orto;
  w.btn_point = btn_point;
  w.mnu_usl_sieciowe = mnu_usl_sieciowe;
  w.mnu_us_pkt_wys = mnu_us_pkt_wys;
  w.mnu_us_uldk = mnu_us_uldk;
  w.bar_orto = bar_orto;
  w.cx_orto_odx = cx_orto_odx;
  w.cx_orto_ody = cx_orto_ody;
  w.cx_orto_dox = cx_orto_dox;
  w.cx_orto_doy = cx_orto_doy;
  w.pop_undo = pop_undo;
  w.pop_redo = pop_redo;
  w.pop_styl = pop_styl;
  return w;
}

void Tgis_frame::przerysuj() { GIS->invalidate_whole_map(); }
void Tgis_frame::przerysuj_zaznaczenie() { GIS->invalidate_selection(); }
void Tgis_frame::zatrzymaj_rysowanie() { GIS->stop_render(); }
void Tgis_frame::zablokuj() { GIS->lock(); }
void Tgis_frame::odblokuj() { GIS->unlock(); }
gis::extent Tgis_frame::widok() const { return GIS->visible_extent(); }
void Tgis_frame::pokaz_zasieg(const gis::extent& e) { GIS->set_visible_extent(e); }
void Tgis_frame::wysrodkuj(const gis::point& p) { GIS->center_on(p); }
double Tgis_frame::powiekszenie() const { return GIS->zoom(); }
void Tgis_frame::ustaw_powiekszenie(double zoom) { GIS->set_zoom(zoom); }
int Tgis_frame::uklad_epsg() const { return GIS->coord_system_epsg(); }
void Tgis_frame::ustaw_uklad(int epsg) { GIS->set_coord_system(epsg); }

void Tgis_frame::po_wskazaniu(QObject* odbiorca, std::function<void(int64_t id)> co) {
  connect(this, &Tgis_frame::obiekt_wskazany, odbiorca, [co = std::move(co)](qint64 id) { co(id); });
}

void Tgis_frame::po_przywroceniu(QObject* odbiorca, std::function<void(const QStringList& klasy)> co) {
  connect(this, &Tgis_frame::przywrocono, odbiorca, std::move(co));
}

Tgis_frame::~Tgis_frame() {
  if (dira::mapa() == static_cast<mapa_uslugi*>(this)) ustaw_mapa(nullptr);
  // The viewer (a child widget) outlives m_mapa, whose paint hooks a running render calls:
  // hold renders off before the project map goes.
  if (GIS) GIS->lock();
}

void Tgis_frame::init(kit::db::store* db, tryb_mapy tryb) {
  tryb_pracy = tryb;
  m_db = db;
  m_mapa->db_map = db;
  m_mapa->dodi_map = 0;
  baza_zewnetrzna = false;
  open_map_progress = true;
  open_map_GUI = true;
  gis_tool = Tgis_tool_set{Tgis_tool::gtSelect};
  const auto ini = kit::io::ini_file::load(std::filesystem::path(dir_user) / "opcje.ini");
  GIS_ControlLegend1->set_font_size(std::max(8, ini.read_int("Wyglad", "legenda_fs", 8)));
  const int w = ini.read_int("Wyglad", "legenda_w", Panel1->width());
  m_split->setSizes({w, std::max(100, width() - w)});
  Panel1->setVisible(ini.read_bool("Wyglad", "legenda", true) && tryb == tryb_mapy::glowna);
  const bool tiled = ini.read_bool("Wyglad", "tiledpaint", false);
  GIS->set_tiled_paint(tiled);
  if (tiled) GIS->set_delayed_update(0);
  GIS->set_mode_button(Qt::LeftButton);
  ustaw_tool();
  // The main map serves the helpers of common/.
  if (tryb == tryb_mapy::glowna && !dira::mapa()) ustaw_mapa(this);
}

void Tgis_frame::wczytaj_mape(kit::db::store* db, int dodi) {
  klepsydra k;
  // The shapes go with the old map.
  last_click_shp.reset();
  m_db = db;
  kontekst k_mapy = session();
  k_mapy.Database = db;
  k_mapy.opcje = &opcje_sesji();  // the options of the project the frame opens
  // The rights come first: the main service account's map lists the redaction layers.
  prawa = db ? czytaj_prawa_konta(k_mapy.db_srv) : prawa_konta{};
  m_mapa->konto_serwisowe = prawa.serwis_glowny;
  m_mapa->wczytaj_mape(k_mapy, dodi);
  if (!db) return;
  odswiez_legende();
  layers_do_akt_combo();
  uslugi_sieciowe(prawa.uslugi_sieciowe);
  if (auto* d = GIS->scene().get(u"draw")) d->params().at(0).marker.size.set_text(znacznik_przyciagania(m_mapa->snap_margin));
  if (open_map_GUI) {
    GIS_ControlLegend1->attach(GIS);
    poszerz_legende();
    if (dodi == 0)
      GIS->zoom_to_full();
    else
      extent_do_wektora();
    v_egib = opc_get_bool(opc_projekt, "v_egib", true);
    v_bdot = opc_get_bool(opc_projekt, "v_bdot", true);
    v_gesut = opc_get_bool(opc_projekt, "v_gesut", true);
    if (auto* p = panel_warstw(*this)) p->po_wczytaniu();
  }
  GIS->invalidate_whole_map();
}

void Tgis_frame::odswiez_legende() {
  GIS_ControlLegend1->clear_groups();
  for (const auto& [caption, names] : m_mapa->grupy()) {
    auto* g = GIS_ControlLegend1->create_group(caption);
    for (const auto& n : names)
      if (auto* l = GIS->scene().get(n)) GIS_ControlLegend1->add_to_group(g, l);
  }
  GIS_ControlLegend1->add_other_layers();
  GIS_ControlLegend1->refresh();
  poszerz_legende();
}

void Tgis_frame::poszerz_legende() {
  if (Panel1->isHidden() || !GIS_ControlLegend1->attached()) return;
  auto rozmiary = m_split->sizes();
  int razem = rozmiary.size() == 2 ? rozmiary[0] + rozmiary[1] : 0;
  if (razem <= 0) razem = width();
  const int obecna = rozmiary.size() == 2 && rozmiary[0] + rozmiary[1] > 0 ? rozmiary[0] : Panel1->width();
  // Wide enough for the layer names, but the map keeps most of the frame.
  const int potrzebna = std::min(GIS_ControlLegend1->names_width(), std::max(100, razem * 2 / 5));
  if (obecna >= potrzebna) return;
  m_split->setSizes({potrzebna, std::max(100, razem - potrzebna)});
}

void Tgis_frame::extent_do_wektora() {
  const auto e = m_mapa->extent_calosci();
  if (e.empty())
    GIS->zoom_to_full();
  else
    GIS->set_visible_extent(e);
}

void Tgis_frame::wczytaj_stylizacje(const std::string& naz, int id_styl, bool read_from_serwer, const QString& layer) {
  klepsydra k;
  GIS->stop_render();
  kontekst ks = session();
  ks.opcje = &opcje_sesji();
  if (auto err = dira::wczytaj_stylizacje(ks, *m_mapa, naz, id_styl, read_from_serwer, layer, style)) toast(*err);
  GIS->invalidate_whole_map();
}

void Tgis_frame::save_opc() {
  klepsydra k;
  m_mapa->folder_stylow = style.folder;
  m_mapa->save_opc(v_egib, v_bdot, v_gesut);
}

void Tgis_frame::refresh_layer(std::string_view layer, int colour) {
  GIS->stop_render();
  m_mapa->refresh_layer(QString::fromUtf8(layer.data(), static_cast<qsizetype>(layer.size())), colour);
  odswiez_legende();
}

void Tgis_frame::refresh_one_obj(int64_t id) {
  GIS->stop_render();
  m_mapa->refresh_one_obj(id);
}

void Tgis_frame::styl_warstwy(std::string_view layer) {
  wczytaj_stylizacje("Dira", 0, false, QString::fromUtf8(layer.data(), static_cast<qsizetype>(layer.size())));
}

// ---------------------------------------------------------------- tools and navigation

void Tgis_frame::zbuduj_pasek() {
  bar_dodi = new QToolBar(this);
  bar_dodi->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Short captions keep the bar within a narrow map panel; the hint says it whole.
  const auto przycisk = [this](const char* tekst, const char* podpowiedz, void (Tgis_frame::*klik)(),
                               bool przelacznik) {
    auto* a = bar_dodi->addAction(QString::fromUtf8(tekst));
    a->setToolTip(QString::fromUtf8(podpowiedz));
    a->setCheckable(przelacznik);
    connect(a, &QAction::triggered, this, [this, klik] { (this->*klik)(); });
    return a;
  };
  const auto narz = [this](const char* tekst, const char* podpowiedz, void (Tgis_frame::*klik)(), bool przelacznik) {
    auto* a = bar_narz->addAction(QString::fromUtf8(tekst));
    a->setToolTip(QString::fromUtf8(podpowiedz));
    a->setCheckable(przelacznik);
    connect(a, &QAction::triggered, this, [this, klik] { (this->*klik)(); });
    return a;
  };
  btn_dodi_select = przycisk("Wybieranie", "Wybieranie obiektów (W; menu: prostokątem, okręgiem)", &Tgis_frame::btn_dodi_selectClick, true);
  btn_dodi_move = przycisk("Przesuwanie", "Przesuwanie mapy (także środkowym lub prawym przyciskiem myszy)",
                           &Tgis_frame::btn_dodi_moveClick, true);
  btn_dodi_zoom_area = przycisk("Obszar", "Powiększ obszarem", &Tgis_frame::btn_dodi_zoom_areaClick, true);
  bar_dodi->addSeparator();
  btn_dodi_zoom_in = przycisk("+", "Powiększ (klawisz +, kółko myszy)", &Tgis_frame::btn_dodi_zoom_inClick, false);
  btn_dodi_zoom_out = przycisk("−", "Pomniejsz (klawisz -, kółko myszy)", &Tgis_frame::btn_dodi_zoom_outClick, false);
  btn_dodi_zoom_all = przycisk("Całość", "Pokaż wszystko", &Tgis_frame::btn_dodi_zoom_allClick, false);
  btn_dodi_select->setChecked(true);
  pop_select = new QMenu(this);
  connect(pop_select->addAction(QStringLiteral("Wybieranie")), &QAction::triggered, this, [this] { mnu_select1Click(); });
  connect(pop_select->addAction(QString::fromUtf8("Wybieranie prostokątem")), &QAction::triggered, this,
          [this] { mnu_select_rectClick(); });
  connect(pop_select->addAction(QString::fromUtf8("Wybieranie okręgiem")), &QAction::triggered, this,
          [this] { mnu_selectEllClick(); });
  btn_dodi_select->setMenu(pop_select);
  bar_dodi->addSeparator();
  cx_skala = new QComboBox(bar_dodi);
  cx_skala->setEditable(true);
  cx_skala->setInsertPolicy(QComboBox::NoInsert);
  cx_skala->setToolTip(QStringLiteral("Skala mapy"));
  cx_skala->addItems({"1:500", "1:1000", "1:2000", "1:5000", "1:10000", "1:25000"});
  cx_skala->setMinimumContentsLength(8);
  bar_dodi->addWidget(cx_skala);
  const auto ustaw_skale = [this](const QString& tekst) {
    if (!GIS->set_scale_text(tekst)) pokaz_skale();  // not a scale: the map's stays shown
  };
  connect(cx_skala, &QComboBox::textActivated, this, ustaw_skale);
  connect(cx_skala->lineEdit(), &QLineEdit::returnPressed, this, [this, ustaw_skale] { ustaw_skale(cx_skala->currentText()); });

  // The tools that change objects get a bar of their own, so the map panel need not be wide.
  bar_narz = new QToolBar(this);
  bar_narz->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btn_move = narz("Przesuń", "Przesuwanie wybranych obiektów (M)", &Tgis_frame::btn_moveClick, true);
  btn_scale = narz("Skaluj", "Skalowanie wybranych obiektów (S)", &Tgis_frame::btn_scaleClick, true);
  btn_rotate = narz("Obróć", "Obracanie wybranych obiektów (R)", &Tgis_frame::btn_rotateClick, true);
  bar_narz->addSeparator();
  btn_draw_line = narz("Linia", "Rysuj linię łamaną (L; Enter kończy, Esc przerywa)", &Tgis_frame::btn_draw_lineClick, true);
  btn_draw_poly = narz("Wielobok", "Rysuj wielobok (P; Enter kończy, Esc przerywa)", &Tgis_frame::btn_draw_polyClick, true);
  btn_draw_rect = narz("Prostokąt", "Rysuj prostokąt dwoma narożnikami (T)", &Tgis_frame::btn_draw_rectClick, true);
  btn_circle = narz("Okrąg", "Rysuj okrąg: środek i punkt na okręgu (O)", &Tgis_frame::btn_circleClick, true);
  btn_arc = narz("Łuk", "Rysuj łuk przez trzy punkty (A)", &Tgis_frame::btn_arcClick, true);
  bar_rys = new QToolBar(this);
  bar_rys->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar_rys->addWidget(new QLabel(QStringLiteral("Warstwa: "), bar_rys));
  cx_akt_layer = new QComboBox(bar_rys);
  cx_akt_layer->setEditable(true);
  cx_akt_layer->setInsertPolicy(QComboBox::NoInsert);
  cx_akt_layer->setToolTip(QStringLiteral("Aktywna warstwa"));
  cx_akt_layer->setMaxVisibleItems(20);
  cx_akt_layer->setMinimumContentsLength(14);
  bar_rys->addWidget(cx_akt_layer);
  connect(cx_akt_layer, &QComboBox::currentTextChanged, this, [this](const QString& t) { styl_rys.warstwa = t; });
  bar_rys->addWidget(new QLabel(QString::fromUtf8(" Przyciąganie: "), bar_rys));
  cx_edt_snap_value = new QSpinBox(bar_rys);
  cx_edt_snap_value->setRange(0, 1000);
  cx_edt_snap_value->setValue(GIS->edit().snap_margin());
  cx_edt_snap_value->setToolTip(QString::fromUtf8("Zakres przyciągania"));
  bar_rys->addWidget(cx_edt_snap_value);
  connect(cx_edt_snap_value, &QSpinBox::valueChanged, this, [this](int v) {
    const int z = zakres_przyciagania(v);
    GIS->edit().set_snap(GIS->edit().snap(), z, GIS->edit().snaps_to_intersections());
    m_mapa->snap_margin = z;
    if (auto* d = GIS->scene().get(u"draw")) d->params().at(0).marker.size.set_text(znacznik_przyciagania(z));
  });
}

void Tgis_frame::pokaz_skale() {
  if (!cx_skala) return;
  const QSignalBlocker b(cx_skala);
  cx_skala->setEditText(GIS->scene().is_empty() ? QString() : GIS->scale_text());
}

bool Tgis_frame::ustaw_tool() {
  if (!m_mapa->db_map) {
    if (m_powloka.brak_projektu) m_powloka.brak_projektu();
    return false;
  }
  // A vertex edit with changes asks whether to keep them; the tool chosen stays chosen.
  if (edycja && edycja->edycja_wierzcholkow() && !gis_tool.has(Tgis_tool::gtObjEditCorners)) {
    const auto t = gis_tool;
    edycja->end_edit_obj();
    gis_tool = t;
  }
  // A drawing not stored is dropped with every change of the tool.
  porzuc_rysunek();
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  GIS->set_band(gis::viewer::band_kind::none);
  const auto w = wyglad(gis_tool);
  const std::pair<QAction*, const char*> przyciski[] = {
      {btn_dodi_select, "btn_dodi_select"}, {btn_dodi_zoom_area, "btn_dodi_zoom_area"},
      {btn_dodi_move, "btn_dodi_move"},     {btn_move, "btn_move"},
      {btn_scale, "btn_scale"},             {btn_rotate, "btn_rotate"},
      {btn_draw_line, "btn_draw_line"},     {btn_draw_poly, "btn_draw_poly"},
      {btn_draw_rect, "btn_draw_rect"},     {btn_circle, "btn_circle"},
      {btn_arc, "btn_arc"},                 {btn_tool_etyk, "btn_tool_etyk"},
      {btn_point, "btn_point"},             {btn_orto, "btn_orto"}};
  if (bar_orto) bar_orto->setVisible(w.pasek_domiarow);
  for (auto [a, n] : przyciski)
    if (a) a->setChecked(std::find(w.wcisniete.begin(), w.wcisniete.end(), n) != w.wcisniete.end());
  using m = gis::viewer::mode;
  switch (w.tryb) {
    case tryb_narzedzia::wybor: GIS->set_mode(m::select); break;
    case tryb_narzedzia::powiekszanie: GIS->set_mode(m::zoom); break;
    case tryb_narzedzia::przesuwanie: GIS->set_mode(m::drag); break;
    case tryb_narzedzia::bez_zmiany: break;
  }
  GIS->set_mode_cursor(m::select, w.krzyz_wyboru ? QCursor(Qt::CrossCursor) : QCursor(Qt::ArrowCursor));
  if (w.krzyz_edycji) GIS->set_mode_cursor(m::edit, QCursor(Qt::CrossCursor));
  // The line and polygon tools draw with the viewer's editor on the drawing layer.
  if (gis_tool.has(Tgis_tool::gtLine) || gis_tool.has(Tgis_tool::gtPoly)) {
    std::vector<gis::vector_layer*> snap;
    for (const auto& n : warstwy_snap())
      if (auto* l = GIS->scene().get(n); l && l->is_vector()) snap.push_back(static_cast<gis::vector_layer*>(l));
    GIS->edit().set_snap_layers(std::move(snap));
    GIS->edit().set_tracking_line(true);
    GIS->set_mode(m::edit);
  }
  return true;
}

std::vector<QString> Tgis_frame::warstwy_snap() const {
  std::optional<std::string> opcja;
  if (m_db) {
    const std::string v = opc_get_str(opc_projekt, "war_snap", "\x01");
    if (v != "\x01") opcja = v;
  }
  std::vector<QString> w;
  for (const auto& n : warstwy_przyciagania(opcja)) w.push_back(QString::fromStdString(n));
  return w;
}

void Tgis_frame::narzedzie(Tgis_tool_set t) {
  gis_tool = t;
  ustaw_tool();
}

void Tgis_frame::btn_dodi_selectClick() { narzedzie({Tgis_tool::gtSelect}); }
void Tgis_frame::btn_dodi_moveClick() { narzedzie({Tgis_tool::gtMove}); }
void Tgis_frame::btn_dodi_zoom_areaClick() { narzedzie({Tgis_tool::gtZoom}); }
void Tgis_frame::mnu_select1Click() { narzedzie({Tgis_tool::gtSelect, Tgis_tool::gtObjMove}); }
void Tgis_frame::mnu_select_rectClick() { narzedzie({Tgis_tool::gtSelectRect, Tgis_tool::gtObjMove}); }
void Tgis_frame::mnu_selectEllClick() { narzedzie({Tgis_tool::gtSelectEll, Tgis_tool::gtObjMove}); }
void Tgis_frame::btn_moveClick() { narzedzie({Tgis_tool::gtSelect, Tgis_tool::gtObjMove}); }
void Tgis_frame::btn_scaleClick() { narzedzie({Tgis_tool::gtSelect, Tgis_tool::gtObjScale}); }
void Tgis_frame::btn_rotateClick() { narzedzie({Tgis_tool::gtSelect, Tgis_tool::gtObjRotate}); }
void Tgis_frame::btn_draw_lineClick() { narzedzie({Tgis_tool::gtLine}); }
void Tgis_frame::btn_draw_polyClick() { narzedzie({Tgis_tool::gtPoly}); }
void Tgis_frame::btn_draw_rectClick() { narzedzie({Tgis_tool::gtRect}); }
void Tgis_frame::btn_circleClick() { narzedzie({Tgis_tool::gtCircle}); }
void Tgis_frame::btn_arcClick() { narzedzie({Tgis_tool::gtArc}); }

void Tgis_frame::btn_dodi_zoom_inClick() { GIS->set_zoom(GIS->zoom() * 2); }
void Tgis_frame::btn_dodi_zoom_outClick() { GIS->set_zoom(GIS->zoom() / 2); }
void Tgis_frame::btn_dodi_zoom_allClick() { extent_do_wektora(); }

void Tgis_frame::GISMouseDown(QMouseEvent* e) {
  if (GIS->tag == 1) return;  // the map is loading
  if (byl_double_click) {
    byl_double_click = false;
    return;
  }
  if (klik_uslugi(e)) return;
  const auto b = e->button();
  if (b == Qt::RightButton || b == Qt::MiddleButton) {
    // The right and middle buttons pan in every tool until they are released.
    if (GIS->current_mode() == gis::viewer::mode::drag) return;
    last_viewer_mode = GIS->current_mode();
    GIS->set_mode_button(b);
    GIS->set_mode(gis::viewer::mode::drag);
    return;
  }
  if (b != Qt::LeftButton) return;
  last_click_shp.reset();
  GIS_move = false;
  m_wcisniety = e->position();
  if (GIS->scene().is_empty()) return;
  if (!GIS->hasFocus() && GIS->focusPolicy() != Qt::NoFocus) GIS->setFocus();
  GIS_mousedown = true;
  const QPointF pos = e->position();
  const bool prostokat_ = gis_tool.has(Tgis_tool::gtRect) || gis_tool.has(Tgis_tool::gtImage);
  if (prostokat_ || gis_tool.has(Tgis_tool::gtCircle)) {
    const gis::point p = GIS->edit().snapped(pos);
    if (!sDraw) {
      oldPos1 = pos.toPoint();
      oldRadius = 0;
      sDraw.emplace();
      if (prostokat_) sDraw->push_back(p);
      ptg_start = p;
      ptg_end = p;
      pokaz_rysunek();
      return;
    }
    const gis::point s = ptg_start;
    if (gis_tool.has(Tgis_tool::gtCircle)) {
      gis::shape kolo_(gis::shape_type::line);
      gis::stroke_arc(kolo_, s, std::hypot(p.x - s.x, p.y - s.y), std::hypot(p.x - s.x, p.y - s.y), 0,
                      2 * std::numbers::pi, 0, segmenty_luku);
      sDraw->clear();
      for (int i = 0; i < kolo_.part_size(0); ++i) sDraw->push_back(kolo_.get_point(0, i));
    } else {
      *sDraw = prostokat(s, p);
    }
    add_draw_obj();
    return;
  }
  ptg_start = GIS->screen_to_map(pos);
  if (klik_narzedzia(pos)) return;
  if (gis_tool.has(Tgis_tool::gtArc)) {
    ptg_end = ptg_start;
    if (!sDraw) sDraw.emplace();
    const gis::point p = GIS->edit().snapped(pos);
    ptg_start = p;
    sDraw->push_back(p);
    if (sDraw->size() == 3) {
      if (auto luk = gis::arc_through((*sDraw)[0], (*sDraw)[1], p, segmenty_luku)) {
        *sDraw = std::move(*luk);
        add_draw_obj();
      } else {
        porzuc_rysunek();  // three points in line have no circle: start again
      }
    } else {
      pokaz_rysunek();
    }
    return;
  }
  if (rodzaj_z_narzedzi(gis_tool) && !transforming) transform_start(pos);
  if (GIS->current_mode() == gis::viewer::mode::select) {
    oldPos1 = oldPos2 = pos.toPoint();
    oldRadius = 0;
  }
}

void Tgis_frame::GISMouseMove(QMouseEvent* e) {
  if (GIS->tag == 1) return;
  GIS_move = true;
  if (edycja && !GIS->scene().is_empty()) edycja->ruch(e->position());
  if (GIS->scene().is_empty() || !GIS_mousedown) return;
  const QPointF pos = e->position();
  ptg_end = GIS->screen_to_map(pos);
  if (sDraw) {
    oldRadius = static_cast<int>(std::lround(std::hypot(oldPos1.x() - pos.x(), oldPos1.y() - pos.y())));
    pokaz_rysunek();
    return;
  }
  if (m_przeciaganie && !transforming) {
    transform_przesun(pos);
    return;
  }
  if ((gis_tool.has(Tgis_tool::gtSelectRect) || gis_tool.has(Tgis_tool::gtSelectEll)) &&
      (e->buttons() & Qt::LeftButton)) {
    oldPos2 = pos.toPoint();
    oldRadius = static_cast<int>(std::lround(std::hypot(oldPos1.x() - pos.x(), oldPos1.y() - pos.y())));
    if (gis_tool.has(Tgis_tool::gtSelectRect))
      GIS->set_band(gis::viewer::band_kind::rectangle, oldPos1, oldPos2);
    else
      GIS->set_band(gis::viewer::band_kind::circle, oldPos1, oldPos2);
  }
}

void Tgis_frame::GISMouseUp(QMouseEvent* e) {
  if (GIS->tag == 1) return;
  if (byl_double_click) {
    byl_double_click = false;
    return;
  }
  const QPointF pos = e->position();
  if (GIS->current_mode() == gis::viewer::mode::edit && e->button() == Qt::LeftButton) {
    // The first click of a line or polygon starts it in the editor, which takes the later ones.
    if (!GIS->edit().active() && (gis_tool.has(Tgis_tool::gtLine) || gis_tool.has(Tgis_tool::gtPoly)))
      if (auto* l = GIS->scene().get(u"draw"); l && l->is_vector())
        GIS->edit().start_new(*static_cast<gis::vector_layer*>(l),
                              gis_tool.has(Tgis_tool::gtLine) ? gis::shape_type::line : gis::shape_type::polygon,
                              GIS->edit().snapped(pos));
    GIS->invalidate_editor();
    return;
  }
  const auto b = GIS->mode_button();
  if (b == Qt::RightButton || b == Qt::MiddleButton) {
    if (e->button() != b) return;
    GIS->set_mode_button(Qt::LeftButton);
    GIS->set_mode(last_viewer_mode);
    return;
  }
  if (e->button() != Qt::LeftButton || narzedzie_rysowania(gis_tool) || GIS->scene().is_empty()) return;
  GIS_mousedown = false;
  if (m_przeciaganie) {
    transform_koniec(pos);
    if (GIS_move) {
      GIS_move = false;
      return;
    }
  }
  if (gis_tool.has(Tgis_tool::gtSelectRect) || gis_tool.has(Tgis_tool::gtSelectEll)) {
    const bool prostokat_ = gis_tool.has(Tgis_tool::gtSelectRect);
    GIS->set_band(gis::viewer::band_kind::none);
    if (prostokat_ ? oldPos2 != oldPos1 : oldRadius != 0) {
      klepsydra k;
      GIS->stop_render();
      const auto a = GIS->screen_to_map(oldPos1);
      std::unique_ptr<gis::shape> pasmo;
      if (prostokat_) {
        const auto c = GIS->screen_to_map(oldPos2);
        pasmo = std::make_unique<gis::shape>(gis::shape_type::polygon);
        for (const auto& q : {a, gis::point{a.x, c.y}, c, gis::point{c.x, a.y}, a}) pasmo->add_point(q);
      } else {
        pasmo = kolo(a, GIS->pixels_to_units(oldRadius));
      }
      zaznacz_obszarem(GIS->scene(), *pasmo);
      last_id_selected = -1;
      oldPos1 = oldPos2 = {};
      oldRadius = 0;
      GIS->invalidate_selection();
      return;
    }
  }
  // A release away from the press is a drag of the hand, not a click.
  if (GIS->current_mode() != gis::viewer::mode::select || (pos - m_wcisniety).manhattanLength() > 4) {
    GIS_move = false;
    return;
  }
  klik_wybor(e);
}

void Tgis_frame::klik_wybor(QMouseEvent* e) {
  if (const auto id = wybierz_w_punkcie(e->position(), e->modifiers() & Qt::ControlModifier))
    Q_EMIT obiekt_wskazany(*id);
  GIS_move = false;
}

void Tgis_frame::GISDblClick(QMouseEvent* e) {
  if (GIS->tag == 1 || e->button() != Qt::LeftButton) return;
  byl_double_click = true;
  if (sDraw) {
    add_draw_obj();
    return;
  }
  if (GIS->current_mode() == gis::viewer::mode::edit) return;
  if (etykieta_pod(e->position())) return;
  if (!m_powloka.edytuj_obiekt) return;
  if (const int64_t id = obiekt_pod(e->position())) m_powloka.edytuj_obiekt(id);
}

void Tgis_frame::pokaz_rysunek() {
  std::vector<std::unique_ptr<gis::shape>> v;
  if (sDraw) {
    auto s = std::make_unique<gis::shape>(gis::shape_type::line);
    std::vector<gis::point> pts = *sDraw;
    // The figure as it would be with the cursor as its next point.
    if ((gis_tool.has(Tgis_tool::gtRect) || gis_tool.has(Tgis_tool::gtImage)) && !pts.empty())
      pts = prostokat(pts.front(), ptg_end);
    if (gis_tool.has(Tgis_tool::gtCircle)) {
      const double r = std::hypot(ptg_end.x - ptg_start.x, ptg_end.y - ptg_start.y);
      if (r > 0) gis::stroke_arc(*s, ptg_start, r, r, 0, 2 * std::numbers::pi, 0, segmenty_luku);
    } else {
      if (gis_tool.has(Tgis_tool::gtArc)) pts.push_back(ptg_end);
      for (const auto& p : pts) s->add_point(p);
      if ((gis_tool.has(Tgis_tool::gtRect) || gis_tool.has(Tgis_tool::gtImage)) && !pts.empty())
        s->add_point(pts.front());
    }
    if (s->point_count() > 0) v.push_back(std::move(s));
  }
  GIS->set_preview(std::move(v), QColor(0xF4, 0x0F, 0x4E), 1);
}

void Tgis_frame::porzuc_rysunek() {
  sDraw.reset();
  GIS_mousedown = false;
  if (!m_przeciaganie) GIS->set_preview({});
}

void Tgis_frame::btn_edit_atrClick() {
  if (m_powloka.edytuj_obiekt && last_id_selected > 0) m_powloka.edytuj_obiekt(last_id_selected);
}

void Tgis_frame::add_draw_obj() {
  std::vector<gis::point> pts;
  Tgis_tool rodzaj = Tgis_tool::gtLine;
  const bool edytor = GIS->edit().active() && GIS->edit().drawing();
  if (edytor) {
    rodzaj = gis_tool.has(Tgis_tool::gtPoly) ? Tgis_tool::gtPoly : Tgis_tool::gtLine;
    for (int i = 0; i < GIS->edit().point_count(); ++i) pts.push_back(GIS->edit().point_at(i));
  } else if (sDraw) {
    for (auto t : {Tgis_tool::gtRect, Tgis_tool::gtCircle, Tgis_tool::gtArc})
      if (gis_tool.has(t)) rodzaj = t;
    pts = *sDraw;
  } else {
    return;
  }
  if (!m_db) return;
  klepsydra k;
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  if (!edytor && gis_tool.has(Tgis_tool::gtImage)) {
    // The picture takes the rectangle's top edge and width.
    gis::extent r;
    for (const auto& p : pts) r = r.united(p);
    const auto o = wstaw_obraz(kk, obraz_wstawiany, plik_obrazu, r, m_mapa->dodi_map);
    porzuc_rysunek();
    if (o.id_obj <= 0) {
      toast("Nie udało się wstawić obrazu do projektu.");
      return;
    }
    zapisano_nowe({m_mapa->dodi_map > 0 ? QStringLiteral("Grafika_ATLAS") : QStringLiteral("Grafika")}, {o.id_obj});
    btn_dodi_selectClick();
    // The release of the click that placed it is no click of the select tool.
    byl_double_click = true;
    return;
  }
  auto w = zapisz_rysunek(kk, rodzaj, pts, styl_rys, m_mapa->dodi_map);
  if (w.do_edytora) {
    // A register object is stored by the object editor, after its checks; cancelled, it is
    // not drawn either.
    if (!m_powloka.nowy_obiekt_rejestrowy) toast(msg_rysunek_bez_edytora);
    w.id = m_powloka.nowy_obiekt_rejestrowy ? m_powloka.nowy_obiekt_rejestrowy(*w.do_edytora) : 0;
    if (w.id <= 0) {
      if (edytor) GIS->edit().end_edit(false);
      porzuc_rysunek();
      GIS->invalidate_whole_map();
      if (edytor) GIS->set_mode(gis::viewer::mode::edit);
      return;
    }
  }
  // A line or polygon crossing itself stays being drawn, to be mended.
  if (w.id <= 0) return;
  if (edytor) GIS->edit().end_edit(false);
  porzuc_rysunek();
  GIS->stop_render();
  const QString warstwa = warstwa_rysunku(styl_rys, m_mapa->dodi_map);
  if (GIS->scene().get(warstwa))
    m_mapa->refresh_one_obj(w.id);
  else
    refresh_layer(warstwa.toStdString(), 0);
  last_id_selected = w.id;
  dira::odznacz_wszystko(GIS->scene());
  if (auto* l = GIS->scene().get(warstwa); l && l->is_vector())
    if (auto* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(w.id)})) {
      s->set_selected(true);
      last_click_shp = klikniety_ksztalt{warstwa, s->uid()};
    }
  GIS->invalidate_whole_map();
  if (edytor) {
    // The editor is ready for the next line or polygon.
    GIS->set_mode(gis::viewer::mode::edit);
  }
  // The new object goes to the data panels as a picked one would.
  if (panele().dane && m_mapa->dodi_map == 0) panele().dane->ustaw_dane(w.id, true);
  Q_EMIT obiekt_wskazany(w.id);
}

void Tgis_frame::layers_do_akt_combo() {
  const QSignalBlocker b(cx_akt_layer);
  const QString akt = cx_akt_layer->currentText();
  cx_akt_layer->clear();
  for (auto* l : GIS->scene().layers())
    if (l->is_vector() && !l->hide_from_legend) cx_akt_layer->addItem(l->name);
  cx_akt_layer->setEditText(akt);
}

// ---------------------------------------------------------------- moving, scaling, rotating

namespace {

/// The outline of a point: a cross and the line of its label by its justification.
void kontur_punktu(gis::shape& k, const gis::shape& s, double h) {
  const auto q = s.get_point(0, 0);
  k.add_part();
  k.add_point({q.x - 0.2, q.y + 0.2});
  k.add_point({q.x + 0.2, q.y - 0.2});
  k.add_part();
  k.add_point({q.x + 0.2, q.y + 0.2});
  k.add_point({q.x - 0.2, q.y - 0.2});
  const std::string just = var_txt(s.get_field("just"));
  const double g = var_float(s.get_field("obrot"));
  const auto obroc = [&](double dx, double dy) {
    return gis::point{q.x + dx * std::cos(g) + dy * std::sin(g), q.y - dx * std::sin(g) + dy * std::cos(g)};
  };
  const double y = just.starts_with("UP") ? 0.5 : just.starts_with("DOWN") ? -0.5 : 0;
  double x0 = 0, x1 = 0;
  if (just.ends_with("LEFT")) x1 = -h;
  else if (just.ends_with("CENTER")) x0 = -h / 2, x1 = h / 2;
  else if (just.ends_with("RIGHT")) x1 = h;
  k.add_part();
  if (x0 == x1) {
    k.add_point(obroc(-0.2, -0.2));
    return;
  }
  k.add_point(obroc(x0, y));
  k.add_point(obroc(x1, y));
}

}  // namespace

void Tgis_frame::transform_start(QPointF ekran) {
  GIS->stop_render();
  const gis::point p = GIS->screen_to_map(ekran);
  const auto kw = kwadrat(p, GIS->pixels_to_units(5));
  const auto widok = GIS->visible_extent();
  bool trafiony = false;
  std::vector<pozycja_konturu> lista;
  for (auto* l : GIS->scene().layers()) {
    if (!l->is_vector() || !l->active) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    if (!trafiony)
      for (auto* s : v->query({.box = kw->bounds(), .relation_shape = kw.get(), .pattern = "T********"}))
        if (s->selected()) trafiony = true;
    for (auto* s : v->query({.box = widok, .where = "GIS_SELECTED=True"}))
      dodaj_do_konturu(lista, {v, s, s->bounds()});
  }
  if (!trafiony || lista.empty()) return;
  przeciaganie d;
  d.start = ekran.toPoint();
  d.prev = d.start;
  d.prev_ptg = p;
  auto kontur = std::make_unique<gis::shape>(gis::shape_type::line);
  for (const auto& [l, s, zasieg, pole] : lista) {
    if (s->type() == gis::shape_type::point) {
      if (lista.size() == 1) d.etykieta = l->find_field("etykieta") >= 0 && !var_txt(s->get_field("etykieta")).empty();
      kontur_punktu(*kontur, *s, m_mapa->dodi_map > 0 ? skala_obj(m_db, m_mapa->dodi_map) * 2 / 500 : 2);
      continue;
    }
    for (int c = 0; c < s->part_count(); ++c) {
      kontur->add_part();
      for (int i = 0; i < s->part_size(c); ++i) kontur->add_point(s->get_point(c, i));
    }
  }
  d.kontur.push_back(std::move(kontur));
  ptg_start = p;
  m_przeciaganie = std::move(d);
  transform_przesun(ekran);
}

void Tgis_frame::transform_przesun(QPointF ekran) {
  if (!m_przeciaganie) return;
  const auto r = rodzaj_z_narzedzi(gis_tool);
  if (!r) return;
  const przeciagniecie d{ptg_start, GIS->screen_to_map(ekran), m_przeciaganie->start.x(),
                         static_cast<int>(std::lround(ekran.x()))};
  // The outline shows the drag as the release would apply it; a scale without a ratio waits.
  std::vector<std::unique_ptr<gis::shape>> v;
  for (const auto& k : m_przeciaganie->kontur) {
    auto c = k->copy(false);
    if (const auto a = afinicznie(*r, d)) c->transform(ptg_start, *a);
    v.push_back(std::move(c));
  }
  GIS->set_preview(std::move(v), Qt::black, 1);
  m_przeciaganie->prev = ekran.toPoint();
  m_przeciaganie->prev_ptg = d.koniec;
}

void Tgis_frame::transform_koniec(QPointF ekran) {
  if (!m_przeciaganie) return;
  const auto r = rodzaj_z_narzedzi(gis_tool);
  bool tak = m_przeciaganie->etykieta || !r;
  if (!tak) {
    const QString q = QString::fromUtf8(pytanie_przeksztalcenia(*r));
    tak = m_powloka.pytanie ? m_powloka.pytanie(q)
                  : QMessageBox::question(this, QString::fromUtf8("Dira"), q, QMessageBox::Yes | QMessageBox::No) ==
                        QMessageBox::Yes;
  }
  if (tak && r && m_db) {
    ptg_end = GIS->screen_to_map(ekran);
    transforming = true;
    klepsydra k;
    GIS->stop_render();
    // Every selected object in view, on the active layers shown in the legend.
    std::vector<int64_t> ids;
    const auto widok = GIS->visible_extent();
    for (auto* l : GIS->scene().layers()) {
      if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
      for (auto* s : static_cast<gis::vector_layer*>(l)->query({.box = widok, .where = "GIS_SELECTED=True"}))
        if (const int64_t id = var_int(s->get_field("id_obj")); id > 0) ids.push_back(id);
    }
    kontekst kk = m_mapa->kontekst_mapy();
    kk.Database = m_db;
    const przeciagniecie d{ptg_start, ptg_end, m_przeciaganie->start.x(), static_cast<int>(std::lround(ekran.x()))};
    const auto w = przeksztalc_obiekty(kk, ids, *r, d, m_mapa->dodi_map, &m_mapa->odczyty());
    if (w.zmieniony > 0) {
      toast(msg_obiekt_zmieniony_mapa);
      m_mapa->refresh_one_obj(w.zmieniony);
    }
    for (const int64_t id : w.przeksztalcone) m_mapa->refresh_one_obj(id);
    for (const int64_t id : w.odnosniki) m_mapa->refresh_one_obj(id);
    // The objects stay selected in their new places.
    for (auto* l : GIS->scene().layers()) {
      if (!l->is_vector()) continue;
      for (const int64_t id : w.przeksztalcone)
        if (auto* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(id)}))
          s->set_selected(true);
    }
    transforming = false;
  }
  m_przeciaganie.reset();
  GIS->set_preview({});
  GIS->invalidate_whole_map();
}

void Tgis_frame::GISMouseWheel(QWheelEvent* e) {
  if (GIS->scene().is_empty() || GIS->tag == 1) {
    e->ignore();
    return;
  }
  // A notch is 120; touchpads send fractions of it, which add up to whole steps.
  m_kolko += e->angleDelta().y();
  for (; m_kolko >= 120; m_kolko -= 120) GIS->zoom_by(2.5, e->position());
  for (; m_kolko <= -120; m_kolko += 120) GIS->zoom_by(0.4, e->position());
  e->accept();
}

void Tgis_frame::GISKeyDown(QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
  const bool linia = gis_tool.has(Tgis_tool::gtLine) || gis_tool.has(Tgis_tool::gtPoly);
  switch (e->key()) {
    // Ctrl with plus or minus moves the legend's layer instead (the layer panel).
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      if (!(e->modifiers() & Qt::ControlModifier)) btn_dodi_zoom_inClick();
      break;
    case Qt::Key_Minus:
      if (!(e->modifiers() & Qt::ControlModifier)) btn_dodi_zoom_outClick();
      break;
    case Qt::Key_Delete: edycja->btn_deleteClick(); break;
    case Qt::Key_Escape:
      if (edycja->edycja_wierzcholkow()) {
        edycja->btn_edt_cancelClick();
        break;
      }
      if (gis_tool.has(Tgis_tool::gtText) || gis_tool.has(Tgis_tool::gtEtyk)) btn_dodi_selectClick();
      if (sDraw) {
        porzuc_rysunek();
        GIS->invalidate_whole_map();
      }
      if (linia && GIS->edit().active()) {
        GIS->edit().end_edit(false);
        GIS->set_mode(gis::viewer::mode::edit);
        GIS->invalidate_editor();
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (edycja->edycja_wierzcholkow()) {
        edycja->btn_edt_saveClick();
        break;
      }
      add_draw_obj();
      // With the other tools Enter goes on to the attributes of the object just drawn (or the
      // one selected last), on the main map only.
      if (!linia && m_mapa->dodi_map == 0) btn_edit_atrClick();
      break;
    case Qt::Key_W: btn_dodi_selectClick(); break;
    case Qt::Key_M: btn_moveClick(); break;
    case Qt::Key_S: btn_scaleClick(); break;
    case Qt::Key_R: btn_rotateClick(); break;
    case Qt::Key_L: btn_draw_lineClick(); break;
    case Qt::Key_P: btn_draw_polyClick(); break;
    case Qt::Key_T: btn_draw_rectClick(); break;
    case Qt::Key_O: btn_circleClick(); break;
    case Qt::Key_A: btn_arcClick(); break;
    case Qt::Key_N: btn_textClick(); break;
    case Qt::Key_E: btn_tool_etykClick(); break;
    case Qt::Key_I: btn_imageClick(); break;
    case Qt::Key_D: btn_ortoClick(); break;
    case Qt::Key_K: btn_pointClick(); break;
    default: return;
  }
  e->accept();
}

std::optional<int64_t> Tgis_frame::wybierz_w_punkcie(QPointF ekran, bool ctrl) {
  GIS->stop_render();
  GIS->lock();
  const int dodi = m_mapa->dodi_map;
  const std::string prefiks = dodi > 0 ? std::to_string(dodi) + "_" : std::string();
  const auto wybieralna = [&](const QString& n) {
    return !m_db || opc_get_bool(opc_projekt, prefiks + "war_wyb_" + n.toStdString(), true);
  };
  const gis::point p = GIS->screen_to_map(ekran);
  const auto k = kandydaci(GIS->scene(), p, GIS->pixels_to_units(5), GIS->scale_denominator(), wybieralna);
  const auto w = wybierz(GIS->scene(), k, ctrl);
  if (w.odznaczono) last_id_selected = -1;
  if (w.wybrany) {
    // A label picked can be dragged at once; another pick gives the move back to its button.
    if (w.etykieta)
      gis_tool = Tgis_tool_set{Tgis_tool::gtSelect, Tgis_tool::gtObjMove};
    else if (!btn_move->isChecked() && gis_tool.has(Tgis_tool::gtObjMove))
      gis_tool.exclude(Tgis_tool::gtObjMove);
  }
  GIS->unlock();
  GIS->invalidate_selection();
  if (!w.wybrany) {
    if (k.empty()) last_click_shp.reset();
    return std::nullopt;
  }
  const auto& c = *w.wybrany;
  const int64_t id = c.warstwa->find_field("id_obj") >= 0 ? var_int(c.ksztalt->get_field("id_obj")) : 0;
  if (!baza_zewnetrzna) {
    last_click_shp = klikniety_ksztalt{c.warstwa->name, c.ksztalt->uid()};
    last_id_selected = id;
  }
  droga_klikniecia(panele(), {id, c.warstwa->name, c.ksztalt, p, dodi}, baza_zewnetrzna);
  return id;
}

void Tgis_frame::pop_undoPopup(QMenu* menu, int rodzaj) {
  menu->clear();
  if (!m_db) return;
  for (const auto& w : lista_cofnij(*m_db, rodzaj, m_mapa->dodi_map)) {
    auto* a = menu->addAction(QString::fromStdString(w.nazwa));
    const int64_t id = w.id;
    connect(a, &QAction::triggered, this, [this, id] { undoClick(id); });
  }
}

void Tgis_frame::undoClick(int64_t undo_id) {
  klepsydra k;
  GIS->stop_render();
  QStringList klasy;
  for (const auto& k : przywroc_grupe(*m_mapa, undo_id)) klasy << QString::fromStdString(k);
  odswiez_legende();
  GIS->invalidate_whole_map();
  Q_EMIT przywrocono(klasy);
}

void Tgis_frame::pop_stylPopup(QMenu* menu) {
  menu->clear();
  if (auto* srv = session().db_srv) {
    auto r = srv->get("dokumenty", {{"TYP", "stylzip"}, {"U", "2"}, {"B", "grupa"}}, "Dokument");
    if (r.status == 200)
      if (auto doc = kit::json::doc::parse(r.body); doc && doc->root().type() == kit::json::kind::array)
        for (size_t i = 0; i < doc->root().size(); ++i) {
          const auto row = doc->root().at(i);
          const auto g = row.find("Grupa");
          const auto id = row.find("ID");
          const std::string nazwa = g && g->str() ? *g->str() : std::string();
          const int ident = id ? static_cast<int>(id->as_int().value_or(0)) : 0;
          auto* a = menu->addAction(QString::fromStdString(nazwa));
          connect(a, &QAction::triggered, this, [this, nazwa, ident] {
            wczytaj_stylizacje(nazwa, ident, true, {});
            // The user chose this set: the project keeps it.
            m_mapa->wszystkie_style_wybrane();
            save_opc();
          });
        }
  }
  menu->addSeparator();
  const struct {
    const char* caption;
    int tag;
    bool on;
  } szare[] = {{"Rysuj EGiB w kolorze szarym", 0, m_mapa->egb_szary},
               {"Rysuj BDOT w kolorze szarym", 1, m_mapa->ot_szary},
               {"Rysuj GESUT w kolorze szarym", 2, m_mapa->ges_szary}};
  for (const auto& s : szare) {
    auto* a = menu->addAction(QString::fromUtf8(s.caption));
    a->setCheckable(true);
    a->setChecked(s.on);
    const int tag = s.tag;
    connect(a, &QAction::triggered, this, [this, tag] {
      GIS->stop_render();
      m_mapa->przelacz_szary(tag);
      GIS->invalidate_whole_map();
    });
  }
  menu->addSeparator();
  connect(menu->addAction(QString::fromUtf8("Zarządzanie stylami")), &QAction::triggered, this, [this] {
    if (btn_styl_manager) btn_styl_manager();
  });
}

}  // namespace dira
