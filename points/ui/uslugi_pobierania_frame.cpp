/*
 * Runs a tab that opens WFS services from a list, previews their features on a map of its own and
 * copies chosen ones into the project's layers. The current row of the service table gives the
 * link; opening it asks for feature types, adds one layer per type and keeps the polygon last
 * clicked on the main map as the import range. Clicks, rectangles and circles select shapes on the
 * sub-layers, and the import reads that selection. The main map, found under "fgis", also calls in
 * here for address data and control points. Opening, importing and fetching control points need
 * init with a store first.
 */
#include "points/ui/uslugi_pobierania_frame.h"

#include <QAction>
#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <charconv>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "common/katalogi.h"
#include "common/mem_json.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/gis/map.h"
#include "kit/gis/sources.h"
#include "kit/gis/topology.h"
#include "kit/gis/ui/legend.h"
#include "kit/gis/ui/viewer.h"
#include "kit/io/ini.h"
#include "kit/net/http.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "kit/ui/tool_bar.h"
#include "kit/utf8.h"
#include "map_service/podklady.h"
#include "map_service/sekcje.h"
#include "common/ui/informacje_projektu.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "points/adresy_emuia.h"
#include "points/katalog_uslug.h"
#include "points/opcje_wpisy.h"
#include "points/punkty_tabela.h"
#include "points/ui/punkty_frame.h"
#include "points/ui/uslugi_dialogi.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// Asked when the project's EPSG code is 0. Yes leads to the project information dialog, no settles
// on 2180.
constexpr const char* pytanie_o_uklad =
    "W bieżącym projekcie brak ustawionego układu odniesienia współrzędnych.\r\n"
    "Brak układu oznacza pobieranie w układzie 1992, co może spowodować rozbieżności względem wartości nominalnych "
    "(podawanych w układzie 2000).\r\nCzy chcesz teraz określić układ odniesienia?";

// The frame's working layers: hidden from the legend, kept out of imports.
const QString select_p = QStringLiteral("select_p");
const QString select_b = QStringLiteral("select_b");
// ustaw_tool deletes the shapes of this layer at every change of tool, so nothing lasting can be
// kept on it.
const QString warstwa_draw = QStringLiteral("draw");
// Shown in the legend, unlike the other three, and present only when a polygon was the last shape
// clicked on the main map as the service was opened.
const QString warstwa_zakres = QStringLiteral("Zakres");

// Fill and outline share one colour here; a caller that wants another outline sets it afterwards.
// The last number is a transparency in percent and is stored as opacity, so 80 gives an opacity of
// 20. The caller owns the layer until it moves it into a scene.
std::unique_ptr<gis::vector_layer> warstwa_robocza(const QString& nazwa, const char* kolor, int przezroczystosc,
                                                   bool w_legendzie = false) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = l->caption = nazwa;
  l->hide_from_legend = !w_legendzie;
  auto& p = l->params().at(0);
  p.area.color = gis::prop{kolor};
  p.area.outline_color = gis::prop{kolor};
  l->opacity = 100 - przezroczystosc;
  return l;
}

// The new button belongs to `rodzic`, which deletes it. `nazwa` becomes the object name and is not
// shown to the user.
QToolButton* przycisk(QWidget* rodzic, const char* nazwa, const QString& tekst, const QString& podpowiedz) {
  auto* b = new QToolButton(rodzic);
  b->setObjectName(nazwa);
  b->setText(tekst);
  b->setToolTip(podpowiedz);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// The comparison is case-sensitive, so stylizacja lowers its names before it asks.
bool zawiera(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

}  // namespace

// `host` must come without a trailing slash, because the appended path starts with one.
std::string adres_bdot(const std::string& host) {
  return host + "/wss/service/WMTS/guest/wmts/G2_MOBILE_500?request=GetCapabilities&service=wmts";
}

// Dialogs, messages and the catalogue download go through callable members set here, so a caller
// can replace them and run the frame's logic without opening a window. No service list is read
// yet; that waits for init.
Tpkt_wms_frame::Tpkt_wms_frame(QWidget* parent) : QWidget(parent) {
  setObjectName("fwfs");
  powiadom = [](const std::string& t) { toast(t); };
  informacja = [this](const QString& t) { QMessageBox::information(window(), QString::fromUtf8("Usługi pobierania"), t); };
  pytanie = [this](const QString& t) {
    return QMessageBox::question(window(), "Dira", t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // Accepting the dialog is not enough: its own `ok` flag must be set too, otherwise the choice
  // counts as cancelled.
  wykonaj_wybor = [](Tgis_war_multi_dlg& d) { return d.exec() == QDialog::Accepted && d.ok; };
  wykonaj_mapowanie = [](Tpkt_wmsf_imp_dlg& d) { return d.exec() == QDialog::Accepted && d.ok; };
  // The columns exist before the first reading, so the grid is bound once.
  json_tab_do_mem(tt, "[]", kolumny_uslug_pobierania);
  m_model = std::make_unique<kit::ui::table_model>(tt);
  m_model->add_column({"nazwa", "Nazwa", true, true});

  auto* glowny = new QHBoxLayout(this);
  glowny->setContentsMargins(0, 0, 0, 0);
  auto* podzial = new QSplitter(Qt::Horizontal, this);
  glowny->addWidget(podzial);

  // Left: the buttons, the service grid, the legend and the progress bar.
  auto* lewy = new QWidget(podzial);
  auto* l = new QVBoxLayout(lewy);
  l->setContentsMargins(2, 2, 2, 2);
  pnl2 = new QWidget(lewy);
  pnl2->setObjectName("pnl2");
  // Double clicks on this panel reach pnl2DblClick through eventFilter.
  pnl2->installEventFilter(this);
  auto* przyciski = new QHBoxLayout(pnl2);
  przyciski->setContentsMargins(0, 0, 0, 0);
  btn_druk = new QPushButton(QString::fromUtf8("Otwórz usługę"), pnl2);
  btn_druk->setObjectName("btn_druk");
  btn_close = new QPushButton(QString::fromUtf8("Zamknij usługę"), pnl2);
  btn_close->setObjectName("btn_close");
  btn_ref = przycisk(pnl2, "btn_ref", QString::fromUtf8("Odśwież z katalogu"), QString::fromUtf8("Dodaj adres usługi"));
  btn_del_all = przycisk(pnl2, "btn_del_all", QString::fromUtf8("Usuń wszystko"), QString::fromUtf8("Usuń wszystko"));
  // Shown to the accounts the server lets write the shared list (init).
  btn_ref->hide();
  btn_del_all->hide();
  przyciski->addWidget(btn_druk);
  przyciski->addWidget(btn_close);
  przyciski->addWidget(btn_ref);
  przyciski->addWidget(btn_del_all);
  l->addWidget(pnl2);
  view = new kit::ui::grid_view(lewy);
  view->setObjectName("view");
  view->set_model(m_model.get());
  view->view()->horizontalHeader()->hide();
  view->view()->horizontalHeader()->setStretchLastSection(true);
  view->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->sort_by("nazwa");
  view->show_find_panel(true, 200, "Szukaj...", kit::ui::find_mode::filter);
  view->set_navigator_text("[RecordIndex] z [RecordCount]");
  l->addWidget(view, 2);
  legenda = new gis::legend(lewy);
  legenda->setObjectName("legenda");
  legenda->hide();
  l->addWidget(legenda, 1);
  pb1 = new QProgressBar(lewy);
  pb1->setObjectName("pb1");
  pb1->setTextVisible(false);
  pb1->setMaximumHeight(10);
  l->addWidget(pb1);

  // Right: the tool panel over the map.
  auto* prawy = new QWidget(podzial);
  auto* r = new QVBoxLayout(prawy);
  r->setContentsMargins(0, 0, 0, 0);
  // A tool bar: what does not fit goes behind its arrow, so the tab never widens the window.
  auto* panel = new QToolBar(prawy);
  panel->setObjectName("Panel1");
  Panel1 = panel;
  // A double click on the panel shows the address register's layers for the main map's view.
  panel->installEventFilter(this);
  btn_zaz = przycisk(panel, "btn_zaz", "Zaznaczanie", "Zaznaczanie");
  btn_zaz_rect = przycisk(panel, "btn_zaz_rect", QString::fromUtf8("Prostokąt"), QString::fromUtf8("Zaznaczanie prostokątem"));
  btn_zaz_ell = przycisk(panel, "btn_zaz_ell", QString::fromUtf8("Okrąg"), QString::fromUtf8("Zaznaczanie okręgiem"));
  btn_zoom = przycisk(panel, "btn_zoom", QString::fromUtf8("Powiększanie"), QString::fromUtf8("Powiększanie"));
  btn_drag = przycisk(panel, "btn_drag", "Przesuwanie", "Przesuwanie");
  btn_zoom_all = przycisk(panel, "btn_zoom_all", QString::fromUtf8("Pokaż całość"), QString::fromUtf8("Pokaż całość"));
  // Auto-exclusion works among buttons of the same parent, so the five tools must all stay
  // children of `panel`. btn_zoom_all is a single command with no lasting state and is left out.
  for (auto* b : {btn_zaz, btn_zaz_rect, btn_zaz_ell, btn_zoom, btn_drag}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{btn_zaz, btn_zaz_rect, btn_zaz_ell, btn_zoom, btn_drag, btn_zoom_all})
    panel->addWidget(w);
  // These two click and drop down: actions that carry their menus, so that behind the bar's arrow
  // the menus stay reachable (the arrow lists no widgets).
  const auto klik_i_menu = [panel](const char* nazwa, const QString& tekst, const QString& podpowiedz, QMenu* menu) {
    auto* a = new QAction(tekst, panel);
    a->setObjectName(nazwa);
    a->setToolTip(podpowiedz);
    a->setMenu(menu);
    panel->addAction(a);
    // The bar creates a tool button for an action only once the action is added, so the button is
    // fetched after addAction. The popup mode splits it: the main part triggers the action, the
    // arrow opens the menu.
    auto* b = qobject_cast<QToolButton*>(panel->widgetForAction(a));
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return std::pair{a, b};
  };
  auto* pop_podklad = new QMenu(panel);
  pop_podklad->setObjectName("pop_podklad");
  mnu_orto = pop_podklad->addAction("Ortofotomapa");
  mnu_orto->setObjectName("mnu_orto");
  mnu_bdot = pop_podklad->addAction(QString::fromUtf8("Dira podkładowa BDOO i BDOT10k"));
  mnu_bdot->setObjectName("mnu_bdot");
  const auto [wlacz_podklad, przycisk_podkladu] =
      klik_i_menu("btn_podklad", QString::fromUtf8("Włącz podkład"), QString::fromUtf8("Włącz podkład"), pop_podklad);
  btn_podklad = przycisk_podkladu;
  auto* pop_imp = new QMenu(panel);
  pop_imp->setObjectName("pop_imp");
  mnu_imp_all = pop_imp->addAction("Importuj wszystko");
  mnu_imp_all->setObjectName("mnu_imp_all");
  mnu_imp_zaz = pop_imp->addAction(QString::fromUtf8("Importuj zaznaczone obiekty (myszką na podglądzie)"));
  mnu_imp_zaz->setObjectName("mnu_imp_zaz");
  mnu_imp_zakres = pop_imp->addAction(QString::fromUtf8("Importuj w zakresie wybranego na zakładce \"Dira, dane\" obiektu"));
  mnu_imp_zakres->setObjectName("mnu_imp_zakres");
  const auto [importuj, przycisk_importu] =
      klik_i_menu("btn_import", "Importuj", QString::fromUtf8("Import zaznaczonych obiektów"), pop_imp);
  btn_import = przycisk_importu;
  cx_str = new QCheckBox("stronicowanie pobierania danych", panel);
  cx_str->setObjectName("cx_str");
  btn_info = przycisk(panel, "btn_info", QString::fromUtf8("Informacje o obiekcie"), QString::fromUtf8("Informacje o obiekcie"));
  // Checkable but not auto-exclusive, so showing the attributes does not release the chosen map
  // tool.
  btn_info->setCheckable(true);
  btn_dodi_xy = new QLabel(panel);
  btn_dodi_xy->setObjectName("btn_dodi_xy");
  panel->addWidget(cx_str);
  panel->addWidget(btn_info);
  // An empty expanding widget takes the free width and pushes the coordinate label to the right
  // end of the bar.
  auto* odstep = new QWidget(panel);
  odstep->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  panel->addWidget(odstep);
  panel->addWidget(btn_dodi_xy);
  r->addWidget(panel);
  auto* mapa_i_atrybuty = new QHBoxLayout;
  GIS_ControlAttributes1 = new gis::attribute_panel(prawy);
  GIS_ControlAttributes1->setObjectName("GIS_ControlAttributes1");
  GIS_ControlAttributes1->setMaximumWidth(300);
  GIS_ControlAttributes1->hide();
  gis = new gis::viewer(prawy);
  gis->setObjectName("gis");
  gis->set_delayed_update(700);
  gis->set_progressive_update(2500);
  // Has to wait until here: ustaw_tool uses both the viewer and the tool buttons, so all of them
  // must exist.
  ustaw_tool(narzedzie::przesuwanie);
  mapa_i_atrybuty->addWidget(GIS_ControlAttributes1);
  mapa_i_atrybuty->addWidget(gis, 1);
  r->addLayout(mapa_i_atrybuty, 1);
  podzial->addWidget(lewy);
  podzial->addWidget(prawy);
  podzial->setStretchFactor(1, 1);
  podzial->setSizes({320, 900});

  connect(btn_druk, &QPushButton::clicked, this, &Tpkt_wms_frame::btn_drukClick);
  connect(view->view(), &QTableView::doubleClicked, this, &Tpkt_wms_frame::btn_drukClick);
  connect(btn_close, &QPushButton::clicked, this, &Tpkt_wms_frame::btn_closeClick);
  connect(btn_ref, &QToolButton::clicked, this, &Tpkt_wms_frame::btn_refClick);
  connect(btn_del_all, &QToolButton::clicked, this, &Tpkt_wms_frame::btn_del_allClick);
  // btn_refClick hands this to the catalogue refresh. A failed request or a status other than 200
  // gives an empty page instead of an error.
  strona_katalogu = [](std::string_view temat) {
    const auto r = kit::net::get(adres_tematu(katalog_uslug_adres, temat), std::chrono::seconds(30));
    return r.ok() && r.status == 200 ? r.body : std::string();
  };
  connect(btn_zoom_all, &QToolButton::clicked, this, &Tpkt_wms_frame::btn_zoom_allClick);
  connect(btn_zaz, &QToolButton::clicked, this, [this] { ustaw_tool(narzedzie::zaznaczanie); });
  connect(btn_zaz_rect, &QToolButton::clicked, this, [this] { ustaw_tool(narzedzie::prostokat); });
  connect(btn_zaz_ell, &QToolButton::clicked, this, [this] { ustaw_tool(narzedzie::okrag); });
  connect(btn_zoom, &QToolButton::clicked, this, [this] { ustaw_tool(narzedzie::powiekszanie); });
  connect(btn_drag, &QToolButton::clicked, this, [this] { ustaw_tool(narzedzie::przesuwanie); });
  // The main part of the button imports the selected shapes, the same as the second entry of its
  // menu.
  connect(importuj, &QAction::triggered, this, [this] { import_wfs(tryb_importu::zaznaczone); });
  connect(wlacz_podklad, &QAction::triggered, this, &Tpkt_wms_frame::btn_zoom_allClick);
  // dodaj_podklad returns an empty text on success, so only failures reach the user. The menu
  // handlers copy this lambda, because the local variable is gone by the time they run.
  auto podklad = [this](const QString& nazwa, const std::string& adres) {
    if (const QString b = dodaj_podklad(nazwa, adres); !b.isEmpty()) informacja(b);
  };
  connect(mnu_orto, &QAction::triggered, this,
          [podklad] { podklad(nazwa_ortofotomapy, adres_ortofotomapy(geoportal_adres, false)); });
  connect(mnu_bdot, &QAction::triggered, this, [podklad] { podklad("BDOT", adres_bdot(geoportal_adres)); });
  connect(mnu_imp_all, &QAction::triggered, this, [this] { import_wfs(tryb_importu::wszystko); });
  connect(mnu_imp_zaz, &QAction::triggered, this, [this] { import_wfs(tryb_importu::zaznaczone); });
  connect(mnu_imp_zakres, &QAction::triggered, this, [this] { import_wfs(tryb_importu::w_zakresie); });
  connect(btn_info, &QToolButton::toggled, GIS_ControlAttributes1, &QWidget::setVisible);
  connect(gis, &gis::viewer::mouse_down, this, [this](QMouseEvent* e, gis::point) { gisMouseDown(e); });
  connect(gis, &gis::viewer::mouse_move, this, [this](QMouseEvent* e, gis::point pt) { gisMouseMove(e, pt); });
  connect(gis, &gis::viewer::mouse_up, this, [this](QMouseEvent* e, gis::point) { gisMouseUp(e); });
  gis::zoom_with_wheel(*gis);
}

Tpkt_wms_frame::~Tpkt_wms_frame() = default;

// Called with a store when a project opens and with null when it closes. Null hides the two list
// buttons and makes opening, importing and fetching control points stop at their m_db tests; the
// rows already in `tt` stay.
void Tpkt_wms_frame::init(kit::db::store* db) {
  m_db = db;
  // The kept range was clicked on the former project's map and must not limit an import into
  // another project.
  shp_zakres.reset();
  cx_str->setChecked(opcje_sesji().czytaj(opc::pkt_wfs));
  // Asked of the server while a project is open (the tab's list is read then too).
  const bool admin = m_db && lista_uslug_dozwolona(session().db_srv);
  btn_ref->setVisible(admin);
  btn_del_all->setVisible(admin);
  if (m_db) zaladuj();
}

// Stores the check box state that init reads back. The attribute panel and the legend let go
// first, because closing the scene destroys the shapes and layers they were showing.
void Tpkt_wms_frame::close_frame() {
  opcje_sesji().ustaw(opc::pkt_wfs, cx_str->isChecked());
  GIS_ControlAttributes1->show_shape(nullptr);
  legenda->detach();
  gis->scene().close();
  gis->invalidate_whole_map();
}

// A failed read only raises a notice, so callers go on with whatever `tt` holds afterwards.
void Tpkt_wms_frame::zaladuj() {
  if (const auto w = zaladuj_uslugi_pobierania(session().db_srv, tt); !w && powiadom) powiadom(komunikat(w.error()));
}

// Null when there is no registry or no frame under this name. Callers have to test the result,
// since the tab also works without a main map.
usluga_mapy* Tpkt_wms_frame::mapa_glowna() const { return ramki ? ramki->znajdz<usluga_mapy>("fgis") : nullptr; }

// Zero means that the project has no coordinate system yet; btn_drukClick and import_wfs both act
// on that value.
int Tpkt_wms_frame::epsg_projektu() const {
  return opcje_sesji().czytaj_liczbe(opc::epsg);
}

// Writes the code to the options and sets it on the main map in one go, so the two do not
// disagree.
void Tpkt_wms_frame::uklad_2180() {
  opcje_sesji().ustaw(opc::epsg, "2180");
  if (auto* m = mapa_glowna()) m->ustaw_uklad(2180);
}

// Three outcomes matter to the caller: nullopt when the user cancels, an empty vector when the
// service names no types or nothing was ticked, and otherwise the ticked names in list order.
// `zapytanie` is written only after the dialog was accepted.
std::optional<std::vector<QString>> Tpkt_wms_frame::wybierz_warstwy(const QString& link, std::string& zapytanie) {
  const auto typy = gis::wfs_feature_types(link);
  if (!typy || typy->empty()) return std::vector<QString>{};
  Tgis_war_multi_dlg d(this, 1);
  for (const QString& t : *typy) d.dodaj(t);
  if (!wykonaj_wybor(d)) return std::nullopt;
  auto w = d.zaznaczone();
  zapytanie = zapytanie_typow(w);
  return w;
}

// Takes away vector and WFS service layers, while a raster backdrop stays on the map. The
// attribute panel is emptied first, because it may be showing a shape of a layer about to go.
void Tpkt_wms_frame::btn_closeClick() {
  // Names are gathered before anything is removed, since removing layers inside the loop would
  // change the list being walked.
  std::vector<QString> nazwy;
  for (auto* l : gis->scene().layers())
    if (l->is_vector() || dynamic_cast<gis::wfs_service_layer*>(l)) nazwy.push_back(l->name);
  GIS_ControlAttributes1->show_shape(nullptr);
  for (const QString& n : nazwy) gis->scene().remove(n);
  pokaz_legende();
  gis->invalidate_whole_map();
}

// Both callers clear the scene of these names first, so no layer is added twice. select_p also
// serves as the sign that the preview is ready: left mouse presses are ignored while it is
// missing.
void Tpkt_wms_frame::dodaj_warstwy_robocze() {
  gis->scene().add(warstwa_robocza(select_p, "ARGB:FF0000FF", 50));
  gis->scene().add(warstwa_robocza(select_b, "ARGB:FF0000FF", 60));
  auto d = warstwa_robocza(warstwa_draw, "ARGB:FFFF0000", 80);
  d->params().at(0).area.outline_color = gis::prop{"ARGB:FF000000"};
  // The marker takes its colour from this field shape by shape, so the field has to exist on the
  // layer.
  d->add_field("kolor", gis::field_type::number, 10);
  auto& m = d->params().at(0).marker;
  m.color = gis::prop{"FIELD:kolor"};
  m.size = gis::prop{"SIZE:20 dip"};
  m.style = gis::prop{"STOCK:CIRCLE"};
  gis->scene().add(std::move(d));
}

// The coordinate system and the feature types are settled before the old service is cleared, so
// cancelling the type dialog leaves the preview as it was.
void Tpkt_wms_frame::btn_drukClick() {
  if (!m_db) {
    informacja(QString::fromUtf8("Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący."));
    return;
  }
  // A record number of 0 means that no row is current, so there is no link to open.
  if (!tt.active() || tt.record_count() == 0 || tt.rec_no() == 0) return;
  int epsg = epsg_projektu();
  if (epsg == 0) {
    if (pytanie(QString::fromUtf8(pytanie_o_uklad))) {
      if (otworz_informacje_projektu) {
        otworz_informacje_projektu(window());
        // Starts over to read the code set in the dialog. If it is still 0 the question comes
        // again, and answering no ends the repetition by taking 2180.
        btn_drukClick();
      }
      return;
    }
    epsg = 2180;
    uklad_2180();
  }
  const std::string link = tt.as_text("link");
  const std::string nazwa = tt.as_text("nazwa");
  const std::string klucz = tt.as_text("nazwapliku");
  std::string zapytanie;
  const auto typy = wybierz_warstwy(QString::fromStdString(link), zapytanie);
  // Only a cancel stops here. An empty choice goes on: the former service is cleared and no
  // service layer takes its place.
  if (!typy) return;

  btn_closeClick();
  for (const QString& n : {select_p, select_b, warstwa_draw, warstwa_zakres}) gis->scene().remove(n);
  // Read after the old service and the working layers are gone and before new ones come. If a
  // backdrop is still there, the value is false and the user's current view is kept at the end.
  const bool pusta = gis->scene().is_empty();
  // If the viewer refuses the project's code, the preview falls back to 2180.
  if (!gis->set_coord_system(epsg)) gis->set_coord_system(2180);
  dodaj_warstwy_robocze();
  const std::string opcje = opcje_warstw_wfs(cx_str->isChecked(), klucz);
  for (const QString& typ : *typy) {
    auto w = gis::wfs_layer(adres_warstwy_wfs(link, typ, opcje), typ);
    w->name = w->caption = nazwa_warstwy_wfs(nazwa, typ);
    gis->scene().add(std::move(w));
  }
  // Has to follow the adding of the service layers, because it styles whatever the scene holds at
  // that moment.
  stylizacja();

  // The range of the import: the polygon last clicked on the main map.
  shp_zakres.reset();
  if (auto* m = mapa_glowna()) {
    if (const gis::shape* s = m->ksztalt_klikniety(); s && s->type() == gis::shape_type::polygon) {
      // A copy of its own, because the import may run long after the main map has reloaded or
      // dropped the clicked shape.
      shp_zakres = s->copy(false);
      const auto& zrodlowy = m->uklad();
      const auto& docelowy = gis->scene().cs();
      // The range is compared with the preview's features, so it has to be in the preview's
      // system. With a main map in 2178 and a preview in 2180 the polygon is transformed; with
      // equal codes the plain copy will do.
      if (zrodlowy && docelowy && zrodlowy->epsg() != docelowy->epsg()) {
        const gis::transformer t(*zrodlowy, *docelowy);
        if (auto k = t.valid() ? s->copy_to_cs(t) : nullptr) shp_zakres = std::move(k);
      }
      shp_zakres->set_selected(false);
      auto z = warstwa_robocza(warstwa_zakres, "ARGB:FF0000FF", 40, true);
      z->add_shape(*shp_zakres, false)->set_selected(false);
      gis->scene().add(std::move(z));
    }
  }
  gis->scene().recalc_extent();
  if (pusta) {
    // The service's features come with the first drawing: an empty map starts over the
    // project's view.
    if (auto* m = mapa_glowna(); m && !m->pusta())
      gis->set_visible_extent(m->widok());
    else
      gis->zoom_to_full();
  }
  pokaz_legende();
  legenda->show();
  gis->invalidate_whole_map();
}

// Attaches the viewer anew each time, because close_frame and pobierz_pkt_adr detach it, and
// rebuilds the entries from the current layers. It does not make the legend visible; callers that
// need that call show themselves.
void Tpkt_wms_frame::pokaz_legende() {
  legenda->attach(gis);
  legenda->clear_groups();
  legenda->add_other_layers();
  legenda->refresh();
}

// Picks styles by fragments of the sub-layer's name and caption. The tests do not exclude each
// other, and later ones overwrite earlier ones. "Osnowa_Pozioma" becomes "osnowa_pozioma", which
// holds both "osno" and "osnowa_p", so it gets upper right labels and a blue outlined box.
void Tpkt_wms_frame::stylizacja() {
  for (auto* l : gis->scene().layers())
    for (auto* s : l->sub_layers()) {
      if (!s->is_vector()) continue;
      // Only ASCII letters are lowered, which is why the fragments tested below hold no Polish
      // letters: "Działki" becomes "działki" and still matches "dzia".
      const std::string n = kit::ascii_lower(s->name.toStdString());
      const std::string c = kit::ascii_lower(s->caption.toStdString());
      auto& p = s->params().at(0);
      // A clear fill lets the backdrop and the shapes underneath show through.
      p.area.pattern = gis::prop{"STOCK:CLEAR"};
      auto etykiety = [&p](const char* polozenie) {
        p.labels.position = gis::prop{polozenie};
        p.labels.width = gis::prop{"-10000"};
        p.labels.height = gis::prop{"-10000"};
        p.labels.alignment = "center";
        p.labels.font_color = gis::prop{"ARGB:FFFFFFFF"};
        p.labels.allocator = true;
      };
      if (zawiera(n, "dzia")) etykiety("MIDDLECENTER,FLOW");
      if (zawiera(n, "budy")) {
        etykiety("MIDDLECENTER,FLOW");
        p.area.outline_color = gis::prop{"ARGB:FFFF0000"};
      }
      if (zawiera(n, "osno")) etykiety("UPRIGHT,FLOW");
      auto znacznik = [&p](const char* styl, const char* obrys) {
        p.marker.style = gis::prop{styl};
        p.marker.color = gis::prop{"ARGB:FFFFFFFF"};
        p.marker.outline_color = gis::prop{obrys};
        p.marker.outline_width = gis::prop{"1"};
      };
      // When a caption matches this test and the next one, the triangle wins because it is set
      // last.
      if ((zawiera(c, "osn") && zawiera(c, "poz")) || zawiera(n, "osnowa_p")) znacznik("STOCK:BOX", "ARGB:FF0000FF");
      if ((zawiera(c, "osn") && zawiera(c, "wys")) || zawiera(n, "osnowa_w"))
        znacznik("STOCK:TRIANGLEDOWN", "ARGB:FF008000");
    }
}

// Works as a switch: a second call with the same name removes the backdrop again. Returns an empty
// text on success; on failure it returns the message and leaves the scene as it was.
QString Tpkt_wms_frame::dodaj_podklad(const QString& nazwa, const std::string& adres) {
  if (gis->scene().get(nazwa)) {
    gis->scene().remove(nazwa);
  } else {
    // Read before the layer is added, when it can still tell whether this is the first one. Only
    // then does the map zoom to the whole; otherwise the user's view stays.
    const bool pusta = gis->scene().is_empty();
    QString blad;
    auto w = warstwa_ortofotomapy(adres, nazwa, &blad);
    if (!w) return QString::fromUtf8("Nie udało się włączyć podkładu \"%1\".\n%2").arg(nazwa, blad);
    gis->scene().set_z_order(gis->scene().add(std::move(w)), 99999);
    if (pusta) btn_zoom_allClick();
  }
  pokaz_legende();
  gis->invalidate_whole_map();
  return {};
}

void Tpkt_wms_frame::btn_zoom_allClick() {
  // The extent is brought up to date first, so that the full view covers layers added or removed
  // since the last call.
  gis->scene().recalc_extent();
  gis->zoom_to_full();
}

// Counts first, then asks for the target layers, and writes only after the dialog is accepted.
// `lista` and `warstwy` grow together, one entry per sub-layer with features, and the target is
// later looked up by the sub-layer's name.
void Tpkt_wms_frame::import_wfs(tryb_importu tryb) {
  if (!m_db) return;
  // Counting: the sub-layers that have features for the mode.
  int licznik = 0;
  std::string lista;
  std::vector<gis::vector_layer*> warstwy;
  gis->scene().recalc_extent();
  for (auto* l : gis->scene().layers())
    for (auto* s : l->sub_layers()) {
      // A sub-layer that is not active is passed over in every mode, even when some of its shapes
      // are selected.
      if (!s->is_vector() || !s->active) continue;
      auto* v = static_cast<gis::vector_layer*>(s);
      v->recalc_extent();
      const auto obiekty = obiekty_do_importu(*v, tryb, shp_zakres.get());
      if (obiekty.empty()) continue;
      // Two fields for each row of the dialog: name "dzialki" with caption "Działki" adds
      // "dzialki;Działki;".
      lista += v->name.toStdString() + ";" + v->caption.toStdString() + ";";
      licznik += static_cast<int>(obiekty.size());
      warstwy.push_back(v);
    }
  if (lista.empty()) {
    if (tryb == tryb_importu::wszystko) informacja(QString::fromUtf8("Brak obiektów do importu."));
    if (tryb == tryb_importu::zaznaczone) informacja(QString::fromUtf8("Brak zaznaczonych obiektów do importu."));
    return;
  }
  Tpkt_wmsf_imp_dlg d(this, lista);
  if (!wykonaj_mapowanie(d)) return;
  // Waits until the dialog is accepted, so that a cancelled import does not change the project's
  // coordinate system.
  if (epsg_projektu() == 0) uklad_2180();

  std::vector<zrodlo_importu> zrodla;
  // A target may be an empty string, which is what the dialog returns for a cleared cell; it is
  // passed on as it is.
  for (auto* v : warstwy) zrodla.push_back({v, d.cel(v->name.toStdString())});
  // The bar's range is the number of features over all sub-layers: 120 on one and 30 on another
  // give 150.
  pb1->setMaximum(licznik);
  pb1->setValue(0);
  wynik_importu_wfs w;
  {
    // Lives only inside this block, so it is gone before the message below can open.
    klepsydra k;
    w = importuj_obiekty_wfs(*m_db, zrodla, tryb, shp_zakres.get(), session().lokalnie,
                             [this](int n) { pb1->setValue(n); });
  }
  pb1->setValue(0);
  if (!w.blad.isEmpty()) {
    informacja(QString::fromUtf8("Nie udało się zapisać obiektów w projekcie; projekt nie został zmieniony.\n") + w.blad);
    return;
  }
  // Each target layer is refreshed on its own, while the style is read and the map redrawn once,
  // after the last of them.
  if (auto* m = mapa_glowna()) {
    for (const auto& c : w.cele) m->refresh_layer(c, 0);
    m->wczytaj_styl("Dira");
    m->przerysuj();
  }
  // Other tabs show lists of their own, so those whose layer has received features are read again.
  for (const auto& c : w.cele) {
    if (c == "EGB_DzialkaEwidencyjna" && ramki)
      if (auto* dz = ramki->znajdz<panel_rejestru>("fdzialki")) dz->zaladuj_liste();
    if (c == warstwa_punktow && ramki)
      if (auto* p = ramki->znajdz<Tpunkty_frame>("fpkt")) p->zaladuj();
  }
  powiadom(std::string("Import zakończony"));
}

// Uses the main window's title as the progress display, so the title is saved first and put back
// after the refresh. The CSV file is written and the summary shown even when errors were reported;
// of the errors only the first is shown.
void Tpkt_wms_frame::btn_refClick() {
  QWidget* okno = window();
  const QString tytul = okno->windowTitle();
  wynik_katalogu w;
  {
    klepsydra k;
    zadanie_katalogu z;
    z.srv = session().db_srv;
    z.strona = strona_katalogu;
    // The refresh calls this to read the list from the server again; the table is closed first so
    // that the new reading replaces its rows.
    z.zaladuj = [this] {
      tt.close();
      zaladuj();
    };
    z.main_user_id = session().main_user_id;
    z.prg_host = prg_adres;
    z.postep = [okno](std::string_view temat, int n) {
      // A string_view need not end with a zero byte, so the length is passed along with the
      // pointer.
      okno->setWindowTitle(QString("Temat: %1 (%2)").arg(QString::fromUtf8(temat.data(), qsizetype(temat.size()))).arg(n));
      // Lets the new title be painted during the long run. User input is held back, so that a
      // click cannot start a second refresh or change the table while this one is working on it.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    w = odswiez_katalog(tt, z);
  }
  okno->setWindowTitle(tytul);
  if (!w.bledy.empty()) powiadom(komunikat(w.bledy.front()));
  const std::filesystem::path csv = std::filesystem::path(dir_user) / "wfs.csv";
  if (!zapisz_liste_csv(tt, csv)) powiadom("Nie udało się zapisać pliku " + csv.string());
  QString t = QString::fromUtf8("Lista usług pobierania: dodano %1, zmieniono %2.").arg(w.dodane).arg(w.zmienione);
  for (const auto& temat : w.niedostepne)
    t += QString::fromUtf8("\nNie udało się odczytać katalogu usług dla tematu %1.").arg(QString::fromStdString(temat));
  informacja(t);
}

// The list is read back from the server even after errors, so the grid shows what was really left
// there. Only the first error is reported.
void Tpkt_wms_frame::btn_del_allClick() {
  if (!pytanie(QString::fromUtf8("Na pewno usunąc wszystkie?"))) return;
  std::vector<blad_serwera> b;
  {
    klepsydra k;
    b = usun_wszystkie_uslugi(session().db_srv, tt);
  }
  if (!b.empty()) powiadom(komunikat(b.front()));
  tt.close();
  zaladuj();
}

// Writes the current list to a file apart from wfs.csv, so a refresh does not overwrite it, and
// puts the preview's EPSG code in the window title, where it stays until something else sets the
// title.
void Tpkt_wms_frame::pnl2DblClick() {
  const std::filesystem::path csv = std::filesystem::path(dir_user) / "wfs_old.csv";
  if (!zapisz_liste_csv(tt, csv)) powiadom("Nie udało się zapisać pliku " + csv.string());
  window()->setWindowTitle(QString::number(gis->coord_system_epsg()));
}

// Returning true consumes the double click. On the tool panel it is consumed even without a main
// map, and then nothing is loaded.
bool Tpkt_wms_frame::eventFilter(QObject* o, QEvent* e) {
  if (o == pnl2 && e->type() == QEvent::MouseButtonDblClick) {
    pnl2DblClick();
    return true;
  }
  if (o == Panel1 && e->type() == QEvent::MouseButtonDblClick) {
    if (auto* m = mapa_glowna()) {
      const gis::extent v = m->widok();
      pobierz_pkt_adr({}, {}, v.xmin, v.ymin, v.xmax, v.ymax);
    }
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// Replaces the whole preview, backdrops included, with the address layers for a box given in the
// main map's system. Without an open project the layers are only shown and nothing is stored. The
// second text is not used.
bool Tpkt_wms_frame::pobierz_pkt_adr(const std::string& wybor, const std::string&, double xmin, double ymin,
                                     double xmax, double ymax) {
  auto* glowna = mapa_glowna();
  const std::optional<gis::coord_system> uklad = glowna ? glowna->uklad() : std::nullopt;
  const auto u2180 = gis::coord_system::by_epsg(2180);
  gis::extent e{xmin, ymin, xmax, ymax};
  if (uklad && u2180 && uklad->epsg() != 2180) {
    const gis::transformer t(*uklad, *u2180);
    const auto a = t.valid() ? t.forward(gis::point{xmin, ymin}) : std::nullopt;
    const auto b = t.valid() ? t.forward(gis::point{xmax, ymax}) : std::nullopt;
    // After a transformation the two corners may have changed sides, so the box is built from
    // minima and maxima: (5, 9) and (2, 7) give 2..5 by 7..9.
    if (a && b) e = {std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y)};
  }
  GIS_ControlAttributes1->show_shape(nullptr);
  legenda->detach();
  gis->scene().close();
  gis->set_coord_system(2180);
  // Both lists point to the same layers: the first is used to read them from the service, the
  // second to store their features.
  std::vector<gis::wfs_service_layer*> wfs;
  std::vector<gis::layer*> warstwy;
  for (auto& l : warstwy_emuia(emuia_adres)) {
    // The pointer is taken before the move, since the scene owns the layer afterwards. A layer the
    // scene does not accept enters neither list.
    auto* w = l.get();
    if (!gis->scene().add(std::move(l))) continue;
    wfs.push_back(w);
    warstwy.push_back(w);
  }
  dodaj_warstwy_robocze();
  gis->set_visible_extent(e);
  const wybor_adresow wyb = wybor_adresow::z_tekstu(wybor);
  QString blad;
  wynik_adresow w;
  {
    klepsydra k;
    // The layers must be filled before zapisz_adresy runs, because it takes the features from
    // them.
    blad = wczytaj_warstwy_emuia(wfs, e);
    if (m_db) {
      zadanie_adresow z;
      z.wybor = wyb;
      z.uklad = uklad;
      // Null when there is no main map, when it has no such layer or when that layer is not a
      // vector one.
      z.budynki = glowna ? dynamic_cast<gis::vector_layer*>(glowna->warstwa(u"EGB_Budynek")) : nullptr;
      z.lokalnie = session().lokalnie;
      w = zapisz_adresy(*m_db, warstwy, z);
    }
  }
  pokaz_legende();
  legenda->show();
  gis->invalidate_whole_map();
  if (glowna && m_db) {
    // Pairs each requested kind with its project layer, so only the requested kinds are refreshed.
    // The style is read and the map redrawn once at the end.
    const std::pair<bool, std::string_view> typy[] = {
        {wyb.nra, typ_punktow_adresowych}, {wyb.ulc, typ_nazw_ulic}, {wyb.plc, typ_nazw_placow}};
    bool odswiez = false;
    for (auto [tak, typ] : typy)
      if (tak) {
        glowna->refresh_layer(typ, 0);
        odswiez = true;
      }
    if (odswiez) {
      glowna->wczytaj_styl("Dira");
      glowna->przerysuj();
    }
  }
  if (!blad.isEmpty())
    informacja(QString::fromUtf8("Nie udało się pobrać danych adresowych z usługi krajowej integracji numeracji "
                                 "adresowej.\n") +
               blad);
  // Checked apart from the download error, because storing is tried even when the download
  // reported one; both messages can appear.
  if (!w.blad.isEmpty())
    informacja(QString::fromUtf8("Nie udało się zapisać danych adresowych w projekcie; projekt nie został zmieniony.\n") +
               w.blad);
  return false;
}

// The three selecting tools share the viewer's select mode, and gis_tool is what tells them apart
// in gisMouseMove and gisMouseUp. A change of tool also clears the drawing layer and any band left
// on the screen.
void Tpkt_wms_frame::ustaw_tool(narzedzie n) {
  gis_tool = n;
  if (auto* d = dynamic_cast<gis::vector_layer*>(gis->scene().get(warstwa_draw))) {
    // The identifiers are collected first, because deleting shapes inside for_each would change
    // the layer being walked.
    std::vector<int64_t> uid;
    d->for_each([&](const gis::shape& s) { uid.push_back(s.uid()); });
    for (auto u : uid) d->delete_shape(u);
  }
  gis->set_band(gis::viewer::band_kind::none);
  switch (n) {
    case narzedzie::zaznaczanie: btn_zaz->setChecked(true); gis->set_mode(gis::viewer::mode::select); break;
    case narzedzie::prostokat: btn_zaz_rect->setChecked(true); gis->set_mode(gis::viewer::mode::select); break;
    case narzedzie::okrag: btn_zaz_ell->setChecked(true); gis->set_mode(gis::viewer::mode::select); break;
    case narzedzie::powiekszanie: btn_zoom->setChecked(true); gis->set_mode(gis::viewer::mode::zoom); break;
    case narzedzie::przesuwanie: btn_drag->setChecked(true); gis->set_mode(gis::viewer::mode::drag); break;
  }
}

// A service's features lie on its sub-layers, so both levels have to be cleared.
void Tpkt_wms_frame::odznacz_wszystko() {
  for (auto* l : gis->scene().layers()) {
    if (l->is_vector()) static_cast<gis::vector_layer*>(l)->deselect_all();
    for (auto* s : l->sub_layers())
      if (s->is_vector()) static_cast<gis::vector_layer*>(s)->deselect_all();
  }
}

void Tpkt_wms_frame::gisMouseDown(QMouseEvent* e) {
  if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
    // A drag with the right or middle button pans, then the tool comes back.
    if (gis->current_mode() == gis::viewer::mode::drag) return;
    // gis_tool keeps its value during the pan, and gisMouseUp uses it to bring the tool back.
    m_tymczasowe_przesuwanie = true;
    gis->set_mode_button(e->button());
    gis->set_mode(gis::viewer::mode::drag);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // Without the working layers no service is open, so a left press must not start a selection.
  if (gis->scene().is_empty() || !gis->scene().get(select_p)) return;
  if (!gis->hasFocus()) gis->setFocus();
  m_mousedown = true;
  if (gis->current_mode() == gis::viewer::mode::select) {
    // Both corners start equal, so a press released without any movement counts as a click and not
    // as an area.
    m_pos1 = m_pos2 = e->position().toPoint();
    m_radius = 0;
  }
}

// While a rectangle or circle is being dragged only the band is updated; the coordinate label
// waits until the drag is over.
void Tpkt_wms_frame::gisMouseMove(QMouseEvent* e, gis::point pt) {
  if (gis->scene().is_empty()) return;
  if (m_mousedown && (gis_tool == narzedzie::prostokat || gis_tool == narzedzie::okrag) &&
      (e->buttons() & Qt::LeftButton)) {
    m_pos2 = e->position().toPoint();
    const QPoint d = m_pos2 - m_pos1;
    // The radius is kept in screen pixels: a drag by 30 across and 40 down gives 50. gisMouseUp
    // turns it into map units.
    m_radius = static_cast<int>(std::lround(std::hypot(d.x(), d.y())));
    gis->set_band(gis_tool == narzedzie::prostokat ? gis::viewer::band_kind::rectangle : gis::viewer::band_kind::circle,
                  m_pos1, m_pos2);
    gis->update();
    return;
  }
  // The geodetic order: X the northing, Y the easting.
  btn_dodi_xy->setText(QString::asprintf("X: %.2f | Y: %.2f", pt.y, pt.x));
}

void Tpkt_wms_frame::gisMouseUp(QMouseEvent* e) {
  // The first release after a temporary pan only restores the left button and the tool. It must
  // come before the test for the left button, or the middle and right buttons would never end the
  // pan.
  if (m_tymczasowe_przesuwanie) {
    m_tymczasowe_przesuwanie = false;
    gis->set_mode_button(Qt::LeftButton);
    ustaw_tool(gis_tool);
    return;
  }
  if (e->button() != Qt::LeftButton || !m_mousedown) return;
  m_mousedown = false;
  if (gis->scene().is_empty() || !gis->scene().get(select_p)) return;
  // A rectangle with equal corners or a circle of radius 0 is no area, and the release is handled
  // as a click.
  const bool obszar = (gis_tool == narzedzie::prostokat && m_pos1 != m_pos2) || (gis_tool == narzedzie::okrag && m_radius > 0);
  gis->set_band(gis::viewer::band_kind::none);
  if (obszar) {
    klepsydra k;
    std::unique_ptr<gis::shape> s;
    const gis::point a = gis->screen_to_map(m_pos1);
    if (gis_tool == narzedzie::okrag) {
      // The circle becomes a polygon by buffering its centre, with the pixel radius converted to
      // map units.
      auto srodek = std::make_unique<gis::shape>(gis::shape_type::point);
      srodek->add_point(a);
      gis::topology t;
      s = t.buffer(*srodek, gis->pixels_to_units(m_radius), 8, false);
    } else {
      const gis::point b = gis->screen_to_map(m_pos2);
      // The ring lists four corners and repeats the first, because WKT requires a closed ring.
      s = gis::shape::from_wkt(QString::asprintf("POLYGON((%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f))", a.x, a.y,
                                                 a.x, b.y, b.x, b.y, b.x, a.y, a.x, a.y)
                                   .toStdString());
    }
    if (s) zaznacz_w_obszarze(*s);
    m_pos1 = m_pos2 = {};
    m_radius = 0;
    return;
  }
  // In the zoom and drag modes a release selects nothing.
  if (gis->current_mode() == gis::viewer::mode::select)
    klik(e->position(), e->modifiers().testFlag(Qt::ControlModifier));
}

// Replaces the former selection, whether Ctrl is held or not. Only sub-layers of WFS service
// layers are searched, so the range polygon and the working layers are not picked up.
void Tpkt_wms_frame::zaznacz_w_obszarze(const gis::shape& obszar) {
  odznacz_wszystko();
  gis->lock();
  for (auto* l : gis->scene().layers()) {
    if (!dynamic_cast<gis::wfs_service_layer*>(l)) continue;
    for (auto* s : l->sub_layers())
      if (s->is_vector())
        for (auto* k : static_cast<gis::vector_layer*>(s)->query({.box = obszar.bounds(), .relation_shape = &obszar}))
          k->set_selected(true);
  }
  gis->unlock();
  gis->invalidate_selection();
}

// Searches a square reaching 5 pixels to each side of the click. At 0.5 map units per pixel `d` is
// 2.5, so the square is 5 units wide. The priorities given to the shapes found let
// wybierz_kandydata decide which one is meant.
void Tpkt_wms_frame::klik(QPointF ekran, bool ctrl) {
  const gis::point p = gis->screen_to_map(ekran);
  const double d = gis->pixels_to_units(5);
  auto kwadrat = gis::shape::from_wkt(QString::asprintf("POLYGON((%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f))",
                                                        p.x - d, p.y - d, p.x - d, p.y + d, p.x + d, p.y + d, p.x + d,
                                                        p.y - d, p.x - d, p.y - d)
                                          .toStdString());
  if (!kwadrat) return;
  gis->lock();
  // Holds at most ten shapes. Ordinary layers are searched before service sub-layers, so their
  // shapes take the places first and anything beyond the tenth is ignored.
  std::vector<kandydat_klikniecia> k;
  const gis::shape_query q{.box = kwadrat->bounds(), .relation_shape = kwadrat.get()};
  // Skipping layers hidden from the legend keeps the working layers out of reach of a click; the
  // range polygon is in the legend and can be hit.
  for (auto* l : gis->scene().layers())
    if (l->is_vector() && l->active && !l->hide_from_legend)
      for (auto* s : static_cast<gis::vector_layer*>(l)->query(q))
        if (k.size() < 10) k.push_back({s, l->name, priorytet_klikniecia(*s, {}, false)});
  for (auto* l : gis->scene().layers())
    if (!l->hide_from_legend)
      for (auto* sub : l->sub_layers())
        if (sub->is_vector() && sub->active)
          for (auto* s : static_cast<gis::vector_layer*>(sub)->query(q))
            if (k.size() < 10) k.push_back({s, sub->name, priorytet_klikniecia(*s, sub->name.toStdString(), true)});
  if (k.empty()) {
    // A click on empty ground clears the selection, but with Ctrl held what was already selected
    // is kept.
    if (!ctrl) odznacz_wszystko();
    GIS_ControlAttributes1->show_shape(nullptr);
  } else {
    // The result holds indices into `k`, with a negative one meaning none.
    const auto w = wybierz_kandydata(k);
    if (w.odznacz >= 0) k[w.odznacz].ksztalt->set_selected(false);
    if (w.zaznacz >= 0) {
      // When one shape was just released in favour of another under the same point, the rest of
      // the selection stays. Only a fresh choice without Ctrl clears it.
      if (w.odznacz < 0 && !ctrl) odznacz_wszystko();
      k[w.zaznacz].ksztalt->set_selected(true);
      GIS_ControlAttributes1->show_shape(k[w.zaznacz].ksztalt);
    }
  }
  gis->unlock();
  gis->invalidate_selection();
}

// Reads the service list again before the search, and returns an empty result when no project is
// open. `uklad` is the system the four box coordinates are given in.
wynik_osnowy Tpkt_wms_frame::pobierz_osnowe(int tryb, const std::string& teryt, double xmin, double ymin, double xmax,
                                            double ymax, const std::optional<kit::gis::coord_system>& uklad) {
  if (!m_db) return {};
  zaladuj();
  zadanie_osnowy z;
  z.tryb = tryb_z_tagu(tryb);
  z.teryt = teryt;
  z.prostokat = {xmin, ymin, xmax, ymax};
  z.uklad = uklad;
  z.lokalnie = session().lokalnie;
  // The namespace has to be written out, because this method has the same name and hides the free
  // function.
  return dira::pobierz_osnowe(*m_db, tt, z);
}

void ustaw_adresy_pobierania(const std::filesystem::path& dirak5_ini) {
  const auto ini = kit::io::ini_file::load(dirak5_ini);
  const std::pair<const char*, std::string*> hosty[] = {
      {"emuia", &emuia_adres}, {"katalog", &katalog_uslug_adres}, {"prg", &prg_adres}};
  for (auto [klucz, adres] : hosty) {
    std::string a = ini.read("Pobieranie", klucz);
    if (!a.starts_with("https://") && !a.starts_with("http://")) continue;
    while (!a.empty() && a.back() == '/') a.pop_back();
    *adres = a;
  }
}

// Returns null when the registry works without frames or refuses this one; the tab entry has been
// added by then in either case. The main map has to be registered earlier, since otherwise its
// address and control point requests are not connected to the frame.
Tpkt_wms_frame* dodaj_ramke_uslug_pobierania(rejestr_ramek& ramki) {
  ramki.dodaj(zakladka_okna{
      .nazwa = "tab_wfs", .tytul = "Usługi pobierania", .kolejnosc = 90, .zwykla = true, .tylko_pelna = true});
  if (ramki.bez_ramek()) return nullptr;
  auto* f = new Tpkt_wms_frame;
  f->ramki = &ramki;
  const bool ok = ramki.dodaj({.nazwa = "fwfs",
                               .panel = "tab_wfs",
                               .widget = f,
                               .init = [f](kit::db::store& db) { f->init(&db); },
                               .zamykanie = [f] {
                                 // The order matters: close_frame stores the check box state,
                                 // while init sets the box from the stored option and would
                                 // overwrite an unsaved change.
                                 f->close_frame();
                                 f->init(nullptr);
                               }});
  if (!ok) {
    // A refused frame has no other owner, so it is deleted here.
    delete f;
    return nullptr;
  }
  auto* glowna = ramki.znajdz<usluga_mapy>("fgis");
  if (!glowna) return f;
  glowna->pobieranie_adresow().zarejestruj(
      f, [f](usluga_mapy&, const std::string& wybor, const std::string& teryt, const kit::gis::extent& e) {
        f->pobierz_pkt_adr(wybor, teryt, e.xmin, e.ymin, e.xmax, e.ymax);
      });
  // The frame serves the map's "Pobierz punkty osnowy" for as long as it lives.
  glowna->pobieranie_osnowy().zarejestruj(f, [&ramki, f](usluga_mapy& mapa, int rodzaj, const std::string& teryt,
                                                         const kit::gis::extent& e) {
    wynik_osnowy w;
    {
      klepsydra k;
      w = f->pobierz_osnowe(rodzaj, teryt, e.xmin, e.ymin, e.xmax, e.ymax, mapa.uklad());
    }
    // Without new points neither the main map nor the point list needs reading again.
    if (!w.dodane.empty()) {
      mapa.refresh_layer(warstwa_punktow, 0);
      if (auto* p = ramki.znajdz<Tpunkty_frame>("fpkt")) p->zaladuj();
      mapa.wczytaj_styl("Dira");
      mapa.przerysuj();
    }
    // Exactly one outcome is reported, an error before a missing service and that before missing
    // types. The county is named by the first four characters of `teryt`, so "146501_1" gives
    // "1465".
    if (!w.blad.isEmpty())
      f->informacja("Nie udało się pobrać punktów osnowy; projekt nie został zmieniony.\n" + w.blad);
    else if (w.brak_uslugi)
      f->informacja(QString("Na liście usług pobierania nie ma usługi powiatu %1.")
                        .arg(QString::fromStdString(teryt.substr(0, 4))));
    else if (w.brak_typow)
      f->informacja("Usługa pobierania powiatu nie udostępnia punktów osnowy.");
    else
      f->powiadom("Pobrano punktów osnowy: " + std::to_string(w.zapisane));
  });
  return f;
}

}  // namespace dira
