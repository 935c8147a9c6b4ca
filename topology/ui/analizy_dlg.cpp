/*
 * Two non-modal windows look for topology problems on the map's layers: one finds overlaps and
 * gaps within a layer, the other finds points missing on borders that two layers share. Their
 * common base builds the controls and keeps each problem as a row of tt1 and, where it has one, as
 * a shape in layer "_p" of its own viewer, tied together by the row's id. Running an analysis
 * clears both, calls the derived window's analizuj to fill them and copies the examined layers in
 * as background. Afterwards moving the view filters the rows to what is visible, and focusing a
 * row centres the view. m_w_trakcie silences both handlers while the code itself changes rows or
 * view.
 */
#include "topology/ui/analizy_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <limits>

#include "common/kontekst.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "kit/gis/topology.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "kit/utf8.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"
#include "model/wiersze_redakcji.h"
#include "topology/opcje_wpisy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// dodaj_wiersze takes entry 0 for typ 0 and entry 1 for any other typ, so the order of the two
// texts matters.
const char* const opisy_nakladania[2] = {"nakładanie się obiektów", "brak przylegania obiektów"};
const char* const opisy_punktow[2] = {"brak punktu na warstwie 2", "brak punktu na warstwie 1"};

/// The whole world, for copies of layers.
const gis::extent swiat{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

// Qt stacks override cursors, so each one set must be restored once; tying the pair to a scope
// does that on every way out of it.
struct kursor_klepsydry {
  kursor_klepsydry() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~kursor_klepsydry() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Names for the layer combos, in the map's order, without system and redaction layers. With no map
// the list is empty and the combos stay empty.
QStringList warstwy_analizy(usluga_mapy* mapa) {
  QStringList r;
  if (!mapa) return r;
  // The map's working layers (selection, drawing, editing) are hidden from the legend.
  for (const auto& nazwa : mapa->nazwy_warstw({.wektorowe = true, .w_legendzie = true})) {
    const std::string n = nazwa.toStdString();
    if (war_systemowa(n)) continue;
    if (wiersz_redakcji(n)) continue;
    r << nazwa;
  }
  return r;
}

// Builds everything the two windows share. Without `dwie_warstwy` no cx_f2 is made, which is why
// shared code tests it before use. Derived constructors then insert their own controls into the
// top panel by index, so changing the order of its rows or buttons means changing those indices
// too.
Tana_okno::Tana_okno(kontekst_analiz k, bool dwie_warstwy, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  // Closing the window deletes it: dodaj_analizy_przylegania creates it with new and keeps no
  // pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(false);
  // Centred on the screen when shown, whatever the window manager does.
  QTimer::singleShot(0, this, [this] {
    // The centre of the free area minus half the window's size is the top-left corner: on a free
    // area of 1920 x 1040 starting at 0, 0 a window of 682 x 490 goes to 619, 275.
    if (const QScreen* e = screen()) move(e->availableGeometry().center() - rect().center());
  });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(4, 4, 4, 4);
  auto* gora = new QWidget(this);
  // The derived constructors find the panel by this name.
  gora->setObjectName("pnl_gora");
  auto* g = new QVBoxLayout(gora);
  g->setContentsMargins(0, 0, 0, 0);
  auto* wiersz1 = new QHBoxLayout;
  wiersz1->addWidget(new QLabel(dwie_warstwy ? "Warstwa1:" : "Warstwa:", gora));
  cx_f = new QComboBox(gora);
  cx_f->setObjectName("cx_f");
  cx_f->setMaxVisibleItems(16);
  cx_f->setMinimumContentsLength(24);
  wiersz1->addWidget(cx_f, 1);
  g->addLayout(wiersz1);
  if (dwie_warstwy) {
    auto* wiersz2 = new QHBoxLayout;
    wiersz2->addWidget(new QLabel("Warstwa2:", gora));
    cx_f2 = new QComboBox(gora);
    cx_f2->setObjectName("cx_f2");
    cx_f2->setMaxVisibleItems(16);
    cx_f2->setMinimumContentsLength(24);
    wiersz2->addWidget(cx_f2, 1);
    g->addLayout(wiersz2);
  }
  auto* przyciski = new QHBoxLayout;
  przyciski->setObjectName("przyciski");
  btn_1 = new QPushButton("Wykonaj analizę", gora);
  btn_zoomin = new QPushButton(gora);
  btn_zoomin->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  btn_zoomin->setToolTip("Powiększ");
  btn_zoomout = new QPushButton(gora);
  btn_zoomout->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  btn_zoomout->setToolTip("Pomniejsz");
  btn_dodi = new QPushButton("Dira", gora);
  btn_dodi->setToolTip("Ustaw mapę na wybrany obszar");
  btn_close = new QPushButton("Zamknij", gora);
  // These take positions 0 to 3 and the stretch position 4, so a derived window that inserts its
  // button at 4 gets it right after btn_dodi.
  for (auto* b : {btn_1, btn_zoomin, btn_zoomout, btn_dodi}) przyciski->addWidget(b);
  przyciski->addStretch(1);
  przyciski->addWidget(btn_close);
  g->addLayout(przyciski);
  l->addWidget(gora);

  auto* dol = new QHBoxLayout;
  // `id` is the key shared with field id_obj of layer "_p". `ff` is not part of a result:
  // filtruj_widok writes 1 there for a row visible in the view and 0 for the others, then filters
  // on it.
  tt1.define({{"id", kit::mem::ftype::autoinc},
              {"typ", kit::mem::ftype::int32},
              {"typ_txt", kit::mem::ftype::text, 60},
              {"ob1", kit::mem::ftype::text, 250},
              {"ob2", kit::mem::ftype::text, 250},
              {"war", kit::mem::ftype::text, 250},
              {"id1", kit::mem::ftype::int64},
              {"id2", kit::mem::ftype::int64},
              {"xmin", kit::mem::ftype::float64},
              {"xmax", kit::mem::ftype::float64},
              {"ymin", kit::mem::ftype::float64},
              {"ymax", kit::mem::ftype::float64},
              {"x", kit::mem::ftype::float64},
              {"y", kit::mem::ftype::float64},
              {"ff", kit::mem::ftype::int32}});
  tt1.create();
  m_model = std::make_unique<kit::ui::table_model>(tt1);
  m_model->add_column({"typ_txt", "Typ", true, true});
  m_model->add_column({"ob1", "Obiekt 1", false, true});
  m_model->add_column({"ob2", "Obiekt 2", false, true});
  m_model->add_column({"id", "id", false, true});
  view_tt1 = new kit::ui::grid_view(this);
  view_tt1->setObjectName("view_tt1");
  view_tt1->set_model(m_model.get());
  view_tt1->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_tt1->view()->horizontalHeader()->setStretchLastSection(true);
  view_tt1->setFixedWidth(201);
  // Rows stay in the order the analysis found them: overlaps before holes, pass 1 before pass 2.
  view_tt1->view()->setSortingEnabled(false);
  // Sorting by column -1 puts the proxy back in source order, so a view row and a tt1 record have
  // the same index. ustaw_wiersz and filtruj_widok rely on that when they give one index to both
  // the model and the view.
  if (auto* px = qobject_cast<QSortFilterProxyModel*>(view_tt1->view()->model())) px->sort(-1);
  dol->addWidget(view_tt1);
  gis1 = new gis::viewer(this);
  gis1->setObjectName("gis1");
  gis1->set_delayed_update(200);
  gis1->set_mode(gis::viewer::mode::drag);
  gis1->setMouseTracking(true);
  gis1->setFocusPolicy(Qt::StrongFocus);
  dol->addWidget(gis1, 1);
  l->addLayout(dol, 1);

  for (const QString& w : warstwy_analizy(m_k.mapa ? m_k.mapa() : nullptr)) {
    cx_f->addItem(w);
    if (cx_f2) cx_f2->addItem(w);
  }
  // The parcels are chosen at the start if the map has them, otherwise the first layer, or nothing
  // when the list is empty.
  const int dz = cx_f->findText("EGB_DzialkaEwidencyjna");
  cx_f->setCurrentIndex(dz >= 0 ? dz : (cx_f->count() ? 0 : -1));
  // A combo selects its first item by itself when filled, so the second layer has to be cleared to
  // make the user choose it.
  if (cx_f2) cx_f2->setCurrentIndex(-1);

  // The lambdas run after construction is over, so the calls to analizuj and btn_dodiClick reach
  // the derived window's versions.
  connect(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
  connect(btn_dodi, &QPushButton::clicked, this, [this] { btn_dodiClick(); });
  connect(btn_close, &QPushButton::clicked, this, &QDialog::close);
  connect(btn_zoomin, &QPushButton::clicked, this, [this] {
    if (!gis1->scene().is_empty()) gis1->set_zoom(gis1->zoom() * 2);
  });
  connect(btn_zoomout, &QPushButton::clicked, this, [this] {
    if (!gis1->scene().is_empty()) gis1->set_zoom(gis1->zoom() / 2);
  });
  connect(view_tt1, &kit::ui::grid_view::focused_row_changed, this, [this](int wiersz) {
    // Row changes made during an analysis or a filtering are ignored, as is a focus on no row (a
    // negative index).
    if (m_w_trakcie || wiersz < 0) return;
    m_model->set_current_row(wiersz);
    pokaz_biezacy();
  });
  connect(gis1, &gis::viewer::visible_extent_changed, this, [this] {
    if (!m_w_trakcie) filtruj_widok();
  });
  connect(gis1, &gis::viewer::mouse_move, this, [this](QMouseEvent*, gis::point) {
    // With mouse tracking on, moves arrive with no button held, so passing the pointer over the
    // viewer is enough to give it the keyboard focus.
    if (!gis1->hasFocus()) gis1->setFocus();
  });
  gis::zoom_with_wheel(*gis1);
}

Tana_okno::~Tana_okno() {
  // The view's renders read the layers; stop them before the table and layers go.
  gis1->stop_render();
}

// A layer of the main map, not of this window's viewer, and still owned by the map. Null without a
// map or for an empty name, as for a second layer not chosen.
gis::vector_layer* Tana_okno::warstwa_mapy(const QString& nazwa) const {
  usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr;
  if (!f || nazwa.isEmpty()) return nullptr;
  return f->wektorowa(QStringView(nazwa));
}

// Finds the problems' layer in the viewer or makes it on first use after btn_1Click has emptied
// the scene. Both passes of the two-layer analysis therefore add to one layer. The scene owns it,
// so the pointer must not be kept past the next analysis.
gis::vector_layer* Tana_okno::warstwa_p(bool punkty) {
  if (auto* l = gis1->scene().get(u"_p"); l && l->is_vector()) return static_cast<gis::vector_layer*>(l);
  auto p = std::make_unique<gis::vector_layer>();
  p->name = "_p";
  p->add_field("id_obj", gis::field_type::number, 10);
  auto& s = p->params().at(0);
  s.area.color.set_text("ARGB:FFFFFF00");
  s.area.outline_color.set_text("ARGB:FF000000");
  s.area.outline_width.set_text("SIZE:3 px");
  s.marker.color.set_text("ARGB:FFFFFF00");
  s.marker.outline_color.set_text("ARGB:FF000000");
  s.marker.outline_width.set_text("SIZE:1 px");
  s.marker.size.set_text("SIZE:9 px");
  (void)punkty;  // points keep the markers set here, never a style of their kind
  p->opacity = 60;
  return static_cast<gis::vector_layer*>(gis1->scene().add(std::move(p)));
}

// Adds a row per problem and, if the problem has a shape, a copy of the shape to "_p". A row the
// table refuses gets no shape either, so no shape is left without its row.
void Tana_okno::dodaj_wiersze(std::vector<problem_topologii> w, const char* const opisy[2]) {
  gis::vector_layer* p = warstwa_p(false);
  for (auto& r : w) {
    tt1.append();
    tt1.set("typ", kit::value{int64_t{r.typ}});
    tt1.set("typ_txt", kit::value{std::string(opisy[r.typ == 0 ? 0 : 1])});
    tt1.set("ob1", kit::value{r.ob1});
    tt1.set("ob2", kit::value{r.ob2});
    tt1.set("war", kit::value{r.war});
    tt1.set("id1", kit::value{r.id1});
    tt1.set("id2", kit::value{r.id2});
    tt1.set("xmin", kit::value{r.zakres.xmin});
    tt1.set("xmax", kit::value{r.zakres.xmax});
    tt1.set("ymin", kit::value{r.zakres.ymin});
    tt1.set("ymax", kit::value{r.zakres.ymax});
    tt1.set("x", kit::value{r.p.x});
    tt1.set("y", kit::value{r.p.y});
    if (!tt1.post()) continue;
    if (r.ksztalt) {
      // The autoincrement id is read only after the post and becomes the shape's id_obj, by which
      // ksztalt_wiersza finds it again.
      if (gis::shape* s = p->add_shape(*r.ksztalt, false)) s->set_field("id_obj", kit::value{tt1.as_int("id")});
    }
  }
}

// Copies a main map layer with its style into the viewer, which can then draw it without touching
// the original. A layer the viewer already holds is passed over, so the second pass of an
// analysis, or one layer chosen in both combos, does not double it.
void Tana_okno::kopiuj(const QString& nazwa, bool pozycja) {
  gis::vector_layer* zrodlo = warstwa_mapy(nazwa);
  if (!zrodlo || gis1->scene().get(nazwa)) return;
  auto kopia = std::make_unique<gis::vector_layer>();
  kopia->name = nazwa;
  kopia->import_layer(*zrodlo, swiat);
  kopia->params() = zrodlo->params();
  gis::layer* dodana = gis1->scene().add(std::move(kopia));
  // The copy takes the index its source has in the main map's full layer list. m_k.mapa() needs no
  // null test here, since `zrodlo` could only come from that map.
  if (pozycja) {
    const auto w = m_k.mapa()->nazwy_warstw();
    for (size_t i = 0; i < w.size(); ++i)
      if (w[i] == zrodlo->name) gis1->scene().set_z_order(dodana, static_cast<int>(i));
  }
}

// Starts from nothing each time: rendering is stopped before layers are removed, then the old rows
// go, then analizuj fills both anew.
void Tana_okno::btn_1Click() {
  m_w_trakcie = true;
  gis1->stop_render();
  // The analysis queries the main map's layers (a query builds a layer's index on first use) and
  // copies their shapes, while the main map's render reads them on its worker.
  if (usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr; f) f->zatrzymaj_rysowanie();
  for (gis::layer* l : gis1->scene().layers()) gis1->scene().remove(l->name);
  // The rows about to be added have no `ff` yet and would not pass the filter "ff=1" left by
  // filtruj_widok.
  tt1.set_filtered(false);
  tt1.empty();
  analizuj();
  // Done while m_w_trakcie is still set, so a change of extent raised here does not filter the new
  // rows.
  gis1->zoom_to_full();
  tt1.first();
  m_w_trakcie = false;
  // The flag is down by now, so centring on the first problem may filter the list to the view like
  // any other move.
  if (tt1.record_count() > 0) ustaw_wiersz(tt1.as_int("id"));
  gis1->invalidate_whole_map();
}

// Pairs of typ and id for the listed rows, read by cell so that the current record does not move.
// Both columns are read as int64_t, the type dodaj_wiersze stores typ with; std::get throws on
// anything else.
std::vector<std::pair<int, int64_t>> Tana_okno::wiersze() const {
  std::vector<std::pair<int, int64_t>> r;
  const int fi = tt1.find_field("id"), ft = tt1.find_field("typ");
  for (int i = 0; i < tt1.record_count(); ++i)
    r.emplace_back(static_cast<int>(std::get<int64_t>(tt1.cell(i, ft))), std::get<int64_t>(tt1.cell(i, fi)));
  return r;
}

// The id of the current record, or 0 when no row is listed; filtruj_widok takes 0 as "nothing to
// restore".
int64_t Tana_okno::wiersz_biezacy() const { return tt1.record_count() > 0 ? tt1.as_int("id") : 0; }

// Makes the row with this id current in the table and in the view, then shows its shape. False
// when no listed row has the id, which includes rows filtered out.
bool Tana_okno::ustaw_wiersz(int64_t id) {
  const int fi = tt1.find_field("id");
  for (int i = 0; i < tt1.record_count(); ++i)
    if (std::get<int64_t>(tt1.cell(i, fi)) == id) {
      m_model->set_current_row(i);
      view_tt1->view()->selectRow(i);
      pokaz_biezacy();
      return true;
    }
  return false;
}

// Null before the first analysis, when there is no "_p" yet, and for a problem stored without a
// shape. The shape belongs to the layer.
gis::shape* Tana_okno::ksztalt_wiersza(int64_t id) const {
  gis::layer* l = gis1->scene().get(u"_p");
  if (!l || !l->is_vector()) return nullptr;
  return static_cast<gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(id)});
}

// Selects the current problem's shape alone and centres the view on it at the present zoom. A row
// without a shape leaves the view and the selection as they were.
void Tana_okno::pokaz_biezacy() {
  if (tt1.record_count() == 0) return;
  gis::shape* s = ksztalt_wiersza(tt1.as_int("id"));
  if (!s) return;
  static_cast<gis::vector_layer*>(s->layer())->deselect_all();
  gis1->center_on(s->point_on_shape());
  s->set_selected(true);
  gis1->invalidate_whole_map();
}

// Marks each row by whether its shape meets the visible rectangle and lists only the marked ones.
// In a view of 0..100 by 0..50 a point at 120, 10 gets ff 0, while a polygon reaching from x 90 to
// 130 at that height gets 1.
void Tana_okno::filtruj_widok() {
  kursor_klepsydry k;
  m_w_trakcie = true;
  // Remembered now because the loop below moves the current record through the whole table.
  const int64_t biezacy = wiersz_biezacy();
  // Without lifting the old filter the loop would miss the rows hidden last time, and they could
  // never come back.
  tt1.set_filtered(false);
  const gis::extent e = gis1->visible_extent();
  gis::shape prostokat(gis::shape_type::polygon);
  // The fifth point repeats the first and closes the ring.
  for (gis::point p : {gis::point{e.xmin, e.ymin}, gis::point{e.xmin, e.ymax}, gis::point{e.xmax, e.ymax},
                       gis::point{e.xmax, e.ymin}, gis::point{e.xmin, e.ymin}})
    prostokat.add_point(p);
  // With no "_p" layer there is nothing to test against, so every row stays listed.
  const bool jest_p = gis1->scene().get(u"_p") != nullptr;
  gis::topology topo;
  for (bool ok = tt1.first(); ok && !tt1.eof(); ok = tt1.next()) {
    bool widoczny = true;
    if (jest_p) {
      gis::shape* s = ksztalt_wiersza(tt1.as_int("id"));
      // A point has no area: it is visible when the rectangle holds it.
      widoczny = s && (s->type() == gis::shape_type::point ? e.contains(s->get_point(0, 0))
                                                            : topo.combine(*s, prostokat, gis::combine_op::intersection) != nullptr);
    }
    tt1.edit();
    tt1.set("ff", kit::value{int64_t{widoczny ? 1 : 0}});
    tt1.post();
  }
  tt1.set_filter("ff=1");
  tt1.set_filtered(true);
  // This stays the current record when the one focused before is no longer in view.
  tt1.first();
  // The focused row again when it is listed; the focus handler stays detached meanwhile, so the
  // view is not moved (and filtered) anew.
  if (biezacy) {
    const int fi = tt1.find_field("id");
    for (int i = 0; i < tt1.record_count(); ++i)
      if (std::get<int64_t>(tt1.cell(i, fi)) == biezacy) {
        m_model->set_current_row(i);
        view_tt1->view()->selectRow(i);
      }
  }
  m_w_trakcie = false;
}

// ------------------------------------------------------------------ overlaps and holes

Tana_topo_dz_uz_dlg::Tana_topo_dz_uz_dlg(kontekst_analiz k, QWidget* parent) : Tana_okno(std::move(k), false, parent) {
  setObjectName("Tana_topo_dz_uz_dlg");
  setWindowTitle("Analiza przylegania");
  cx_obrys = new QCheckBox("użyj tylko zewnętrznych granic obiektów (bez enklaw)", this);
  cx_obrys->setObjectName("cx_obrys");
  btn_save_ob = new QPushButton("Zapisz", this);
  btn_save_ob->setObjectName("btn_save_ob");
  btn_save_ob->setToolTip("Zapisz wybrany obiekt na główną mapę");
  auto* gora = findChild<QWidget*>("pnl_gora");
  auto* g = static_cast<QVBoxLayout*>(gora->layout());
  // Index 1 is just below the layer combo. It pushes the button row from 1 to 2, which is where
  // the next statement looks for it.
  g->insertWidget(1, cx_obrys);
  static_cast<QHBoxLayout*>(g->itemAt(2)->layout())->insertWidget(4, btn_save_ob);
  connect(btn_save_ob, &QPushButton::clicked, this, [this] { btn_save_obClick(); });
  resize(682, 490);
}

// Fills the rows from the chosen layer alone; the checkbox decides whether enclaves are left out
// of account. Without a project an empty context is used.
void Tana_topo_dz_uz_dlg::analizuj() {
  kursor_klepsydry k;
  const QString nazwa = cx_f->currentText();
  warstwa_p(false);
  const kontekst c = m_k.projekt ? m_k.projekt() : kontekst{};
  dodaj_wiersze(analiza_nakladania(warstwa_mapy(nazwa), cx_obrys->isChecked(), c.Database), opisy_nakladania);
  kopiuj(nazwa, false);
  // The parcels are added as background when another layer is analysed.
  if (nazwa != "EGB_DzialkaEwidencyjna") kopiuj("EGB_DzialkaEwidencyjna", false);
}

// Centres the main map on the current problem. Nothing happens without a row, a shape or a map.
void Tana_topo_dz_uz_dlg::btn_dodiClick() {
  if (tt1.record_count() == 0) return;
  gis::shape* s = ksztalt_wiersza(wiersz_biezacy());
  usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr;
  if (!s || !f) return;
  f->wysrodkuj(s->point_on_shape());
}

// Stores the current problem's shape in the project as an object of the class named in cx_f. An id
// of 0 or less means the project did not take it; otherwise the main map is told to refresh that
// one object.
void Tana_topo_dz_uz_dlg::btn_save_obClick() {
  if (tt1.record_count() == 0) return;
  gis::shape* s = ksztalt_wiersza(wiersz_biezacy());
  usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr;
  if (!s || !f) return;
  const kontekst c = m_k.projekt ? m_k.projekt() : kontekst{};
  const int64_t id = zapisz_obszar(c, cx_f->currentText().toStdString(), *s, f->nr_mapy());
  if (id <= 0) {
    if (m_k.komunikat) m_k.komunikat("Nie udało się zapisać obiektu w projekcie.", true);
    return;
  }
  f->refresh_one_obj(id);
  if (m_k.komunikat) m_k.komunikat("Obiekt zapisany!", false);
}

// ------------------------------------------------------------------ points on shared borders

Tana_pkt_na_lini_dlg::Tana_pkt_na_lini_dlg(kontekst_analiz k, QWidget* parent) : Tana_okno(std::move(k), true, parent) {
  setObjectName("Tana_pkt_na_lini_dlg");
  setWindowTitle("Analiza przylegania dla odcinków z punktami wyznaczonymi na linii");
  auto* gora = findChild<QWidget*>("pnl_gora");
  auto* g = static_cast<QVBoxLayout*>(gora->layout());
  auto* wiersz = new QHBoxLayout;
  wiersz->addWidget(new QLabel("Maks. odległość punktu od linii [m]:", gora));
  cx_odl = new QDoubleSpinBox(gora);
  cx_odl->setObjectName("cx_odl");
  cx_odl->setDecimals(3);
  cx_odl->setRange(-1000, 1000);
  cx_odl->setSingleStep(0.01);
  wiersz->addWidget(cx_odl);
  wiersz->addStretch(1);
  // Index 2 is below both layer combos, so the button row moves from 2 to 3, the index used for
  // btn_help.
  g->insertLayout(2, wiersz);
  btn_help = new QPushButton("Pomoc", gora);
  btn_help->setObjectName("btn_help");
  static_cast<QHBoxLayout*>(g->itemAt(3)->layout())->insertWidget(4, btn_help);
  connect(btn_help, &QPushButton::clicked, this, [this] { btn_helpClick(); });
  // Set after the decimals and the range, because setValue rounds and clamps to those in force
  // when it is called.
  cx_odl->setValue(tolerancja_z_opcji(opcje_sesji().czytaj(opc::ana_max_odl_pkt)));
  resize(640, 490);
}

// Covers a window destroyed without a close event, for instance along with its parent. cx_odl can
// still be read here, since child widgets are deleted later, in the QWidget destructor.
Tana_pkt_na_lini_dlg::~Tana_pkt_na_lini_dlg() { zapisz_tolerancje(); }

// Only the first call stores the value: closing runs this from closeEvent and again from the
// destructor.
void Tana_pkt_na_lini_dlg::zapisz_tolerancje() {
  if (m_zapisana) return;
  m_zapisana = true;
  opcje_sesji().ustaw(opc::ana_max_odl_pkt, tolerancja_do_opcji(cx_odl->value()));
}

// Deletion on close is deferred to the event loop, so storing the value here makes it available at
// once to a window opened next.
void Tana_pkt_na_lini_dlg::closeEvent(QCloseEvent* e) {
  zapisz_tolerancje();
  Tana_okno::closeEvent(e);
}

// Runs the analysis twice with the layers' roles swapped. For layers A and B the first pass gets
// (A, B) with B as the layer lacking a point, the second (B, A) with A. If no second layer is
// chosen its name is empty and warstwa_mapy gives null for it.
void Tana_pkt_na_lini_dlg::analizuj() {
  const kontekst c = m_k.projekt ? m_k.projekt() : kontekst{};
  const QString w1 = cx_f->currentText(), w2 = cx_f2->currentIndex() >= 0 ? cx_f2->currentText() : QString();
  for (int typ : {typ_brak_na_2, typ_brak_na_1}) {
    kursor_klepsydry k;
    warstwa_p(true);
    const QString a = typ == typ_brak_na_2 ? w1 : w2, b = typ == typ_brak_na_2 ? w2 : w1;
    const std::string brak = (typ == typ_brak_na_2 ? w2 : w1).toStdString();
    dodaj_wiersze(analiza_punktow_na_liniach(warstwa_mapy(a), warstwa_mapy(b), cx_odl->value(), typ, brak, c.Database),
                  opisy_punktow);
    // The copies keep the main map's stacking. In the second pass these two calls find the layers
    // present and do nothing.
    kopiuj(w1, true);
    kopiuj(w2, true);
  }
}

// Shows the second object of the current row on the main map: makes it the last one used, shows
// its data, selects it alone and centres on the problem's point.
void Tana_pkt_na_lini_dlg::btn_dodiClick() {
  if (tt1.record_count() == 0) return;
  if (!ksztalt_wiersza(wiersz_biezacy())) return;
  usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr;
  if (!f) return;
  const int64_t id2 = tt1.as_int("id2");
  f->ustaw_ostatni(id2);
  if (m_k.pokaz_dane) m_k.pokaz_dane(id2);
  f->odznacz_wszystko();
  // The layer's name comes from the row itself, as the two passes store different ones. If the
  // object is not found the map is still centred, only nothing is selected.
  if (gis::vector_layer* w = warstwa_mapy(QString::fromStdString(tt1.as_text("war"))))
    if (gis::shape* s = w->find_first({.where = "id_obj=" + std::to_string(id2)})) s->set_selected(true);
  f->wysrodkuj({tt1.as_float("x"), tt1.as_float("y")});
  f->przerysuj();
}

// The page name is appended to the configured base address, with a slash put between them if the
// base lacks one. An empty base means no help is opened.
void Tana_pkt_na_lini_dlg::btn_helpClick() {
  QString adres = m_k.adres_pomocy;
  if (adres.isEmpty()) return;
  if (!adres.endsWith('/')) adres += '/';
  QDesktopServices::openUrl(QUrl(adres + "przyleganie-granic-miedzy-dwoma-warstwami"));
}

// Each action keeps its own copy of `k`, as it is triggered long after this call has returned.
// Every trigger opens a new window, so several can be open at once. The captured parent owns the
// menu and so outlives its actions; a menu without a parent opens windows without one.
void dodaj_analizy_przylegania(QMenu* menu, kontekst_analiz k) {
  QWidget* okno = menu->parentWidget();
  menu->addAction("Sprawdź przyleganie między dwoma warstwami dla odcinków z punktami wyznaczonymi na linii", menu,
                  [k, okno] {
                    auto* d = new Tana_pkt_na_lini_dlg(k, okno ? okno->window() : nullptr);
                    d->show();
                  })
      ->setObjectName("mnu_topo_ana_przylegania_pkt");
  menu->addAction("Sprawdź przyleganie obiektów na warstwie", menu,
                  [k, okno] {
                    auto* d = new Tana_topo_dz_uz_dlg(k, okno ? okno->window() : nullptr);
                    d->show();
                  })
      ->setObjectName("mnu_topo_war");
}

}  // namespace dira
