/*
 * Switches the map frame between its flat plan and a 3D view of the buildings, and ties the 3D bar
 * to the settings of that view. Switching on hands fresh building blocks to the view before the
 * mode changes, then sets a few defaults and fills the bar from the settings. After that each
 * editor writes one setting and applies it. The view's settings are the one source of truth, so
 * the bar is refilled from them, with a flag that keeps the refill from being written back.
 */
#include "map/ui/widok_3d.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/ui/klepsydra.h"
#include "kit/gis/ui/viewer.h"
#include "map/budynki_3d.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"

namespace dira {

namespace gis = kit::gis;

// The frame owns this object, the button and the bar as their Qt parent. Its navigation bar must
// already exist here, while the viewer is first needed when a signal arrives.
widok_3d::widok_3d(Tgis_frame& fr) : QObject(&fr), f(fr) {
  btn_3d = new QAction(QStringLiteral("3D"), &f);
  btn_3d->setObjectName(QStringLiteral("btn_3d"));
  btn_3d->setToolTip(QString::fromUtf8("Włącz/wyłącz widok 3D"));
  btn_3d->setCheckable(true);
  connect(btn_3d, &QAction::triggered, this, [this] { btn_3dClick(); });
  f.widgety().bar_dodi->addAction(btn_3d);

  bar_3d = new QToolBar(&f);
  bar_3d->setObjectName(QStringLiteral("bar_3d"));
  mnu_3d_obrot = bar_3d->addAction(QString::fromUtf8("Obrót modelu"));
  mnu_3d_obrot->setObjectName(QStringLiteral("mnu_3d_obrot"));
  mnu_3d_obrot->setToolTip(QString::fromUtf8("Obrót modelu"));
  mnu_3d_obrot->setCheckable(true);
  connect(mnu_3d_obrot, &QAction::triggered, this, [this] { mnu_3d_obrotClick(); });
  mnu_3d_drag = bar_3d->addAction(QString::fromUtf8("Przesuwanie modelu"));
  mnu_3d_drag->setObjectName(QStringLiteral("mnu_3d_drag"));
  mnu_3d_drag->setToolTip(QString::fromUtf8("Przesuwanie modelu"));
  mnu_3d_drag->setCheckable(true);
  connect(mnu_3d_drag, &QAction::triggered, this, [this] { mnu_3d_dragClick(); });
  bar_3d->addSeparator();
  const auto skala = [this](const char* podpis) {
    bar_3d->addWidget(new QLabel(QString::fromUtf8(podpis), bar_3d));
    auto* s = new QSpinBox(bar_3d);
    s->setRange(0, 100000);
    s->setSingleStep(10);
    s->setValue(100);
    bar_3d->addWidget(s);
    return s;
  };
  cx_3d_skalaz = skala(" Skala Z [%] ");
  cx_3d_skalam = skala(" Skala M [%] ");
  const auto pole = [this](const char* podpis) {
    auto* c = new QCheckBox(QString::fromUtf8(podpis), bar_3d);
    bar_3d->addWidget(c);
    return c;
  };
  cx_3d_base = pole("Podkład");
  cx_3d_light = pole("Oświetlenie");
  cx_3d_flood = pole("Powódź [m]:");
  cx_3d_floodval = new QDoubleSpinBox(bar_3d);
  cx_3d_floodval->setDecimals(2);
  cx_3d_floodval->setSingleStep(0.1);
  cx_3d_floodval->setRange(-1000, 10000);
  bar_3d->addWidget(cx_3d_floodval);
  bar_3d->hide();
  // Index 1 makes the bar the second item of the frame's layout.
  if (auto* l = qobject_cast<QVBoxLayout*>(f.layout())) l->insertWidget(1, bar_3d);

  // Each editor posts its value at once; a scale of 0 or less keeps the last one.
  const auto ustawienia = [this]() -> gis::settings_3d& { return f.widgety().GIS->view_3d().settings(); };
  const auto po = [this] {
    if (!m_wypelnianie) f.widgety().GIS->view_3d().apply();
  };
  // Percent becomes a factor, so 250 gives scale_z = 2.5.
  connect(cx_3d_skalaz, &QSpinBox::valueChanged, this, [=, this](int v) {
    if (v <= 0 || m_wypelnianie) return;
    ustawienia().scale_z = v / 100.0;
    po();
  });
  connect(cx_3d_skalam, &QSpinBox::valueChanged, this, [=, this](int v) {
    if (v <= 0 || m_wypelnianie) return;
    ustawienia().scale_m = v / 100.0;
    po();
  });
  connect(cx_3d_base, &QCheckBox::toggled, this, [=, this](bool on) {
    if (m_wypelnianie) return;
    ustawienia().base_plane.active = on;
    po();
  });
  connect(cx_3d_light, &QCheckBox::toggled, this, [=, this](bool on) {
    if (m_wypelnianie) return;
    ustawienia().lights = on;
    po();
  });
  connect(cx_3d_flood, &QCheckBox::toggled, this, [=, this](bool on) {
    if (m_wypelnianie) return;
    ustawienia().flood.active = on;
    po();
  });
  connect(cx_3d_floodval, &QDoubleSpinBox::valueChanged, this, [=, this](double v) {
    if (m_wypelnianie) return;
    ustawienia().flood.level = v;
    po();
  });
}

// Rebuilds the blocks from the building layer's outlines and the heights in the map database. If
// either source is absent, an empty set replaces the earlier blocks, so no old buildings stay in
// the view.
void widok_3d::przygotuj_budynki_3d() {
  auto* db = f.mapa().db_map;
  auto& v = f.widgety().GIS->view_3d();
  auto* w = f.wektorowa("EGB_Budynek");
  if (!db || !w) {
    v.set_blocks({}, f.mapa().scena().full_extent());
    return;
  }
  klepsydra k;
  f.widgety().GIS->stop_render();
  v.set_blocks(bryly_budynkow(*w, wysokosci_budynkow(*db)), w->bounds());
}

// The viewer's own mode decides the direction, not the button's check mark, which is set
// afterwards to match. setChecked does not emit triggered, so this does not call itself again.
void widok_3d::btn_3dClick() {
  auto* GIS = f.widgety().GIS;
  const bool wlacz = !GIS->is_3d();
  if (wlacz) {
    f.odznacz_wszystko();
    f.przerysuj_zaznaczenie();
    przygotuj_budynki_3d();
  }
  GIS->set_3d(wlacz);
  btn_3d->setChecked(wlacz);
  bar_3d->setVisible(wlacz);
  if (!wlacz) {
    // The plan's buildings again as the project has them.
    f.refresh_layer("EGB_Budynek", 0);
    f.styl_warstwy("EGB_Budynek");
    f.przerysuj();
    return;
  }
  auto& s = GIS->view_3d().settings();
  // These four values are set again at every switch to 3D; the scales, base plane, lights and
  // flood level keep what the settings hold.
  s.advanced_navigation = true;
  s.show_vector_edges = true;
  s.shadows = 70;
  s.flood.transparency = 70;
  GIS->view_3d().apply();
  wypelnij_pasek();
}

void widok_3d::wypelnij_pasek() {
  const auto& s = f.widgety().GIS->view_3d().settings();
  // setValue and setChecked emit their signals at once. Without the flag, filling the first field
  // would already write to the settings and apply them, and a flood level rounded to two decimals
  // or clamped to the field's range would overwrite the real one.
  m_wypelnianie = true;
  cx_3d_skalaz->setValue(static_cast<int>(s.scale_z * 100));
  cx_3d_skalam->setValue(static_cast<int>(s.scale_m * 100));
  cx_3d_base->setChecked(s.base_plane.active);
  cx_3d_light->setChecked(s.lights);
  cx_3d_flood->setChecked(s.flood.active);
  cx_3d_floodval->setValue(s.flood.level);
  // Both marks come from the one mouse mode, so at most one is checked, without an action group.
  mnu_3d_obrot->setChecked(s.mouse_mode == gis::mouse_mode_3d::camera_position);
  mnu_3d_drag->setChecked(s.mouse_mode == gis::mouse_mode_3d::camera_xy);
  m_wypelnianie = false;
}

// The click has already flipped the check mark, so the bar is refilled even outside 3D. Clicking
// the active tool again therefore leaves it checked.
void widok_3d::mnu_3d_dragClick() {
  if (f.widgety().GIS->is_3d()) f.widgety().GIS->view_3d().set_mouse_mode(gis::mouse_mode_3d::camera_xy);
  wypelnij_pasek();
}

void widok_3d::mnu_3d_obrotClick() {
  if (f.widgety().GIS->is_3d()) f.widgety().GIS->view_3d().set_mouse_mode(gis::mouse_mode_3d::camera_position);
  wypelnij_pasek();
}

}  // namespace dira
