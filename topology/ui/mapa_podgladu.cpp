/*
 * Builds the map widget that the topology previews draw on, alone or under a row of two zoom
 * buttons. The version with buttons makes its view through the plain one, so both behave alike
 * under the mouse.
 */
#include "topology/ui/mapa_podgladu.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "kit/gis/ui/viewer.h"

namespace dira {

namespace gis = kit::gis;

gis::viewer* nowa_mapa_podgladu(QWidget* parent, int bok) {
  auto* v = new gis::viewer(parent);
  v->setObjectName("gis1");
  v->scene().background = Qt::white;
  v->set_mode(gis::viewer::mode::drag);
  v->setMinimumSize(bok, bok);
  gis::zoom_with_wheel(*v);
  // The view is also the connection's context object: the lambda holds a bare pointer, and the
  // connection ends when the view does.
  QObject::connect(v, &gis::viewer::mouse_move, v, [v](QMouseEvent*, gis::point) {
    if (!v->hasFocus()) v->setFocus();
  });
  return v;
}

mapa_z_powiekszeniem nowa_mapa_z_powiekszeniem(QWidget* parent, QVBoxLayout& gdzie, int bok) {
  mapa_z_powiekszeniem m;
  m.mapa = nowa_mapa_podgladu(parent, bok);
  auto* v = m.mapa;
  const auto przycisk = [&](const char* nazwa, QStyle::StandardPixmap ikona, const char* podpowiedz) {
    auto* b = new QPushButton;
    b->setObjectName(nazwa);
    b->setIcon(parent->style()->standardIcon(ikona));
    b->setToolTip(QString::fromUtf8(podpowiedz));
    return b;
  };
  m.zoomin = przycisk("btn_zoomin", QStyle::SP_ArrowUp, "Powiększ");
  m.zoomout = przycisk("btn_zoomout", QStyle::SP_ArrowDown, "Pomniejsz");
  // Each click doubles or halves the current zoom, so from 4 it goes to 8 or to 2, and one click
  // of each cancels out.
  QObject::connect(m.zoomin, &QPushButton::clicked, v, [v] {
    if (!v->scene().is_empty()) v->set_zoom(v->zoom() * 2);
  });
  QObject::connect(m.zoomout, &QPushButton::clicked, v, [v] {
    if (!v->scene().is_empty()) v->set_zoom(v->zoom() / 2);
  });
  auto* powiekszenie = new QHBoxLayout;
  powiekszenie->addWidget(m.zoomin);
  powiekszenie->addWidget(m.zoomout);
  powiekszenie->addStretch(1);
  gdzie.addLayout(powiekszenie);
  gdzie.addWidget(v, 1);
  return m;
}

}  // namespace dira
