/*
 * Shows the labels of the edited object as a table and as points on a map, both built from
 * m_s.etykiety, so a table row number is also the index in that vector. Adding, editing, deleting
 * and dragging change the vector, set zmiana_ety, and call wczytaj, which refills the table and
 * has gis_etykiety rebuild the whole map; zmieniono is called last. A label's x is the northing
 * and its y the easting, so the two are swapped on the way to the map and back. Map points carry
 * the label's id, by which a dragged point finds its label again.
 */
#include "editor/ui/etykiety_strona.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "common/ui/ttxt_dlg.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// Indexed by a label's align less 1, so the order matters: align 1 is UPRIGHT, 5 is MIDDLECENTER,
// 9 is DOWNLEFT.
const char* const just_nazwy[] = {"UPRIGHT",      "UPCENTER",  "UPLEFT",     "MIDDLERIGHT", "MIDDLECENTER",
                                  "MIDDLELEFT",   "DOWNRIGHT", "DOWNCENTER", "DOWNLEFT"};

// The map takes ownership of the layer; the pointer returned is only for setting it up and filling
// it.
gis::vector_layer* nowa_warstwa(gis::map& m, const char* nazwa) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromLatin1(nazwa);
  return static_cast<gis::vector_layer*>(m.add(std::move(l)));
}

bool zapytaj(QWidget* w, const QString& tekst) {
  // Closing the box without an answer counts as no.
  return QMessageBox::question(w, QStringLiteral("Pytanie"), tekst) == QMessageBox::Yes;
}

}  // namespace

// Keeps references to k and s, so both must outlive the page. The table stays empty until wczytaj
// is called.
Tetykiety_frame::Tetykiety_frame(const kontekst_edycji& k, stan_edytora& s, QWidget* parent)
    : QWidget(parent), m_k(k), m_s(s) {
  auto* pasek = new QToolBar(this);
  pasek->addAction(QStringLiteral("Dodaj"), this, [this] { dodaj(); });
  pasek->addAction(QStringLiteral("Edytuj"), this, [this] { edytuj(); });
  pasek->addAction(QStringLiteral("Usuń"), this, [this] { usun(); });

  m_lista = new QTableWidget(0, 3, this);
  m_lista->setHorizontalHeaderLabels({QStringLiteral("Tekst"), QStringLiteral("X"), QStringLiteral("Y")});
  m_lista->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_lista->verticalHeader()->setVisible(false);
  // Text and coordinates change only through the dialog or a drag, never in a cell.
  m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(m_lista, &QTableWidget::cellDoubleClicked, this, [this](int, int) { edytuj(); });

  m_mapa = new gis::viewer(this);
  m_mapa->setMinimumHeight(200);
  // The three mouse signals become phases of one drag: 0 press, 1 move, 2 release.
  connect(m_mapa, &gis::viewer::mouse_down, this, [this](QMouseEvent*, gis::point p) { przeciagnij(0, p.x, p.y); });
  connect(m_mapa, &gis::viewer::mouse_move, this, [this](QMouseEvent*, gis::point p) { przeciagnij(1, p.x, p.y); });
  connect(m_mapa, &gis::viewer::mouse_up, this, [this](QMouseEvent*, gis::point p) { przeciagnij(2, p.x, p.y); });

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(m_lista);
  split->addWidget(m_mapa);
  split->setStretchFactor(1, 2);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pasek);
  l->addWidget(split, 1);
}

Tetykiety_frame::~Tetykiety_frame() { m_mapa->stop_render(); }

void Tetykiety_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The map was drawn before the page had its size: fit it again now.
  QTimer::singleShot(0, this, [this] { gis_etykiety(); });
}

void Tetykiety_frame::wczytaj() {
  m_wypelnianie = true;
  // Read before the refill, which can shorten the table and lose the current row.
  const int biezacy = m_lista->currentRow();
  m_lista->setRowCount(static_cast<int>(m_s.etykiety.size()));
  for (size_t i = 0; i < m_s.etykiety.size(); ++i) {
    const auto& e = m_s.etykiety[i];
    const int r = static_cast<int>(i);
    m_lista->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(e.etykieta)));
    m_lista->setItem(r, 1, new QTableWidgetItem(e.x ? QString::number(*e.x, 'f', 2) : QString()));
    m_lista->setItem(r, 2, new QTableWidgetItem(e.y ? QString::number(*e.y, 'f', 2) : QString()));
  }
  // Keeps the selection near where it was: with the last of 5 rows deleted, row 4 becomes row 3,
  // and no selection (-1) becomes row 0. An empty list is left out because std::clamp needs a
  // lower bound not above the upper one, which would be -1 here.
  if (!m_s.etykiety.empty()) m_lista->setCurrentCell(std::clamp(biezacy, 0, m_lista->rowCount() - 1), 0);
  m_lista->resizeRowsToContents();
  m_wypelnianie = false;
  gis_etykiety();
}

// The layer "ob" is made even for an object without a shape, so the count decides.
bool Tetykiety_frame::jest_ksztalt() const {
  auto* l = m_mapa->scene().get(QStringLiteral("ob"));
  return l && static_cast<gis::vector_layer*>(l)->count() > 0;
}

void Tetykiety_frame::gis_etykiety() {
  // Rendering must end before the scene is closed, as it may still be reading the layers.
  m_mapa->stop_render();
  auto& m = m_mapa->scene();
  m.close();
  auto* ob = nowa_warstwa(m, "ob");
  auto& so = ob->params().at(0);
  so.area.pattern.set_text("STOCK:CLEAR");
  so.area.outline_color.set_text("ARGB:FF808080");
  so.line.color.set_text("ARGB:FF808080");
  so.marker.style.set_text("STOCK:CIRCLE");
  so.marker.size.set_text("SIZE:13 dip");
  so.marker.color.set_text("ARGB:FF000000");
  const auto ksztalt = obj_to_shp(m_s.o);
  // Without a shape only the empty layer "ob" remains: no labels are drawn, and przeciagnij finds
  // no layer "et" and does nothing.
  if (!ksztalt) {
    m_mapa->invalidate_whole_map();
    return;
  }
  ob->add_shape(*ksztalt);

  auto* et = nowa_warstwa(m, "et");
  // The "FIELD:" texts below refer to these fields by name, so a field renamed here must be
  // renamed there too.
  et->add_field("obrot", gis::field_type::floating, 0);
  et->add_field("rozmiar", gis::field_type::number, 10);
  et->add_field("kolor", gis::field_type::number, 10);
  et->add_field("id_obj", gis::field_type::number, 10);
  et->add_field("etykieta", gis::field_type::text, 250);
  et->add_field("just", gis::field_type::text, 30);
  auto& se = et->params().at(0);
  se.labels.field = "etykieta";
  se.labels.visible = true;
  se.labels.allocator = false;
  se.labels.font_size.set_text("SIZE:20 dip");
  se.labels.width.set_text("SIZE:500000 twips");
  se.labels.height.set_text("SIZE:500000 twips");
  se.labels.rotate.set_text("FIELD:obrot:1 rad");
  se.labels.position.set_text("FIELD:just");
  se.labels.font_color.set_text("FIELD:kolor");
  se.labels.color.set_text("ARGB:FFFFFFFF");
  se.labels.pattern.set_text("STOCK:TRANSPARENT");
  se.labels.outline_style.set_text("STOCK:CLEAR");
  se.marker.style.set_text("STOCK:DIAGCROSS");
  se.marker.size.set_text("SIZE:13 dip");
  se.marker.color.set_text("ARGB:FFFF0000");
  se.marker.outline_color.set_text("ARGB:FFFF0000");

  auto* odn = nowa_warstwa(m, "odn");
  auto& sl = odn->params().at(0);
  sl.area.pattern.set_text("STOCK:CLEAR");
  sl.area.outline_color.set_text("ARGB:FF808080");
  sl.line.color.set_text("ARGB:FF000000");

  // Where the leader lines start: the point itself for a point object, otherwise a point on the
  // shape.
  const auto kotwica = [&]() -> gis::point {
    if (ksztalt->type() == gis::shape_type::point) return ksztalt->get_point(0, 0);
    return ksztalt->point_on_shape();
  }();
  bool linie = false;
  for (const auto& e : m_s.etykiety) {
    // A label with x 5 and y 7 lies at the map point (7, 5); a missing coordinate counts as 0.
    const gis::point p{e.y.value_or(0), e.x.value_or(0)};
    gis::shape s(gis::shape_type::point);
    s.add_point(p);
    s.set_field("obrot", e.angle);
    s.set_field("rozmiar", int64_t{e.size});
    s.set_field("id_obj", e.id);
    // An align outside 1 to 9 gives an empty text instead of reading past the table.
    s.set_field("just", std::string(e.align >= 1 && e.align <= 9 ? just_nazwy[e.align - 1] : ""));
    s.set_field("kolor", int64_t{e.kolor});
    s.set_field("etykieta", e.etykieta);
    et->add_shape(s);
    if (e.odn) {
      gis::shape l(gis::shape_type::line);
      l.add_point(kotwica);
      l.add_point(p);
      odn->add_shape(l);
      linie = true;
    }
  }
  // Taken after all shapes are in, so that the fit covers labels and leader lines too.
  m.recalc_extent();
  m_mapa->zoom_to_full();
  // A point has no size to fit. With leader lines the fitted view is drawn back to 0.75 for a
  // margin; without them a fixed zoom is set.
  if (ksztalt->type() == gis::shape_type::point) {
    if (linie)
      m_mapa->set_zoom(m_mapa->zoom() * 0.75);
    else
      m_mapa->set_zoom(100);
  } else {
    m_mapa->set_zoom(m_mapa->zoom() * 0.9);  // the outline off the edge
  }
  m_mapa->invalidate_whole_map();
}

void Tetykiety_frame::dodaj() {
  auto e = domyslna_etykieta(m_k, m_s);
  Ttxt_dlg d(this);
  d.ustaw(e);
  d.exec();
  if (!d.ok) return;
  m_s.zmiana_ety = true;
  e = d.odczytaj(e);
  // A label needs a place on the object; without a shape the dialog's result goes nowhere.
  if (jest_ksztalt() && e.x) {
    // Counting down gives each added label an id of its own, which a later drag needs to find it:
    // from 0 the first would get -1 and the next -2.
    e.id = --m_s.dod_etyk_licznik;
    m_s.etykiety.push_back(e);
  }
  wczytaj();
  // New labels go to the end of the vector, so the last row is the one just added.
  m_lista->setCurrentCell(m_lista->rowCount() - 1, 0);
  if (zmieniono) zmieniono();
}

void Tetykiety_frame::edytuj() {
  const int r = m_lista->currentRow();
  // The current row is -1 when nothing is selected.
  if (r < 0 || r >= static_cast<int>(m_s.etykiety.size())) return;
  Ttxt_dlg d(this);
  d.ustaw(m_s.etykiety[static_cast<size_t>(r)]);
  d.exec();
  if (!d.ok) return;
  m_s.zmiana_ety = true;
  m_s.etykiety[static_cast<size_t>(r)] = d.odczytaj(m_s.etykiety[static_cast<size_t>(r)]);
  wczytaj();
  m_lista->setCurrentCell(r, 0);
  if (zmieniono) zmieniono();
}

void Tetykiety_frame::usun() {
  const int r = m_lista->currentRow();
  if (r < 0 || r >= static_cast<int>(m_s.etykiety.size())) return;
  const auto& e = m_s.etykiety[static_cast<size_t>(r)];
  if (!zapytaj(this, QStringLiteral("Usunąć etykietę \"%1\"?").arg(QString::fromStdString(e.etykieta)))) return;
  // The id is noted before erase, since e refers to the element being removed. Labels added in
  // this editor are noted as well.
  m_s.usuniete_etykiety.push_back(e.id);
  m_s.etykiety.erase(m_s.etykiety.begin() + r);
  m_s.zmiana_ety = true;
  wczytaj();
  if (zmieniono) zmieniono();
}

// A press picks the label, moves shift only its point on the map, and the release writes the new
// place to the state. The leader line follows only at the release, when wczytaj rebuilds the map.
void Tetykiety_frame::przeciagnij(int faza, double x_mapy, double y_mapy) {
  auto* et = static_cast<gis::vector_layer*>(m_mapa->scene().get(QStringLiteral("et")));
  if (!et) return;
  if (faza == 0) {
    if (m_mapa->in_paint()) return;
    // Takes a label within 50 pixels of the press; with none there the pointer is null and the
    // move and release do nothing.
    m_przeciagana = et->locate({x_mapy, y_mapy}, m_mapa->pixels_to_units(50));
    return;
  }
  if (!m_przeciagana) return;
  // A render may be reading the shape that is about to move.
  m_mapa->stop_render();
  m_przeciagana->set_point(0, 0, {x_mapy, y_mapy});
  m_mapa->invalidate_whole_map();
  if (faza == 1) return;
  const int64_t id = kit::to_text(m_przeciagana->get_field("id_obj")).empty()
                         ? 0
                         : static_cast<int64_t>(std::stoll(kit::to_text(m_przeciagana->get_field("id_obj"))));
  const auto p = m_przeciagana->get_point(0, 0);
  // The point is copied and the pointer cleared first, because wczytaj closes the scene and the
  // dragged shape goes with it.
  m_przeciagana = nullptr;
  for (auto& e : m_s.etykiety)
    if (e.id == id) {
      // Half of the last decimal shown: a drop that is 0.004 away on both axes leaves the label as
      // it was and the state unmarked.
      if (std::fabs(p.y - e.x.value_or(0)) > 0.005 || std::fabs(p.x - e.y.value_or(0)) > 0.005) {
        e.x = p.y;
        e.y = p.x;
        m_s.zmiana_ety = true;
        wczytaj();
        if (zmieniono) zmieniono();
      }
      return;
    }
}

}  // namespace dira
