/*
 * Edits a pair of points, typed in four spin boxes or clicked on a map of the object. m_v holds
 * the numbers as x1, y1, x2, y2 and the spin boxes mirror it; typing, a click or a swap changes
 * m_v and then calls rysuj_linie, where each subclass rebuilds its own map layers. While m_tag is
 * set, the spin boxes' change signal is ignored. The base constructor builds the map and fills
 * m_v, the subclass constructors add the buttons, and the first drawing waits until the dialog is
 * shown. The result reaches dane only through zatwierdz.
 */
#include "editor/ui/dwa_punkty_dlg.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "common/geometria_plaska.h"
#include "editor/skarpa.h"
#include "editor/wartosci_specjalne.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// The walk over the layer does not stop early, so the test on out is what keeps the first shape
// and not the last. A null layer gives nullptr; a layer passed in must be a vector layer, as the
// cast does not check it.
const gis::shape* pierwszy_ksztalt(const gis::layer* warstwa) {
  const auto* l = static_cast<const gis::vector_layer*>(warstwa);
  const gis::shape* out = nullptr;
  if (l)
    l->for_each([&](const gis::shape& s) {
      if (!out) out = &s;
    });
  return out;
}

QDoubleSpinBox* edytor(QWidget* rodzic) {
  auto* e = new QDoubleSpinBox(rodzic);
  e->setDecimals(2);
  // Without a range of its own a QDoubleSpinBox stops at 99.99 and would cut map coordinates down
  // to that.
  e->setRange(-1e9, 1e9);
  e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // The change signal comes with every keystroke, so the drawing follows the typing.
  e->setKeyboardTracking(true);
  e->setMinimumWidth(120);
  return e;
}

}  // namespace

Tdwa_punkty_dlg::Tdwa_punkty_dlg(const QString& tytul, const QString& punkt1, const QString& punkt2,
                                 const kit::db::record& obiekt, const std::string& dane_, double tolerancja,
                                 bool tylko_wierzcholki, QWidget* parent)
    : QDialog(parent), dane(dane_), m_tolerancja(tolerancja), m_tylko_wierzcholki(tylko_wierzcholki) {
  setWindowTitle(tytul);
  cx_x1 = edytor(this), cx_y1 = edytor(this), cx_x2 = edytor(this), cx_y2 = edytor(this);
  const auto grupa = [this](const QString& t, QDoubleSpinBox* x, QDoubleSpinBox* y) {
    auto* g = new QGroupBox(t, this);
    auto* f = new QFormLayout(g);
    f->addRow(QStringLiteral("X:"), x);
    f->addRow(QStringLiteral("Y:"), y);
    return g;
  };
  gis1 = new gis::viewer(this);
  gis1->setMinimumSize(420, 360);
  gis1->setFocusPolicy(Qt::NoFocus);  // a click picks for the editor that has the focus
  auto* lewa = new QVBoxLayout;
  lewa->addWidget(grupa(punkt1, cx_x1, cx_y1));
  lewa->addWidget(grupa(punkt2, cx_x2, cx_y2));
  lewa->addStretch(1);
  auto* srodek = new QHBoxLayout;
  srodek->addLayout(lewa);
  srodek->addWidget(gis1, 1);
  auto* l = new QVBoxLayout(this);
  l->addLayout(srodek, 1);
  resize(820, 520);

  // The object's shape, grey and unfilled.
  if (auto s = obj_to_shp(obiekt)) {
    auto* ob = warstwa("ob", "ARGB:FF808080", "SIZE:1 twips");
    ob->params().at(0).area.pattern.set_text("STOCK:CLEAR");
    ob->params().at(0).area.outline_color.set_text("ARGB:FF808080");
    ob->add_shape(*s);
  }

  m_v = czytaj_dwa_punkty(dane);
  QDoubleSpinBox* e[] = {cx_x1, cx_y1, cx_x2, cx_y2};
  for (int i = 0; i < 4; ++i) {
    // The value goes in before the handler is connected. Filling the spin boxes therefore cannot
    // reach rysuj_linie, which is still pure virtual while this base class is being constructed.
    e[i]->setValue(m_v[static_cast<size_t>(i)]);
    connect(e[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
      if (m_tag) return;
      m_v[static_cast<size_t>(i)] = v;
      rysuj_linie();
    });
  }
  connect(gis1, &gis::viewer::mouse_down, this, [this](QMouseEvent* ev, gis::point p) {
    if (ev->button() != Qt::LeftButton) return;
    // Focus on a button or elsewhere gives 0, and klik then changes nothing.
    const int pole = cx_x1->hasFocus() || cx_y1->hasFocus() ? 1 : cx_x2->hasFocus() || cx_y2->hasFocus() ? 2 : 0;
    klik(p, pole);
  });
  m_tag = false;
}

// The viewer is a child widget that Qt deletes only after this body, so rendering is stopped while
// the dialog still exists.
Tdwa_punkty_dlg::~Tdwa_punkty_dlg() { gis1->stop_render(); }

void Tdwa_punkty_dlg::dodaj_przyciski(QWidget* extra) {
  auto* ok_btn = new QPushButton(QStringLiteral("OK"), this);
  auto* anuluj = new QPushButton(QStringLiteral("Anuluj"), this);
  connect(ok_btn, &QPushButton::clicked, this, [this] { zatwierdz(); });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  auto* dol = new QHBoxLayout;
  if (extra) dol->addWidget(extra);
  dol->addStretch(1);
  dol->addWidget(ok_btn);
  dol->addWidget(anuluj);
  // Relies on the constructor having made a QVBoxLayout the dialog's layout. The extra button
  // stands at the left, before the stretch.
  static_cast<QVBoxLayout*>(layout())->addLayout(dol);
  // The first click on the map then sets point 1.
  cx_x1->setFocus();
}

void Tdwa_punkty_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Runs once the event loop is back, when the layout has given the map its size; the fit in pokaz
  // depends on that size.
  QTimer::singleShot(0, this, [this] { pokaz(); });
}

void Tdwa_punkty_dlg::pokaz() {
  gis1->zoom_to_full();
  rysuj_linie();
}

const gis::shape* Tdwa_punkty_dlg::obrys() const { return pierwszy_ksztalt(gis1->scene().get(QStringLiteral("ob"))); }

// The scene owns the layer; the pointer returned is for filling it and is of no use once the layer
// is removed. The colour goes to lines and area outlines alike, so one call serves both kinds of
// shape.
gis::vector_layer* Tdwa_punkty_dlg::warstwa(const char* nazwa, const char* kolor, const char* szerokosc) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromLatin1(nazwa);
  auto& p = l->params().at(0);
  p.line.color.set_text(kolor);
  p.line.width.set_text(szerokosc);
  p.area.outline_color.set_text(kolor);
  return static_cast<gis::vector_layer*>(gis1->scene().add(std::move(l)));
}

// i runs from 0 to 3 in the order x1, y1, x2, y2. With m_tag set the handler stores nothing, so
// the assignment to m_v here is what keeps the value.
void Tdwa_punkty_dlg::ustaw(int i, double v) {
  QDoubleSpinBox* e[] = {cx_x1, cx_y1, cx_x2, cx_y2};
  e[i]->setValue(v);
  m_v[static_cast<size_t>(i)] = v;
}

// Takes the nearest vertex within the tolerance, else the click itself unless only vertices count.
// Map points are (easting, northing) and the spin boxes the reverse: a click at (7.50, 5.25) for
// point 2 calls ustaw(2, 5.25) and ustaw(3, 7.50). The focus then moves to the other point, so
// clicks in a row set the two points in turn.
bool Tdwa_punkty_dlg::klik(gis::point p, int pole) {
  std::optional<gis::point> c;
  if (const auto* s = obrys()) c = najblizszy_wierzcholek(*s, p, m_tolerancja);
  if (!c && !m_tylko_wierzcholki) c = p;
  if (!c || pole == 0) return false;
  // Otherwise the first ustaw would draw a point made of the new x and the old y.
  m_tag = true;
  const int i = pole == 1 ? 0 : 2;
  ustaw(i, zaokraglij_fmt(c->y, 2));
  ustaw(i + 1, zaokraglij_fmt(c->x, 2));
  m_tag = false;
  (pole == 1 ? cx_x2 : cx_x1)->setFocus();
  rysuj_linie();
  return true;
}

// ok and dane are set before accept() ends the modal loop, so the caller finds them ready. After
// "Anuluj" dane is still the text passed in.
void Tdwa_punkty_dlg::zatwierdz() {
  ok = true;
  dane = zapisz_dwa_punkty(m_v);
  accept();
}

// --- direction polyline ---

Ted_ob_gml_polikier_dlg::Ted_ob_gml_polikier_dlg(const kit::db::record& obiekt, const std::string& dane_,
                                                 QWidget* parent)
    : Tdwa_punkty_dlg(QStringLiteral("Polilinia kierunkowa"), QStringLiteral("Punkt1"), QStringLiteral("Punkt2"),
                      obiekt, dane_, 0.5, false, parent) {
  dodaj_przyciski();
}

bool Ted_ob_gml_polikier_dlg::narysowana() const {
  auto* l = static_cast<gis::vector_layer*>(gis1->scene().get(QStringLiteral("l")));
  return l && l->count() > 0;
}

void Ted_ob_gml_polikier_dlg::rysuj_linie() {
  gis1->lock();  // before the old layer goes: a render may be reading it
  gis1->scene().remove(QStringLiteral("l"));
  // 0 stands for a coordinate not set: the old line is already gone and no new one is drawn. This
  // exit must also unlock the map.
  if (std::any_of(m_v.begin(), m_v.end(), [](double v) { return v == 0; })) {
    gis1->unlock();
    gis1->invalidate_whole_map();
    return;
  }
  auto* l = warstwa("l", "ARGB:FFFF0000", "SIZE:100 twips");
  // A red line, half transparent, with arrow heads along it pointing from point 1 to point 2.
  l->params().at(0).line.style.set_text(styl_polilinii_kierunkowej);
  l->opacity = 50;
  gis::shape s(gis::shape_type::line);
  // Swapped into map order: m_v of 5, 7, 6, 9 gives a line from (7, 5) to (9, 6).
  s.add_point({m_v[1], m_v[0]});
  s.add_point({m_v[3], m_v[2]});
  l->add_shape(s);
  // Fits again on each change, so that points typed outside the object come into view too.
  gis1->zoom_to_full();
  gis1->unlock();
  gis1->invalidate_whole_map();
}

// --- embankment ---

Ted_ob_gml_skarpa_dlg::Ted_ob_gml_skarpa_dlg(const kit::db::record& obiekt, const std::string& dane_, QWidget* parent)
    : Tdwa_punkty_dlg(QStringLiteral("Początek i koniec skarpy"), QStringLiteral("Punkt początkowy"),
                      QStringLiteral("Punkt końcowy"), obiekt, dane_, 2, true, parent) {
  auto* flip = new QPushButton(QStringLiteral("Odwróć"), this);
  connect(flip, &QPushButton::clicked, this, [this] { odwroc(); });
  dodaj_przyciski(flip);
  // Markers at the outline's vertices, the points a click can take.
  if (const auto* s = obrys()) {
    auto* pkt = warstwa("pkt", "ARGB:FF808080", "SIZE:1 twips");
    pkt->params().at(0).marker.style.set_text("STOCK:CIRCLE");
    pkt->params().at(0).marker.color.set_text("ARGB:FF808080");
    pkt->params().at(0).marker.size.set_text("SIZE:120 twips");
    for (int c = 0; c < s->part_count(); ++c)
      for (int i = 0; i < s->part_size(c); ++i) {
        gis::shape m(gis::shape_type::point);
        m.add_point(s->get_point(c, i));
        pkt->add_shape(m);
      }
  }
  // The right or middle button moves the map while held.
  connect(gis1, &gis::viewer::mouse_down, this, [this](QMouseEvent* e, gis::point) {
    if ((e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) &&
        gis1->current_mode() != gis::viewer::mode::drag) {
      gis1->set_mode_button(e->button());
      gis1->set_mode(gis::viewer::mode::drag);
    }
  });
  connect(gis1, &gis::viewer::mouse_up, this, [this](QMouseEvent* e, gis::point) {
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
      gis1->set_mode_button(Qt::LeftButton);
      gis1->set_mode(gis::viewer::mode::select);
    }
  });
  connect(gis1, &gis::viewer::wheel, this, [this](QWheelEvent* e, gis::point) {
    if (gis1->scene().is_empty()) return;
    // The two factors cancel out (0.4 * 2.5 = 1): one step out and one step in give the old scale.
    gis1->zoom_by(e->angleDelta().y() < 0 ? 0.4 : 2.5, e->position());
    // An accepted event is not passed on by Qt to the dialog's wheelEvent, which would zoom a
    // second time.
    e->accept();
  });
}

void Ted_ob_gml_skarpa_dlg::wheelEvent(QWheelEvent* e) {
  // The wheel anywhere over the dialog zooms the map about the mouse.
  if (gis1->scene().is_empty()) return QDialog::wheelEvent(e);
  gis1->zoom_by(e->angleDelta().y() < 0 ? 0.4 : 2.5, gis1->mapFromGlobal(e->globalPosition().toPoint()));
  e->accept();
}

int Ted_ob_gml_skarpa_dlg::kreski() const {
  // All hachures are one shape with a part for each, so the part count is their number; without
  // the layer "s" it is 0.
  const auto* s = pierwszy_ksztalt(gis1->scene().get(QStringLiteral("s")));
  return s ? s->part_count() : 0;
}

void Ted_ob_gml_skarpa_dlg::odwroc() {
  m_tag = true;
  // A copy, because ustaw overwrites m_v as it goes: 1, 2, 3, 4 must become 3, 4, 1, 2.
  const auto v = m_v;
  ustaw(0, v[2]), ustaw(1, v[3]), ustaw(2, v[0]), ustaw(3, v[1]);
  m_tag = false;
  cx_x1->setFocus();
  rysuj_linie();
}

// Does not zoom, unlike the direction polyline, so the view the user has set with wheel and drag
// stays.
void Ted_ob_gml_skarpa_dlg::rysuj_linie() {
  gis1->lock();  // before the old layers go: a render may be reading them
  gis1->scene().remove(QStringLiteral("l"));
  gis1->scene().remove(QStringLiteral("s"));
  if (std::any_of(m_v.begin(), m_v.end(), [](double v) { return v == 0; })) {
    gis1->unlock();
    gis1->invalidate_whole_map();
    return;
  }
  auto* l = warstwa("l", "ARGB:FFFF0000", "SIZE:80 twips");
  l->opacity = 50;
  if (const auto* s = obrys()) {
    // Clicked values are rounded to 2 decimals, which moves each by at most 0.005; the search
    // within 0.01 still finds the vertex.
    const auto r = rysuj_skarpe(*s, m_v[0], m_v[1], m_v[2], m_v[3]);
    gis::shape gora(gis::shape_type::line);
    for (const auto& p : r.gora) gora.add_point(p);
    if (gora.point_count() > 0) l->add_shape(gora);
    // Start and end at one vertex give a top edge but no hachures, and then no layer "s" is made.
    if (!r.kreski.empty()) {
      std::vector<double> x, y;
      kreski_do_tablic(r, x, y);
      if (auto h = obj_to_shp(x, y)) warstwa("s", "ARGB:FF000000", "SIZE:10 twips")->add_shape(*h);
    }
  }
  gis1->unlock();
  gis1->invalidate_whole_map();
}

}  // namespace dira
