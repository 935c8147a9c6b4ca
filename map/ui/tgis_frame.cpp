/*
 * Joins the map viewer, the legend, the tool bars and the project map into one widget. The
 * constructor builds the parts, init ties them to a database and a mode, and wczytaj_mape loads
 * the layers and puts them in the legend. Mouse events go to the controller of the chosen tool,
 * and the selection controller takes the presses, moves and releases it declines; `m_gest` carries
 * the state of a press from one event to the next. The last object's id in `m_ostatni` links
 * selection and saving with the commands that open an object.
 */
#include "map/ui/tgis_frame.h"
#include "map/opcje_wpisy.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/io/ini.h"
#include "map/cofnij_lista.h"
#include "map/ui/druk_mapy_ui.h"
#include "map/ui/edycja_mapy.h"
#include "map/ui/emuia_dlg.h"
#include "map/ui/menu_stylow.h"
#include "map/ui/narzedzia_klikniec.h"
#include "map/ui/narzedzia_nawigacji.h"
#include "map/ui/narzedzia_przeksztalcen.h"
#include "map/ui/narzedzia_rysowania.h"
#include "map/ui/narzedzia_wyboru.h"
#include "map/ui/obraz_z_pliku.h"
#include "map/ui/podklady_ui.h"
#include "map/ui/warstwy_panel.h"
#include "map/ui/wlasciciele_dlg.h"
#include "model/opcje.h"

namespace dira {

namespace gis = kit::gis;

miejsca_stylow miejsca_stylow_programu() {
  namespace fs = std::filesystem;
  // The folders are matched by position and are all paths, so two of them swapped would still
  // compile and styles would be looked for in the wrong place.
  return {fs::path(dir_user) / "styl", fs::path(dir_dane) / "style", fs::path(dir_docs), fs::path(dir_user)};
}

Tgis_frame::Tgis_frame(QWidget* parent) : QWidget(parent) {
  zbuduj_paski();
  m_mapa = std::make_unique<mapa_projektu>(m_w.GIS->scene());
  // Brackets a load: the legend lets go of the viewer, `tag` 1 makes the mouse handlers ignore
  // events, and the lock holds drawing off while layers change. The end undoes the lock and the
  // tag but does not attach the legend; wczytaj_mape does that.
  m_mapa->na_ladowanie = [this](bool start) {
    if (start) {
      m_w.GIS_ControlLegend1->detach();
      m_w.GIS->tag = 1;
      m_w.GIS->lock();
    } else {
      m_w.GIS->unlock();
      m_w.GIS->tag = 0;
    }
  };
  // Styles one named layer from the "Dira" set, without asking the server.
  m_mapa->styl_warstwy = [this](const QString& n) { wczytaj_stylizacje("Dira", 0, false, n); };
  // The controllers build their buttons in the bars' order; the selection, which serves what
  // no other takes, is asked last.
  auto wybor = std::make_unique<narzedzia_wyboru>(*this);
  auto nawigacja = std::make_unique<narzedzia_nawigacji>(*this);
  auto& przeksztalcenia = m_narzedzia.dodaj(std::make_unique<narzedzia_przeksztalcen>(*this));
  auto& rysowanie = m_narzedzia.dodaj(std::make_unique<narzedzia_rysowania>(*this));
  zbuduj_przyciski();
  dodaj_druk_mapy(*this);
  dodaj_podklady(*this);
  m_narzedzia.dodaj(std::make_unique<narzedzia_klikniec>(*this));
  // The registry owns the editor and `m_edycja` merely points to it. The mouse and key handlers
  // use the pointer without a test, so the editor has to exist before events arrive.
  m_edycja = &m_narzedzia.dodaj(std::make_unique<edycja_mapy>(*this));
  m_narzedzia.dodaj(std::move(nawigacja));
  m_narzedzia.dodaj(std::move(wybor));
  (void)przeksztalcenia;
  (void)rysowanie;
  // The cast relies on zbuduj_paski having given the frame a vertical layout; another kind of
  // layout there would break it.
  auto* l = static_cast<QVBoxLayout*>(layout());
  l->addWidget(m_edycja->bar_edt);
  // The cursor's coordinates and the drawing's length and area in a line of their own under the
  // map: never behind a bar's arrow, and a long read-out does not widen the panel.
  auto* stan = new QWidget(this);
  stan->setObjectName(QStringLiteral("pasek_stanu_mapy"));
  auto* sl = new QHBoxLayout(stan);
  sl->setContentsMargins(6, 1, 6, 1);
  m_w.btn_dodi_xy = new QLabel(stan);
  m_w.btn_dodi_xy->setToolTip(QString::fromUtf8("Współrzędne kursora"));
  // Measured on a sample of full-length coordinates, so the label keeps its width while the
  // numbers change under the cursor.
  m_w.btn_dodi_xy->setMinimumWidth(
      m_w.btn_dodi_xy->fontMetrics().horizontalAdvance(QStringLiteral("X: 5555555.55  Y: 5555555.55")));
  m_edycja->cx_pom->setParent(stan);
  m_edycja->cx_pom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  sl->addWidget(m_w.btn_dodi_xy);
  sl->addWidget(m_edycja->cx_pom, 1);
  l->addWidget(stan);
  dodaj_panel_warstw(*this);
  dodaj_warstwe_osob(*this);
  dodaj_pobieranie_adresow(*this);
}

void Tgis_frame::zbuduj_paski() {
  auto* GIS = m_w.GIS = new gis::viewer(this);
  ustaw_scene(GIS->scene());
  m_w.Panel1 = new QWidget(this);
  m_w.GIS_ControlLegend1 = new gis::legend(m_w.Panel1);
  auto* pl = new QHBoxLayout(m_w.Panel1);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(m_w.GIS_ControlLegend1);
  m_split = new QSplitter(this);
  m_split->addWidget(m_w.Panel1);
  m_split->addWidget(GIS);
  // Index 0 is the legend and 1 the map, so spare width goes to the map. init and poszerz_legende
  // give their sizes in the same order.
  m_split->setStretchFactor(1, 1);
  // The navigation's bar; the tools that change objects get a bar of their own, so the map
  // panel need not be wide; the drawing's own row is short enough to be seen whole.
  for (auto** bar : {&m_w.bar_dodi, &m_w.bar_narz, &m_w.bar_rys}) {
    *bar = new QToolBar(this);
    (*bar)->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(m_w.bar_dodi);
  l->addWidget(m_w.bar_narz);
  l->addWidget(m_w.bar_rys);
  l->addWidget(m_split, 1);
  // The kit's viewer leaves the tools, the wheel, the keys and temporary pans to the frame.
  connect(GIS, &gis::viewer::mouse_down, this, [this](QMouseEvent* e, gis::point) { GISMouseDown(e); });
  connect(GIS, &gis::viewer::mouse_move, this, [this](QMouseEvent* e, gis::point) { GISMouseMove(e); });
  connect(GIS, &gis::viewer::mouse_up, this, [this](QMouseEvent* e, gis::point) { GISMouseUp(e); });
  connect(GIS, &gis::viewer::double_click, this, [this](QMouseEvent* e, gis::point) { GISDblClick(e); });
  connect(GIS, &gis::viewer::key_down, this, [this](QKeyEvent* e) { GISKeyDown(e); });
}

void Tgis_frame::zbuduj_przyciski() {
  m_w.pop_undo = new QMenu(this);
  m_w.pop_redo = new QMenu(this);
  // Filled at each opening, so the menus show the operations recorded up to that moment.
  connect(m_w.pop_undo, &QMenu::aboutToShow, this, [this] { pop_undoPopup(m_w.pop_undo, undo_cofnij); });
  connect(m_w.pop_redo, &QMenu::aboutToShow, this, [this] { pop_undoPopup(m_w.pop_redo, undo_ponow); });
  // The undo and redo lists of this map, each a menu of the newest operations, open the drawing's
  // row, where a narrow panel keeps them seen.
  auto* rys = m_w.bar_rys;
  // Null on an empty bar, in which case the insertions below append. Otherwise everything goes
  // before the same action, which gives "Cofnij", "Ponów", the separator and then the drawing
  // tools.
  QAction* pierwsza = rys->actions().value(0);
  for (auto [tekst, podpowiedz, menu] : {std::tuple{"Cofnij", "Cofnij operację na obiektach mapy", m_w.pop_undo},
                                         std::tuple{"Ponów", "Ponów cofniętą operację", m_w.pop_redo}}) {
    auto* a = new QAction(QString::fromUtf8(tekst), rys);
    a->setToolTip(QString::fromUtf8(podpowiedz));
    a->setMenu(menu);
    rys->insertAction(pierwsza, a);
    // The action has no handler of its own, so a plain click must open the menu at once.
    if (auto* b = qobject_cast<QToolButton*>(rys->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
  }
  rys->insertSeparator(pierwsza);

  auto* bar = m_w.bar_dodi;
  bar->addSeparator();
  auto* edytuj = bar->addAction(QStringLiteral("Edytuj obiekt"));
  edytuj->setToolTip(QStringLiteral("Edycja obiektu GML wskazanego na mapie (także dwuklik na obiekcie)"));
  connect(edytuj, &QAction::triggered, this, [this] {
    // The shell's functions are tested at the click because zarejestruj supplies them after the
    // frame is built; an id of 0 means no object has been chosen yet.
    if (m_powloka.edytuj_obiekt && m_ostatni > 0) m_powloka.edytuj_obiekt(m_ostatni);
  });
  auto* geometria = bar->addAction(QStringLiteral("Geometria obiektu"));
  geometria->setToolTip(QString::fromUtf8("Pokaż współrzędne wybranego obiektu"));
  connect(geometria, &QAction::triggered, this, [this] {
    if (m_powloka.geometria_obiektu && m_db) m_powloka.geometria_obiektu(m_ostatni);
  });
  dodaj_menu_stylow(*this);
  auto* topologia = bar->addAction(QString::fromUtf8("Popraw topologię"));
  topologia->setToolTip(QString::fromUtf8("Sprawdź i popraw topologię dla zaznaczonego obiektu"));
  connect(topologia, &QAction::triggered, this, [this] { popraw_topologie(); });
}

void Tgis_frame::popraw_topologie() {
  // Without a project, a clicked shape or a vector layer holding it, the command ends silently.
  auto* s = m_db ? ksztalt_klikniety() : nullptr;
  auto* warstwa = s ? dynamic_cast<gis::vector_layer*>(s->layer()) : nullptr;
  if (!warstwa) return;
  m_w.GIS->stop_render();
  const auto w = napraw_ksztalt(kontekst_zapisu(), *warstwa, *s, &m_mapa->odczyty());
  if (!w.naprawione.empty()) m_w.GIS->invalidate_whole_map();
  // An id here takes a path of its own: the object is read again from the project and drawn, and
  // the messages about the repair below are left out.
  if (w.zmieniony > 0) {
    toast(msg_obiekt_zmieniony_mapa);
    m_mapa->refresh_one_obj(w.zmieniony);
    m_w.GIS->invalidate_whole_map();
    return;
  }
  // Failure is tested first; otherwise a failed save that lists no repaired objects would be
  // reported as an object without errors.
  toast(!w.ok                  ? "Nie udało się zapisać naprawionych obiektów w projekcie. Projekt i mapa pozostały bez zmian."
        : w.naprawione.empty() ? "Obiekt nie ma błędów topologicznych"
                               : "Błędy w topologii obiektu zostały poprawione.");
}

kontekst Tgis_frame::kontekst_zapisu() const {
  // A copy of the map's context with the frame's own database put in, so the caller may change it
  // without touching the map's.
  kontekst k = m_mapa->kontekst_mapy();
  k.Database = m_db;
  return k;
}

void Tgis_frame::zarejestruj(powloka_mapy p) { m_powloka = std::move(p); }

bool Tgis_frame::umiesc_obraz(const QString& plik) { return wstaw_obraz_z_pliku(*this, plik); }

gis::layer* Tgis_frame::dodaj_warstwe(std::unique_ptr<gis::layer> l) {
  // An earlier layer of that name goes first, so adding one again replaces it. The name must be
  // read before the move, and the pointer returned is borrowed, since the scene owns the layer.
  m_mapa->usun_warstwe(l->name);
  return m_w.GIS->scene().add(std::move(l));
}

namespace {

/// Another project's map over a scene of its window: the project's map and its layers, which
/// go with it (their paint hook is the project map's).
class mapa_obca final : public mapa_innego_projektu {
 public:
  explicit mapa_obca(gis::map& scena) : m_scena(scena), m_mapa(scena) {}
  // A destructor's body runs before the members are destroyed, so the scene is closed while
  // `m_mapa` and its paint hooks still exist. The scene itself is only referred to and must
  // outlive this object.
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
  // A style that fails does not cancel the map: it is returned as loaded, and the message goes to
  // `blad_stylu` unless that is null. The caller must keep the result for as long as the scene is
  // shown, because destroying it closes the scene.
  if (auto blad = dira::wczytaj_stylizacje(k, m->mapa(), "Dira", 0, false, {}, miejsca_stylow_programu()); blad && blad_stylu)
    *blad_stylu = *blad;
  return m;
}

void Tgis_frame::przerysuj() { m_w.GIS->invalidate_whole_map(); }
void Tgis_frame::przerysuj_zaznaczenie() { m_w.GIS->invalidate_selection(); }
void Tgis_frame::zatrzymaj_rysowanie() { m_w.GIS->stop_render(); }
void Tgis_frame::zablokuj() { m_w.GIS->lock(); }
void Tgis_frame::odblokuj() { m_w.GIS->unlock(); }
gis::extent Tgis_frame::widok() const { return m_w.GIS->visible_extent(); }
void Tgis_frame::pokaz_zasieg(const gis::extent& e) { m_w.GIS->set_visible_extent(e); }
void Tgis_frame::wysrodkuj(const gis::point& p) { m_w.GIS->center_on(p); }
double Tgis_frame::powiekszenie() const { return m_w.GIS->zoom(); }
void Tgis_frame::ustaw_powiekszenie(double zoom) { m_w.GIS->set_zoom(zoom); }
int Tgis_frame::uklad_epsg() const { return m_w.GIS->coord_system_epsg(); }
void Tgis_frame::ustaw_uklad(int epsg) { m_w.GIS->set_coord_system(epsg); }

void Tgis_frame::po_wskazaniu(QObject* odbiorca, std::function<void(int64_t id)> co) {
  // The receiver is the connection's context, so the function is no longer called once the
  // receiver is destroyed. The lambda also bridges qint64 and int64_t, which can be different
  // types of the same width.
  connect(this, &Tgis_frame::obiekt_wskazany, odbiorca, [co = std::move(co)](qint64 id) { co(id); });
}

void Tgis_frame::po_przywroceniu(QObject* odbiorca, std::function<void(const QStringList& klasy)> co) {
  connect(this, &Tgis_frame::przywrocono, odbiorca, std::move(co));
}

Tgis_frame::~Tgis_frame() {
  // Only the frame registered as the program's map clears the registration; another frame closing
  // must not take the main map away from the helpers.
  if (dira::mapa() == static_cast<mapa_uslugi*>(this)) ustaw_mapa(nullptr);
  // The viewer (a child widget) outlives m_mapa, whose paint hooks a running render calls:
  // hold renders off before the project map goes.
  if (m_w.GIS) m_w.GIS->lock();
}

// Prepares the frame for a database but loads no objects; wczytaj_mape does that. It puts the
// tool, the rights and the map's number back to their starting values, so nothing of an earlier
// project remains in them.
void Tgis_frame::init(kit::db::store* db, tryb_mapy tryb) {
  tryb_pracy = tryb;
  m_db = db;
  m_mapa->db_map = db;
  m_mapa->dodi_map = 0;
  baza_zewnetrzna = false;
  open_map_progress = true;
  open_map_GUI = true;
  m_narzedzie = Tgis_tool_set{Tgis_tool::gtSelect};
  m_prawa = {};  // read at each load
  const auto ini = kit::io::ini_file::load(std::filesystem::path(dir_user) / "opcje.ini");
  // Sizes below 8 are raised to 8, so a stored 5 still gives a readable legend.
  m_w.GIS_ControlLegend1->set_font_size(std::max(8, ini.read_int("Wyglad", "legenda_fs", 8)));
  const int w = ini.read_int("Wyglad", "legenda_w", m_w.Panel1->width());
  // The map is given at least 100: at a frame width of 1000, a legend of 300 leaves 700, and one
  // of 950 asks for 950 and 100, which the splitter scales to the space it has.
  m_split->setSizes({w, std::max(100, width() - w)});
  m_w.Panel1->setVisible(ini.read_bool("Wyglad", "legenda", true) && tryb == tryb_mapy::glowna);
  const bool tiled = ini.read_bool("Wyglad", "tiledpaint", false);
  m_w.GIS->set_tiled_paint(tiled);
  if (tiled) m_w.GIS->set_delayed_update(0);
  m_w.GIS->set_mode_button(Qt::LeftButton);
  // Must follow the setting of `db_map` above, because without a database the choice of a tool
  // ends in the "no project" message.
  wybierz_narzedzie(m_narzedzie);
  // The main map serves the helpers of common/.
  if (tryb == tryb_mapy::glowna && !dira::mapa()) ustaw_mapa(this);
}

void Tgis_frame::wczytaj_mape(kit::db::store* db, int dodi) {
  klepsydra k;
  // The shapes go with the old map.
  m_klikniety.reset();
  m_db = db;
  kontekst k_mapy = session();
  k_mapy.Database = db;
  k_mapy.opcje = &opcje_sesji();  // the options of the project the frame opens
  // The rights come first: the main service account's map lists the redaction layers.
  m_prawa = db ? czytaj_prawa_konta(k_mapy.db_srv) : prawa_konta{};
  m_mapa->konto_serwisowe = m_prawa.serwis_glowny;
  m_mapa->wczytaj_mape(k_mapy, dodi);
  // With no database the map is still told to load, which comes before this exit, but the legend,
  // the layer list and the view are left alone.
  if (!db) return;
  auto* GIS = m_w.GIS;
  odswiez_legende();
  layers_do_akt_combo();
  if (auto* klik = m_narzedzia.znajdz<narzedzia_klikniec>()) klik->uslugi_sieciowe(m_prawa.uslugi_sieciowe);
  // The drawing layer's marker is sized from the snapping margin, so the mark on the screen
  // follows the option; a map without that layer skips this.
  if (auto* d = GIS->scene().get(u"draw")) d->params().at(0).marker.size.set_text(znacznik_przyciagania(m_mapa->snap_margin));
  if (open_map_GUI) {
    // Attaching comes before widening, because poszerz_legende returns at once for a legend that
    // is not attached.
    m_w.GIS_ControlLegend1->attach(GIS);
    poszerz_legende();
    // Map 0 opens on the whole scene; another map opens on the extent of its own contents.
    if (dodi == 0)
      GIS->zoom_to_full();
    else
      extent_do_wektora();
    // These three values stay in the frame until save_opc hands them back to the project map.
    v_egib = opcje_sesji().czytaj(opc::v_egib);
    v_bdot = opcje_sesji().czytaj(opc::v_bdot);
    v_gesut = opcje_sesji().czytaj(opc::v_gesut);
    if (auto* p = panel_warstw(*this)) p->po_wczytaniu();
  }
  GIS->invalidate_whole_map();
}

void Tgis_frame::odswiez_legende() {
  auto* legenda = m_w.GIS_ControlLegend1;
  legenda->clear_groups();
  for (const auto& [caption, names] : m_mapa->grupy()) {
    auto* g = legenda->create_group(caption);
    for (const auto& n : names)
      if (auto* l = m_w.GIS->scene().get(n)) legenda->add_to_group(g, l);
  }
  // Has to come after the groups, since it takes in the layers that none of them holds; the groups
  // above skip names for which the scene has no layer.
  legenda->add_other_layers();
  legenda->refresh();
  poszerz_legende();
}

void Tgis_frame::poszerz_legende() {
  if (m_w.Panel1->isHidden() || !m_w.GIS_ControlLegend1->attached()) return;
  auto rozmiary = m_split->sizes();
  // The splitter's sizes can add up to zero before it is laid out; the frame's and the panel's
  // widths then stand in for them.
  int razem = rozmiary.size() == 2 ? rozmiary[0] + rozmiary[1] : 0;
  if (razem <= 0) razem = width();
  const int obecna = rozmiary.size() == 2 && rozmiary[0] + rozmiary[1] > 0 ? rozmiary[0] : m_w.Panel1->width();
  // Wide enough for the layer names, but the map keeps most of the frame.
  const int potrzebna = std::min(m_w.GIS_ControlLegend1->names_width(), std::max(100, razem * 2 / 5));
  // The legend is only ever widened, so a width the user has dragged wider is kept. In a frame of
  // 1000 the limit is 400: names needing 520 get 400 and leave 600 to the map, while names needing
  // 250 change nothing in a panel already 300 wide.
  if (obecna >= potrzebna) return;
  m_split->setSizes({potrzebna, std::max(100, razem - potrzebna)});
}

void Tgis_frame::extent_do_wektora() {
  const auto e = m_mapa->extent_calosci();
  // An extent with nothing in it cannot be shown, so the view falls back to the full scene.
  if (e.empty())
    m_w.GIS->zoom_to_full();
  else
    m_w.GIS->set_visible_extent(e);
}

void Tgis_frame::wczytaj_stylizacje(const std::string& naz, int id_styl, bool read_from_serwer, const QString& layer) {
  klepsydra k;
  m_w.GIS->stop_render();
  kontekst ks = session();
  ks.opcje = &opcje_sesji();
  // The folders come from the frame's own `style`, not from miejsca_stylow_programu. An error
  // becomes a short message, and the map is redrawn in either case.
  if (auto err = dira::wczytaj_stylizacje(ks, *m_mapa, naz, id_styl, read_from_serwer, layer, style)) toast(*err);
  m_w.GIS->invalidate_whole_map();
}

void Tgis_frame::save_opc() {
  klepsydra k;
  // Copied into the project map before it saves, so that the folder chosen in this frame is the
  // one it works with.
  m_mapa->folder_stylow = style.folder;
  m_mapa->save_opc(v_egib, v_bdot, v_gesut);
}

void Tgis_frame::refresh_layer(std::string_view layer, int colour) {
  m_w.GIS->stop_render();
  // The length is passed along because a string_view need not end in a zero. No redraw is asked
  // for here, so the caller does that, as zapisano_nowe does at its end.
  m_mapa->refresh_layer(QString::fromUtf8(layer.data(), static_cast<qsizetype>(layer.size())), colour);
  odswiez_legende();
}

void Tgis_frame::refresh_one_obj(int64_t id) {
  m_w.GIS->stop_render();
  m_mapa->refresh_one_obj(id);
}

void Tgis_frame::styl_warstwy(std::string_view layer) {
  wczytaj_stylizacje("Dira", 0, false, QString::fromUtf8(layer.data(), static_cast<qsizetype>(layer.size())));
}

void Tgis_frame::zapisano_nowe(const std::vector<QString>& warstwy, const std::vector<int64_t>& nowe) {
  m_w.GIS->stop_render();
  for (const auto& n : warstwy) {
    // Layers already on the map are not reloaded; their new objects come in one by one in the loop
    // below, after the missing layers have been made.
    if (m_w.GIS->scene().get(n)) continue;
    // A layer the map did not have yet comes with its style.
    refresh_layer(n.toStdString(), 0);
    wczytaj_stylizacje("Dira", 0, false, n);
  }
  for (const int64_t id : nowe) m_mapa->refresh_one_obj(id);
  // The first new object becomes the last chosen one, so Enter or "Edytuj obiekt" opens it without
  // another click.
  if (!nowe.empty()) m_ostatni = nowe.front();
  m_w.GIS->invalidate_whole_map();
}

void Tgis_frame::layers_do_akt_combo() {
  if (auto* r = m_narzedzia.znajdz<narzedzia_rysowania>()) r->warstwy_do_listy();
}

// ---------------------------------------------------------------- the tools

bool Tgis_frame::wybierz_narzedzie(Tgis_tool_set t) {
  // Stored before the checks, so the choice is remembered even when there is no project and the
  // call returns false.
  m_narzedzie = t;
  if (!m_mapa->db_map) {
    if (m_powloka.brak_projektu) m_powloka.brak_projektu();
    return false;
  }
  // A vertex edit with changes asks whether to keep them; the tool chosen stays chosen.
  if (m_edycja && m_edycja->edycja_wierzcholkow() && !t.has(Tgis_tool::gtObjEditCorners)) {
    m_edycja->end_edit_obj();
    m_narzedzie = t;
  }
  // The controllers are told to drop what they have under way before the new tool starts;
  // otherwise a half-made shape of the former tool could remain.
  for (const auto& n : m_narzedzia.wszystkie()) n->porzucone();
  auto* GIS = m_w.GIS;
  GIS->set_band(gis::viewer::band_kind::none);
  const auto w = wyglad(m_narzedzie);
  const std::pair<QAction*, const char*> przyciski[] = {
      {m_w.btn_dodi_select, "btn_dodi_select"}, {m_w.btn_dodi_zoom_area, "btn_dodi_zoom_area"},
      {m_w.btn_dodi_move, "btn_dodi_move"},     {m_w.btn_move, "btn_move"},
      {m_w.btn_scale, "btn_scale"},             {m_w.btn_rotate, "btn_rotate"},
      {m_w.btn_draw_line, "btn_draw_line"},     {m_w.btn_draw_poly, "btn_draw_poly"},
      {m_w.btn_draw_rect, "btn_draw_rect"},     {m_w.btn_circle, "btn_circle"},
      {m_w.btn_arc, "btn_arc"},                 {m_w.btn_tool_etyk, "btn_tool_etyk"},
      {m_w.btn_point, "btn_point"},             {m_w.btn_orto, "btn_orto"}};
  if (m_w.bar_orto) m_w.bar_orto->setVisible(w.pasek_domiarow);
  // Buttons are set both ways, which releases those of the former tool; a null entry is a button
  // that was not built.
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
  // Called last, so that what the controller sets on the viewer is not overwritten by the general
  // mode and cursors above.
  if (auto* n = m_narzedzia.dla(m_narzedzie)) n->wybrane();
  return true;
}

void Tgis_frame::GISMouseDown(QMouseEvent* e) {
  auto* GIS = m_w.GIS;
  if (GIS->tag == 1) return;  // the map is loading
  if (m_gest.dwuklik) {
    m_gest.dwuklik = false;
    return;
  }
  auto* n = m_narzedzia.dla(m_narzedzie);
  // The tool sees the press whatever the button before the panning below, so it can take a right
  // click for itself.
  if (n->nacisniecie_dowolne(e)) return;
  const auto b = e->button();
  if (b == Qt::RightButton || b == Qt::MiddleButton) {
    // The right and middle buttons pan in every tool until they are released.
    if (GIS->current_mode() == gis::viewer::mode::drag) return;
    // The former mode is kept for GISMouseUp. Giving the viewer this button also marks the pan as
    // temporary: a right press while selecting stores the selection mode and drags, and the right
    // release brings selection back.
    m_tryb_przed_przesunieciem = GIS->current_mode();
    GIS->set_mode_button(b);
    GIS->set_mode(gis::viewer::mode::drag);
    return;
  }
  if (b != Qt::LeftButton) return;
  m_klikniety.reset();
  m_gest.przesunieto = false;
  // The place of the press and a cleared movement flag let the release tell a click from a drag.
  m_gest.punkt = e->position();
  if (GIS->scene().is_empty()) return;
  if (!GIS->hasFocus() && GIS->focusPolicy() != Qt::NoFocus) GIS->setFocus();
  m_gest.wcisniety = true;
  auto* wybor = m_narzedzia.znajdz<narzedzia_wyboru>();
  // A press the tool declines goes to the selection. The comparison stops the selection from being
  // asked twice when it is the chosen tool itself.
  if (!n->nacisniecie(e) && n != wybor) wybor->nacisniecie(e);
}

void Tgis_frame::GISMouseMove(QMouseEvent* e) {
  auto* GIS = m_w.GIS;
  if (GIS->tag == 1) return;
  m_gest.przesunieto = true;
  if (GIS->scene().is_empty()) return;
  // The editor follows the cursor with no button held too, while the tools below get the move only
  // during a press.
  m_edycja->ruch(e->position());
  if (!m_gest.wcisniety) return;
  auto* n = m_narzedzia.dla(m_narzedzie);
  auto* wybor = m_narzedzia.znajdz<narzedzia_wyboru>();
  if (!n->ruch(e) && n != wybor) wybor->ruch(e);
}

void Tgis_frame::GISMouseUp(QMouseEvent* e) {
  auto* GIS = m_w.GIS;
  if (GIS->tag == 1) return;
  // A double click arrives as press, release, double click, release; the flag set in GISDblClick
  // makes that last release pass without acting as another click.
  if (m_gest.dwuklik) {
    m_gest.dwuklik = false;
    return;
  }
  auto* n = m_narzedzia.dla(m_narzedzie);
  if (GIS->current_mode() == gis::viewer::mode::edit && e->button() == Qt::LeftButton) {
    // In the editor's mode the release is the editor's (a line or polygon starts at the first).
    n->zwolnienie(e);
    GIS->invalidate_editor();
    return;
  }
  const auto b = GIS->mode_button();
  if (b == Qt::RightButton || b == Qt::MiddleButton) {
    // The release of some other button during a temporary pan is ignored; only the button that
    // began the pan ends it.
    if (e->button() != b) return;
    GIS->set_mode_button(Qt::LeftButton);
    GIS->set_mode(m_tryb_przed_przesunieciem);
    return;
  }
  // The drawing tools' releases leave the press in force between the clicks.
  if (e->button() != Qt::LeftButton || narzedzie_rysowania(m_narzedzie) || GIS->scene().is_empty()) return;
  m_gest.wcisniety = false;
  auto* wybor = m_narzedzia.znajdz<narzedzia_wyboru>();
  // Same order as for the press: the tool first, then the selection if the tool declined and is
  // not the selection itself.
  if (!n->zwolnienie(e) && n != wybor) wybor->zwolnienie(e);
}

void Tgis_frame::GISDblClick(QMouseEvent* e) {
  auto* GIS = m_w.GIS;
  if (GIS->tag == 1 || e->button() != Qt::LeftButton) return;
  // Set before the tools are asked, so the release that follows is swallowed whichever of them
  // takes the double click.
  m_gest.dwuklik = true;
  auto* n = m_narzedzia.dla(m_narzedzie);
  auto* wybor = m_narzedzia.znajdz<narzedzia_wyboru>();
  if (n != wybor && n->dwuklik(e)) return;
  // While the viewer is in its editing mode, a double click the tool did not take stops here and
  // selects nothing.
  if (GIS->current_mode() == gis::viewer::mode::edit) return;
  wybor->dwuklik(e);
}

void Tgis_frame::GISKeyDown(QKeyEvent* e) {
  // Combinations with Ctrl or Alt are left unaccepted, so shortcuts such as Ctrl+S do not choose
  // the tool on the letter S.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
  // Read before the key is passed on, because a controller that finishes a line may change the
  // tool in the meantime.
  const bool linia = m_narzedzie.has(Tgis_tool::gtLine) || m_narzedzie.has(Tgis_tool::gtPoly);
  // The letters choose the tools as their buttons do.
  const std::pair<Qt::Key, QAction*> litery[] = {
      {Qt::Key_W, m_w.btn_dodi_select}, {Qt::Key_M, m_w.btn_move},     {Qt::Key_S, m_w.btn_scale},
      {Qt::Key_R, m_w.btn_rotate},      {Qt::Key_L, m_w.btn_draw_line}, {Qt::Key_P, m_w.btn_draw_poly},
      {Qt::Key_T, m_w.btn_draw_rect},   {Qt::Key_O, m_w.btn_circle},   {Qt::Key_A, m_w.btn_arc},
      {Qt::Key_N, m_w.btn_text},        {Qt::Key_E, m_w.btn_tool_etyk}, {Qt::Key_I, m_w.btn_image},
      {Qt::Key_D, m_w.btn_orto},        {Qt::Key_K, m_w.btn_point}};
  auto* nawigacja = m_narzedzia.znajdz<narzedzia_nawigacji>();
  switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: nawigacja->powieksz(); break;
    case Qt::Key_Minus: nawigacja->pomniejsz(); break;
    case Qt::Key_Delete: m_edycja->btn_deleteClick(); break;
    case Qt::Key_Escape:
      // An edit under way gets Escape first; the chosen tool gets it only if the editor had no use
      // for it.
      if (!m_edycja->klawisz(e)) m_narzedzia.dla(m_narzedzie)->klawisz(e);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter that the editor uses stops here, so finishing an edit does not also open the
      // object's attributes.
      if (m_edycja->klawisz(e)) break;
      m_narzedzia.znajdz<narzedzia_rysowania>()->klawisz(e);
      // With the other tools Enter goes on to the attributes of the object just drawn (or the
      // one selected last), on the main map only.
      if (!linia && m_mapa->dodi_map == 0 && m_powloka.edytuj_obiekt && m_ostatni > 0) m_powloka.edytuj_obiekt(m_ostatni);
      break;
    default: {
      const auto l = std::find_if(std::begin(litery), std::end(litery), [e](const auto& p) { return p.first == e->key(); });
      // A key outside the table, or one whose button was not built, returns before the accept
      // below and stays free for others.
      if (l == std::end(litery) || !l->second) return;
      l->second->trigger();
    }
  }
  e->accept();
}

// ---------------------------------------------------------------- menus

void Tgis_frame::pop_undoPopup(QMenu* menu, int rodzaj) {
  // Clearing deletes the actions the menu made at its last opening, along with their connections;
  // otherwise the list would grow each time.
  menu->clear();
  if (!m_db) return;
  for (const auto& w : lista_cofnij(*m_db, rodzaj, m_mapa->dodi_map)) {
    auto* a = menu->addAction(QString::fromStdString(w.nazwa));
    // Copied because `w` ends with the loop step, while the handler runs later.
    const int64_t id = w.id;
    connect(a, &QAction::triggered, this, [this, id] { undoClick(id); });
  }
}

void Tgis_frame::undoClick(int64_t undo_id) {
  klepsydra k;
  m_w.GIS->stop_render();
  QStringList klasy;
  // Serves both menus: the id alone says which group is restored. The class names it returns are
  // gathered for the signal.
  for (const auto& k : przywroc_grupe(*m_mapa, undo_id)) klasy << QString::fromStdString(k);
  odswiez_legende();
  m_w.GIS->invalidate_whole_map();
  // Sent last, when the legend is already rebuilt and the redraw requested, so receivers meet the
  // restored state.
  Q_EMIT przywrocono(klasy);
}

}  // namespace dira
