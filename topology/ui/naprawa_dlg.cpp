/*
 * Repairs the topology of map shapes in place, either for whole layers picked in a dialog or for
 * the one shape last clicked. Both paths stop the map's drawing, hand the shapes to the repair
 * functions together with the project, and redraw the map only when something was repaired. A
 * failed save is reported and ends the run before anything is logged or redrawn.
 */
#include "topology/ui/naprawa_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/kontekst.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/usluga_mapy.h"
#include "map_service/naprawa.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr const char* msg_zapis_nieudany =
    "Nie udało się zapisać naprawionych obiektów w projekcie. Projekt i mapa pozostały bez zmian.";

// Null for a missing layer, a layer that is not a vector one and a layer hidden from the legend.
// The static_cast rests on the is_vector() test before it.
gis::vector_layer* warstwa_wektorowa(gis::layer* l) {
  return l && l->is_vector() && !l->hide_from_legend ? static_cast<gis::vector_layer*>(l) : nullptr;
}

}  // namespace

QStringList warstwy_naprawy(usluga_mapy* mapa) {
  QStringList r;
  if (!mapa) return r;
  for (const auto& n : mapa->nazwy_warstw())
    if (warstwa_wektorowa(mapa->warstwa(n))) r << n;
  return r;
}

Tfix_shape_dlg::Tfix_shape_dlg(kontekst_analiz k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setObjectName("Tfix_shape_dlg");
  setWindowTitle("Sprawdzenie topologii obiektów wektorowych");
  setModal(true);
  auto* v = new QVBoxLayout(this);
  auto* zakres = new QGroupBox("Zakres:", this);
  auto* g = new QVBoxLayout(zakres);
  auto* w1 = new QHBoxLayout;
  rb_1 = new QRadioButton("warstwa:", zakres);
  rb_1->setObjectName("rb_1");
  rb_1->setChecked(true);
  cx_war = new QComboBox(zakres);
  cx_war->setObjectName("cx_war");
  cx_war->setMinimumWidth(320);
  w1->addWidget(rb_1);
  w1->addWidget(cx_war, 1);
  g->addLayout(w1);
  rb_2 = new QRadioButton("wszystkie warstwy", zakres);
  rb_2->setObjectName("rb_2");
  g->addWidget(rb_2);
  v->addWidget(zakres);
  cxMemo1 = new QPlainTextEdit(this);
  cxMemo1->setObjectName("cxMemo1");
  cxMemo1->setReadOnly(true);
  v->addWidget(cxMemo1, 1);
  auto* dol = new QHBoxLayout;
  dol->addStretch();
  btn1 = new QPushButton("Start", this);
  btn1->setObjectName("btn1");
  BitBtn2 = new QPushButton("Zamknij", this);
  BitBtn2->setObjectName("BitBtn2");
  dol->addWidget(btn1);
  dol->addWidget(BitBtn2);
  v->addLayout(dol);
  connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  cx_war->addItems(warstwy_naprawy(m_k.mapa ? m_k.mapa() : nullptr));
  if (cx_war->count()) cx_war->setCurrentIndex(0);
  setFixedSize(560, 420);
}

void Tfix_shape_dlg::btn1Click() {
  usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr;
  if (!f) return;
  // The layers are looked up again on every click, not kept from the constructor, so a layer taken
  // off the map since then is not reached through an old pointer. With "warstwa:" checked, the one
  // whose name equals the combo's text is taken.
  std::vector<gis::vector_layer*> warstwy;
  for (const auto& n : f->nazwy_warstw()) {
    auto* w = warstwa_wektorowa(f->warstwa(n));
    if (w && (rb_2->isChecked() || w->name == cx_war->currentText())) warstwy.push_back(w);
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  f->zatrzymaj_rysowanie();  // the shapes are repaired in place; a render may be drawing them
  const auto wynik = napraw_warstwy(m_k.projekt(), warstwy);
  // Restored before the result is looked at, so that the warning box does not appear under the
  // hourglass.
  QApplication::restoreOverrideCursor();
  if (!wynik.ok) {
    QMessageBox::warning(this, windowTitle(), msg_zapis_nieudany);
    return;
  }
  // Appended, never cleared: the lines of earlier runs stay above those of this one.
  for (const auto& n : wynik.naprawione) cxMemo1->appendPlainText(QString::fromStdString(linia_naprawy(n)));
  if (!wynik.naprawione.empty()) f->przerysuj();
}

void napraw_klikniety(const kontekst_analiz& k) {
  usluga_mapy* f = k.mapa ? k.mapa() : nullptr;
  gis::shape* s = f ? f->ksztalt_klikniety() : nullptr;
  if (!s) return;
  auto* w = static_cast<gis::vector_layer*>(s->layer());
  f->zatrzymaj_rysowanie();  // the shape is repaired in place; a render may be drawing it
  const auto wynik = napraw_ksztalt(k.projekt(), *w, *s);
  if (!wynik.ok) {
    if (k.komunikat) k.komunikat(msg_zapis_nieudany, true);
    return;
  }
  if (!wynik.naprawione.empty()) f->przerysuj();
  if (k.komunikat)
    k.komunikat(wynik.naprawione.empty() ? "Obiekt nie ma błędów topologicznych"
                                         : "Błędy w topologii obiektu zostały poprawione.",
                false);
}

// The actions keep their own copy of the context and ask it for the map only when triggered, so
// the menu can be built before a map exists.
void dodaj_naprawe_topologii(QMenu* menu, kontekst_analiz k) {
  menu->addAction("Sprawdź i popraw topologię dla zaznaczonego obiektu", menu, [k] { napraw_klikniety(k); })
      ->setObjectName("mnu_topo_fix");
  menu->addAction("Sprawdź i popraw topologię wszystkich obiektów lub obiektów ze wskazanej warstwy", menu,
                  [k] {
                    // The constructor fixes the size at 560 x 420, so rect() is final before the
                    // window is shown. On a free area of 1920 x 1040 at (0, 0) the centres are
                    // (959, 519) and (279, 209), which puts the corner at (680, 310).
                    Tfix_shape_dlg d(k);
                    // Centred on the screen, whatever the window manager does.
                    if (QScreen* e = QApplication::primaryScreen())
                      d.move(e->availableGeometry().center() - d.rect().center());
                    d.exec();
                  })
      ->setObjectName("mnu_topo_fix_shape");
}

}  // namespace dira
