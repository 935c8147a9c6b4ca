#pragma once
// The map frame's 3D view: the top bar's "Włącz/wyłącz widok 3D", the map menu's "Widok 3d",
// and while it is on the bar of its scales, base plane, lights and flood with the two drag
// modes "Obrót modelu" and "Przesuwanie modelu". Each switch-on prepares the buildings anew from
// the project (their storeys), each switch-off shows the plan again.

#include <QObject>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QToolBar;

namespace dira {

class Tgis_frame;

class widok_3d : public QObject {
 public:
  explicit widok_3d(Tgis_frame& f);

  /// The 3D view on or off.
  void btn_3dClick();
  /// A drag moves the model in its plane / turns the camera about it; nothing in the plan.
  void mnu_3d_dragClick();
  void mnu_3d_obrotClick();
  /// The buildings' blocks from the project into the 3D view.
  void przygotuj_budynki_3d();

  QAction* btn_3d = nullptr;
  QToolBar* bar_3d = nullptr;
  QSpinBox* cx_3d_skalaz = nullptr;
  QSpinBox* cx_3d_skalam = nullptr;
  QCheckBox* cx_3d_base = nullptr;
  QCheckBox* cx_3d_light = nullptr;
  QCheckBox* cx_3d_flood = nullptr;
  QDoubleSpinBox* cx_3d_floodval = nullptr;
  QAction* mnu_3d_obrot = nullptr;
  QAction* mnu_3d_drag = nullptr;

 private:
  void wypelnij_pasek();
  Tgis_frame& f;
  bool m_wypelnianie = false;
};

}  // namespace dira
