#include "map/ui/tgis_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "map/cofnij_lista.h"
#include "map/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"

namespace dira {

namespace gis = kit::gis;

namespace {

/// Hour-glass cursor for a scope.
struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

/// The parts of a map shape as the helpers of common/ see them.
ksztalt_mapy ksztalt_z_shp(const gis::shape& s) {
  ksztalt_mapy k;
  k.linia = s.type() == gis::shape_type::line;
  for (int p = 0; p < s.part_count(); ++p) {
    auto& c = k.czesci.emplace_back();
    for (int i = 0; i < s.part_size(p); ++i) {
      const auto q = s.get_point(p, i);
      c.push_back({q.x, q.y});
    }
  }
  const auto pos = s.point_on_shape();
  k.punkt_na_ksztalcie = punkt_mapy{pos.x, pos.y};
  return k;
}

}  // namespace

Tgis_frame::Tgis_frame(QWidget* parent) : QWidget(parent) {
  GIS = new gis::viewer(this);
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

  // A click (press and release at one spot) in select mode picks the shape under the cursor.
  connect(GIS, &gis::viewer::mouse_down, this, [this](QMouseEvent* e, gis::point) {
    if (e->button() == Qt::LeftButton) m_wcisniety = e->position();
  });
  connect(GIS, &gis::viewer::mouse_up, this, [this](QMouseEvent* e, gis::point) {
    if (GIS->tag == 1 || e->button() != Qt::LeftButton || GIS->current_mode() != gis::viewer::mode::select ||
        !gis_tool.has(Tgis_tool::gtSelect) || (e->position() - m_wcisniety).manhattanLength() > 4)
      return;
    if (const auto id = wybierz_w_punkcie(e->position())) Q_EMIT obiekt_wskazany(*id);
  });
  connect(GIS, &gis::viewer::double_click, this, [this](QMouseEvent* e, gis::point) {
    if (!edytuj_obiekt || e->button() != Qt::LeftButton) return;
    if (const int64_t id = obiekt_pod(e->position())) edytuj_obiekt(id);
  });
  bar_dodi->addSeparator();
  auto* edytuj = bar_dodi->addAction(QStringLiteral("Edytuj obiekt"));
  edytuj->setToolTip(QStringLiteral("Edycja obiektu GML wskazanego na mapie (także dwuklik na obiekcie)"));
  connect(edytuj, &QAction::triggered, this, [this] {
    if (edytuj_obiekt && last_id_selected > 0) edytuj_obiekt(last_id_selected);
  });
  auto* geometria = bar_dodi->addAction(QStringLiteral("Geometria obiektu"));
  geometria->setToolTip(QStringLiteral("Współrzędne obiektu wskazanego na mapie"));
  connect(geometria, &QAction::triggered, this, [this] {
    if (geometria_obiektu && m_db) geometria_obiektu(last_id_selected);
  });
}

int64_t Tgis_frame::obiekt_pod(QPointF ekran) {
  const auto p = GIS->screen_to_map(ekran);
  const double tol = GIS->pixels_to_units(5);
  // Of the shapes at the point a point wins over a line, a line over an area, and of the areas
  // that hold the point the smallest (a building within a parcel within a precinct); labels,
  // leader lines and redaction drawings are no objects to edit.
  int64_t najlepszy = 0;
  std::pair<int, double> ranga{3, 0};
  for (auto* l : GIS->scene().layers()) {
    if (!l->is_vector() || !l->active) continue;
    const QString n = l->name.toUpper();
    if (n == QLatin1String("ETYKIETA") || n == QLatin1String("ODNOSNIK") || n.startsWith(QLatin1String("RED_")) ||
        war_systemowa(l->name.toStdString()))
      continue;
    auto* s = static_cast<gis::vector_layer*>(l)->locate(p, tol);
    if (!s || var_int(s->get_field("id_obj")) <= 0) continue;
    const std::pair<int, double> r = s->type() == gis::shape_type::polygon ? std::pair{2, s->area()}
                                     : s->type() == gis::shape_type::line  ? std::pair{1, 0.0}
                                                                           : std::pair{0, 0.0};
    if (najlepszy == 0 || r < ranga) {
      najlepszy = var_int(s->get_field("id_obj"));
      ranga = r;
    }
  }
  return najlepszy;
}

void Tgis_frame::przerysuj() { GIS->invalidate_whole_map(); }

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
  m_mapa->konto_serwisowe = false;
  kontekst k_mapy = session();
  k_mapy.Database = db;
  m_mapa->wczytaj_mape(k_mapy, dodi);
  if (!db) return;
  odswiez_legende();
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
  const auto e = m_mapa->extent_wektorow();
  if (e.empty())
    GIS->zoom_to_full();
  else
    GIS->set_visible_extent(e);
}

void Tgis_frame::wczytaj_stylizacje(const std::string& naz, int id_styl, bool read_from_serwer, const QString& layer) {
  klepsydra k;
  GIS->stop_render();
  if (auto err = dira::wczytaj_stylizacje(session(), *m_mapa, naz, id_styl, read_from_serwer, layer, style)) toast(*err);
  GIS->invalidate_whole_map();
}

void Tgis_frame::save_opc() {
  klepsydra k;
  m_mapa->save_opc(v_egib, v_bdot, v_gesut);
}

std::optional<ksztalt_mapy> Tgis_frame::obj_to_shp(const kit::db::record& obj) {
  auto s = dira::obj_to_shp(obj);
  if (!s) return std::nullopt;
  return ksztalt_z_shp(*s);
}

std::optional<std::vector<ksztalt_warstwy>> Tgis_frame::w_zasiegu(std::string_view layer, const zasieg_mapy& box) {
  auto* l = GIS->scene().get(QString::fromUtf8(layer.data(), static_cast<qsizetype>(layer.size())));
  if (!l || !l->is_vector()) return std::nullopt;
  std::vector<ksztalt_warstwy> r;
  for (auto* s : static_cast<gis::vector_layer*>(l)->query({.box = gis::extent{box.xmin, box.ymin, box.xmax, box.ymax}}))
    r.push_back({static_cast<int64_t>(var_int(s->get_field("id_obj"))), ksztalt_z_shp(*s)});
  return r;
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

std::vector<int64_t> Tgis_frame::zaznaczone(std::string_view layer) {
  std::vector<int64_t> r;
  auto* l = GIS->scene().get(QString::fromUtf8(layer.data(), static_cast<qsizetype>(layer.size())));
  if (!l || !l->is_vector()) return r;
  for (auto* s : static_cast<gis::vector_layer*>(l)->query({.box = GIS->visible_extent(), .where = "GIS_SELECTED=True"}))
    r.push_back(var_int(s->get_field("id_obj")));
  return r;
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
  btn_dodi_select = przycisk("Wybieranie", "Wybieranie obiektów", &Tgis_frame::btn_dodi_selectClick, true);
  btn_dodi_move = przycisk("Przesuwanie", "Przesuwanie mapy (także środkowym lub prawym przyciskiem myszy)",
                           &Tgis_frame::btn_dodi_moveClick, true);
  btn_dodi_zoom_area = przycisk("Obszar", "Powiększ obszarem", &Tgis_frame::btn_dodi_zoom_areaClick, true);
  bar_dodi->addSeparator();
  btn_dodi_zoom_in = przycisk("+", "Powiększ (klawisz +, kółko myszy)", &Tgis_frame::btn_dodi_zoom_inClick, false);
  btn_dodi_zoom_out = przycisk("−", "Pomniejsz (klawisz -, kółko myszy)", &Tgis_frame::btn_dodi_zoom_outClick, false);
  btn_dodi_zoom_all = przycisk("Całość", "Pokaż wszystko", &Tgis_frame::btn_dodi_zoom_allClick, false);
  btn_dodi_select->setChecked(true);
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
}

void Tgis_frame::pokaz_skale() {
  if (!cx_skala) return;
  const QSignalBlocker b(cx_skala);
  cx_skala->setEditText(GIS->scene().is_empty() ? QString() : GIS->scale_text());
}

bool Tgis_frame::ustaw_tool() {
  if (!m_mapa->db_map) {
    if (brak_projektu) brak_projektu();
    return false;
  }
  for (QAction* a : {btn_dodi_select, btn_dodi_move, btn_dodi_zoom_area}) a->setChecked(false);
  using m = gis::viewer::mode;
  if (gis_tool.has(Tgis_tool::gtSelect) || gis_tool.has(Tgis_tool::gtSelectRect) ||
      gis_tool.has(Tgis_tool::gtSelectEll)) {
    btn_dodi_select->setChecked(true);
    GIS->set_mode(m::select);
  }
  if (gis_tool.has(Tgis_tool::gtZoom)) {
    btn_dodi_zoom_area->setChecked(true);
    GIS->set_mode(m::zoom);
  }
  if (gis_tool.has(Tgis_tool::gtMove)) {
    btn_dodi_move->setChecked(true);
    GIS->set_mode(m::drag);
  }
  return true;
}

void Tgis_frame::btn_dodi_selectClick() {
  gis_tool = Tgis_tool_set{Tgis_tool::gtSelect};
  ustaw_tool();
  GIS->set_mode(gis::viewer::mode::select);
}

void Tgis_frame::btn_dodi_moveClick() {
  GIS->set_mode(gis::viewer::mode::drag);
  gis_tool = Tgis_tool_set{Tgis_tool::gtMove};
  ustaw_tool();
}

void Tgis_frame::btn_dodi_zoom_areaClick() {
  GIS->set_mode(gis::viewer::mode::zoom);
  gis_tool = Tgis_tool_set{Tgis_tool::gtZoom};
  ustaw_tool();
}

void Tgis_frame::btn_dodi_zoom_inClick() { GIS->set_zoom(GIS->zoom() * 2); }
void Tgis_frame::btn_dodi_zoom_outClick() { GIS->set_zoom(GIS->zoom() / 2); }
void Tgis_frame::btn_dodi_zoom_allClick() { extent_do_wektora(); }

void Tgis_frame::GISMouseDown(QMouseEvent* e) {
  if (GIS->tag == 1) return;  // the map is loading
  const auto b = e->button();
  if (b != Qt::RightButton && b != Qt::MiddleButton) return;
  // The right and middle buttons pan in every tool until they are released.
  if (GIS->current_mode() == gis::viewer::mode::drag) return;
  last_viewer_mode = GIS->current_mode();
  GIS->set_mode_button(b);
  GIS->set_mode(gis::viewer::mode::drag);
}

void Tgis_frame::GISMouseUp(QMouseEvent*) {
  if (GIS->tag == 1) return;
  const auto b = GIS->mode_button();
  if (b != Qt::RightButton && b != Qt::MiddleButton) return;
  GIS->set_mode_button(Qt::LeftButton);
  GIS->set_mode(last_viewer_mode);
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
  switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: btn_dodi_zoom_inClick(); break;
    case Qt::Key_Minus: btn_dodi_zoom_outClick(); break;
    default: return;
  }
  e->accept();
}

std::optional<int64_t> Tgis_frame::wybierz_w_punkcie(QPointF ekran) {
  const auto hit = GIS->locate(ekran);
  for (auto* l : GIS->scene().layers())
    if (l->is_vector()) static_cast<gis::vector_layer*>(l)->deselect_all();
  last_click_shp.reset();
  GIS->invalidate_selection();
  if (!hit) return std::nullopt;
  hit->item->set_selected(true);
  last_click_shp = klikniety_ksztalt{hit->layer->name, hit->item->uid()};
  const int64_t id = hit->layer->find_field("id_obj") >= 0 ? var_int(hit->item->get_field("id_obj")) : 0;
  if (id > 0) last_id_selected = id;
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
  menu->addAction(QString::fromUtf8("Zarządzanie stylami"));
}

}  // namespace dira
